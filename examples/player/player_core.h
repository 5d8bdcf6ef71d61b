// The player's platform-free parts: its command line, the Y4M reader, the
// layouts of sub-views and the generated test pattern. The window, the clock
// and the view are in player_main.cc; everything here builds and is tested
// natively too.
#ifndef VUROZIZI3R_EXAMPLES_PLAYER_PLAYER_CORE_H_
#define VUROZIZI3R_EXAMPLES_PLAYER_PLAYER_CORE_H_

#include <cstddef>
#include <cstdint>
#include <istream>
#include <string>
#include <vector>

#include "vurozizi3r/view.h"

namespace player {

// kGallery: a call's gallery, every stream an equal 16:9 tile, the layout
// of columns and rows that gives the largest tiles, rows centred, the last
// stream the self-view in the last tile (see GalleryLayouts).
enum class Layout { kGrid, kPictureInPicture, kFull, kShowcase, kGallery };

// Which library draws: vurozizi3r.dll through its C++ interface, or
// vurozizi3r_c.dll through the C one (which also has cover, the mirror, the
// counts and vz_poll).
enum class Api { kCpp, kC };

// Streams the showcase layout places: four, six with the C interface's
// cover tile and mirrored self-view, or seven with a tile beside the
// self-view (the demo's participant whose camera is off).
constexpr int kShowcaseStreams = 4;
constexpr int kShowcaseCallStreams = 6;
constexpr int kShowcaseDecoratedStreams = 7;

// The C interface's render mode 3 and rotation bit (vurozizi3r_c.h's
// VZ_RENDER_COVER and VZ_MIRROR); vurozizi3r.dll never draws mode 3.
constexpr quillon::av::RenderMode kRenderCover =
    static_cast<quillon::av::RenderMode>(3);
constexpr std::uint32_t kRotationMirror = 0x100;

// The C interface's drawing path, matrix and range (vurozizi3r_c.h's
// VZ_PATH_, VZ_MATRIX_ and VZ_RANGE_ values, which player_main.cc checks
// these against).
enum class DrawPath : std::int32_t { kAuto = 0, kShader = 1, kSurface = 2 };
enum class Matrix : std::int32_t { kAuto = 0, kBt601 = 1, kBt709 = 2 };
enum class Range : std::int32_t { kLimited = 0, kFull = 1 };

// The snapshot file when --snapshot names none.
constexpr char kDefaultSnapshotFile[] = "vurozizi3r-snapshot.bmp";

// The file name that reads standard input.
constexpr char kStandardInput[] = "-";

// Most streams one player runs; a grid of 16 is 4 x 4.
constexpr int kMaxStreams = 16;

struct Options {
  int window_width = 1280;  // client area
  int window_height = 720;
  Layout layout = Layout::kGrid;
  Api api = Api::kCpp;
  int streams = 0;  // 0 until parsed: then the number of files, or 4
  // One value per stream; the last one given holds for the streams after it.
  // A rotation code may carry kRotationMirror (with the C interface only).
  std::vector<std::uint32_t> rotations{0};
  std::vector<quillon::av::RenderMode> modes{quillon::av::RenderMode::Fit};
  // The C interface only (ParseArguments refuses them with --api cpp): the
  // view's drawing path and each stream's matrix and range, lists as above.
  DrawPath path = DrawPath::kAuto;
  std::vector<Matrix> matrices{Matrix::kAuto};
  std::vector<Range> ranges{Range::kLimited};
  // Snapshots (vz_snapshot, C interface only): the file the first one goes
  // to (SnapshotPath numbers the later ones), and the seconds into the run
  // at which to take them, ascending; the S key takes one at any time.
  std::string snapshot_file = kDefaultSnapshotFile;
  std::vector<double> snapshot_times;
  // What a call client draws over its tiles (C interface only): a name
  // label on each tile, a mute icon on the muted ones, the active speaker's
  // border, rounded corners and a placeholder while a camera is off. On by
  // default in the gallery through the C interface, off otherwise.
  bool decorations = false;
  // The labels, one per stream from stream 1; streams past the list keep
  // DefaultName's. The muted streams and those whose camera goes off, by
  // number from 1 (see MutedOf, CameraOffOf).
  std::vector<std::string> names;
  std::vector<int> muted{2, 5, 8, 11, 14};
  std::vector<int> camera_off{3};
  std::uint32_t background = 0xFF202020;  // ARGB
  // 0 runs until the window is closed (or standard input ends); the default
  // is 10, or 0 when a stream reads standard input.
  double seconds = 10.0;
  double fps = 30.0;      // frames per second, per stream
  bool fps_given = false;  // false: the player may take the first file's rate
  int pattern_width = 640;  // generated frames, when no file is given
  int pattern_height = 360;
  std::vector<std::string> files;  // one per stream, or one for all; "-"
                                   // is standard input, for one stream
  bool help = false;
};

// The rotation code and render mode of stream `stream` (from 0).
std::uint32_t RotationOf(const Options& options, int stream);
quillon::av::RenderMode ModeOf(const Options& options, int stream);
Matrix MatrixOf(const Options& options, int stream);
Range RangeOf(const Options& options, int stream);

// Decorations (Options::decorations): the label of stream `stream` (from 0),
// whether it shows the mute icon, and whether its camera goes off on the
// schedule of CameraOnAt.
std::string NameOf(const Options& options, int stream);
bool MutedOf(const Options& options, int stream);
bool CameraOffOf(const Options& options, int stream);

// A stream's label when --names gives none: a first name of a built-in
// list of 16 ("Ana", "Bruno", ...).
std::string DefaultName(int stream);

// Whether a camera that goes off (CameraOffOf) is on `seconds` into the
// run: on for the first second, then off for 3 s and on for 3 s in turn
// (off from 1 s, on again from 4 s, off from 7 s, ...).
bool CameraOnAt(double seconds);

// The active speaker `seconds` into the run among `candidates` tiles: the
// first until 1 s, then the next every 2 s, round; -1 without candidates.
// Returns an index into the candidates.
int SpeakerAt(double seconds, int candidates);

// Period of the speaker's turns, in seconds.
constexpr double kSpeakerSeconds = 2.0;

// A rectangle in pixels, from the top-left of whatever contains it.
struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

// Where a picture of picture_width x picture_height (as shown: after its
// rotation) lies in an area of area_width x area_height, from the area's
// top-left: Fit keeps its aspect ratio, centred (the library's own rounding
// may differ by a pixel); Fill and cover fill the area. A picture of no size
// fills it too.
Rect PictureRect(quillon::av::RenderMode mode, int area_width, int area_height,
                 int picture_width, int picture_height);

// The names the command line takes and the player prints: "auto",
// "shader", "surface"; "auto", "601", "709"; "limited", "full".
const char* DrawPathName(DrawPath path);
const char* MatrixName(Matrix matrix);
const char* RangeName(Range range);

// The file of snapshot `number` (from 1): the first is `file` itself, a
// later one has "-N" before the extension ("shot.bmp": "shot-2.bmp"; a name
// without an extension gets it at the end).
std::string SnapshotPath(const std::string& file, int number);

// A 24-bit bottom-up BMP file of a picture of B, G, R, X pixels (4 bytes
// each, rows top-down, `stride` bytes apart), as vz_snapshot writes them:
// the file's rows padded to 4 bytes, its resolution 96 dpi. Empty when
// width or height is not positive or the file would pass 4 GiB.
std::vector<std::uint8_t> EncodeBmp(const std::uint8_t* pixels,
                                    std::size_t stride, int width, int height);

// Reads the command line (without the program name). False with a message
// naming the bad argument when it cannot be used; options.help is set by
// --help and -h, and parsing stops there.
bool ParseArguments(const std::vector<std::string>& args, Options* options,
                    std::string* error);

// The --help text.
std::string UsageText();

// The rate to play at: --fps when given, otherwise the first file's F tag
// (a rate of 0.01 to 1000 frames per second), otherwise 30.
double PlaybackRate(const Options& options, int rate_numerator,
                    int rate_denominator);

// The fields of a YUV4MPEG2 stream header that the player uses.
struct Y4mHeader {
  int width = 0;
  int height = 0;
  int rate_numerator = 0;  // F tag; 0 when absent
  int rate_denominator = 0;
  std::string chroma = "420jpeg";  // C tag without the C; 4:2:0 when absent
};

// Parses one header line (without its newline). Accepts only 8-bit 4:2:0
// (C420jpeg, C420paldv, C420mpeg2, C420 or no C tag); other tags are ignored.
bool ParseY4mHeader(const std::string& line, Y4mHeader* header,
                    std::string* error);

// Bytes of one 4:2:0 picture: the Y plane and two quarter-size planes.
std::size_t Y4mFrameBytes(int width, int height);

// Reads frames from a YUV4MPEG2 stream, one FRAME at a time, and can go back
// to the first frame to loop. The stream must outlive the reader.
class Y4mReader {
 public:
  enum class Result {
    kFrame,      // a whole frame was read
    kEnd,        // the stream ended between frames
    kTruncated,  // the stream ended inside a frame marker or its picture
    kError,      // something that is not a FRAME marker
  };

  // Reads and checks the stream header. False with a message otherwise.
  bool Open(std::istream* in, std::string* error);

  // Reads the next frame into `frame` (resized to Y4mFrameBytes); `error`
  // says what went wrong for kTruncated and kError.
  Result ReadFrame(std::vector<std::uint8_t>* frame, std::string* error);

  // Goes back to the first frame. False when the stream cannot seek (a pipe,
  // standard input): such a stream plays once.
  bool Rewind();
  bool CanRewind() const { return first_frame_ != std::streampos(-1); }

  const Y4mHeader& header() const { return header_; }
  std::int64_t frames_read() const { return frames_read_; }

 private:
  std::istream* in_ = nullptr;
  Y4mHeader header_;
  std::streampos first_frame_ = std::streampos(-1);
  std::int64_t frames_read_ = 0;
};

// The sub-view layouts of `streams` streams in a client area of the given
// size, stream 0 first. Grid: near-square tiles in rows, with a small gap
// showing the background. Picture in picture: stream 0 is the full view and
// the others are quarter-size insets along the bottom, right to left, above
// it. Full: stream 0 as the full view. Showcase (four streams): stream 0 is
// the full view, streams 1 and 2 two equal 16:9 insets side by side at the
// bottom left (for one picture shown Fit and Fill), stream 3 a 9:16 portrait
// inset at the top right (a phone's picture); with six streams, stream 4 a
// third 16:9 inset beside the first two (for the same picture in cover) and
// stream 5 a small 16:9 self-view at the top left; with seven, stream 6 a
// tile as large as the self-view beside it. Z orders follow the stream
// index.
std::vector<quillon::av::SubviewLayout> ComputeLayouts(
    Layout layout, int streams, quillon::av::RenderMode mode,
    int client_width, int client_height);

// Gap in pixels between grid tiles and around them.
constexpr int kGridGap = 4;

// The gallery layout of `streams` tiles (ComputeLayouts with kGallery):
// equal 16:9 tiles at least kGridGap apart and from the edges, in the
// number of columns that makes them largest (the fewest columns among
// equals), the block centred in the client area and a short last row
// centred under it.
std::vector<quillon::av::SubviewLayout> GalleryLayouts(
    int streams, quillon::av::RenderMode mode, int client_width,
    int client_height);

// Fills `frame` (at least Y4mFrameBytes) with stream `stream`'s picture
// number `frame_index`: its own colour, a light vertical bar that crosses
// the picture once every 60 frames (streams a quarter sweep apart, frame 0
// of stream 0 at the left edge), a dark square marking the
// top-left corner (so a rotation shows) and the stream number in blocks.
void GeneratePattern(int stream, std::int64_t frame_index, int width,
                     int height, std::uint8_t* frame);

// The Y, U, V colour of a stream's pattern; colours repeat after eight.
struct YuvColor {
  std::uint8_t y, u, v;
};
YuvColor StreamColor(int stream);

// Frame pacing at a fixed rate: frame k is due k / fps seconds after the
// start. A caller that falls behind skips the frames it missed instead of
// sending them in a burst.
class FramePacer {
 public:
  explicit FramePacer(double fps) : fps_(fps) {}
  // True when the next frame is due; it is then counted as sent.
  bool Due(double elapsed_seconds);
  // Seconds until the next frame is due (0 when it is due now).
  double SecondsUntilNext(double elapsed_seconds) const;
  std::int64_t sent() const { return sent_; }
  std::int64_t skipped() const { return skipped_; }

 private:
  double fps_;
  std::int64_t next_index_ = 0;  // frame k is due at k / fps
  std::int64_t sent_ = 0;
  std::int64_t skipped_ = 0;
};

}  // namespace player

#endif  // VUROZIZI3R_EXAMPLES_PLAYER_PLAYER_CORE_H_
