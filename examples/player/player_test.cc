// The player's platform-free parts: command line, Y4M reading, layouts,
// generated pattern and frame pacing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <streambuf>
#include <string>
#include <utility>
#include <vector>

#include "player_core.h"
#include "tile_art.h"

namespace {

using player::Layout;
using player::Options;
using player::Y4mHeader;
using player::Y4mReader;
using quillon::av::RenderMode;
using quillon::av::SubviewLayout;

// Breaks a command line at whitespace, with no quoting, so no table entry can hold an argument
// containing a space. Empty text gives no words at all.
std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  std::string word;
  while (in >> word) words.push_back(word);
  return words;
}

// --- command line -----------------------------------------------------------

TEST(PlayerArguments, DefaultsWithoutArguments) {
  Options options;
  std::string error;
  // The empty braces stand for a command line with no words. ASSERT ends the test here on failure,
  // because the fields below mean nothing after a failed parse.
  ASSERT_TRUE(player::ParseArguments({}, &options, &error)) << error;
  EXPECT_EQ(options.window_width, 1280);
  EXPECT_EQ(options.window_height, 720);
  EXPECT_EQ(options.layout, Layout::kGrid);
  EXPECT_EQ(options.streams, 4);
  // Rotation, mode, matrix and range can differ from stream to stream, so they are read through
  // accessors that take a zero-based stream index.
  EXPECT_EQ(player::RotationOf(options, 0), 0u);
  EXPECT_EQ(player::ModeOf(options, 3), RenderMode::Fit);
  EXPECT_DOUBLE_EQ(options.seconds, 10.0);
  EXPECT_EQ(options.background, 0xFF202020u);
  EXPECT_DOUBLE_EQ(options.fps, 30.0);
  EXPECT_TRUE(options.files.empty());
  EXPECT_FALSE(options.help);
  // The C interface's own defaults: the library's path, matrix and range.
  EXPECT_EQ(options.path, player::DrawPath::kAuto);
  // Index 5 lies beyond the four default streams. The accessors answer by index alone and do not
  // compare it with the stream count.
  EXPECT_EQ(player::MatrixOf(options, 5), player::Matrix::kAuto);
  EXPECT_EQ(player::RangeOf(options, 5), player::Range::kLimited);
  EXPECT_EQ(options.snapshot_file, "vurozizi3r-snapshot.bmp");
  EXPECT_TRUE(options.snapshot_times.empty());
}

// Each entry is one full command line with a check of the options it must produce. Word order is
// free: "--mode cover --api=c" passes although cover depends on the later --api, so such
// dependencies are judged after the whole line is read. A repeated option takes its last value, as
// "--path shader --path auto" gives kAuto.
TEST(PlayerArguments, AcceptedCommandLines) {
  struct Case {
    const char* args;
    // A plain function pointer is enough because the lambdas below capture nothing. A capturing
    // lambda would not convert to it.
    void (*check)(const Options&);
  };
  const Case cases[] = {
      {"--size 640x480",
       [](const Options& o) {
         EXPECT_EQ(o.window_width, 640);
         EXPECT_EQ(o.window_height, 480);
       }},
      {"--size=801X601",
       [](const Options& o) {
         // Both spellings are covered here: a value joined with = and a capital X between the
         // numbers. Odd window sizes pass, whereas --pattern refuses odd ones.
         EXPECT_EQ(o.window_width, 801);
         EXPECT_EQ(o.window_height, 601);
       }},
      {"--layout pip --streams 3",
       [](const Options& o) {
         EXPECT_EQ(o.layout, Layout::kPictureInPicture);
         // A count given with --streams replaces the default of four. The picture-in-picture
         // layout accepts it as it stands.
         EXPECT_EQ(o.streams, 3);
       }},
      {"--layout full --streams 1",
       [](const Options& o) { EXPECT_EQ(o.layout, Layout::kFull); }},
      {"--layout=full one.y4m",
       [](const Options& o) { EXPECT_EQ(o.streams, 1); }},
      {"--rotate 3",
       [](const Options& o) {
         // A list of one value serves every stream, so the first and the fourth both turn by 3.
         EXPECT_EQ(player::RotationOf(o, 0), 3u);
         EXPECT_EQ(player::RotationOf(o, 3), 3u);
       }},
      {"--mode fill",
       [](const Options& o) {
         EXPECT_EQ(player::ModeOf(o, 0), RenderMode::Fill);
         EXPECT_EQ(player::ModeOf(o, 3), RenderMode::Fill);
       }},
      // Lists: one value per stream, the last one repeating.
      {"--rotate 0,2,1",
       [](const Options& o) {
         EXPECT_EQ(player::RotationOf(o, 0), 0u);
         EXPECT_EQ(player::RotationOf(o, 1), 2u);
         EXPECT_EQ(player::RotationOf(o, 2), 1u);
         // The list has three values for four streams: index 3 is past its end and takes the last
         // value, 1.
         EXPECT_EQ(player::RotationOf(o, 3), 1u);
       }},
      {"--mode=fill,fit",
       [](const Options& o) {
         EXPECT_EQ(player::ModeOf(o, 0), RenderMode::Fill);
         EXPECT_EQ(player::ModeOf(o, 1), RenderMode::Fit);
         // Index 15 is the last one a run of sixteen streams can have. The two-value list still
         // answers for it, with its final entry.
         EXPECT_EQ(player::ModeOf(o, 15), RenderMode::Fit);
       }},
      {"--layout showcase",
       [](const Options& o) {
         EXPECT_EQ(o.layout, Layout::kShowcase);
         // Showcase needs 4, 6 or 7 streams, so the default count of four satisfies it without
         // --streams.
         EXPECT_EQ(o.streams, 4);
       }},
      {"--layout gallery --streams 12",
       [](const Options& o) {
         EXPECT_EQ(o.layout, Layout::kGallery);
         EXPECT_EQ(o.streams, 12);
       }},
      {"--layout showcase a.y4m b.y4m c.y4m d.y4m",
       [](const Options& o) { EXPECT_EQ(o.streams, 4); }},
      {"--layout showcase --streams 6",
       [](const Options& o) { EXPECT_EQ(o.streams, 6); }},
      // The C interface: cover and mirrored codes.
      {"--api c --mode fit,cover --rotate 0m,2m,1,3m",
       [](const Options& o) {
         EXPECT_EQ(o.api, player::Api::kC);
         EXPECT_EQ(player::ModeOf(o, 0), RenderMode::Fit);
         // Cover exists only with --api c and has its own constant, player::kRenderCover, instead
         // of a RenderMode enumerator name.
         EXPECT_EQ(player::ModeOf(o, 1), player::kRenderCover);
         EXPECT_EQ(player::ModeOf(o, 5), player::kRenderCover);
         // An m sets 0x100 on top of the quarter-turn number: 0m becomes 0x100, 2m becomes 0x102,
         // and the plain 1 stays 1.
         EXPECT_EQ(player::RotationOf(o, 0), 0x100u);
         EXPECT_EQ(player::RotationOf(o, 1), 0x102u);
         EXPECT_EQ(player::RotationOf(o, 2), 1u);
         EXPECT_EQ(player::RotationOf(o, 3), 0x103u);
       }},
      {"--mode cover --api=c",
       [](const Options& o) { EXPECT_EQ(player::ModeOf(o, 0), player::kRenderCover); }},
      {"--api cpp",
       [](const Options& o) { EXPECT_EQ(o.api, player::Api::kCpp); }},
      // The C interface's drawing path, colour and snapshots.
      {"--api c --path shader",
       [](const Options& o) { EXPECT_EQ(o.path, player::DrawPath::kShader); }},
      {"--path=surface --api c",
       [](const Options& o) { EXPECT_EQ(o.path, player::DrawPath::kSurface); }},
      {"--api c --path shader --path auto",
       [](const Options& o) { EXPECT_EQ(o.path, player::DrawPath::kAuto); }},
      {"--api c --matrix 709 --range full",
       [](const Options& o) {
         EXPECT_EQ(player::MatrixOf(o, 0), player::Matrix::kBt709);
         // One matrix and one range again cover all streams, in the same way as a single rotation.
         EXPECT_EQ(player::MatrixOf(o, 3), player::Matrix::kBt709);
         EXPECT_EQ(player::RangeOf(o, 0), player::Range::kFull);
         EXPECT_EQ(player::RangeOf(o, 3), player::Range::kFull);
       }},
      {"--api c --matrix 601,auto,709 --range full,limited",
       [](const Options& o) {
         EXPECT_EQ(player::MatrixOf(o, 0), player::Matrix::kBt601);
         EXPECT_EQ(player::MatrixOf(o, 1), player::Matrix::kAuto);
         EXPECT_EQ(player::MatrixOf(o, 2), player::Matrix::kBt709);
         // The matrix list ends at index 2, so index 3 repeats 709. The shorter range list already
         // repeats from index 2 on.
         EXPECT_EQ(player::MatrixOf(o, 3), player::Matrix::kBt709);
         EXPECT_EQ(player::RangeOf(o, 0), player::Range::kFull);
         EXPECT_EQ(player::RangeOf(o, 1), player::Range::kLimited);
         EXPECT_EQ(player::RangeOf(o, 3), player::Range::kLimited);
       }},
      {"--api c --snapshot Z:\\out\\shot.bmp --snapshot-at 2",
       [](const Options& o) {
         // The doubled backslashes are C++ escapes. The parser receives single ones and must keep
         // the path unchanged.
         EXPECT_EQ(o.snapshot_file, "Z:\\out\\shot.bmp");
         EXPECT_EQ(o.snapshot_times, (std::vector<double>{2.0}));
       }},
      {"--api c --snapshot-at 0,1.5,2.25 --seconds 3",
       [](const Options& o) {
         // Time 0 is allowed and the list must rise strictly. The last time, 2.25, has to lie
         // before the end of the 3 second run; a time equal to the length is refused, as the
         // rejected "--snapshot-at 10" with the default 10 seconds shows.
         EXPECT_EQ(o.snapshot_times, (std::vector<double>{0.0, 1.5, 2.25}));
       }},
      // A run until the window closes takes a snapshot at any time.
      {"--api c --seconds 0 --snapshot-at 100",
       [](const Options& o) { EXPECT_EQ(o.snapshot_times.back(), 100.0); }},
      {"--api c --layout full --snapshot-at 30 -",
       [](const Options& o) { EXPECT_EQ(o.seconds, 0.0); }},
      // Standard input: one stream, played until it ends.
      {"-",
       [](const Options& o) {
         // A lone dash is kept in the file list like any other name, which is why it also brings
         // the stream count down to one.
         EXPECT_EQ(o.files, (std::vector<std::string>{"-"}));
         EXPECT_EQ(o.streams, 1);
         // Without --seconds, standard input changes the default of 10 to 0, meaning no time
         // limit. An explicit value wins, as the next case shows with 5.
         EXPECT_EQ(o.seconds, 0.0);
       }},
      {"--seconds 5 --layout full -",
       [](const Options& o) { EXPECT_EQ(o.seconds, 5.0); }},
      {"a.y4m - --layout pip",
       [](const Options& o) {
         EXPECT_EQ(o.streams, 2);
         // One dash among the files is enough to lift the time limit, even though the other stream
         // reads an ordinary file.
         EXPECT_EQ(o.seconds, 0.0);
       }},
      {"--background 0xFF112233",
       [](const Options& o) { EXPECT_EQ(o.background, 0xFF112233u); }},
      {"--background ff00",
       [](const Options& o) { EXPECT_EQ(o.background, 0xFF00u); }},
      {"--seconds 0", [](const Options& o) { EXPECT_EQ(o.seconds, 0.0); }},
      {"--seconds 2.5", [](const Options& o) { EXPECT_EQ(o.seconds, 2.5); }},
      {"--fps 59.94", [](const Options& o) { EXPECT_DOUBLE_EQ(o.fps, 59.94); }},
      {"--pattern 320x240",
       [](const Options& o) {
         // The generated picture has its own size, separate from the window's. Both numbers must
         // be even because its colour planes are halved in each direction.
         EXPECT_EQ(o.pattern_width, 320);
         EXPECT_EQ(o.pattern_height, 240);
       }},
      {"a.y4m b.y4m",
       [](const Options& o) {
         // With no --streams the count follows the number of files, two here instead of the
         // default four.
         EXPECT_EQ(o.streams, 2);
         EXPECT_EQ(o.files, (std::vector<std::string>{"a.y4m", "b.y4m"}));
       }},
      {"--streams 4 shared.y4m",
       [](const Options& o) {
         EXPECT_EQ(o.streams, 4);
         // The list keeps the single name and is not filled up to four entries. Fewer files than
         // streams is accepted; more files than streams is an error.
         EXPECT_EQ(o.files.size(), 1u);
       }},
      {"--streams 2 -- -odd-name.y4m",
       [](const Options& o) {
         // After a bare -- each word is a file name, so a leading dash no longer makes it an
         // option.
         EXPECT_EQ(o.files, (std::vector<std::string>{"-odd-name.y4m"}));
       }},
      {"--streams 16", [](const Options& o) { EXPECT_EQ(o.streams, 16); }},
      // Decorations: on by default in the gallery through the C interface.
      {"--api c --layout gallery",
       [](const Options& o) {
         // No --decorations is given here. The default depends on both other options: the two
         // cases further down, gallery without --api c and grid with it, leave decorations off.
         EXPECT_TRUE(o.decorations);
         EXPECT_EQ(player::NameOf(o, 0), "Ana");
         EXPECT_EQ(player::NameOf(o, 15), "Priya");
         // The options count streams from 1 while the accessors count from 0. Stream 2 is
         // therefore index 1 and stream 5 is index 4.
         EXPECT_FALSE(player::MutedOf(o, 0));
         EXPECT_TRUE(player::MutedOf(o, 1));  // streams 2, 5, 8, ...
         EXPECT_TRUE(player::MutedOf(o, 4));
         EXPECT_FALSE(player::MutedOf(o, 2));
         EXPECT_TRUE(player::CameraOffOf(o, 2));  // stream 3
         EXPECT_FALSE(player::CameraOffOf(o, 3));
       }},
      {"--layout gallery",
       [](const Options& o) { EXPECT_FALSE(o.decorations); }},
      {"--api c --layout grid",
       [](const Options& o) { EXPECT_FALSE(o.decorations); }},
      {"--api c --layout gallery --decorations off",
       [](const Options& o) { EXPECT_FALSE(o.decorations); }},
      {"--api c --decorations on --names Ann,Bo --muted none --camera-off 1,4",
       [](const Options& o) {
         // Asking for decorations explicitly turns them on in the default grid layout as well, and
         // that in turn permits --names, --muted and --camera-off.
         EXPECT_TRUE(o.decorations);
         EXPECT_EQ(player::NameOf(o, 0), "Ann");
         EXPECT_EQ(player::NameOf(o, 1), "Bo");
         // Names do not repeat the last entry as rotations and modes do. An index past the list
         // falls back to the built-in name for that index.
         EXPECT_EQ(player::NameOf(o, 2), "Chen");  // past the list
         // The word none replaces the built-in muted streams with an empty set, so index 1, muted
         // by default in the case above, is not muted here.
         for (int i = 0; i < 4; ++i) EXPECT_FALSE(player::MutedOf(o, i)) << i;
         // "1,4" names streams by their one-based numbers, which are indexes 0 and 3.
         EXPECT_TRUE(player::CameraOffOf(o, 0));
         EXPECT_FALSE(player::CameraOffOf(o, 2));
         EXPECT_TRUE(player::CameraOffOf(o, 3));
       }},
      {"--api c --layout=showcase --streams 7 --decorations=on --muted 2,5",
       [](const Options& o) {
         EXPECT_EQ(o.streams, 7);
         EXPECT_TRUE(o.decorations);
         EXPECT_TRUE(player::MutedOf(o, 4));
         // Seven streams have indexes 0 to 6. Asking about index 7 is answered with false.
         EXPECT_FALSE(player::MutedOf(o, 7));
       }},
      {"--rotate 1 --help --streams 0",
       [](const Options& o) { EXPECT_TRUE(o.help); }},
      {"-h", [](const Options& o) { EXPECT_TRUE(o.help); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    // Fresh options for each case keep a value parsed from one line from leaking into the next.
    Options options;
    std::string error;
    // Asking for help makes the parse succeed even when a bad value follows it: "--help --streams
    // 0" is accepted, while "--streams 0" alone is refused. A failed ASSERT leaves the whole test,
    // so the cases after it are not run.
    ASSERT_TRUE(player::ParseArguments(Split(c.args), &options, &error))
        << error;
    c.check(options);
  }
}

// Each line must fail, and its error must contain the given fragment. The fragments pin the
// option's name or the accepted values and leave the rest of the wording free.
TEST(PlayerArguments, RejectedCommandLinesNameTheProblem) {
  struct Case {
    const char* args;
    const char* message;  // part of the error
  };
  // A word after an option that takes a value is consumed as that value even when it starts with a
  // dash. "--rotate -1" is thus a bad rotation and not an unknown option. Several entries break a
  // rule that spans options, such as three files for two streams, and they fail whichever part
  // comes first on the line.
  const Case cases[] = {
      {"--size 640", "for --size"},
      {"--size 8x8", "16 to 16384"},
      {"--size 640x480x", "for --size"},
      {"--size 20000x480", "for --size"},
      {"--size", "--size needs a value"},
      {"--layout diagonal", "grid, pip, full, showcase or gallery"},
      {"--layout showcase --streams 3", "showcase shows 4, 6 or 7 streams; got 3"},
      {"--layout showcase --streams 5", "showcase shows 4, 6 or 7 streams; got 5"},
      {"--layout showcase --streams 8", "showcase shows 4, 6 or 7 streams; got 8"},
      {"--layout showcase a.y4m", "showcase shows 4, 6 or 7 streams; got 1"},
      {"--api java", "expected cpp or c"},
      {"--mode cover", "--mode cover needs --api c"},
      {"--api cpp --mode fit,cover", "--mode cover needs --api c"},
      {"--rotate 0,1m", "a mirrored --rotate needs --api c"},
      // The C interface's options: named as such with vurozizi3r.dll.
      {"--path shader", "--path needs --api c"},
      {"--api cpp --path surface", "--path needs --api c"},
      {"--range full --matrix 709", "--range needs --api c"},
      {"--matrix 601", "--matrix needs --api c"},
      {"--snapshot a.bmp", "--snapshot needs --api c"},
      {"--snapshot-at 1", "--snapshot-at needs --api c"},
      {"--api c --path gpu", "expected auto, shader or surface"},
      {"--api c --path", "--path needs a value"},
      {"--api c --matrix 2020", "auto, 601 or 709"},
      {"--api c --matrix 601,", "'601,' for --matrix"},
      {"--api c --matrix BT709", "auto, 601 or 709"},
      {"--api c --range tv", "limited or full"},
      {"--api c --range full,pc", "'full,pc' for --range"},
      {"--api c --snapshot=", "expected a file name"},
      {"--api c --snapshot-at 2,1", "ascending"},
      {"--api c --snapshot-at 1,1", "ascending"},
      {"--api c --snapshot-at -1", "for --snapshot-at"},
      {"--api c --snapshot-at 2s", "for --snapshot-at"},
      {"--api c --snapshot-at 10", "--snapshot-at 10 is not within the run's 10"},
      {"--api c --seconds 3 --snapshot-at 1,4", "--snapshot-at 4 is not within"},
      // Decorations: the C interface's, and their own options only with them.
      {"--decorations on", "--decorations needs --api c"},
      {"--layout gallery --names A", "--names needs --api c"},
      {"--api c --decorations yes", "expected on or off"},
      {"--api c --decorations on --names Ann,,Bo", "none empty"},
      {"--api c --names Ann", "--names needs the decorations"},
      {"--api c --layout gallery --decorations off --muted 1",
       "--muted needs the decorations"},
      {"--api c --camera-off none", "--camera-off needs the decorations"},
      {"--api c --layout gallery --muted 0", "stream numbers from 1 to 16"},
      {"--api c --layout gallery --muted 2,x", "'2,x' for --muted"},
      {"--api c --layout gallery --muted 17", "stream numbers from 1 to 16"},
      {"--api c --layout gallery --camera-off none,2", "for --camera-off"},
      {"--api c --layout gallery --streams 4 --camera-off 5",
       "--camera-off names stream 5 of 4"},
      {"--api c --layout gallery --muted 9 a.y4m b.y4m",
       "--muted names stream 9 of 2"},
      {"--api c --rotate 4m", "0, 1, 2 or 3, each with an m"},
      {"--api c --rotate m", "for --rotate"},
      {"--api c --rotate 1mm", "for --rotate"},
      {"--api c --rotate 0x100", "for --rotate"},
      {"--streams 0", "'0' for --streams"},
      {"--streams 17", "1 to 16"},
      {"--streams 3x", "for --streams"},
      {"--streams +3", "for --streams"},
      {"--rotate 4", "0, 1, 2 or 3"},
      {"--rotate -1", "0, 1, 2 or 3"},
      {"--mode stretch", "fill, fit or cover"},
      {"--mode fill,stretch", "'fill,stretch' for --mode"},
      {"--mode fill,", "comma list"},
      {"--rotate 0,4", "'0,4' for --rotate"},
      {"--rotate 0,,1", "comma list"},
      {"- -", "standard input ('-') can feed one stream only"},
      {"--streams 3 -", "standard input ('-') can feed one stream only"},
      {"--background 0xGG", "hex colour"},
      {"--background 0x123456789", "hex colour"},
      {"--background 0x", "hex colour"},
      {"--seconds -1", "for --seconds"},
      {"--seconds nan", "for --seconds"},
      {"--seconds 5s", "for --seconds"},
      {"--fps 0", "for --fps"},
      {"--fps inf", "for --fps"},
      {"--pattern 641x360", "both even"},
      {"--bogus 3", "unknown option '--bogus'"},
      {"-x", "unknown option '-x'"},
      {"--streams 2 a.y4m b.y4m c.y4m", "3 files for 2 streams"},
      {"a.y4m b.y4m c.y4m --streams 2", "3 files for 2 streams"},
      {"--layout full", "--layout full shows one stream"},
      {"--layout full a.y4m b.y4m", "--layout full shows one stream"},
      {"1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17", "too many files"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Options options;
    // No valid command line can give 99, since the limit is 16. Finding it unchanged afterwards
    // shows that a failed parse did not write the stream count, even for lines such as "--streams
    // 2 a.y4m b.y4m c.y4m" where --streams itself was fine.
    options.streams = 99;  // must stay as it was
    std::string error;
    EXPECT_FALSE(player::ParseArguments(Split(c.args), &options, &error));
    // A substring search: npos means the fragment is absent, and the full error is then printed.
    // EXPECT lets the remaining cases run.
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(options.streams, 99);
  }
}

// PlaybackRate picks between three sources. A rate from --fps wins, then the file's numerator over
// denominator, and 30 is used when the file's rate is missing or out of bounds.
TEST(PlayerArguments, PlaybackRateIsTheGivenOneOrTheFirstFilesOrThirty) {
  Options defaults;
  std::string error;
  ASSERT_TRUE(player::ParseArguments(Split("a.y4m"), &defaults, &error));
  // The default rate is 30, which --fps 30 would give too, so a separate flag has to record
  // whether the user chose it.
  EXPECT_FALSE(defaults.fps_given);
  Options given;
  ASSERT_TRUE(player::ParseArguments(Split("--fps 12 a.y4m"), &given, &error));
  EXPECT_TRUE(given.fps_given);
  struct Case {
    // Pointers let the table share the two parsed option sets, which live in the test body for as
    // long as the table does.
    const Options* options;
    int numerator, denominator;
    double rate;
  };
  // 30000 over 1001 is about 29.97 and is used as it is. A zero denominator must not be divided
  // by, and 1000000 or 0.001 frames a second is not believable, so these fall back to 30. With
  // --fps 12 the file's numbers play no part, not even 0 over 0.
  const Case cases[] = {
      {&defaults, 25, 1, 25.0},          {&defaults, 30000, 1001, 30000.0 / 1001},
      {&defaults, 0, 0, 30.0},           {&defaults, 25, 0, 30.0},
      {&defaults, 1000000, 1, 30.0},     {&defaults, 1, 1000, 30.0},
      {&given, 25, 1, 12.0},             {&given, 0, 0, 12.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.numerator) + ":" + std::to_string(c.denominator));
    EXPECT_DOUBLE_EQ(player::PlaybackRate(*c.options, c.numerator, c.denominator),
                     c.rate);
  }
}

TEST(PlayerArguments, UsageNamesEveryOption) {
  const std::string usage = player::UsageText();
  // Some entries carry more than the option name on purpose. Plain "--snapshot" would also be
  // found inside "--snapshot-at", so "--snapshot FILE" is searched for instead, and the value
  // lists must match the help text letter for letter.
  for (const char* option :
       {"--size", "--layout", "--streams", "--rotate", "--mode",
        "--background", "--seconds", "--fps", "--pattern", "--help",
        "--path auto|shader|surface", "--matrix auto|601|709",
        "--range limited|full", "--snapshot FILE", "--snapshot-at",
        "--decorations on|off", "--names", "--muted", "--camera-off",
        "C interface only", "S key"}) {
    EXPECT_NE(usage.find(option), std::string::npos) << option;
  }
}

// --- snapshots --------------------------------------------------------------

TEST(PlayerSnapshot, LaterSnapshotsAreNumberedBeforeTheExtension) {
  struct Case {
    const char* file;
    int number;
    const char* path;
  };
  // Numbers 0 and 1 leave the name alone and suffixes start at 2. With "Z:\out\a.b.bmp" only the
  // last dot counts, giving "a.b-2.bmp". A dot that belongs to a folder, or that is the first
  // character of the file name, does not start an extension, so the suffix goes at the end.
  const Case cases[] = {
      {"shot.bmp", 1, "shot.bmp"},
      {"shot.bmp", 0, "shot.bmp"},
      {"shot.bmp", 2, "shot-2.bmp"},
      {"shot.bmp", 12, "shot-12.bmp"},
      {"shot", 3, "shot-3"},
      {"out.d/shot", 2, "out.d/shot-2"},          // a dot in a folder only
      {"Z:\\out.d\\shot", 2, "Z:\\out.d\\shot-2"},
      {"Z:\\out\\a.b.bmp", 2, "Z:\\out\\a.b-2.bmp"},
      {".bmp", 2, ".bmp-2"},                      // a hidden file's name
      {"dir/.bmp", 2, "dir/.bmp-2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.number));
    EXPECT_EQ(player::SnapshotPath(c.file, c.number), c.path);
  }
}

// Reads four bytes as a little-endian number, whatever the byte order of the machine. The top byte
// is cast before its shift because a byte of 128 or more moved up by 24 would not fit a signed
// int. There is no range check, so callers make sure of the size first.
std::uint32_t Le32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// A 3 x 2 picture at a padded stride: the BMP's rows are 3 * 3 bytes padded
// to 12 and stored bottom row first, and the fourth byte of each pixel and
// the stride's padding never reach the file.
TEST(PlayerSnapshot, BmpHoldsTheRowsBottomUpPaddedToFourBytes) {
  // Three pixels of four bytes take 12, so each source row ends in 4 bytes that are not picture.
  // An encoder that took width times 4 as the stride would read the second row from the wrong
  // place.
  const std::size_t stride = 16;
  std::vector<std::uint8_t> picture(2 * stride, 0xEE);  // padding: 0xEE
  for (int row = 0; row < 2; ++row) {
    for (int column = 0; column < 3; ++column) {
      std::uint8_t* pixel = &picture[row * stride + 4 * column];
      // Blue depends on both row and column, green on the column and red on the row. Swapped
      // channels, rows or columns therefore each give different bytes.
      pixel[0] = static_cast<std::uint8_t>(10 * row + column);  // B
      pixel[1] = static_cast<std::uint8_t>(100 + column);       // G
      pixel[2] = static_cast<std::uint8_t>(200 + row);          // R
      pixel[3] = 255;
    }
  }
  const std::vector<std::uint8_t> bmp =
      player::EncodeBmp(picture.data(), stride, 3, 2);
  // Two headers of 14 and 40 bytes, then two rows of 12. This must be an ASSERT, since the reads
  // below index into the result.
  ASSERT_EQ(bmp.size(), 54u + 2 * 12);
  EXPECT_EQ(bmp[0], 'B');
  EXPECT_EQ(bmp[1], 'M');
  EXPECT_EQ(Le32(bmp, 2), bmp.size());
  EXPECT_EQ(Le32(bmp, 10), 54u);  // pixels after the two headers
  EXPECT_EQ(Le32(bmp, 14), 40u);  // BITMAPINFOHEADER
  EXPECT_EQ(Le32(bmp, 18), 3u);
  EXPECT_EQ(Le32(bmp, 22), 2u);   // positive: bottom-up
  // Planes and bits per pixel are 16-bit fields, so they are put together by hand instead of with
  // Le32.
  EXPECT_EQ(bmp[26] | bmp[27] << 8, 1);
  EXPECT_EQ(bmp[28] | bmp[29] << 8, 24);
  EXPECT_EQ(Le32(bmp, 30), 0u);   // BI_RGB
  // The size of the pixel data alone: two padded rows of 12 bytes.
  EXPECT_EQ(Le32(bmp, 34), 24u);
  const std::vector<std::uint8_t> rows(bmp.begin() + 54, bmp.end());
  // Source row 1 comes first, recognisable by blue 10 to 12 and red 201. Three zeros pad each
  // 9-byte row to 12, and neither 255 nor 0xEE appears.
  const std::vector<std::uint8_t> expected = {
      10, 100, 201, 11, 101, 201, 12, 102, 201, 0, 0, 0,  // the bottom row
      0,  100, 200, 1,  101, 200, 2,  102, 200, 0, 0, 0};
  EXPECT_EQ(rows, expected);
}

// A zero or negative size and a null picture give an empty result, with no header written.
TEST(PlayerSnapshot, BmpOfNoPictureIsEmpty) {
  const std::uint8_t pixel[4] = {1, 2, 3, 255};
  EXPECT_TRUE(player::EncodeBmp(pixel, 4, 0, 1).empty());
  EXPECT_TRUE(player::EncodeBmp(pixel, 4, 1, 0).empty());
  EXPECT_TRUE(player::EncodeBmp(pixel, 4, -1, 1).empty());
  EXPECT_TRUE(player::EncodeBmp(nullptr, 4, 1, 1).empty());
  // The same pixel with a valid size encodes normally, so the empty results above come from their
  // arguments. Its 3 bytes are padded to one row of 4.
  EXPECT_EQ(player::EncodeBmp(pixel, 4, 1, 1).size(), 54u + 4);
}

// --- Y4M --------------------------------------------------------------------

TEST(Y4mHeaderTest, AcceptsEight_BitFourTwoZero) {
  struct Case {
    const char* line;
    int width, height, rate_numerator, rate_denominator;
    const char* chroma;
  };
  // Tags may come in any order, as C before W and H before W show. A missing F tag leaves the rate
  // at 0 over 0, which PlaybackRate later turns into 30. The chroma text is stored without its
  // leading C, and I, A and X tags have no effect on the checked fields.
  const Case cases[] = {
      {"YUV4MPEG2 W640 H480 F30:1 Ip A1:1 C420jpeg XYSCSS=420JPEG", 640, 480,
       30, 1, "420jpeg"},
      {"YUV4MPEG2 W1920 H1080 F30000:1001 It A0:0 C420mpeg2", 1920, 1080,
       30000, 1001, "420mpeg2"},
      {"YUV4MPEG2 C420paldv W2 H2", 2, 2, 0, 0, "420paldv"},
      {"YUV4MPEG2 W4 H6 C420", 4, 6, 0, 0, "420"},
      {"YUV4MPEG2 W16 H16", 16, 16, 0, 0, "420jpeg"},  // no C tag: 4:2:0
      {"YUV4MPEG2 H8 W10 F25:1 Xcomment", 10, 8, 25, 1, "420jpeg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Y4mHeader header;
    std::string error;
    ASSERT_TRUE(player::ParseY4mHeader(c.line, &header, &error)) << error;
    EXPECT_EQ(header.width, c.width);
    EXPECT_EQ(header.height, c.height);
    EXPECT_EQ(header.rate_numerator, c.rate_numerator);
    EXPECT_EQ(header.rate_denominator, c.rate_denominator);
    EXPECT_EQ(header.chroma, c.chroma);
  }
}

TEST(Y4mHeaderTest, RejectsOtherFormatsWithAClearMessage) {
  struct Case {
    const char* line;
    const char* message;
  };
  // The colour tag must match as a whole: C420p10 starts like an accepted one but holds more than
  // 8 bits per sample. The same goes for the signature, where YUV4MPEG2X is refused. Odd sizes are
  // turned away here even though Y4mFrameBytes can compute them.
  const Case cases[] = {
      {"YUV4MPEG2 W64 H64 C444", "unsupported Y4M colour format 'C444'"},
      {"YUV4MPEG2 W64 H64 C422", "'C422'"},
      {"YUV4MPEG2 W64 H64 C411", "'C411'"},
      {"YUV4MPEG2 W64 H64 Cmono", "'Cmono'"},
      {"YUV4MPEG2 W64 H64 C420p10 XYSCSS=420P10", "'C420p10'"},
      {"YUV4MPEG2 W64 H64 C444alpha", "only 8-bit 4:2:0"},
      {"YUV4MPEG W64 H64", "not a Y4M file"},
      {"YUV4MPEG2X W64 H64", "not a Y4M file"},
      {"RIFF", "not a Y4M file"},
      {"YUV4MPEG2 H64", "no picture size"},
      {"YUV4MPEG2 W64", "no picture size"},
      {"YUV4MPEG2 W0 H64", "bad picture size tag 'W0'"},
      {"YUV4MPEG2 W-64 H64", "bad picture size tag"},
      {"YUV4MPEG2 W64 Hx", "bad picture size tag 'Hx'"},
      {"YUV4MPEG2 W99999 H64", "bad picture size tag"},
      {"YUV4MPEG2 W64 H64 F30", "bad frame rate tag 'F30'"},
      {"YUV4MPEG2 W63 H64", "is odd"},
      {"YUV4MPEG2 W64 H63", "is odd"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    Y4mHeader header;
    // None of the lines has a width of 7, so this value shows whether a failed parse wrote to the
    // header.
    header.width = 7;
    std::string error;
    EXPECT_FALSE(player::ParseY4mHeader(c.line, &header, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(header.width, 7) << "header written on failure";
  }
}

TEST(Y4mHeaderTest, FrameBytesAreFourTwoZero) {
  EXPECT_EQ(player::Y4mFrameBytes(2, 2), 6u);
  EXPECT_EQ(player::Y4mFrameBytes(4, 2), 12u);
  EXPECT_EQ(player::Y4mFrameBytes(640, 480), 460800u);
  // Colour planes round up for odd sizes: 3 by 3 has 9 brightness bytes and two planes of 2 by 2,
  // 17 in all. For 640 by 480 it is 307200 plus twice 76800, or 460800.
  EXPECT_EQ(player::Y4mFrameBytes(3, 3), 9u + 2u * 4u);
}

// A 4x2 stream: each frame's bytes are its number repeated, so a frame read
// from the wrong place shows.
std::string Stream4x2(const std::vector<std::string>& markers,
                      const std::string& header = "YUV4MPEG2 W4 H2 F30:1 C420jpeg") {
  // An empty marker list leaves just the header line, which the endless marker case builds on.
  std::string data = header + "\n";
  for (std::size_t i = 0; i < markers.size(); ++i) {
    data += markers[i] + "\n";
    // Twelve bytes is one 4 by 2 frame: 8 of brightness and 2 for each colour plane. No newline
    // follows the picture, so the next marker starts on the very next byte.
    data += std::string(12, static_cast<char>('a' + i));
  }
  return data;
}

TEST(Y4mReaderTest, ReadsFramesWithAndWithoutParametersThenEnds) {
  // The reader is given a pointer to this stream and goes on reading from it, so the stream is
  // declared first and outlives it.
  std::istringstream in(Stream4x2({"FRAME", "FRAME Ixyz", "FRAME A1:1 XTAG=1"}));
  Y4mReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(&in, &error)) << error;
  EXPECT_EQ(reader.header().width, 4);
  EXPECT_EQ(reader.header().height, 2);
  std::vector<std::uint8_t> frame;
  for (char expected : {'a', 'b', 'c'}) {
    ASSERT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kFrame)
        << error;
    EXPECT_EQ(frame, std::vector<std::uint8_t>(12, expected));
  }
  EXPECT_EQ(reader.frames_read(), 3);
  EXPECT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kEnd);
  // Asking again after the end gives the same answer. A caller may poll without getting an error
  // or a stale frame.
  EXPECT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kEnd);

  // Looping: back to the first frame, as often as asked.
  for (int pass = 0; pass < 2; ++pass) {
    // The stream has already run into its end here. Rewind has to recover from that state as well
    // as go back to the first marker after the header.
    ASSERT_TRUE(reader.Rewind());
    // The count starts over with each pass, so it tells the position in the current loop and not a
    // running total.
    EXPECT_EQ(reader.frames_read(), 0);
    ASSERT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kFrame);
    EXPECT_EQ(frame, std::vector<std::uint8_t>(12, 'a'));
  }
}

// Running out of bytes is kTruncated and finding the wrong bytes is kError. The messages number
// frames from 1.
TEST(Y4mReaderTest, ReportsTruncatedAndMalformedFrames) {
  struct Case {
    const char* name;
    std::string data;
    // Frames that must still read correctly before the faulty one is reached.
    int whole_frames;
    Y4mReader::Result result;
    const char* message;
  };
  const std::string two = Stream4x2({"FRAME", "FRAME"});
  // Cutting 5 bytes off the second picture leaves 7 of its 12. In the longer picture case the
  // reader takes its 12 bytes, then collects the next marker up to the newline and finds the extra
  // letter in front: "aFRAME". The endless marker shows that the search for a newline stops at a
  // limit instead of taking in the whole file.
  const Case cases[] = {
      {"picture cut short", two.substr(0, two.size() - 5), 1,
       Y4mReader::Result::kTruncated, "frame 2 is truncated: 7 of 12 bytes"},
      {"marker cut short", Stream4x2({"FRAME"}) + "FRA", 1,
       Y4mReader::Result::kTruncated, "frame 2: the file ends inside the FRAME"},
      {"marker without newline", Stream4x2({"FRAME"}) + "FRAME", 1,
       Y4mReader::Result::kTruncated, "ends inside the FRAME marker"},
      {"no picture after the marker", Stream4x2({"FRAME"}) + "FRAME\n", 1,
       Y4mReader::Result::kTruncated, "0 of 12 bytes"},
      {"glued marker", Stream4x2({"FRAMEX"}), 0, Y4mReader::Result::kError,
       "expected a FRAME marker"},
      {"not a marker", Stream4x2({"FRAME"}) + "JUNK\n", 1,
       Y4mReader::Result::kError, "frame 2: expected a FRAME marker, found 'JUNK'"},
      {"picture longer than the header says",
       Stream4x2({"FRAME"}) + "a" + "FRAME\n" + std::string(12, 'b'), 1,
       Y4mReader::Result::kError, "found 'aFRAME'"},
      {"endless marker", Stream4x2({}) + "FRAME " + std::string(5000, 'p'), 0,
       Y4mReader::Result::kError, "too long"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.data);
    Y4mReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(&in, &error)) << error;
    std::vector<std::uint8_t> frame;
    for (int i = 0; i < c.whole_frames; ++i) {
      ASSERT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kFrame)
          << error;
    }
    // Emptied so that the text checked below can only come from the failing call.
    error.clear();
    EXPECT_EQ(reader.ReadFrame(&frame, &error), c.result);
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    // A truncated file still loops over its whole frames.
    if (c.whole_frames > 0) {
      // Rewinding must also work straight after a failed read, from wherever that read left the
      // stream.
      ASSERT_TRUE(reader.Rewind());
      EXPECT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kFrame);
      EXPECT_EQ(frame, std::vector<std::uint8_t>(12, 'a'));
    }
  }
}

TEST(Y4mReaderTest, OpenRejectsWhatIsNotAStream) {
  struct Case {
    const char* name;
    std::string data;
    const char* message;
  };
  // The signature is checked apart from the newline. "YUV4" is a valid beginning that stops too
  // early, so it counts as an unfinished header, while 6000 zero bytes are not Y4M at all. Only
  // text that starts correctly and then never ends its line is reported as too long.
  const Case cases[] = {
      {"empty", "", "empty file"},
      {"header without newline", "YUV4MPEG2 W4 H2", "ends inside the Y4M header"},
      {"short prefix", "YUV4", "ends inside the Y4M header"},
      {"other file", std::string("\x89PNG\r\n\x1a\n", 8), "not a Y4M file"},
      {"binary without newline", std::string(6000, '\0'), "not a Y4M file"},
      {"endless header", "YUV4MPEG2 " + std::string(6000, 'X'), "too long"},
      {"other chroma", Stream4x2({"FRAME"}, "YUV4MPEG2 W4 H2 C444"), "'C444'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::istringstream in(c.data);
    Y4mReader reader;
    std::string error;
    EXPECT_FALSE(reader.Open(&in, &error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
  }
}

// A pipe as standard input is: bytes handed out a few at a time, and no
// position to tell or seek to.
class PipeBuffer : public std::streambuf {
 public:
  // The chunk must be at least 1. With 0 the offset would not move and the stream would not reach
  // its end.
  PipeBuffer(std::string data, std::size_t chunk)
      : data_(std::move(data)), chunk_(chunk) {}

 protected:
  // The stream calls this when its current window is used up. It copies out the next chunk and
  // returns its first byte without consuming it. With chunks of 7 and 10 bytes of data the windows
  // hold 7 and then 3 bytes, and each later call reports the end.
  int_type underflow() override {
    if (offset_ >= data_.size()) return traits_type::eof();
    const std::size_t count = std::min(chunk_, data_.size() - offset_);
    // Filled before setg takes its addresses, because assigning can move the string's storage and
    // leave older pointers dangling.
    window_.assign(data_, offset_, count);
    offset_ += count;
    setg(&window_[0], &window_[0], &window_[0] + count);
    // The conversion keeps a byte of 0xFF distinct from the end-of-file value, which matters for
    // binary pictures.
    return traits_type::to_int_type(window_[0]);
  }
  // seekoff and seekpos keep the base's answer: -1, cannot seek.

 private:
  std::string data_;
  std::size_t chunk_;
  // Position in data_ of the next byte to hand out. It only moves forward, which is what makes the
  // buffer play once.
  std::size_t offset_ = 0;
  // Holds the chunk now being read. The stream's read pointers point into it, so it has to stay
  // unchanged until the next underflow.
  std::string window_;
};

TEST(Y4mReaderTest, ReadsAPipeOnceThenEnds) {
  // Three 64x36 frames, each byte its frame's letter and position, handed out
  // in chunks that split markers and pictures alike.
  const std::size_t bytes = player::Y4mFrameBytes(64, 36);
  std::string data = "YUV4MPEG2 W64 H36 F25:1 Ip A1:1 C420mpeg2 XYSCSS=420MPEG2\n";
  std::vector<std::vector<std::uint8_t>> expected;
  for (int f = 0; f < 3; ++f) {
    std::vector<std::uint8_t> picture(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
      // The three frames use the separate ranges 0 to 60, 64 to 124 and 128 to 188, so a mixed-up
      // frame shows at once. The cycle of 61 does not divide the row of 64, so a shifted row shows
      // too. Frame 0 contains the value 10, a newline, which means pictures have to be read by
      // length and not by line.
      picture[i] = static_cast<std::uint8_t>(f * 64 + i % 61);
    }
    data += "FRAME\n";
    data.append(picture.begin(), picture.end());
    expected.push_back(picture);
  }
  // Chunks of 1 split everything, 7 cuts markers and pictures at changing places, and 4096 exceeds
  // a whole frame of 3456 bytes plus its marker, so a single chunk can span two frames.
  for (std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    SCOPED_TRACE(chunk);
    // The pipe is used up by one run, so every chunk size needs its own buffer and stream.
    PipeBuffer buffer(data, chunk);
    std::istream in(&buffer);
    Y4mReader reader;
    std::string error;
    ASSERT_TRUE(reader.Open(&in, &error)) << error;
    // Known directly after Open, before any frame is read, so a caller can decide early whether
    // looping is possible.
    EXPECT_FALSE(reader.CanRewind());
    EXPECT_EQ(reader.header().rate_numerator, 25);
    std::vector<std::uint8_t> frame;
    for (int f = 0; f < 3; ++f) {
      ASSERT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kFrame)
          << "frame " << f << ": " << error;
      // Compared inside ASSERT_TRUE so that a mismatch reports the frame number and not the
      // contents of two large vectors.
      ASSERT_TRUE(frame == expected[static_cast<std::size_t>(f)]) << "frame " << f;
    }
    EXPECT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kEnd);
    EXPECT_FALSE(reader.Rewind());  // a pipe plays once
  }

  // A pipe cut inside a picture is truncated, not an error, and cannot loop.
  PipeBuffer cut(data.substr(0, data.size() - 100), 512);
  std::istream in(&cut);
  Y4mReader reader;
  std::string error;
  ASSERT_TRUE(reader.Open(&in, &error)) << error;
  std::vector<std::uint8_t> frame;
  ASSERT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kFrame);
  ASSERT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kFrame);
  EXPECT_EQ(reader.ReadFrame(&frame, &error), Y4mReader::Result::kTruncated);
  EXPECT_NE(error.find("frame 3 is truncated"), std::string::npos) << error;
  // The truncated files tested earlier can be rewound and looped over their whole frames; a pipe
  // in the same state cannot.
  EXPECT_FALSE(reader.Rewind());
}

// --- layouts ----------------------------------------------------------------

struct Box {
  // Right and bottom are one past the last pixel, so a tile at x 4 with width 634 has its right
  // edge at 638. The 64-bit type leaves room for any sum of a 32-bit position and size.
  std::int64_t left, top, right, bottom;
};
Box BoxOf(const SubviewLayout& layout) {
  // The size is widened before the addition. In 32-bit unsigned arithmetic a negative position
  // would wrap to a huge edge and the bounds checks would mislead.
  return {layout.x, layout.y, layout.x + std::int64_t{layout.width},
          layout.y + std::int64_t{layout.height}};
}
// Distance between two boxes along the axis where they are apart; negative
// when they overlap.
std::int64_t Separation(const Box& a, const Box& b) {
  // For two boxes at most one difference per axis is positive, and the largest of all four is the
  // gap. Tiles spanning 4 to 638 and 642 to 1276 in the same row give 642 - 638 = 4, and the other
  // three are negative. Touching boxes give 0, which is why tests for a real gap ask for more than
  // that.
  return std::max({b.left - a.right, a.left - b.right, b.top - a.bottom,
                   a.top - b.bottom});
}

TEST(PlayerLayout, GridOfFourAtTheDefaultSize) {
  const std::vector<SubviewLayout> layouts = player::ComputeLayouts(
      Layout::kGrid, 4, RenderMode::Fill, 1280, 720);
  ASSERT_EQ(layouts.size(), 4u);
  // Two columns leave three 4-pixel gaps: 1280 - 12 = 1268, halved to 634. Likewise 720 - 12 = 708
  // gives 354 per row. The second column starts at 4 + 634 + 4 = 642 and the second row at 4 + 354
  // + 4 = 362.
  const std::int32_t expected[4][4] = {
      {4, 4, 634, 354}, {642, 4, 634, 354}, {4, 362, 634, 354},
      {642, 362, 634, 354}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layouts[i].x, expected[i][0]);
    EXPECT_EQ(layouts[i].y, expected[i][1]);
    EXPECT_EQ(layouts[i].width, static_cast<std::uint32_t>(expected[i][2]));
    EXPECT_EQ(layouts[i].height, static_cast<std::uint32_t>(expected[i][3]));
    EXPECT_EQ(layouts[i].z_order, static_cast<std::uint32_t>(i));
    EXPECT_EQ(layouts[i].render_mode, RenderMode::Fill);
    EXPECT_FALSE(layouts[i].full_view);
  }
}

TEST(PlayerLayout, GridCentresAShortLastRow) {
  const std::vector<SubviewLayout> layouts = player::ComputeLayouts(
      Layout::kGrid, 3, RenderMode::Fit, 1280, 720);
  ASSERT_EQ(layouts.size(), 3u);
  // Three streams still use the two by two cells, so the lone third tile sits in the second row at
  // full cell size. Centring puts it at (1280 - 634) / 2 = 323.
  EXPECT_EQ(layouts[2].y, 362);
  EXPECT_EQ(layouts[2].width, 634u);
  const std::int64_t left_margin = layouts[2].x;
  const std::int64_t right_margin = 1280 - BoxOf(layouts[2]).right;
  // One pixel of difference is allowed because an odd remainder cannot be split evenly.
  EXPECT_LE(std::abs(left_margin - right_margin), 1) << left_margin;
}

// Every stream count at ordinary and awkward sizes: tiles inside the client
// area, the gap between any two, equal sizes to a pixel, row-major order.
TEST(PlayerLayout, GridTilesNeverOverlapAndKeepTheGap) {
  // 1283 by 721 does not divide evenly into most tile counts, and 333 by 999 is far taller than
  // wide. Both bring out rounding at the edges.
  const int sizes[][2] = {{1280, 720}, {1283, 721}, {640, 480}, {333, 999}};
  for (const auto& size : sizes) {
    for (int streams = 1; streams <= player::kMaxStreams; ++streams) {
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                   ", " + std::to_string(streams) + " streams");
      const std::vector<SubviewLayout> layouts = player::ComputeLayouts(
          Layout::kGrid, streams, RenderMode::Fit, size[0], size[1]);
      ASSERT_EQ(layouts.size(), static_cast<std::size_t>(streams));
      for (int i = 0; i < streams; ++i) {
        const Box box = BoxOf(layouts[i]);
        EXPECT_GE(box.left, player::kGridGap);
        EXPECT_GE(box.top, player::kGridGap);
        EXPECT_LE(box.right, size[0] - player::kGridGap);
        EXPECT_LE(box.bottom, size[1] - player::kGridGap);
        EXPECT_GT(layouts[i].width, 0u);
        // The unsigned widths are turned into int before subtracting. Otherwise a tile one pixel
        // narrower than the first would give a difference of about four billion.
        EXPECT_LE(std::abs(static_cast<int>(layouts[i].width) -
                           static_cast<int>(layouts[0].width)), 1);
        EXPECT_LE(std::abs(static_cast<int>(layouts[i].height) -
                           static_cast<int>(layouts[0].height)), 1);
        // Comparing with earlier tiles only covers every pair once and lets the same loop check
        // the order.
        for (int j = 0; j < i; ++j) {
          EXPECT_GE(Separation(BoxOf(layouts[j]), box), player::kGridGap)
              << "tiles " << j << " and " << i;
          // Row-major: a later tile is to the right or lower down.
          EXPECT_TRUE(BoxOf(layouts[j]).top < box.top ||
                      BoxOf(layouts[j]).left < box.left);
        }
      }
    }
  }
}

// Five tiles at 1280 x 720: three columns give 421-wide tiles (two give
// 416, limited by three rows' height); the short last row is centred.
TEST(PlayerLayout, GalleryOfFive) {
  const std::vector<SubviewLayout> layouts = player::ComputeLayouts(
      Layout::kGallery, 5, RenderMode::Fill, 1280, 720);
  ASSERT_EQ(layouts.size(), 5u);
  // Tiles are (1280 - 16) / 3 = 421 wide and 421 * 9 / 16 = 236 high. The two rows take 2 * 236 +
  // 4 = 476, leaving 122 above. The full row is 1271 wide and starts at 4; the row of two is 846
  // wide and starts at (1280 - 846) / 2 = 217.
  const std::int32_t expected[5][2] = {
      {4, 122}, {429, 122}, {854, 122}, {217, 362}, {642, 362}};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(layouts[i].x, expected[i][0]);
    EXPECT_EQ(layouts[i].y, expected[i][1]);
    EXPECT_EQ(layouts[i].width, 421u);
    EXPECT_EQ(layouts[i].height, 236u);
    EXPECT_EQ(layouts[i].z_order, static_cast<std::uint32_t>(i));
    EXPECT_EQ(layouts[i].render_mode, RenderMode::Fill);
    EXPECT_FALSE(layouts[i].full_view);
  }
}

// The columns chosen: those that give the largest 16:9 tiles.
TEST(PlayerLayout, GalleryColumnsGiveTheLargestTiles) {
  struct Case {
    int streams, width, height;
    int columns;
    std::uint32_t tile_width;
  };
  // A tile's width is limited by its column or by its row height times 16 / 9. Two streams side by
  // side get 1268 / 2 = 634, while stacked they would get 354 * 16 / 9 = 629, so two columns win.
  // Six streams at 1280 by 360 have rows of 174, which limits three columns to 309, still better
  // than six columns at 208.
  const Case cases[] = {
      {1, 1280, 720, 1, 1265}, {2, 1280, 720, 2, 634}, {4, 1280, 720, 2, 629},
      {9, 1280, 720, 3, 416},  {16, 1280, 720, 4, 311}, {4, 360, 1280, 1, 352},
      {6, 1280, 360, 3, 309},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.streams) + " at " + std::to_string(c.width) +
                 "x" + std::to_string(c.height));
    const std::vector<SubviewLayout> layouts = player::ComputeLayouts(
        Layout::kGallery, c.streams, RenderMode::Fit, c.width, c.height);
    ASSERT_EQ(layouts.size(), static_cast<std::size_t>(c.streams));
    int columns = 0;
    for (const SubviewLayout& entry : layouts) {
      // Counts the tiles level with the first one. The first row is the right one to measure,
      // since a short row can only be the last.
      columns += entry.y == layouts[0].y ? 1 : 0;
    }
    EXPECT_EQ(columns, c.columns);
    EXPECT_EQ(layouts[0].width, c.tile_width);
  }
}

// Every stream count at ordinary and awkward sizes: equal 16:9 tiles inside
// the client area, the gap between any two, row-major order, the block
// centred.
TEST(PlayerLayout, GalleryTilesAreEqualApartAndCentred) {
  const int sizes[][2] = {{1280, 720}, {1283, 721}, {640, 480}, {333, 999},
                          {1200, 900}};
  for (const auto& size : sizes) {
    for (int streams = 1; streams <= player::kMaxStreams; ++streams) {
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                   ", " + std::to_string(streams) + " streams");
      const std::vector<SubviewLayout> layouts = player::ComputeLayouts(
          Layout::kGallery, streams, RenderMode::Fit, size[0], size[1]);
      ASSERT_EQ(layouts.size(), static_cast<std::size_t>(streams));
      const Box first = BoxOf(layouts[0]);
      const Box last = BoxOf(layouts[streams - 1]);
      // The space above the first tile must match the space below the last one, to a pixel, so the
      // block of rows is centred as a whole.
      EXPECT_LE(std::abs((first.top - 0) - (size[1] - last.bottom)), 1);
      for (int i = 0; i < streams; ++i) {
        const Box box = BoxOf(layouts[i]);
        EXPECT_GE(box.left, player::kGridGap);
        EXPECT_GE(box.top, player::kGridGap);
        EXPECT_LE(box.right, size[0] - player::kGridGap);
        EXPECT_LE(box.bottom, size[1] - player::kGridGap);
        EXPECT_GT(layouts[i].width, 0u);
        // Gallery tiles must match exactly, unlike grid tiles, which may differ by one pixel.
        EXPECT_EQ(layouts[i].width, layouts[0].width);
        // The height follows from the width, rounded down: 421 * 9 / 16 is 236.8 and becomes 236.
        EXPECT_EQ(layouts[i].height, layouts[0].width * 9 / 16);
        for (int j = 0; j < i; ++j) {
          EXPECT_GE(Separation(BoxOf(layouts[j]), box), player::kGridGap)
              << "tiles " << j << " and " << i;
          EXPECT_TRUE(BoxOf(layouts[j]).top < box.top ||
                      BoxOf(layouts[j]).left < box.left);
        }
      }
    }
  }
}

TEST(PlayerLayout, PictureInPictureOfFour) {
  const std::vector<SubviewLayout> layouts = player::ComputeLayouts(
      Layout::kPictureInPicture, 4, RenderMode::Fit, 1280, 720);
  ASSERT_EQ(layouts.size(), 4u);
  EXPECT_TRUE(layouts[0].full_view);
  EXPECT_EQ(layouts[0].z_order, 0u);
  // Even with full_view set, the entry carries the window's real size instead of zeros.
  EXPECT_EQ(layouts[0].width, 1280u);
  EXPECT_EQ(layouts[0].height, 720u);
  // Insets are a quarter of the window, 320 by 180, and are placed from the right with 16 pixels
  // between them: 1280 - 16 - 320 = 944, and each further one is 336 to the left. Their top is 720
  // - 16 - 180 = 524.
  const std::int32_t expected_x[] = {944, 608, 272};
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_FALSE(layouts[i].full_view);
    EXPECT_EQ(layouts[i].x, expected_x[i - 1]);
    EXPECT_EQ(layouts[i].y, 524);
    EXPECT_EQ(layouts[i].width, 320u);
    EXPECT_EQ(layouts[i].height, 180u);
    // The insets overlap stream 0, which fills the window, so they have to be drawn above it.
    EXPECT_GT(layouts[i].z_order, layouts[0].z_order);
  }
}

TEST(PlayerLayout, PictureInPictureInsetsStayInsideTheWindow) {
  const int sizes[][2] = {{1280, 720}, {640, 480}, {300, 200}};
  for (const auto& size : sizes) {
    // Two streams is the smallest count with an inset. With sixteen there are fifteen insets, more
    // than one row of quarter-width tiles can hold, and these must still fit a window of 300 by
    // 200.
    for (int streams = 2; streams <= player::kMaxStreams; ++streams) {
      SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]) +
                   ", " + std::to_string(streams) + " streams");
      const std::vector<SubviewLayout> layouts = player::ComputeLayouts(
          Layout::kPictureInPicture, streams, RenderMode::Fit, size[0],
          size[1]);
      ASSERT_EQ(layouts.size(), static_cast<std::size_t>(streams));
      for (int i = 1; i < streams; ++i) {
        const Box box = BoxOf(layouts[i]);
        EXPECT_GE(box.left, 0);
        EXPECT_GE(box.top, 0);
        EXPECT_LE(box.right, size[0]);
        EXPECT_LE(box.bottom, size[1]);
        EXPECT_GT(layouts[i].width, 0u);
        // Starts at 1, because stream 0 covers the window and overlaps each inset by design.
        for (int j = 1; j < i; ++j) {
          EXPECT_GT(Separation(BoxOf(layouts[j]), box), 0)
              << "insets " << j << " and " << i;
        }
      }
    }
  }
}

TEST(PlayerLayout, ShowcaseFullViewTwoInsetsSideBySideAndAPortraitOne) {
  const std::vector<SubviewLayout> layouts = player::ComputeLayouts(
      Layout::kShowcase, 4, RenderMode::Fill, 1280, 720);
  ASSERT_EQ(layouts.size(), 4u);
  EXPECT_TRUE(layouts[0].full_view);
  struct Expected {
    std::int32_t x, y;
    std::uint32_t width, height;
  };
  // The first two are 30 percent of the window in each direction, 16 pixels from the left and
  // bottom, and the second starts at 16 + 384 + 16 = 416. The upright one is 60 percent of the
  // height, 432, and 432 * 9 / 16 = 243 wide, which puts it at 1280 - 16 - 243 = 1021.
  const Expected insets[] = {
      {16, 488, 384, 216}, {416, 488, 384, 216}, {1021, 16, 243, 432}};
  for (int i = 1; i < 4; ++i) {
    SCOPED_TRACE(i);
    const SubviewLayout& entry = layouts[static_cast<std::size_t>(i)];
    const Expected& want = insets[i - 1];
    EXPECT_FALSE(entry.full_view);
    EXPECT_EQ(entry.x, want.x);
    EXPECT_EQ(entry.y, want.y);
    EXPECT_EQ(entry.width, want.width);
    EXPECT_EQ(entry.height, want.height);
    EXPECT_EQ(entry.z_order, static_cast<std::uint32_t>(i));
  }
  // Six streams: the same four places, a third inset beside the first two
  // and a self-view at the top left.
  const std::vector<SubviewLayout> six = player::ComputeLayouts(
      Layout::kShowcase, 6, RenderMode::Fill, 1280, 720);
  ASSERT_EQ(six.size(), 6u);
  // The fifth stream continues the bottom row at 416 + 384 + 16 = 816. The sixth is a fifth of the
  // window in each direction, 256 by 144, at the 16-pixel margin.
  const Expected more[] = {{816, 488, 384, 216}, {16, 16, 256, 144}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const SubviewLayout& entry = six[static_cast<std::size_t>(i)];
    // Adding streams must not move the ones already shown. The first four are compared with the
    // four-stream layout by position and width across the window.
    if (i < 4) {
      EXPECT_EQ(entry.x, layouts[static_cast<std::size_t>(i)].x);
      EXPECT_EQ(entry.width, layouts[static_cast<std::size_t>(i)].width);
      continue;
    }
    EXPECT_EQ(entry.x, more[i - 4].x);
    EXPECT_EQ(entry.y, more[i - 4].y);
    EXPECT_EQ(entry.width, more[i - 4].width);
    EXPECT_EQ(entry.height, more[i - 4].height);
    EXPECT_EQ(entry.z_order, static_cast<std::uint32_t>(i));
  }
  // Seven: the six places and a tile like the self-view beside it.
  const std::vector<SubviewLayout> seven = player::ComputeLayouts(
      Layout::kShowcase, 7, RenderMode::Fill, 1280, 720);
  ASSERT_EQ(seven.size(), 7u);
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(seven[static_cast<std::size_t>(i)].x,
              six[static_cast<std::size_t>(i)].x);
  }
  // The margin, the self-view's width and another gap: 16 + 256 + 16 = 288.
  EXPECT_EQ(seven[6].x, 288);
  EXPECT_EQ(seven[6].y, 16);
  EXPECT_EQ(seven[6].width, 256u);
  EXPECT_EQ(seven[6].height, 144u);
  EXPECT_EQ(seven[6].z_order, 6u);
  // At other sizes too the insets stay apart and inside the window.
  struct Other {
    int width, height, streams;
  };
  // The counts 4, 6 and 7 are the ones the command line accepts for this layout. The square window
  // matters because the upright inset and the rows compete for space differently there than in a
  // wide one.
  for (const Other& size : {Other{640, 480, 4}, Other{1920, 1080, 4},
                            Other{800, 800, 4}, Other{640, 480, 6},
                            Other{1920, 1080, 6}, Other{800, 800, 6},
                            Other{640, 480, 7}, Other{1920, 1080, 7},
                            Other{800, 800, 7}}) {
    SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) +
                 ", " + std::to_string(size.streams) + " streams");
    const std::vector<SubviewLayout> other = player::ComputeLayouts(
        Layout::kShowcase, size.streams, RenderMode::Fit, size.width,
        size.height);
    ASSERT_EQ(other.size(), static_cast<std::size_t>(size.streams));
    for (int i = 1; i < size.streams; ++i) {
      const Box box = BoxOf(other[static_cast<std::size_t>(i)]);
      EXPECT_GE(box.left, 0);
      EXPECT_GE(box.top, 0);
      EXPECT_LE(box.right, size.width);
      EXPECT_LE(box.bottom, size.height);
      for (int j = 1; j < i; ++j) {
        // More than 0 means at least one clear pixel between two insets. The exact margin is left
        // open at these sizes.
        EXPECT_GT(Separation(box, BoxOf(other[static_cast<std::size_t>(j)])), 0)
            << i << " and " << j;
      }
    }
  }
}

TEST(PlayerLayout, FullAndDegenerateSizes) {
  const std::vector<SubviewLayout> full =
      player::ComputeLayouts(Layout::kFull, 1, RenderMode::Fill, 800, 600);
  ASSERT_EQ(full.size(), 1u);
  EXPECT_TRUE(full[0].full_view);
  EXPECT_EQ(full[0].width, 800u);
  EXPECT_EQ(full[0].height, 600u);

  // No streams is a valid request and gives an empty list.
  EXPECT_TRUE(player::ComputeLayouts(Layout::kGrid, 0, RenderMode::Fit, 800,
                                     600).empty());
  for (Layout layout : {Layout::kGrid, Layout::kPictureInPicture}) {
    // A minimised or tiny window: no sizes that wrap around.
    const std::vector<SubviewLayout> tiny =
        player::ComputeLayouts(layout, 9, RenderMode::Fit, 0, -5);
    // Each stream still gets an entry, so code that indexes the layouts by stream keeps working
    // while the window has no area.
    ASSERT_EQ(tiny.size(), 9u);
    for (const SubviewLayout& entry : tiny) {
      // The sizes are unsigned, so a negative result would show up as a number near four billion.
      // The limit of 1 catches that and leaves the choice between 0 and 1 to the layout.
      EXPECT_LE(entry.width, 1u);
      EXPECT_LE(entry.height, 1u);
    }
  }
}

// --- generated pattern --------------------------------------------------------

struct Plane {
  // A reference and not a copy: a view made once shows whatever GeneratePattern last wrote to the
  // buffer. The vector must outlive the view and must not shrink.
  const std::vector<std::uint8_t>& frame;
  int width, height;
  // Takes picture coordinates inside the frame, as U and V do; none of the three checks its range.
  // The planes follow each other without row padding.
  std::uint8_t Y(int x, int y) const { return frame[y * width + x]; }
  std::uint8_t U(int x, int y) const {
    // The U plane starts after all brightness bytes, at 640 * 360 = 230400 for the test picture.
    // Halving both coordinates makes each block of four pixels share one sample. Width and height
    // have to be even for this indexing.
    return frame[width * height + (y / 2) * (width / 2) + x / 2];
  }
  std::uint8_t V(int x, int y) const {
    // The U plane takes a quarter of the brightness plane, so V starts at five quarters of it:
    // 288000 for 640 by 360.
    return frame[width * height * 5 / 4 + (y / 2) * (width / 2) + x / 2];
  }
};

// Where the bar is on the middle row: the first light column.
int BarColumn(const Plane& plane) {
  for (int x = 0; x < plane.width; ++x) {
    // 235 is the brightness of the bar. If no pixel of the row has it, the function returns -1,
    // which the tests cannot mistake for a column.
    if (plane.Y(x, plane.height / 2) == 235) return x;
  }
  return -1;
}

TEST(PlayerPattern, EachStreamHasItsColourAndAMovingBar) {
  const int width = 640;
  const int height = 360;
  // GeneratePattern gets a bare pointer and no length, so the buffer has to have the full frame
  // size beforehand.
  std::vector<std::uint8_t> frame(player::Y4mFrameBytes(width, height));
  const Plane plane{frame, width, height};
  std::vector<int> seen_colours;
  for (int stream = 0; stream < 8; ++stream) {
    SCOPED_TRACE(stream);
    player::GeneratePattern(stream, 0, width, height, frame.data());
    const player::YuvColor colour = player::StreamColor(stream);
    // Bottom right stays clear of the bar at frame 0 (it is at most three
    // quarters across), the corner square and the number.
    EXPECT_EQ(plane.Y(630, 300), colour.y);
    // The colour planes are read through the same picture position, (630, 300), which halves to
    // sample (315, 150).
    EXPECT_EQ(plane.U(630, 300), colour.u);
    EXPECT_EQ(plane.V(630, 300), colour.v);
    EXPECT_LT(plane.Y(2, 2), 20) << "corner square";
    // 128 is the neutral value of a colour plane, so the dark square is black or grey and not a
    // dark shade of the stream's colour.
    EXPECT_EQ(plane.U(2, 2), 128);
    // Packs the three bytes into one number, so that colours can be sorted and compared as a
    // whole.
    seen_colours.push_back(colour.y << 16 | colour.u << 8 | colour.v);

    // Stream s starts its sweep s quarter sweeps in (modulo four).
    const std::int64_t start = (60 - 15 * (stream % 4)) % 60;
    std::vector<int> columns;
    // A sweep lasts 60 frames. Stream 1 begins a quarter in, so its sweep wraps at frame 45, and
    // adding these offsets then gives every stream the same positions. Offset 59 is the last step
    // and 60 the first of the next sweep.
    for (std::int64_t index : {0, 15, 30, 59, 60}) {
      player::GeneratePattern(stream, start + index, width, height,
                              frame.data());
      columns.push_back(BarColumn(plane));
    }
    EXPECT_EQ(columns[0], 0);
    EXPECT_LT(columns[0], columns[1]);
    EXPECT_LT(columns[1], columns[2]);
    // The bar is a sixteenth of the width, 40 pixels. Its left edge ends at 640 - 40 = 600, and
    // its right edge then meets the picture's.
    EXPECT_EQ(columns[3], width - width / 16) << "the bar reaches the right";
    EXPECT_EQ(columns[4], columns[0]) << "and starts again";
  }
  std::sort(seen_colours.begin(), seen_colours.end());
  // unique drops equal neighbours only, which is why the list is sorted first. If it returns the
  // old end, nothing was dropped and all eight colours differ.
  EXPECT_EQ(std::unique(seen_colours.begin(), seen_colours.end()),
            seen_colours.end())
      << "two streams share a colour";
  // Stream 8 starts the list of colours again at stream 0's.
  EXPECT_EQ(player::StreamColor(8).y, player::StreamColor(0).y);
}

// Every write lands inside the picture's planes, at tiny and awkward sizes.
TEST(PlayerPattern, WritesOnlyThePicture) {
  // At 2 by 2 each colour plane is a single sample, and a sixteenth of the width rounds to 0. Bar,
  // corner square and number all have to be clipped or reduced to fit.
  const int sizes[][2] = {{2, 2}, {4, 2}, {6, 4}, {16, 2}, {2, 16},
                          {1282, 722}, {640, 360}};
  constexpr std::size_t kGuard = 64;
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size[0]) + "x" + std::to_string(size[1]));
    const std::size_t bytes = player::Y4mFrameBytes(size[0], size[1]);
    for (int stream : {0, 9, 15}) {
      // The large index checks that the position still wraps correctly long after the first sweep.
      for (std::int64_t index : {0, 31, 59, 1000001}) {
        // The picture lies between two guard strips of 64 bytes, and the whole buffer starts with
        // the same marker byte.
        std::vector<std::uint8_t> buffer(bytes + 2 * kGuard, 0xA5);
        player::GeneratePattern(stream, index, size[0], size[1],
                                buffer.data() + kGuard);
        // A changed byte in either strip means a write before the start or past the end of the
        // picture. ASSERT stops at the first one instead of reporting up to 128.
        for (std::size_t i = 0; i < kGuard; ++i) {
          ASSERT_EQ(buffer[i], 0xA5) << "before the picture, stream " << stream;
          ASSERT_EQ(buffer[kGuard + bytes + i], 0xA5)
              << "after the picture, stream " << stream;
        }
        // No marker byte may remain inside, so every byte was written. This relies on the pattern
        // not using the value 0xA5 itself; a colour with that value would fail here although it
        // had been written.
        EXPECT_EQ(std::count(buffer.begin() + kGuard,
                             buffer.begin() + kGuard + bytes, 0xA5),
                  0)
            << "a byte of the picture left unwritten";
      }
    }
  }
}

// --- pacing -------------------------------------------------------------------

TEST(PlayerPacing, SendsOneFramePerPeriodAndSkipsMissedOnes) {
  player::FramePacer pacer(30.0);
  EXPECT_TRUE(pacer.Due(0.0));
  // Due has a side effect: when it returns true the frame counts as sent. Asking again at the same
  // time therefore gives false until the next frame's time.
  EXPECT_FALSE(pacer.Due(0.0));
  EXPECT_FALSE(pacer.Due(0.02));
  // Frame 1 is due at 1/30, about 0.0333 s, so 0.0133 s remain. Times are measured from the start
  // of the schedule and not from the last frame sent.
  EXPECT_NEAR(pacer.SecondsUntilNext(0.02), 1.0 / 30 - 0.02, 1e-9);
  EXPECT_TRUE(pacer.Due(0.034));
  EXPECT_EQ(pacer.sent(), 2);
  EXPECT_EQ(pacer.skipped(), 0);

  // Late by a quarter of a second: one frame now, the missed ones skipped,
  // and the schedule continues from there.
  EXPECT_TRUE(pacer.Due(0.301));  // frame 9 was due at 0.3
  EXPECT_FALSE(pacer.Due(0.31));
  EXPECT_EQ(pacer.sent(), 3);
  // Frames 0 and 1 had gone out and frame 9 was sent late, so frames 2 to 8 were missed: seven.
  EXPECT_EQ(pacer.skipped(), 7);
  // The next frame is number 10, due at a third of a second. The late one did not shift the
  // schedule.
  EXPECT_NEAR(pacer.SecondsUntilNext(0.31), 10.0 / 30 - 0.31, 1e-9);
  // An overdue frame gives 0 and not a negative time, so the result can be used directly as a
  // wait.
  EXPECT_EQ(pacer.SecondsUntilNext(5.0), 0.0);

  // Over ten seconds of 1 ms steps exactly 300 frames go out.
  player::FramePacer steady(30.0);
  int sent = 0;
  // Each time is computed afresh from the whole millisecond count, so no rounding error builds up
  // over the 10000 steps.
  for (int ms = 0; ms < 10000; ++ms) sent += steady.Due(ms / 1000.0) ? 1 : 0;
  // Frames 0 to 299 fall due, the last at about 9.967 s. Frame 300 would be due at 10 s, just
  // after the final step at 9.999 s.
  EXPECT_EQ(sent, 300);
  EXPECT_EQ(steady.skipped(), 0);
}

// --- decorations --------------------------------------------------------------

TEST(PlayerDecorations, CameraAndSpeakerSchedules) {
  struct CameraCase {
    double seconds;
    bool on;
  };
  // On for the first second, then off for 3 s and on for 3 s in turn.
  for (const CameraCase& c :
       {CameraCase{0.0, true}, CameraCase{0.99, true}, CameraCase{1.0, false},
        CameraCase{2.5, false}, CameraCase{3.99, false}, CameraCase{4.0, true},
        CameraCase{6.99, true}, CameraCase{7.0, false}, CameraCase{10.0, true},
        CameraCase{13.5, false}}) {
    // A change takes effect exactly at its boundary: off at 1.0 and on at 4.0. For 13.5 s, 12.5 s
    // have passed since the first change; two full turns of 6 s leave 0.5 s, which is in the off
    // half.
    EXPECT_EQ(player::CameraOnAt(c.seconds), c.on) << c.seconds << " s";
  }
  struct SpeakerCase {
    double seconds;
    int candidates;
    int speaker;
  };
  // The first until 1 s, then the next every 2 s, round.
  for (const SpeakerCase& c :
       {SpeakerCase{0.0, 3, 0}, SpeakerCase{0.99, 3, 0}, SpeakerCase{1.0, 3, 1},
        SpeakerCase{2.99, 3, 1}, SpeakerCase{3.0, 3, 2}, SpeakerCase{5.0, 3, 0},
        SpeakerCase{7.5, 3, 1}, SpeakerCase{100.0, 1, 0},
        SpeakerCase{-1.0, 2, 0}, SpeakerCase{4.0, 0, -1}}) {
    // At 7.5 s, 6.5 s have passed since the first change, so three whole turns of 2 s are over.
    // The speaker is 1 + 3 = 4, which wraps to 1 among three. A negative time counts as the start,
    // and -1 reports that there is nobody to choose.
    EXPECT_EQ(player::SpeakerAt(c.seconds, c.candidates), c.speaker)
        << c.seconds << " s, " << c.candidates << " candidates";
  }
}

TEST(PlayerDecorations, PictureRectIsFitsOrTheWholeArea) {
  struct Case {
    RenderMode mode;
    int area_width, area_height, picture_width, picture_height;
    player::Rect want;
  };
  // A 4:3 picture in 384 by 216 is limited by height: 216 * 4 / 3 = 288 wide, leaving 48 on each
  // side. The upright one is 121.5 wide, rounded down to 121, with (384 - 121) / 2 = 131 to its
  // left. A picture or area of size 0 has no proportions to keep, so the area is returned
  // unchanged.
  const Case cases[] = {
      // Fit: bars left and right, or above and below, centred.
      {RenderMode::Fit, 384, 216, 640, 480, {48, 0, 288, 216}},
      {RenderMode::Fit, 384, 216, 360, 640, {131, 0, 121, 216}},
      {RenderMode::Fit, 256, 256, 640, 360, {0, 56, 256, 144}},
      {RenderMode::Fit, 416, 234, 1280, 720, {0, 0, 416, 234}},
      // Fill, cover, no picture and no area: the whole area.
      {RenderMode::Fill, 384, 216, 640, 480, {0, 0, 384, 216}},
      {player::kRenderCover, 384, 216, 640, 480, {0, 0, 384, 216}},
      {RenderMode::Fit, 384, 216, 0, 0, {0, 0, 384, 216}},
      {RenderMode::Fit, 0, 216, 640, 480, {0, 0, 0, 216}},
  };
  for (const Case& c : cases) {
    const player::Rect got = player::PictureRect(
        c.mode, c.area_width, c.area_height, c.picture_width, c.picture_height);
    SCOPED_TRACE(std::to_string(c.picture_width) + "x" +
                 std::to_string(c.picture_height) + " in " +
                 std::to_string(c.area_width) + "x" +
                 std::to_string(c.area_height));
    EXPECT_EQ(got.x, c.want.x);
    EXPECT_EQ(got.y, c.want.y);
    EXPECT_EQ(got.width, c.want.width);
    EXPECT_EQ(got.height, c.want.height);
  }
}

// B, G, R, A of pixel (x, y).
std::vector<int> PixelOf(const player::BgraImage& image, int x, int y) {
  // Rows are packed without padding, four bytes to a pixel. The point must lie inside the image.
  // Returning int instead of bytes makes failed comparisons print numbers and not characters.
  const std::uint8_t* p =
      image.pixels.data() + 4 * (static_cast<std::size_t>(y) * image.width + x);
  return {p[0], p[1], p[2], p[3]};
}

// Every colour byte at most its alpha: what premultiplied pixels must be.
void ExpectPremultiplied(const player::BgraImage& image) {
  // ASSERT and FAIL leave only this helper, so the calling test goes on. They also require a void
  // return type.
  ASSERT_EQ(image.pixels.size(),
            4 * static_cast<std::size_t>(image.width) * image.height);
  for (std::size_t i = 0; i < image.pixels.size(); i += 4) {
    const int alpha = image.pixels[i + 3];
    for (int c = 0; c < 3; ++c) {
      // Stops at the first bad byte, naming its column, row and channel, so that a wrong image
      // does not report thousands of pixels.
      if (image.pixels[i + c] > alpha) {
        FAIL() << "pixel " << i / 4 % image.width << ","
               << i / 4 / image.width << " byte " << c << ": "
               << int{image.pixels[i + c]} << " above alpha " << alpha;
      }
    }
  }
}

TEST(PlayerTileArt, PremultiplyAndDrawOver) {
  struct Case {
    std::uint32_t argb;
    int coverage;
    std::vector<int> want;  // B, G, R, A
  };
  // Coverage scales the alpha first, and the colours are then scaled by the result. For 0x80FF8040
  // at 128 the alpha is 128 * 128 / 255 = 64, so red 255 becomes 64, green 128 becomes 32 and blue
  // 64 becomes 16.
  const Case cases[] = {
      {0xFFFFFFFF, 255, {255, 255, 255, 255}},
      {0x80FFFFFF, 255, {128, 128, 128, 128}},
      {0xFF102030, 255, {0x30, 0x20, 0x10, 255}},
      {0x99000000, 255, {0, 0, 0, 153}},
      {0xFFFF0000, 128, {0, 0, 128, 128}},   // coverage scales alpha too
      {0x80FF8040, 128, {16, 32, 64, 64}},
      {0x00FFFFFF, 255, {0, 0, 0, 0}},
      {0xFFFFFFFF, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const player::Premultiplied p = player::Premultiply(c.argb, c.coverage);
    EXPECT_EQ((std::vector<int>{p.b, p.g, p.r, p.a}), c.want)
        << std::hex << c.argb << " at " << std::dec << c.coverage;
  }
  // 50 % white over opaque red, and over nothing.
  std::uint8_t red[4] = {0, 0, 255, 255};
  // The source is added to what remains of the pixel beneath, 127 / 255 of it. Red is 128 + 127 =
  // 255, while blue and green rise from 0 to 128. The alpha stays 255.
  player::DrawOver(red, player::Premultiply(0x80FFFFFF));
  EXPECT_EQ((std::vector<int>{red[0], red[1], red[2], red[3]}),
            (std::vector<int>{128, 128, 255, 255}));
  std::uint8_t clear[4] = {0, 0, 0, 0};
  // Over a fully transparent pixel nothing is left to mix in, so the result equals the
  // premultiplied source.
  player::DrawOver(clear, player::Premultiply(0x80FFFFFF));
  EXPECT_EQ((std::vector<int>{clear[0], clear[1], clear[2], clear[3]}),
            (std::vector<int>{128, 128, 128, 128}));
}

TEST(PlayerTileArt, LabelIsTheTextOnARoundedTranslucentPlate) {
  // Text of 20 x 10: a column of full coverage at x 3, half at x 4.
  player::Mask text;
  text.width = 20;
  text.height = 10;
  // A mask holds one coverage byte per pixel, row after row, so its length must be width times
  // height.
  text.values.assign(200, 0);
  for (int y = 0; y < 10; ++y) {
    text.values[static_cast<std::size_t>(y) * 20 + 3] = 255;
    text.values[static_cast<std::size_t>(y) * 20 + 4] = 128;
  }
  const player::BgraImage label = player::NameLabel(text);
  // The plate is sized from the text, with the padding added on both sides. The text's own pixels
  // therefore begin at (kLabelPaddingX, kLabelPaddingY).
  ASSERT_EQ(label.width, 20 + 2 * player::kLabelPaddingX);
  ASSERT_EQ(label.height, 10 + 2 * player::kLabelPaddingY);
  ExpectPremultiplied(label);
  const int x0 = player::kLabelPaddingX;
  const int y0 = player::kLabelPaddingY;
  EXPECT_EQ(PixelOf(label, 0, 0), (std::vector<int>{0, 0, 0, 0}));  // corner
  EXPECT_EQ(PixelOf(label, label.width - 1, label.height - 1),
            (std::vector<int>{0, 0, 0, 0}));
  EXPECT_EQ(PixelOf(label, label.width / 2, 0),
            (std::vector<int>{0, 0, 0, 153}));  // the plate's straight edge
  // The text mask is 0 here, so the bare plate shows: black with alpha 153, which is 60 percent.
  EXPECT_EQ(PixelOf(label, x0, y0), (std::vector<int>{0, 0, 0, 153}));
  EXPECT_EQ(PixelOf(label, x0 + 3, y0 + 5),
            (std::vector<int>{255, 255, 255, 255}));
  // Half white over the plate: 128 + 153 * 127 / 255.
  EXPECT_EQ(PixelOf(label, x0 + 4, y0 + 5),
            (std::vector<int>{128, 128, 128, 204}));
  // The corner's edge is anti-aliased: some pixel there is partly covered.
  bool partial = false;
  // Searches the square that holds the top left corner's curve. Alpha 0 is outside the plate and
  // 153 fully inside; a hard edge would give nothing in between.
  for (int y = 0; y < player::kLabelCornerRadius; ++y) {
    for (int x = 0; x < player::kLabelCornerRadius; ++x) {
      const int alpha = PixelOf(label, x, y)[3];
      partial = partial || (alpha > 0 && alpha < 153);
    }
  }
  EXPECT_TRUE(partial);
  // Empty text gives no image at all, and not a plate made of padding alone.
  EXPECT_TRUE(player::NameLabel(player::Mask{}).pixels.empty());
}

TEST(PlayerTileArt, MuteIconIsAStruckMicrophoneOnARedDisc) {
  for (int size : {16, 24, 48}) {
    SCOPED_TRACE(size);
    const player::BgraImage icon = player::MuteIcon(size);
    ASSERT_EQ(icon.width, size);
    ASSERT_EQ(icon.height, size);
    ExpectPremultiplied(icon);
    EXPECT_EQ(PixelOf(icon, 0, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(PixelOf(icon, size - 1, 0), (std::vector<int>{0, 0, 0, 0}));
    if (size == 16) continue;  // too coarse for the points below
    // Pixel (x, y) of the 24-pixel icon, and its like at 48.
    const auto at = [&](int x, int y) {
      // Points are given on the 24-pixel grid and scaled up: at 48, (12, 21) becomes (24, 42).
      return PixelOf(icon, x * size / 24, y * size / 24);
    };
    const std::vector<int> red = at(12, 21);  // the disc below the foot
    // The disc is slightly transparent, 240 of 255, while the white drawn on it is checked at full
    // opacity below.
    EXPECT_EQ(red[3], 240);
    EXPECT_GT(red[2], 150);
    EXPECT_LT(red[1], 60);
    EXPECT_EQ(at(15, 15), (std::vector<int>{255, 255, 255, 255}));  // stroke
    EXPECT_EQ(at(12, 5), (std::vector<int>{255, 255, 255, 255}));   // capsule
  }
  // Either side of the stroke the capsule is cut away: red shows there.
  const player::BgraImage large = player::MuteIcon(48);
  // Green tells the two colours apart: white has 255 and the red disc less than 60. The two points
  // mirror each other across the diagonal stroke.
  EXPECT_LT(PixelOf(large, 24, 19)[1], 60);
  EXPECT_LT(PixelOf(large, 19, 24)[1], 60);
  // A size too small to draw gives an empty image, which callers have to expect.
  EXPECT_TRUE(player::MuteIcon(7).pixels.empty());
}

TEST(PlayerTileArt, AvatarIsTheLetterOnADisc) {
  player::Mask letter;
  letter.width = 4;
  letter.height = 6;
  // Full coverage everywhere turns the letter into a plain 4 by 6 block with edges that are easy
  // to locate.
  letter.values.assign(24, 255);
  const player::BgraImage avatar = player::Avatar(40, 0xFF5C6BC0, letter);
  ASSERT_EQ(avatar.width, 40);
  ASSERT_EQ(avatar.height, 40);
  ExpectPremultiplied(avatar);
  EXPECT_EQ(PixelOf(avatar, 0, 0), (std::vector<int>{0, 0, 0, 0}));
  // Inside the disc but above the letter. The colour 0xFF5C6BC0 is written as alpha, red, green,
  // blue, and the pixel stores it in the opposite order.
  EXPECT_EQ(PixelOf(avatar, 20, 5), (std::vector<int>{0xC0, 0x6B, 0x5C, 255}));
  // Centring puts the letter at (40 - 4) / 2 = 18 across and (40 - 6) / 2 = 17 down, so it covers
  // columns 18 to 21 and rows 17 to 22. This point and the next are its opposite corners, and
  // column 22 is the first one outside.
  EXPECT_EQ(PixelOf(avatar, 18, 17), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(PixelOf(avatar, 21, 22), (std::vector<int>{255, 255, 255, 255}));
  EXPECT_EQ(PixelOf(avatar, 22, 20), (std::vector<int>{0xC0, 0x6B, 0x5C, 255}));
  // Its rim is anti-aliased.
  const int rim = PixelOf(avatar, 20, 0)[3];
  EXPECT_GT(rim, 0);
  EXPECT_LT(rim, 255);
  EXPECT_NE(player::AvatarColor(0), player::AvatarColor(1));
  // Avatar colours repeat after eight, the same period as the pattern's stream colours.
  EXPECT_EQ(player::AvatarColor(0), player::AvatarColor(8));
}

}  // namespace
