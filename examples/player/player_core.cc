/*
 * Holds the player's logic that works on plain values and streams: command-line parsing, Y4M
 * reading, generated test pictures, sub-view placement, frame pacing and BMP encoding.
 * ParseArguments turns the arguments into an Options value, and small lookups such as RotationOf
 * and NameOf then answer for one stream, counted from 0. Picture data comes from a Y4mReader,
 * whose Open must succeed before ReadFrame because the header fixes the size of a frame, or from
 * GeneratePattern, which writes the same planar 4:2:0 arrangement. ComputeLayouts and
 * GalleryLayouts place one rectangle per stream in the client area, and FramePacer tells when the
 * next frame is due. The parsers and the reader report failure through their result and a sentence
 * in *error.
 */
#include "player_core.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace player {
namespace {

using quillon::av::RenderMode;
using quillon::av::SubviewLayout;

// Longest header or FRAME line accepted; real ones are well under 100 bytes.
constexpr std::size_t kMaxLineBytes = 4096;
// Largest picture side accepted from a file or the command line.
constexpr long kMaxSide = 16384;

// Accepts decimal text only when the whole of it is the number: strtol stops at the first foreign
// character, so "12px" leaves end at 'p' and is refused. strtol itself would skip leading blanks
// and take a '+', hence the test before it. A '-' passes here and is left to the range check.
// *value is written on success only.
bool ParseInteger(const std::string& text, long low, long high, long* value) {
  if (text.empty() || text[0] == '+' || std::isspace(static_cast<unsigned char>(text[0]))) {
    return false;
  }
  // strtol sets errno on overflow but does not reset it on success, so a value left by an earlier
  // call would make a good number look out of range.
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || parsed < low || parsed > high) {
    return false;
  }
  *value = parsed;
  return true;
}

// The floating-point counterpart of ParseInteger, with the same whole-text rule, though a leading
// '+' is accepted here. strtod also reads "inf" and "nan"; the isfinite test is what stops a NaN,
// since both range comparisons are false for it.
bool ParseNumber(const std::string& text, double low, double high,
                 double* value) {
  if (text.empty() || std::isspace(static_cast<unsigned char>(text[0]))) {
    return false;
  }
  errno = 0;
  char* end = nullptr;
  const double parsed = std::strtod(text.c_str(), &end);
  if (errno != 0 || *end != '\0' || !std::isfinite(parsed) || parsed < low ||
      parsed > high) {
    return false;
  }
  *value = parsed;
  return true;
}

// "WxH" with both sides in [low, kMaxSide].
bool ParseSize(const std::string& text, long low, int* width, int* height) {
  // Cuts at the first x, so in "1280x720x2" the second part is "720x2", which ParseInteger
  // refuses. The outputs are written only after both sides have passed.
  const std::size_t x = text.find_first_of("xX");
  if (x == std::string::npos) return false;
  long w = 0;
  long h = 0;
  if (!ParseInteger(text.substr(0, x), low, kMaxSide, &w) ||
      !ParseInteger(text.substr(x + 1), low, kMaxSide, &h)) {
    return false;
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return true;
}

// 1 to 8 hex digits, with or without 0x.
bool ParseColor(const std::string& text, std::uint32_t* color) {
  std::string digits = text;
  // The prefix goes only when something follows it: a bare "0x" keeps its x and fails in the digit
  // loop below.
  if (digits.size() > 2 && digits[0] == '0' &&
      (digits[1] == 'x' || digits[1] == 'X')) {
    digits = digits.substr(2);
  }
  // Eight digits fill the 32 bits exactly; a ninth would push the first one out of the value.
  // Shorter text is not given an alpha: "202020" becomes 0x00202020.
  if (digits.empty() || digits.size() > 8) return false;
  std::uint32_t value = 0;
  for (char c : digits) {
    int nibble = 0;
    if (c >= '0' && c <= '9') {
      nibble = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      nibble = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      nibble = c - 'A' + 10;
    } else {
      return false;
    }
    // Each digit moves the earlier ones up by four bits: "2F" goes from 0 to 2, then to 2 * 16 +
    // 15 = 47.
    value = (value << 4) | static_cast<std::uint32_t>(nibble);
  }
  *color = value;
  return true;
}

// Reads up to and including '\n' into `line` (without it). False when the
// stream ends first or the line is too long; `line` then holds what was read.
bool ReadLine(std::istream& in, std::string* line) {
  line->clear();
  std::streambuf* buffer = in.rdbuf();
  // The loop gives up once the line holds kMaxLineBytes + 1 characters, so a line of exactly
  // kMaxLineBytes still gets its '\n' read. Callers tell the two failures apart by this: a size
  // above kMaxLineBytes means too long, anything else means that the stream ended.
  while (line->size() <= kMaxLineBytes) {
    const int c = buffer->sbumpc();
    if (c == std::char_traits<char>::eof()) {
      // Reading through the stream buffer bypasses the stream's own state, so the end of the input
      // has to be recorded by hand.
      in.setstate(std::ios::eofbit);
      return false;
    }
    if (c == '\n') return true;
    line->push_back(static_cast<char>(c));
  }
  return false;
}

// Splits "a,b,c" at the commas; an empty item stays (and is then refused).
std::vector<std::string> SplitList(const std::string& text) {
  std::vector<std::string> items;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    // At the last item comma is npos and the count becomes huge; substr cuts it to what is left.
    // There is therefore at least one item, an empty one for empty text.
    items.push_back(text.substr(start, comma - start));
    if (comma == std::string::npos) return items;
    start = comma + 1;
  }
}

// Looks up a per-stream option whose last value repeats: with {0, 2}, stream 0 gets 0 and streams
// 1, 2 and onwards get 2. An empty list means that the option was not given and yields the
// fallback; a negative stream counts as the first.
template <typename T>
T PerStream(const std::vector<T>& values, int stream, T fallback) {
  if (values.empty()) return fallback;
  const std::size_t index = static_cast<std::size_t>(std::max(stream, 0));
  return values[std::min(index, values.size() - 1)];
}

}  // namespace

// An explicit --fps wins over the file's rate. Otherwise the file's fraction is used, 30000/1001
// giving about 29.97, unless a part of it is zero or less or the quotient leaves the 0.01 to 1000
// that --fps accepts too; then options.fps stands in.
double PlaybackRate(const Options& options, int rate_numerator,
                    int rate_denominator) {
  if (options.fps_given || rate_numerator <= 0 || rate_denominator <= 0) {
    return options.fps;
  }
  const double rate = static_cast<double>(rate_numerator) / rate_denominator;
  return rate >= 0.01 && rate <= 1000.0 ? rate : options.fps;
}

// The code may carry the kRotationMirror bit on top of the values 0 to 3, as ParseArguments stores
// "1m".
std::uint32_t RotationOf(const Options& options, int stream) {
  return PerStream(options.rotations, stream, std::uint32_t{0});
}

RenderMode ModeOf(const Options& options, int stream) {
  return PerStream(options.modes, stream, RenderMode::Fit);
}

Matrix MatrixOf(const Options& options, int stream) {
  return PerStream(options.matrices, stream, Matrix::kAuto);
}

Range RangeOf(const Options& options, int stream) {
  return PerStream(options.ranges, stream, Range::kLimited);
}

// The remainder is taken twice so that a negative stream also lands in the table: -1 gives index
// 15, and stream 16 starts over at index 0.
std::string DefaultName(int stream) {
  static const char* const kNames[] = {
      "Ana",  "Bruno", "Chen", "Dalia", "Emeka", "Farah", "Gus",  "Hana",
      "Ivo",  "Jun",   "Kiri", "Lena",  "Milo",  "Noor",  "Otto", "Priya"};
  constexpr int kCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
  return kNames[((stream % kCount) + kCount) % kCount];
}

// Unlike rotations and modes, names do not repeat: with two names given, stream 2 takes the third
// default name.
std::string NameOf(const Options& options, int stream) {
  if (stream >= 0 && static_cast<std::size_t>(stream) < options.names.size()) {
    return options.names[static_cast<std::size_t>(stream)];
  }
  return DefaultName(stream);
}

// The list holds stream numbers from 1, as they are typed, while stream counts from 0; hence the +
// 1 here and in CameraOffOf.
bool MutedOf(const Options& options, int stream) {
  return std::find(options.muted.begin(), options.muted.end(), stream + 1) !=
         options.muted.end();
}

bool CameraOffOf(const Options& options, int stream) {
  return std::find(options.camera_off.begin(), options.camera_off.end(),
                   stream + 1) != options.camera_off.end();
}

// A six-second cycle, three seconds on and three off. With the shift of 2, second 1 is phase 3 and
// off, second 4 is phase 0 and on again, and second 7 is phase 3 and off once more.
bool CameraOnAt(double seconds) {
  // Shifted so that the first off spell starts at 1 s: on while the phase
  // is in [0, 3).
  return seconds < 1.0 || std::fmod(seconds + 2.0, 6.0) < 3.0;
}

// Returns an index from 0 to candidates - 1, or -1 when nobody can speak. The added second makes
// the first turn one second shorter than the others. The remainder is taken on doubles, before the
// cast, so a long run cannot overflow the int.
int SpeakerAt(double seconds, int candidates) {
  if (candidates <= 0) return -1;
  const double turn = std::floor((std::max(seconds, 0.0) + 1.0) / kSpeakerSeconds);
  return static_cast<int>(std::fmod(turn, static_cast<double>(candidates)));
}

// Gives the part of the area that the picture covers, relative to the area's corner. Only Fit
// leaves bars; the other modes, an empty area and a picture without a size get the whole area,
// which also keeps the divisions below away from zero.
Rect PictureRect(RenderMode mode, int area_width, int area_height,
                 int picture_width, int picture_height) {
  Rect rect{0, 0, std::max(area_width, 0), std::max(area_height, 0)};
  if (mode != RenderMode::Fit || picture_width <= 0 || picture_height <= 0 ||
      rect.width == 0 || rect.height == 0) {
    return rect;
  }
  // The side that fits is the area's; the other keeps the aspect ratio.
  const long long across = static_cast<long long>(rect.height) * picture_width;
  const long long down = static_cast<long long>(rect.width) * picture_height;
  // The two products compare the aspect ratios without dividing. For a 640x480 picture in
  // 1280x720, across is 460800 and down is 614400, so the height limits: the width becomes 460800
  // / 480 = 960 and x is 160. With equal ratios the other branch yields the full height and no
  // bars.
  if (across < down) {
    const int width = static_cast<int>(across / picture_height);
    rect.x = (rect.width - width) / 2;
    rect.width = width;
  } else {
    const int height = static_cast<int>(down / picture_width);
    rect.y = (rect.height - height) / 2;
    rect.height = height;
  }
  return rect;
}

// The names returned here and by MatrixName and RangeName are the very words that ParseArguments
// accepts for --path, --matrix and --range, so a new enumerator needs a change in both places. The
// "?" is reached only by a value outside the enumeration.
const char* DrawPathName(DrawPath path) {
  switch (path) {
    case DrawPath::kAuto:
      return "auto";
    case DrawPath::kShader:
      return "shader";
    case DrawPath::kSurface:
      return "surface";
  }
  return "?";
}

const char* MatrixName(Matrix matrix) {
  switch (matrix) {
    case Matrix::kAuto:
      return "auto";
    case Matrix::kBt601:
      return "601";
    case Matrix::kBt709:
      return "709";
  }
  return "?";
}

const char* RangeName(Range range) {
  switch (range) {
    case Range::kLimited:
      return "limited";
    case Range::kFull:
      return "full";
  }
  return "?";
}

// The first snapshot keeps the name as given; later ones get their number before the extension, so
// "shot.bmp" becomes "shot-2.bmp".
std::string SnapshotPath(const std::string& file, int number) {
  if (number <= 1) return file;
  // The extension is the last dot's, when it is in the last path component.
  const std::size_t slash = file.find_last_of("/\\:");
  const std::size_t dot = file.rfind('.');
  // A dot counts only after at least one character of the last path component. In "out.d/shot" the
  // dot belongs to the folder and in "out/.bmp" it starts the name, so both simply get "-2" at the
  // end.
  const bool has_extension =
      dot != std::string::npos && dot > 0 &&
      (slash == std::string::npos || dot > slash + 1);
  const std::string suffix = "-" + std::to_string(number);
  if (!has_extension) return file + suffix;
  return file.substr(0, dot) + suffix + file.substr(dot);
}

// Builds a 24-bit BMP in memory from rows of four-byte pixels, of which the first three bytes are
// copied in their order (BMP expects blue, green, red) and the fourth is dropped. stride is the
// distance in bytes between source rows and may include padding. The result is empty for a null
// pointer, a size of zero or less, or a picture too large for the format.
std::vector<std::uint8_t> EncodeBmp(const std::uint8_t* pixels,
                                    std::size_t stride, int width, int height) {
  std::vector<std::uint8_t> file;
  if (pixels == nullptr || width <= 0 || height <= 0) return file;
  constexpr std::uint64_t kHeaders = 14 + 40;
  // BMP rows are padded to a multiple of four bytes: five pixels take 15 bytes and are stored in
  // 16, four pixels take 12 and need no padding.
  const std::uint64_t row_bytes =
      (3 * static_cast<std::uint64_t>(width) + 3) / 4 * 4;
  const std::uint64_t image_bytes = row_bytes * static_cast<std::uint64_t>(height);
  // The header stores the file size in 32 bits, so a larger picture is refused. The sum is made in
  // 64 bits, otherwise it could wrap and pass this test.
  if (kHeaders + image_bytes > 0xFFFFFFFFull) return file;
  // Filling with zeros also settles the padding at the end of the rows, which the pixel loop does
  // not write.
  file.assign(static_cast<std::size_t>(kHeaders + image_bytes), 0);
  std::uint8_t* out = file.data();
  // put16 and put32 write little-endian, whatever the host's byte order, and move out forward. The
  // calls below must add up to the 54 header bytes, because the pixel loop takes out as the start
  // of the picture.
  const auto put16 = [&out](std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value);
    out[1] = static_cast<std::uint8_t>(value >> 8);
    out += 2;
  };
  const auto put32 = [&out](std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(value >> (8 * i));
    out += 4;
  };
  constexpr std::uint32_t kPixelsPerMetre = 3780;  // 96 dpi
  // BITMAPFILEHEADER
  put16(0x4D42);  // "BM"
  put32(static_cast<std::uint32_t>(kHeaders + image_bytes));
  // The two reserved 16-bit fields, written as one.
  put32(0);
  // Where the pixels start, counted from the beginning of the file: directly after both headers.
  put32(static_cast<std::uint32_t>(kHeaders));
  // BITMAPINFOHEADER: positive height, so the last row comes first.
  put32(40);
  put32(static_cast<std::uint32_t>(width));
  put32(static_cast<std::uint32_t>(height));
  put16(1);   // planes
  put16(24);  // bits per pixel
  put32(0);   // BI_RGB
  put32(static_cast<std::uint32_t>(image_bytes));
  put32(kPixelsPerMetre);
  put32(kPixelsPerMetre);
  // No palette: the counts of colours used and of important colours are both zero.
  put32(0);
  put32(0);
  for (int row = 0; row < height; ++row) {
    // The source has its top row first and the file its bottom row first, so file row 0 is read
    // from source row height - 1.
    const std::uint8_t* in =
        pixels + static_cast<std::size_t>(height - 1 - row) * stride;
    std::uint8_t* line = out + static_cast<std::size_t>(row) * row_bytes;
    for (int column = 0; column < width; ++column) {
      line[3 * column] = in[4 * column];
      line[3 * column + 1] = in[4 * column + 1];
      line[3 * column + 2] = in[4 * column + 2];
    }
  }
  return file;
}

// One literal text: the defaults and limits in it, such as 1 to 16 streams, are not built from
// Options or kMaxStreams. Whoever changes an option in ParseArguments has to change its lines here
// as well.
std::string UsageText() {
  return
      "usage: vurozizi3r-player [options] [file.y4m ...]\n"
      "\n"
      "Plays Y4M files (8-bit 4:2:0, as `ffmpeg -pix_fmt yuv420p out.y4m`\n"
      "writes; looped at the end) or, with no file, a generated moving pattern\n"
      "per stream, into sub-views of one window drawn by vurozizi3r_c.dll\n"
      "(--api c) or vurozizi3r.dll (the default).\n"
      "Give one file per stream, or one file for all streams. The file '-'\n"
      "is standard input, played once, for one stream:\n"
      "  ffmpeg -i clip.mp4 -f yuv4mpegpipe -pix_fmt yuv420p - | vurozizi3r-player -\n"
      "\n"
      "options:\n"
      "  --size WxH            client area of the window (default 1280x720)\n"
      "  --layout grid|pip|full|showcase  tiles, picture in picture, one full\n"
      "                        view, or a full view with two insets side by\n"
      "                        side and a portrait one (default grid; full\n"
      "                        takes one stream, showcase four, or six with a\n"
      "                        third inset and a self-view at the top left,\n"
      "                        or seven with a tile beside the self-view)\n"
      "  --layout gallery      a call's gallery: equal 16:9 tiles, as large\n"
      "                        as fit, rows centred, the last a self-view\n"
      "  --api c|cpp           draw through vurozizi3r_c.dll's C interface,\n"
      "                        which also has cover, the mirror and counts of\n"
      "                        what was shown, or through vurozizi3r.dll's C++\n"
      "                        interface (default cpp)\n"
      "  --streams N           number of streams, 1 to 16 (default: the\n"
      "                        number of files, or 4 without files)\n"
      "  --rotate 0..3         rotation code of the frames: 0 none, 1 quarter\n"
      "                        turn clockwise, 2 vertical flip, 3 quarter turn\n"
      "                        counter-clockwise (default 0); with --api c an\n"
      "                        m after it mirrors the turned picture (0m is a\n"
      "                        self-view, 2m a half turn)\n"
      "  --mode fill|fit|cover stretch to the sub-view, keep the aspect ratio\n"
      "                        leaving bars, or (--api c) keep it and crop\n"
      "                        what overflows (default fit)\n"
      "                        --rotate and --mode take one value, or a comma\n"
      "                        list with one per stream (the last repeats)\n"
      "  --background 0xAARRGGBB  background colour (default 0xFF202020)\n"
      "  --seconds S           how long to play; 0 until the window is closed\n"
      "                        or standard input ends (default 10, or 0 when\n"
      "                        reading standard input)\n"
      "  --fps F               frames per second per stream (default: the\n"
      "                        first file's rate, or 30)\n"
      "  --pattern WxH         size of generated frames, even (default 640x360)\n"
      "  --help, -h            this text\n"
      "\n"
      "C interface only (--api c; vurozizi3r.dll draws through its YV12\n"
      "surfaces and the driver's conversion, and refuses these):\n"
      "  --path auto|shader|surface  how the view draws (vz_set_draw_path):\n"
      "                        the library's pixel shader where the device\n"
      "                        can, else the driver's YV12 conversion; only\n"
      "                        the shader; only YV12 surfaces (default auto)\n"
      "  --matrix auto|601|709 the YUV matrix of the pictures: BT.709 from\n"
      "                        1280 wide or 577 high, else BT.601; or the one\n"
      "                        named (default auto)\n"
      "  --range limited|full  their range: Y 16-235 and U, V 16-240, or every\n"
      "                        byte value (default limited); --matrix and\n"
      "                        --range (vz_set_subview_color) are honoured by\n"
      "                        the shader path, the surface path converts as\n"
      "                        the driver does; both take a comma list too\n"
      "  --snapshot FILE.bmp   where snapshots go (vz_snapshot: the view as\n"
      "                        the next pass would show it, as a 24-bit BMP);\n"
      "                        the second is FILE-2.bmp and so on (default\n"
      "                        vurozizi3r-snapshot.bmp)\n"
      "  --snapshot-at S[,S...]  take a snapshot S seconds into the run\n"
      "                        (ascending); the S key takes one at any time\n"      "  --decorations on|off  what a call client draws over its tiles (every\n"
      "                        sub-view but a full view): a name label, a mute\n"
      "                        icon on the muted ones, the active speaker's\n"
      "                        border (the next unmuted tile every 2 s),\n"
      "                        rounded corners, and a placeholder with the\n"
      "                        name's initial while a camera is off (default\n"
      "                        on in the gallery, off in the other layouts)\n"
      "  --names A,B,...       the labels, from stream 1 (default Ana, Bruno,\n"
      "                        Chen, ...)\n"
      "  --muted N,...|none    streams showing the mute icon (default\n"
      "                        2,5,8,11,14)\n"
      "  --camera-off N,...|none  streams whose camera goes off 1 s into the\n"
      "                        run, then on and off every 3 s: their picture\n"
      "                        is cleared (vz_clear_picture) and the\n"
      "                        placeholder shows (default 3)\n"
      "\n"
      "It prints a progress line each second and, at the end, the frames\n"
      "taken, frames per second, the number of sub-views and the refresh\n"
      "passes it asked for; with --api c also the library's passes, the\n"
      "frames shown of those taken and those replaced before they were\n"
      "shown, and the draw path the view used. S writes a snapshot (--api c);\n"
      "Esc or closing the window ends the run early.\n";
}

// Works in two stages. The loop checks each value by itself; the rules that join several options
// come after it, since options may stand in any order. All of it fills a local copy, so *options
// stays as it was on failure. A repeated option replaces the earlier value, while file names add
// up. --help returns at once and skips the checks across options.
bool ParseArguments(const std::vector<std::string>& args, Options* options,
                    std::string* error) {
  Options parsed;
  bool streams_given = false;
  bool seconds_given = false;
  // The first option given that only the C interface has, for --api cpp.
  std::string c_only_option;
  // --decorations as given (-1: not given), and the first option given that
  // only decorations use.
  int decorations_given = -1;
  std::string decorated_by;
  // Points to the muted and camera-off lists that were really given. The check against the number
  // of streams covers these only, so default lists naming streams that this run does not have are
  // no error.
  std::vector<int>* stream_list_given[2] = {nullptr, nullptr};
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    if (name == "--help" || name == "-h") {
      parsed.help = true;
      *options = parsed;
      return true;
    }
    // A lone "-" is a file name, standing for standard input; any other single-dash argument apart
    // from -h is refused as an unknown option.
    if (name.size() < 2 || name.compare(0, 2, "--") != 0) {
      if (name.size() > 1 && name[0] == '-') {
        *error = "unknown option '" + name + "' (try --help)";
        return false;
      }
      parsed.files.push_back(name);
      continue;
    }
    // After a bare "--" everything is a file name, even when it starts with dashes.
    if (name == "--") {
      for (++i; i < args.size(); ++i) parsed.files.push_back(args[i]);
      break;
    }
    // Both "--size=640x360" and "--size 640x360" work. Only the first '=' splits, so a value may
    // contain others.
    const std::size_t equals = name.find('=');
    if (equals != std::string::npos) {
      value = name.substr(equals + 1);
      name = name.substr(0, equals);
      has_value = true;
    }
    // Checked before a value is fetched, so that a mistyped option at the end is called unknown
    // rather than short of a value. A new option needs an entry here and a branch below: without
    // the entry it is refused, without the branch its value is silently ignored.
    static const char* const kKnown[] = {
        "--size", "--layout", "--streams", "--rotate", "--mode",
        "--background", "--seconds", "--fps", "--pattern", "--api",
        "--path", "--matrix", "--range", "--snapshot", "--snapshot-at",
        "--decorations", "--names", "--muted", "--camera-off"};
    if (std::find_if(std::begin(kKnown), std::end(kKnown),
                     [&](const char* known) { return name == known; }) ==
        std::end(kKnown)) {
      *error = "unknown option '" + name + "' (try --help)";
      return false;
    }
    if (!has_value) {
      if (i + 1 >= args.size()) {
        *error = "option " + name + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like: in "--names --muted", the text
      // "--muted" becomes the name.
      value = args[++i];
    }
    const bool decorating = name == "--decorations" || name == "--names" ||
                            name == "--muted" || name == "--camera-off";
    // Only noted here and judged after the loop, because --api c may still follow.
    if (c_only_option.empty() &&
        (name == "--path" || name == "--matrix" || name == "--range" ||
         name == "--snapshot" || name == "--snapshot-at" || decorating)) {
      c_only_option = name;
    }
    if (decorating && name != "--decorations" && decorated_by.empty()) {
      decorated_by = name;
    }
    std::string bad = "bad value '";
    bad += value;
    bad += "' for ";
    bad += name;
    bad += ": ";
    if (name == "--size") {
      if (!ParseSize(value, 16, &parsed.window_width, &parsed.window_height)) {
        *error = bad + "expected WxH, each side 16 to 16384";
        return false;
      }
    } else if (name == "--layout") {
      if (value == "grid") {
        parsed.layout = Layout::kGrid;
      } else if (value == "pip") {
        parsed.layout = Layout::kPictureInPicture;
      } else if (value == "full") {
        parsed.layout = Layout::kFull;
      } else if (value == "showcase") {
        parsed.layout = Layout::kShowcase;
      } else if (value == "gallery") {
        parsed.layout = Layout::kGallery;
      } else {
        *error = bad + "expected grid, pip, full, showcase or gallery";
        return false;
      }
    } else if (name == "--api") {
      if (value == "cpp") {
        parsed.api = Api::kCpp;
      } else if (value == "c") {
        parsed.api = Api::kC;
      } else {
        *error = bad + "expected cpp or c";
        return false;
      }
    } else if (name == "--streams") {
      long streams = 0;
      if (!ParseInteger(value, 1, kMaxStreams, &streams)) {
        *error = bad + "expected 1 to " + std::to_string(kMaxStreams);
        return false;
      }
      parsed.streams = static_cast<int>(streams);
      streams_given = true;
    } else if (name == "--rotate") {
      // Drops the default or an earlier --rotate, so the last one given holds; the other list
      // options do the same.
      parsed.rotations.clear();
      for (const std::string& item : SplitList(value)) {
        // "1m" is split into code 1 and the mirror bit. A bare "m" leaves an empty number, which
        // ParseInteger refuses.
        const bool mirrored = !item.empty() && item.back() == 'm';
        long rotation = 0;
        if (!ParseInteger(mirrored ? item.substr(0, item.size() - 1) : item,
                          0, 3, &rotation)) {
          *error = bad +
                   "expected 0, 1, 2 or 3, each with an m to mirror, or a "
                   "comma list of them";
          return false;
        }
        parsed.rotations.push_back(static_cast<std::uint32_t>(rotation) |
                                   (mirrored ? kRotationMirror : 0u));
      }
    } else if (name == "--mode") {
      parsed.modes.clear();
      for (const std::string& item : SplitList(value)) {
        if (item == "fill") {
          parsed.modes.push_back(RenderMode::Fill);
        } else if (item == "fit") {
          parsed.modes.push_back(RenderMode::Fit);
        } else if (item == "cover") {
          parsed.modes.push_back(kRenderCover);
        } else {
          *error = bad + "expected fill, fit or cover, or a comma list of them";
          return false;
        }
      }
    } else if (name == "--path") {
      if (value == "auto") {
        parsed.path = DrawPath::kAuto;
      } else if (value == "shader") {
        parsed.path = DrawPath::kShader;
      } else if (value == "surface") {
        parsed.path = DrawPath::kSurface;
      } else {
        *error = bad + "expected auto, shader or surface";
        return false;
      }
    } else if (name == "--matrix") {
      parsed.matrices.clear();
      for (const std::string& item : SplitList(value)) {
        if (item == "auto") {
          parsed.matrices.push_back(Matrix::kAuto);
        } else if (item == "601") {
          parsed.matrices.push_back(Matrix::kBt601);
        } else if (item == "709") {
          parsed.matrices.push_back(Matrix::kBt709);
        } else {
          *error = bad + "expected auto, 601 or 709, or a comma list of them";
          return false;
        }
      }
    } else if (name == "--range") {
      parsed.ranges.clear();
      for (const std::string& item : SplitList(value)) {
        if (item == "limited") {
          parsed.ranges.push_back(Range::kLimited);
        } else if (item == "full") {
          parsed.ranges.push_back(Range::kFull);
        } else {
          *error = bad + "expected limited or full, or a comma list of them";
          return false;
        }
      }
    } else if (name == "--snapshot") {
      if (value.empty()) {
        *error = bad + "expected a file name";
        return false;
      }
      parsed.snapshot_file = value;
    } else if (name == "--snapshot-at") {
      parsed.snapshot_times.clear();
      for (const std::string& item : SplitList(value)) {
        double at = 0.0;
        // Each time must be later than the one before, equal ones being refused too. The check
        // against --seconds at the end relies on this order, as it looks at the last time only.
        // The upper bound is a year of seconds.
        if (!ParseNumber(item, 0.0, 86400.0 * 365, &at) ||
            (!parsed.snapshot_times.empty() &&
             at <= parsed.snapshot_times.back())) {
          *error = bad +
                   "expected seconds into the run, 0 or more, or an "
                   "ascending comma list of them";
          return false;
        }
        parsed.snapshot_times.push_back(at);
      }
    } else if (name == "--decorations") {
      if (value != "on" && value != "off") {
        *error = bad + "expected on or off";
        return false;
      }
      decorations_given = value == "on" ? 1 : 0;
    } else if (name == "--names") {
      parsed.names = SplitList(value);
      if (std::find(parsed.names.begin(), parsed.names.end(), "") !=
          parsed.names.end()) {
        *error = bad + "expected a comma list of names, none empty";
        return false;
      }
    } else if (name == "--muted" || name == "--camera-off") {
      std::vector<int>& list =
          name == "--muted" ? parsed.muted : parsed.camera_off;
      list.clear();
      // "none" leaves the list empty, which is how the default streams are switched off.
      if (value != "none") {
        for (const std::string& item : SplitList(value)) {
          long number = 0;
          if (!ParseInteger(item, 1, kMaxStreams, &number)) {
            *error = bad + "expected stream numbers from 1 to " +
                     std::to_string(kMaxStreams) +
                     " in a comma list, or none";
            return false;
          }
          list.push_back(static_cast<int>(number));
        }
      }
      stream_list_given[name == "--muted" ? 0 : 1] = &list;
    } else if (name == "--background") {
      if (!ParseColor(value, &parsed.background)) {
        *error = bad + "expected a hex colour such as 0xFF202020";
        return false;
      }
    } else if (name == "--seconds") {
      if (!ParseNumber(value, 0.0, 86400.0 * 365, &parsed.seconds)) {
        *error = bad + "expected a number of seconds, 0 or more";
        return false;
      }
      seconds_given = true;
    } else if (name == "--fps") {
      if (!ParseNumber(value, 0.01, 1000.0, &parsed.fps)) {
        *error = bad + "expected a rate from 0.01 to 1000";
        return false;
      }
      parsed.fps_given = true;
    } else if (name == "--pattern") {
      // ParseSize vouches for the range alone, so evenness is tested on the sides it has just
      // stored. The values stay in the local copy if the test fails.
      if (!ParseSize(value, 2, &parsed.pattern_width,
                     &parsed.pattern_height) ||
          parsed.pattern_width % 2 != 0 || parsed.pattern_height % 2 != 0) {
        *error = bad + "expected WxH, both even, 2 to 16384";
        return false;
      }
    }
  }

  const int files = static_cast<int>(parsed.files.size());
  // Without --streams there is one stream per file, or four generated ones.
  if (!streams_given) parsed.streams = files > 0 ? files : 4;
  // Only the number of files can trip this, as --streams has been held to the limit already.
  if (parsed.streams > kMaxStreams) {
    *error = "too many files: at most " + std::to_string(kMaxStreams) +
             " streams";
    return false;
  }
  // A single file may serve several streams; two or more must match the streams one to one.
  if (files > 1 && files != parsed.streams) {
    *error = "got " + std::to_string(files) + " files for " +
             std::to_string(parsed.streams) +
             " streams: give one file per stream, or one for all";
    return false;
  }
  if (parsed.layout == Layout::kFull && parsed.streams != 1) {
    *error = "--layout full shows one stream; got " +
             std::to_string(parsed.streams) + " (use grid or pip)";
    return false;
  }
  if (parsed.layout == Layout::kShowcase &&
      parsed.streams != kShowcaseStreams &&
      parsed.streams != kShowcaseCallStreams &&
      parsed.streams != kShowcaseDecoratedStreams) {
    *error = "--layout showcase shows " + std::to_string(kShowcaseStreams) +
             ", " + std::to_string(kShowcaseCallStreams) + " or " +
             std::to_string(kShowcaseDecoratedStreams) + " streams; got " +
             std::to_string(parsed.streams);
    return false;
  }
  // Runs after the number of streams is settled, since --muted may come before --streams or the
  // files that decide it. An entry is null when its option was not given.
  for (const std::vector<int>* list : stream_list_given) {
    if (list == nullptr) continue;
    for (int number : *list) {
      if (number > parsed.streams) {
        *error = std::string(list == &parsed.muted ? "--muted" : "--camera-off") +
                 " names stream " + std::to_string(number) + " of " +
                 std::to_string(parsed.streams);
        return false;
      }
    }
  }
  // The C++ interface has neither cover, nor the mirror, nor the options noted in c_only_option.
  // Cover and mirror are looked up in the values because --mode and --rotate themselves are fine
  // with both interfaces.
  if (parsed.api != Api::kC) {
    const bool cover = std::find(parsed.modes.begin(), parsed.modes.end(),
                                 kRenderCover) != parsed.modes.end();
    const bool mirror =
        std::any_of(parsed.rotations.begin(), parsed.rotations.end(),
                    [](std::uint32_t code) { return (code & kRotationMirror) != 0; });
    if (cover || mirror) {
      *error = std::string(cover ? "--mode cover" : "a mirrored --rotate") +
               " needs --api c (vurozizi3r.dll has no such mode)";
      return false;
    }
    if (!c_only_option.empty()) {
      *error = c_only_option +
               " needs --api c (vurozizi3r.dll draws through its YV12 "
               "surfaces only and has no snapshot, overlays or tile styles)";
      return false;
    }
  }
  // An explicit --decorations decides; otherwise they are on just for the gallery drawn through
  // the C interface.
  parsed.decorations =
      decorations_given >= 0
          ? decorations_given == 1
          : parsed.api == Api::kC && parsed.layout == Layout::kGallery;
  // Has to follow the default above: --names alone is fine in the gallery but needs --decorations
  // on in a grid.
  if (!parsed.decorations && !decorated_by.empty()) {
    *error = decorated_by + " needs the decorations (--decorations on; on "
                            "by default in the gallery)";
    return false;
  }
  const long from_stdin =
      std::count(parsed.files.begin(), parsed.files.end(), kStandardInput);
  // Standard input can be read once only, so it may neither be listed twice nor be the one file
  // shared by several streams.
  if (from_stdin > 1 || (from_stdin == 1 && parsed.streams > files)) {
    *error = "standard input ('-') can feed one stream only";
    return false;
  }
  // Piped input plays until it ends unless a length was asked for. This must precede the snapshot
  // check, which is skipped when seconds is 0 and the run has no fixed end.
  if (from_stdin == 1 && !seconds_given) parsed.seconds = 0.0;
  if (!parsed.snapshot_times.empty() && parsed.seconds > 0 &&
      parsed.snapshot_times.back() >= parsed.seconds) {
    std::ostringstream text;
    text << "--snapshot-at " << parsed.snapshot_times.back()
         << " is not within the run's " << parsed.seconds << " seconds";
    *error = text.str();
    return false;
  }
  *options = parsed;
  return true;
}

// Takes the header line without its '\n'. Tags may come in any order and a repeated one overrides
// the earlier; *header is written only when the whole line is acceptable.
bool ParseY4mHeader(const std::string& line, Y4mHeader* header,
                    std::string* error) {
  static const char kMagic[] = "YUV4MPEG2";
  // The magic must be followed by a blank or by the end of the line, so "YUV4MPEG2x" does not
  // pass.
  if (line.compare(0, sizeof(kMagic) - 1, kMagic) != 0 ||
      (line.size() > sizeof(kMagic) - 1 && line[sizeof(kMagic) - 1] != ' ')) {
    *error = "not a Y4M file (no YUV4MPEG2 header)";
    return false;
  }
  Y4mHeader parsed;
  bool has_width = false;
  bool has_height = false;
  std::istringstream tags(line.substr(sizeof(kMagic) - 1));
  std::string tag;
  // Extraction splits at white space and does not yield an empty tag, so tag[0] is there to read.
  while (tags >> tag) {
    const char kind = tag[0];
    const std::string value = tag.substr(1);
    long number = 0;
    switch (kind) {
      case 'W':
      case 'H':
        // Odd sides pass this test and are refused at the end, with a message that tells how to
        // scale the file.
        if (!ParseInteger(value, 1, kMaxSide, &number)) {
          *error = "bad picture size tag '" + tag + "' (1 to 16384)";
          return false;
        }
        if (kind == 'W') {
          parsed.width = static_cast<int>(number);
          has_width = true;
        } else {
          parsed.height = static_cast<int>(number);
          has_height = true;
        }
        break;
      case 'F': {
        const std::size_t colon = value.find(':');
        long numerator = 0;
        long denominator = 0;
        // Zeros are let through, as in F0:0: PlaybackRate then falls back to options.fps. The
        // upper limit keeps both parts within an int.
        if (colon == std::string::npos ||
            !ParseInteger(value.substr(0, colon), 0, 1000000000, &numerator) ||
            !ParseInteger(value.substr(colon + 1), 0, 1000000000,
                          &denominator)) {
          *error = "bad frame rate tag '" + tag + "' (expected Fn:d)";
          return false;
        }
        parsed.rate_numerator = static_cast<int>(numerator);
        parsed.rate_denominator = static_cast<int>(denominator);
        break;
      }
      case 'C':
        parsed.chroma = value;
        break;
      default:  // I (interlacing), A (aspect), X (comments) and others
        break;
    }
  }
  if (!has_width || !has_height) {
    *error = "Y4M header has no picture size (W and H tags)";
    return false;
  }
  static const char* const k420[] = {"420jpeg", "420paldv", "420mpeg2",
                                     "420"};
  // The whole name has to match, so a deeper format such as 420p10, which also begins with 420, is
  // refused. A header without a C tag is judged by the value Y4mHeader starts with.
  if (std::find(std::begin(k420), std::end(k420), parsed.chroma) ==
      std::end(k420)) {
    *error = "unsupported Y4M colour format 'C" + parsed.chroma +
             "': only 8-bit 4:2:0 is played (C420jpeg, C420paldv, C420mpeg2,"
             " C420); convert with ffmpeg -pix_fmt yuv420p";
    return false;
  }
  if (parsed.width % 2 != 0 || parsed.height % 2 != 0) {
    *error = "picture size " + std::to_string(parsed.width) + "x" +
             std::to_string(parsed.height) +
             " is odd: the view takes even sizes only (scale with ffmpeg"
             " -vf scale=trunc(iw/2)*2:trunc(ih/2)*2)";
    return false;
  }
  *header = parsed;
  return true;
}

// The bytes of one 8-bit 4:2:0 picture, the chroma sides rounded up: 640x360 gives 230400 + 2 *
// 57600 = 345600. FillRect computes its plane positions by the same rule, so the two must change
// together.
std::size_t Y4mFrameBytes(int width, int height) {
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  const std::size_t chroma = ((w + 1) / 2) * ((h + 1) / 2);
  return w * h + 2 * chroma;
}

// Reads the header and remembers where the first frame starts. The reader keeps the pointer and
// uses it in later calls, so the stream has to outlive that use.
bool Y4mReader::Open(std::istream* in, std::string* error) {
  in_ = in;
  frames_read_ = 0;
  std::string line;
  const bool whole_line = ReadLine(*in_, &line);
  static const char kMagic[] = "YUV4MPEG2";
  // Compares only as much as was read. A file cut off after "YUV4" is thus reported as ending
  // inside the header, whereas binary data without a line break is called not a Y4M file, because
  // this test comes before the one for a whole line.
  const std::size_t compared = std::min(line.size(), sizeof(kMagic) - 1);
  if (line.empty() && !whole_line) {
    *error = "empty file (no Y4M header)";
    return false;
  }
  if (line.compare(0, compared, kMagic, compared) != 0) {
    *error = "not a Y4M file (no YUV4MPEG2 header)";
    return false;
  }
  if (!whole_line) {
    *error = line.size() > kMaxLineBytes ? "Y4M header line is too long"
                                         : "the file ends inside the Y4M header";
    return false;
  }
  if (!ParseY4mHeader(line, &header_, error)) return false;
  // A pipe cannot tell its position: -1, and the stream plays once.
  first_frame_ = in_->tellg();
  // An error state left by asking for the position would make the frame reads that follow fail.
  in_->clear();
  return true;
}

// Reads one FRAME line and the picture behind it. kEnd means that the input stopped exactly
// between two frames, kTruncated that it stopped inside one, and kError that the marker is
// malformed. After a truncated picture the buffer has its full size but only its first part comes
// from this frame.
Y4mReader::Result Y4mReader::ReadFrame(std::vector<std::uint8_t>* frame,
                                       std::string* error) {
  const std::string where = "frame " + std::to_string(frames_read_ + 1);
  if (in_->peek() == std::char_traits<char>::eof()) return Result::kEnd;
  std::string line;
  if (!ReadLine(*in_, &line)) {
    // ReadLine fails for two reasons, and the length it stored tells which.
    if (line.size() > kMaxLineBytes) {
      *error = where + ": FRAME line is too long";
      return Result::kError;
    }
    *error = where + ": the file ends inside the FRAME marker";
    return Result::kTruncated;
  }
  // Parameters may follow the word after a blank; they are skipped. "FRAMES" is refused.
  if (line.compare(0, 5, "FRAME") != 0 ||
      (line.size() > 5 && line[5] != ' ')) {
    *error = where + ": expected a FRAME marker, found '" +
             line.substr(0, 16) + "'";
    return Result::kError;
  }
  const std::size_t bytes = Y4mFrameBytes(header_.width, header_.height);
  frame->resize(bytes);
  in_->read(reinterpret_cast<char*>(frame->data()),
            static_cast<std::streamsize>(bytes));
  const std::size_t got = static_cast<std::size_t>(in_->gcount());
  if (got != bytes) {
    *error = where + " is truncated: " + std::to_string(got) + " of " +
             std::to_string(bytes) + " bytes";
    return Result::kTruncated;
  }
  // Counted only once the picture is complete, so a message about a failed frame carries the
  // number of that frame, from 1.
  ++frames_read_;
  return Result::kFrame;
}

bool Y4mReader::Rewind() {
  if (!CanRewind()) return false;
  // Playing to the end leaves the stream in a failed state, in which seekg would do nothing; so
  // the state is cleared first. The position lies behind the header, which is why header_ stays
  // valid and is not read again.
  in_->clear();
  in_->seekg(first_frame_);
  if (!*in_) return false;
  frames_read_ = 0;
  return true;
}

// Returns one entry per stream, in stream order and with the index as z_order, or nothing when
// there are no streams. Negative client sides count as zero.
std::vector<SubviewLayout> ComputeLayouts(Layout layout, int streams,
                                          RenderMode mode, int client_width,
                                          int client_height) {
  if (layout == Layout::kGallery) {
    return GalleryLayouts(streams, mode, client_width, client_height);
  }
  std::vector<SubviewLayout> layouts;
  if (streams <= 0) return layouts;
  const int width = std::max(client_width, 0);
  const int height = std::max(client_height, 0);
  auto make = [&](int index, int x, int y, int w, int h) {
    SubviewLayout entry{};
    entry.render_mode = mode;
    entry.full_view = false;
    entry.x = x;
    entry.y = y;
    // The size fields are unsigned: in a very small window a gap can exceed the space and make w
    // negative, which would turn into a width of billions without the clamp.
    entry.width = static_cast<std::uint32_t>(std::max(w, 0));
    entry.height = static_cast<std::uint32_t>(std::max(h, 0));
    entry.z_order = static_cast<std::uint32_t>(index);
    return entry;
  };

  if (layout == Layout::kGrid) {
    // The smallest square that holds the streams, less its unused rows: five streams give 3
    // columns and 2 rows, four give 2 and 2.
    const int columns =
        static_cast<int>(std::ceil(std::sqrt(static_cast<double>(streams))));
    const int rows = (streams + columns - 1) / columns;
    // Tile edges split (size - gap) evenly, each tile then inset by the gap
    // on its leading side, so every gap (outer ones too) is kGridGap wide.
    auto edge = [](int size, int count, int index) {
      // Multiplying before dividing spreads the rounding: 1000 pixels over 3 columns have their
      // edges at 0, 333, 666 and 1000, so the last tile ends exactly at the far side. The product
      // is made in 64 bits so that it cannot overflow an int.
      return static_cast<int>(static_cast<long long>(size - kGridGap) *
                              index / count);
    };
    for (int i = 0; i < streams; ++i) {
      const int row = i / columns;
      const int column = i % columns;
      // A short last row is centred by half the missing tiles' width.
      const int in_row = std::min(columns, streams - row * columns);
      // With five streams the second row has 2 of 3 tiles, so edge 1, one tile's width, is halved.
      // A full row gives edge 0 and no shift. The shift is added to both sides of a tile and
      // leaves its width alone.
      const int shift =
          (edge(width, columns, columns - in_row) - edge(width, columns, 0)) /
          2;
      const int left = edge(width, columns, column) + kGridGap + shift;
      const int right = edge(width, columns, column + 1) + shift;
      const int top = edge(height, rows, row) + kGridGap;
      const int bottom = edge(height, rows, row + 1);
      layouts.push_back(make(i, left, top, right - left, bottom - top));
    }
    return layouts;
  }

  // In the remaining layouts stream 0 fills the window and the others are placed over the same
  // area.
  SubviewLayout full = make(0, 0, 0, width, height);
  full.full_view = true;
  layouts.push_back(full);
  constexpr int kMargin = 16;
  if (layout == Layout::kShowcase) {
    // Two (with six streams three) 16:9 insets of three tenths of the
    // window's width at the bottom left, a 9:16 one of three fifths of its
    // height at the top right, a 16:9 self-view of a fifth of its width at
    // the top left and (seven streams) a tile of its size beside it.
    const int inset_width = width * 3 / 10;
    // In a 1280x720 window the wide insets are 384x216 at y = 488, the portrait one is 243x432 and
    // the self-view 256x144.
    const int inset_height = inset_width * 9 / 16;
    const int y = height - kMargin - inset_height;
    const int phone_height = height * 3 / 5;
    const int phone_width = phone_height * 9 / 16;
    const int self_width = width / 5;
    // The order matters: stream i takes entry i - 1, so four streams use the first three entries,
    // six the first five and seven all of them.
    const SubviewLayout insets[] = {
        make(1, kMargin, y, inset_width, inset_height),
        make(2, 2 * kMargin + inset_width, y, inset_width, inset_height),
        make(3, width - kMargin - phone_width, kMargin, phone_width,
             phone_height),
        make(4, 3 * kMargin + 2 * inset_width, y, inset_width, inset_height),
        make(5, kMargin, kMargin, self_width, self_width * 9 / 16),
        make(6, 2 * kMargin + self_width, kMargin, self_width,
             self_width * 9 / 16)};
    constexpr int kPlaced = 1 + static_cast<int>(sizeof insets / sizeof insets[0]);
    for (int i = 1; i < streams && i < kPlaced; ++i) {
      layouts.push_back(insets[i - 1]);
    }
    // Further streams get an empty rectangle, which keeps one entry per stream for callers that
    // index by stream.
    for (int i = kPlaced; i < streams; ++i) layouts.push_back(make(i, 0, 0, 0, 0));
    return layouts;
  }
  if (layout == Layout::kFull) {
    for (int i = 1; i < streams; ++i) {
      layouts.push_back(make(i, 0, 0, width, height));
    }
    return layouts;
  }

  // Insets at a quarter of the window, smaller when they need more rows
  // than the window has room for.
  const int insets = streams - 1;
  int inset_width = 0;
  int inset_height = 0;
  int per_row = 1;
  // Shrinks the insets until their rows fit. With 15 insets in 1280x720, a quarter gives 320x180,
  // 3 per row and 5 rows, 980 pixels against the 704 available; a fifth gives 256x144, 4 per row
  // and 4 rows, 640 pixels, and the loop stops. If nothing fits, the size for divisor 64 is kept.
  for (int divisor = 4; divisor <= 64; ++divisor) {
    inset_width = width / divisor;
    inset_height = height / divisor;
    // At least one per row even in a window narrower than the margins, as the next line divides by
    // it.
    per_row = std::max(1, (width - kMargin) / (inset_width + kMargin));
    const int rows = (insets + per_row - 1) / per_row;
    if (rows * (inset_height + kMargin) <= height - kMargin) break;
  }
  for (int k = 0; k < insets; ++k) {
    const int row = k / per_row;
    const int column = k % per_row;
    // Insets fill up from the bottom-right corner, first to the left and then upwards, each with a
    // margin on its right and below.
    const int x = width - (column + 1) * (inset_width + kMargin);
    const int y = height - (row + 1) * (inset_height + kMargin);
    layouts.push_back(make(k + 1, x, y, inset_width, inset_height));
  }
  return layouts;
}

// The colours repeat after eight streams, and the double remainder keeps a negative stream inside
// the table.
YuvColor StreamColor(int stream) {
  // BT.601 limited-range values of red, green, blue, yellow, magenta, cyan,
  // orange and violet: eight colours that stay far apart after conversion.
  static const YuvColor kColors[] = {
      {81, 90, 240},  {145, 54, 34},  {41, 240, 110}, {210, 16, 146},
      {106, 202, 222}, {170, 166, 16}, {146, 53, 193}, {74, 221, 166}};
  const int count = static_cast<int>(sizeof(kColors) / sizeof(kColors[0]));
  return kColors[((stream % count) + count) % count];
}

namespace {

// Paints the rectangle [x0, x1) x [y0, y1), clipped to the picture; chroma
// samples are painted where the rectangle covers any of their pixels.
void FillRect(std::uint8_t* frame, int width, int height, int x0, int y0,
              int x1, int y1, YuvColor color) {
  // Callers may pass rectangles that reach past the picture. Clipping comes before any pointer is
  // formed, and an empty result returns early, so the counts given to memset are positive.
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, width);
  y1 = std::min(y1, height);
  if (x0 >= x1 || y0 >= y1) return;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  for (int y = y0; y < y1; ++y) {
    std::memset(frame + static_cast<std::size_t>(y) * w + x0, color.y,
                static_cast<std::size_t>(x1 - x0));
  }
  const std::size_t chroma_width = (w + 1) / 2;
  const std::size_t chroma_height = (h + 1) / 2;
  std::uint8_t* u = frame + w * h;
  std::uint8_t* v = u + chroma_width * chroma_height;
  // Starts are rounded down and ends up: columns 3 and 4 (x0 = 3, x1 = 5) touch chroma samples 1
  // and 2. A shape on odd coordinates therefore tints a neighbouring pixel's colour as well.
  for (int y = y0 / 2; y < (y1 + 1) / 2; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * chroma_width;
    const std::size_t count = static_cast<std::size_t>((x1 + 1) / 2 - x0 / 2);
    std::memset(u + row + x0 / 2, color.u, count);
    std::memset(v + row + x0 / 2, color.v, count);
  }
}

// Digits 0-9 as 3 x 5 blocks, one row of three bits per entry, top first.
constexpr std::uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
    {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
    {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};

}  // namespace

// frame must have room for Y4mFrameBytes(width, height) bytes, and stream must be 0 or more, as
// the digits of its number index kDigits. The background is painted first and covers the whole
// buffer; bar, square and number follow in this order, so the bar passes behind the other two.
void GeneratePattern(int stream, std::int64_t frame_index, int width,
                     int height, std::uint8_t* frame) {
  if (width <= 0 || height <= 0) return;
  const YuvColor kLight{235, 128, 128};
  const YuvColor kDark{16, 128, 128};
  FillRect(frame, width, height, 0, 0, width, height, StreamColor(stream));

  // The bar sweeps left to right over 60 frames, then starts again; each
  // stream starts a quarter sweep after the one before.
  constexpr int kSweepFrames = 60;
  const int bar_width = std::max(2, width / 16);
  const int travel = std::max(0, width - bar_width);
  const int phase = (stream % 4) * (kSweepFrames / 4);
  // The remainder is taken in 64 bits and only then narrowed, so frame_index may grow beyond an
  // int.
  const int step = static_cast<int>((frame_index + phase) % kSweepFrames);
  // Dividing by 59 lets the last step touch the right side: at 640 wide the bar is 40 and travels
  // 600, reaching 305 at step 30 and exactly 600 at step 59.
  const int bar_x = travel * step / (kSweepFrames - 1);
  FillRect(frame, width, height, bar_x, 0, bar_x + bar_width, height, kLight);

  const int side = std::max(2, std::min(width, height) / 8);
  FillRect(frame, width, height, 0, 0, side, side, kDark);

  // The stream number (from 1) right of the corner square.
  const std::string number = std::to_string(stream + 1);
  // At 640x360 a block is 10 pixels, so a digit is 30x50; small pictures still get one pixel per
  // block.
  const int block = std::max(1, std::min(width, height) / 36);
  int x = side + 2 * block;
  const int y = 2 * block;
  for (char c : number) {
    const std::uint8_t* glyph = kDigits[c - '0'];
    for (int row = 0; row < 5; ++row) {
      for (int column = 0; column < 3; ++column) {
        // The highest of the three bits is the left column: a row of 6, binary 110, paints the
        // left and the middle block.
        if (glyph[row] & (4 >> column)) {
          FillRect(frame, width, height, x + column * block, y + row * block,
                   x + (column + 1) * block, y + (row + 1) * block, kDark);
        }
      }
    }
    // Three blocks of digit and one of space.
    x += 4 * block;
  }
}

// Frame n is due n / fps seconds into the run. When the caller is late, only the newest due frame
// is sent: at 30 fps with frame 3 next and 0.21 s elapsed, frame 6 is due, so 3 frames are counted
// as skipped and frame 7 comes next. A true result has already advanced the state, so it must be
// followed by sending a frame.
bool FramePacer::Due(double elapsed_seconds) {
  const double due_index = std::floor(elapsed_seconds * fps_);
  if (static_cast<double>(next_index_) > due_index) return false;
  const std::int64_t behind = static_cast<std::int64_t>(due_index) - next_index_;
  skipped_ += behind;
  next_index_ += behind + 1;
  ++sent_;
  return true;
}

// Changes nothing and may be called freely to find out how long to wait; an overdue frame gives 0
// rather than a negative time.
double FramePacer::SecondsUntilNext(double elapsed_seconds) const {
  const double due_at = static_cast<double>(next_index_) / fps_;
  return std::max(0.0, due_at - elapsed_seconds);
}

// Tries every number of columns and keeps the one with the widest tile. Leaving the gaps aside,
// four streams in 1280x720 get a width of 320 in one column, 640 in two, 426 in three and 320 in
// four, so two columns win.
std::vector<SubviewLayout> GalleryLayouts(int streams, RenderMode mode,
                                          int client_width, int client_height) {
  std::vector<SubviewLayout> layouts;
  if (streams <= 0) return layouts;
  const long long width = std::max(client_width, 0);
  const long long height = std::max(client_height, 0);
  // The tile width that `columns` columns allow: limited by the width left
  // after the gaps, and by the height left for the rows at 16:9.
  auto tile_width = [&](int columns) {
    const int rows = (streams + columns - 1) / columns;
    const long long by_width = (width - (columns + 1) * kGridGap) / columns;
    const long long by_height =
        (height - (rows + 1) * kGridGap) / rows * 16 / 9;
    // When the gaps alone exceed a small window the width would be negative; zero gives empty
    // tiles instead of a huge unsigned size.
    return std::max(0LL, std::min(by_width, by_height));
  };
  int columns = 1;
  for (int c = 2; c <= streams; ++c) {
    // Strictly greater, so that a tie keeps the smaller number of columns.
    if (tile_width(c) > tile_width(columns)) columns = c;
  }
  const int rows = (streams + columns - 1) / columns;
  const long long tile_w = tile_width(columns);
  const long long tile_h = tile_w * 9 / 16;
  // The rows and the gaps between them form one block, which is centred in the height; the outer
  // margins are whatever is left over.
  const long long block_h = rows * tile_h + (rows - 1) * kGridGap;
  const long long top = (height - block_h) / 2;
  for (int i = 0; i < streams; ++i) {
    const int row = i / columns;
    const int in_row = std::min(columns, streams - row * columns);
    // Each row is centred by its own number of tiles, so with five streams in three columns the
    // two tiles of the last row stand in the middle.
    const long long row_w = in_row * tile_w + (in_row - 1) * kGridGap;
    const long long left = (width - row_w) / 2;
    SubviewLayout entry{};
    entry.render_mode = mode;
    entry.full_view = false;
    entry.x = static_cast<std::int32_t>(left + (i % columns) * (tile_w + kGridGap));
    entry.y = static_cast<std::int32_t>(top + row * (tile_h + kGridGap));
    entry.width = static_cast<std::uint32_t>(tile_w);
    entry.height = static_cast<std::uint32_t>(tile_h);
    entry.z_order = static_cast<std::uint32_t>(i);
    layouts.push_back(entry);
  }
  return layouts;
}

}  // namespace player
