// vurozizi3r-player: plays Y4M files or generated patterns into sub-views of
// one window through vurozizi3r.dll (or, with --api c, vurozizi3r_c.dll),
// and reports what it fed and, through the C interface, what was shown and
// the path it was drawn with; through the C interface it also chooses that
// path and each picture's matrix and range, writes snapshots of the view, and
// draws what a call client draws over its tiles (names, a mute icon, the
// active speaker's border, rounded corners, a placeholder for a camera that
// is off).
//
// The window's messages are pumped all the time: the wait between frames is
// a loop of PeekMessage and 1 ms sleeps, as a video host's must be (a window
// left unpumped after its device is made can lose its picture).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "player_core.h"
#include "tile_art.h"
#include "vurozizi3r/vurozizi3r.h"
#include "vurozizi3r/vurozizi3r_c.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;

// player_core.h mirrors the C interface's values so that it builds without it.
static_assert(static_cast<int>(player::DrawPath::kAuto) == VZ_PATH_AUTO &&
                  static_cast<int>(player::DrawPath::kShader) == VZ_PATH_SHADER &&
                  static_cast<int>(player::DrawPath::kSurface) == VZ_PATH_SURFACE,
              "DrawPath is vz_set_draw_path's");
static_assert(static_cast<int>(player::Matrix::kAuto) == VZ_MATRIX_AUTO &&
                  static_cast<int>(player::Matrix::kBt601) == VZ_MATRIX_BT601 &&
                  static_cast<int>(player::Matrix::kBt709) == VZ_MATRIX_BT709 &&
                  static_cast<int>(player::Range::kLimited) == VZ_RANGE_LIMITED &&
                  static_cast<int>(player::Range::kFull) == VZ_RANGE_FULL,
              "Matrix and Range are vz_set_subview_color's");
static_assert(player::kRotationMirror == VZ_MIRROR &&
                  static_cast<int>(player::kRenderCover) == VZ_RENDER_COVER,
              "the mirror bit and cover are the C interface's");

// Feeds Y4M files or drawn patterns into sub-views of a single window at a fixed frame rate, and
// prints timing and counts. Arguments go from main to Run, which opens the streams, then the
// window, then a View over the chosen library. Run's loop pumps messages, asks the pacer whether a
// round of frames is due, and passes the pixels NextFrame prepared to View::Draw. The window
// procedure only leaves flags in a WindowState reached through a global pointer; the loop acts on
// them. At the end statistics are read first, then the view is destroyed, then the window.
constexpr char kWindowClass[] = "vurozizi3r-player";
constexpr char kWindowTitle[] = "vurozizi3r player";
// Goes beside the identifier in every call that names a sub-view, so that layouts, frames and
// statistics all carry the same pair.
constexpr std::int32_t kSourceType = 1;

// One stream: where its frames come from and its last frame.
struct Stream {
  std::string identifier;
  std::string path;  // empty for the generated pattern, "-" for stdin
  // Owns the file that the reader goes on reading through a plain pointer, so it has to stay in
  // place as long as the reader is used. Null for a pattern and for standard input.
  std::unique_ptr<std::ifstream> file;
  player::Y4mReader reader;
  int width = 0;
  int height = 0;
  // One packed picture: the luma plane, then the two chroma planes. The buffer is reused from
  // frame to frame, so its content holds only until the next NextFrame call.
  std::vector<std::uint8_t> pixels;
  bool first_frame_pending = false;  // pixels hold frame 1, not yet sent
  bool ended = false;  // standard input ran out: the picture stays
  // Frames handed out so far. It keeps counting when a file loops, and is the frame number given
  // to the pattern generator.
  std::int64_t index = 0;
  bool warned_truncated = false;
};

// Opens a stream's file (or standard input) and reads its first frame.
bool OpenFile(Stream* stream, std::string* error) {
  std::istream* in = &std::cin;
  if (stream->path == player::kStandardInput) {
    // Frames are bytes: no CR/LF translation, no stop at a 0x1A byte.
    _setmode(_fileno(stdin), _O_BINARY);
  } else {
    // Each stream opens its own ifstream, so several streams fed from one shared path keep
    // separate read positions.
    stream->file.reset(new std::ifstream(stream->path, std::ios::binary));
    if (!*stream->file) {
      *error = "cannot open '" + stream->path + "'";
      return false;
    }
    in = stream->file.get();
  }
  std::string reason;
  if (!stream->reader.Open(in, &reason)) {
    *error = stream->path + ": " + reason;
    return false;
  }
  // The picture size comes from the file header and replaces the zeros; the pattern size options
  // play no part for a file.
  stream->width = stream->reader.header().width;
  stream->height = stream->reader.header().height;
  // Reading one frame here lets a file with no usable picture fail before a window is made. The
  // frame is not lost: first_frame_pending makes NextFrame hand it out before it reads on.
  const player::Y4mReader::Result result =
      stream->reader.ReadFrame(&stream->pixels, &reason);
  if (result != player::Y4mReader::Result::kFrame) {
    *error = stream->path + ": " +
             (result == player::Y4mReader::Result::kEnd ? "no frames"
                                                        : reason);
    return false;
  }
  stream->first_frame_pending = true;
  return true;
}

// The outcome of one NextFrame call. With kFrame the pixels are ready to draw; with kEnded the
// stream is skipped for this round; kError stops the player.
enum class Next { kFrame, kEnded, kError };

// Reads or draws the stream's next frame into stream->pixels. A file starts
// again at its end; standard input, which cannot, ends (kEnded, the last
// picture kept). kError with a message when the file cannot go on.
Next NextFrame(Stream* stream, int stream_number, std::string* error) {
  if (stream->ended) return Next::kEnded;
  // An empty path marks a generated stream. The resize allocates on the first call and changes
  // nothing later, as the size is fixed. The index is raised after drawing, so the first picture
  // is frame 0.
  if (stream->path.empty()) {
    stream->pixels.resize(
        player::Y4mFrameBytes(stream->width, stream->height));
    player::GeneratePattern(stream_number, stream->index, stream->width,
                            stream->height, stream->pixels.data());
    ++stream->index;
    return Next::kFrame;
  }
  // The first call after OpenFile returns the picture already in the buffer; reading here instead
  // would drop frame 1 from the first pass.
  if (stream->first_frame_pending) {
    stream->first_frame_pending = false;
    ++stream->index;
    return Next::kFrame;
  }
  std::string reason;
  using Result = player::Y4mReader::Result;
  Result result = stream->reader.ReadFrame(&stream->pixels, &reason);
  // A file cut inside its last frame reaches this point on each loop, so the flag limits the
  // warning to one per stream.
  if (result == Result::kTruncated && !stream->warned_truncated) {
    std::fprintf(stderr, "warning: %s: %s; %s\n", stream->path.c_str(),
                 reason.c_str(),
                 stream->reader.CanRewind() ? "looping before it"
                                            : "ending there");
    stream->warned_truncated = true;
  }
  // A clean end and a cut-off frame are handled alike: the stream goes back to its first frame, or
  // ends for good if it cannot seek. With three whole frames and a partial fourth, the frames
  // shown are 1, 2, 3, 1, 2, 3 and so on.
  if (result == Result::kEnd || result == Result::kTruncated) {
    if (!stream->reader.CanRewind()) {
      stream->ended = true;
      return Next::kEnded;
    }
    if (!stream->reader.Rewind()) {
      *error = stream->path + ": cannot seek back to the first frame";
      return Next::kError;
    }
    // The read after the rewind replaces result, so the check below judges the first frame of the
    // new pass and not the end that caused it.
    result = stream->reader.ReadFrame(&stream->pixels, &reason);
  }
  if (result != Result::kFrame) {
    *error = stream->path + ": " + reason;
    return Next::kError;
  }
  ++stream->index;
  return Next::kFrame;
}

// Every stream's rotation codes, e.g. "0" or "0,0,0,1,0,0m".
std::string RotationsText(const player::Options& options) {
  std::string text;
  for (int i = 0; i < options.streams; ++i) {
    if (i > 0) text += ",";
    const std::uint32_t code = player::RotationOf(options, i);
    // The mirror flag is a bit on top of the quarter-turn code, so it is masked out before
    // printing. A code of 0x102 prints as "2m".
    text += std::to_string(code & ~player::kRotationMirror);
    if ((code & player::kRotationMirror) != 0) text += "m";
  }
  return text;
}

// Every stream's matrix or range: one name when all streams have the same
// ("601"), else one per stream ("limited,full,full").
template <typename Of, typename Name>
std::string PerStreamText(const player::Options& options, Of of, Name name) {
  std::string text;
  bool same = true;
  for (int i = 0; i < options.streams; ++i) {
    if (i > 0) text += ",";
    text += name(of(options, i));
    same = same && of(options, i) == of(options, 0);
  }
  return same ? std::string(name(of(options, 0))) : text;
}

// Gives the streams' modes in stream order, such as "fill,cover,fit". A mode that is neither Fill
// nor the player's cover value is printed as "fit".
std::string ModesText(const player::Options& options) {
  std::string text;
  for (int i = 0; i < options.streams; ++i) {
    if (i > 0) text += ",";
    const quillon::av::RenderMode mode = player::ModeOf(options, i);
    text += mode == quillon::av::RenderMode::Fill ? "fill"
            : mode == player::kRenderCover        ? "cover"
                                                  : "fit";
  }
  return text;
}

// The view the player draws into, through either library. The C interface's
// view also paces with vz_poll and reports what was shown.
class View {
 public:
  virtual ~View() = default;
  virtual void SetSubview(const std::string& identifier,
                          const SubviewLayout& layout, bool refresh) = 0;
  virtual void Draw(const std::string& identifier, int width, int height,
                    std::uint32_t rotation,
                    const std::vector<std::uint8_t>& pixels) = 0;
  virtual int SubviewCount() = 0;
  // Runs what the library owes when due: `now` in seconds on the player's
  // clock, at each frame round and whenever PollDue says.
  virtual void Poll(double /*now*/) {}
  virtual bool PollDue(double /*now*/) const { return false; }
  virtual double NextPoll() const { return -1.0; }
  // Text for the progress line and the summary, empty without counts.
  virtual std::string ShownText(const std::vector<std::string>& /*ids*/) {
    return "";
  }
  virtual std::string SummaryText(const std::vector<std::string>& /*ids*/) {
    return "";
  }
  // The matrix and range of a sub-view's pictures; false with a message
  // when the library refused them.
  virtual bool SetColor(const std::string& /*identifier*/,
                        player::Matrix /*matrix*/, player::Range /*range*/,
                        std::string* /*error*/) {
    return true;
  }
  // The view as the next pass would show it, `width` x `height` pixels of
  // B, G, R, 255 rows of 4 * width bytes; false with a message otherwise.
  virtual bool Snapshot(int /*width*/, int /*height*/,
                        std::vector<std::uint8_t>* /*pixels*/,
                        std::string* error) {
    *error = "a snapshot needs --api c (vz_snapshot)";
    return false;
  }
  virtual void Destroy() = 0;
};

// Goes through the C++ interface. It inherits the empty polling and statistics methods, so with
// this view the loop is woken by frames alone and the report lines carry no shown counts.
class CppView final : public View {
 public:
  explicit CppView(HWND window, std::uint32_t background)
      : view_(AVAPI_CreateInstance()) {
    view_->AttachWindow(window);
    view_->SetBackgroundColor(background);
  }
  void SetSubview(const std::string& identifier, const SubviewLayout& layout,
                  bool refresh) override {
    view_->SetSubview(identifier, kSourceType, &layout, refresh);
  }
  void Draw(const std::string& identifier, int width, int height,
            std::uint32_t rotation,
            const std::vector<std::uint8_t>& pixels) override {
    // The value initialisation zeroes whatever fields are not set below. The frame points straight
    // into the caller's vector, so no pixels are copied on this side.
    VideoFrame frame{};
    frame.identifier = identifier;
    frame.color_format = 0;
    frame.width = width;
    frame.height = height;
    frame.rotation = rotation;
    frame.source_type = kSourceType;
    frame.data_size = static_cast<std::uint32_t>(pixels.size());
    frame.data = pixels.data();
    view_->DrawFrame(&frame);
  }
  int SubviewCount() override {
    return static_cast<int>(view_->GetSubviewCount());
  }
  void Destroy() override { view_->Destroy(); }

 private:
  AVVideoRootView* view_;
};

class CView final : public View {
 public:
  CView(HWND window, std::uint32_t background, player::DrawPath path)
      : path_(path) {
    if (vz_create(&view_) != VZ_OK) return;
    vz_attach_window(view_, window);
    vz_set_background_color(view_, background);
    // Before the first drawing call, so that the first device is made for
    // the path asked for.
    path_result_ = vz_set_draw_path(view_, static_cast<std::int32_t>(path));
  }
  bool made() const { return view_ != nullptr; }
  vz_view* handle() const { return view_; }
  // vz_set_draw_path's answer (VZ_OK for the three values the player takes).
  vz_result path_result() const { return path_result_; }
  bool SetColor(const std::string& identifier, player::Matrix matrix,
                player::Range range, std::string* error) override {
    const vz_result result = vz_set_subview_color(
        view_, identifier.data(), static_cast<std::uint32_t>(identifier.size()),
        kSourceType, static_cast<std::int32_t>(matrix),
        static_cast<std::int32_t>(range));
    if (result == VZ_OK) return true;
    *error = std::string("vz_set_subview_color: ") + vz_result_text(result);
    return false;
  }
  bool Snapshot(int width, int height, std::vector<std::uint8_t>* pixels,
                std::string* error) override {
    if (width <= 0 || height <= 0) {
      *error = "the window has no client area";
      return false;
    }
    const std::size_t stride = 4 * static_cast<std::size_t>(width);
    pixels->assign(stride * static_cast<std::size_t>(height), 0);
    const vz_result result =
        vz_snapshot(view_, pixels->data(), static_cast<std::int32_t>(stride),
                    static_cast<std::uint32_t>(width),
                    static_cast<std::uint32_t>(height));
    if (result == VZ_OK) return true;
    *error = std::string("vz_snapshot: ") + vz_result_text(result);
    return false;
  }
  void SetSubview(const std::string& identifier, const SubviewLayout& layout,
                  bool refresh) override {
    const vz_layout own{static_cast<std::int32_t>(layout.render_mode),
                        layout.full_view ? 1 : 0,
                        layout.x,
                        layout.y,
                        layout.width,
                        layout.height,
                        layout.z_order};
    vz_set_subview(view_, identifier.data(),
                   static_cast<std::uint32_t>(identifier.size()), kSourceType,
                   &own, refresh ? 1 : 0);
  }
  void Draw(const std::string& identifier, int width, int height,
            std::uint32_t rotation,
            const std::vector<std::uint8_t>& pixels) override {
    // The planes of the packed picture, read in place.
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    const vz_frame frame{VZ_FORMAT_I420,
                         width,
                         height,
                         static_cast<std::int32_t>(rotation),
                         {pixels.data(), pixels.data() + luma,
                          pixels.data() + luma + luma / 4},
                         {width, width / 2, width / 2}};
    vz_draw_frame(view_, identifier.data(),
                  static_cast<std::uint32_t>(identifier.size()), kSourceType,
                  &frame);
  }
  int SubviewCount() override {
    std::uint32_t count = 0;
    vz_subview_count(view_, &count);
    return static_cast<int>(count);
  }
  // vz_poll after each round of frames and again when it says, as a host's
  // timer would (the player's loop wakes every millisecond anyway).
  void Poll(double now) override {
    std::int32_t next_ms = -1;
    ++polls_;
    const vz_result result = vz_poll(view_, &next_ms);
    next_poll_ = (result == VZ_OK || result == VZ_ERROR_NO_DEVICE) && next_ms >= 0
                     ? now + next_ms / 1000.0
                     : -1.0;
  }
  bool PollDue(double now) const override {
    return next_poll_ >= 0.0 && now >= next_poll_;
  }
  double NextPoll() const override { return next_poll_; }
  std::string ShownText(const std::vector<std::string>& ids) override {
    const Counts counts = Read(ids);
    return std::to_string(counts.view.passes) + " passes, " +
           std::to_string(counts.shown) + " of " +
           std::to_string(counts.view.frames_taken) + " frames shown, " +
           std::to_string(counts.view.frames_replaced_unshown) +
           " replaced unshown";
  }
  std::string SummaryText(const std::vector<std::string>& ids) override {
    const Counts counts = Read(ids);
    const auto n = [](std::uint64_t value) { return std::to_string(value); };
    return "passes: " + n(counts.view.passes) + " (presents failed: " +
           n(counts.view.presents_failed) + "), vz_poll calls: " + n(polls_) +
           "\nframes shown: " + n(counts.shown) + " of " +
           n(counts.view.frames_taken) + " taken, replaced unshown: " +
           n(counts.view.frames_replaced_unshown) + ", dropped: " +
           n(counts.view.frames_dropped) + "\ndevices made: " +
           n(counts.view.devices_made) + ", device failures: " +
           n(counts.view.device_failures) + ", surfaces busy: " +
           n(counts.view.surfaces_busy) + "\ndraw path: " +
           DrawPathText(counts.view.draw_path) + " (--path " +
           player::DrawPathName(path_) + ")\n";
  }
  void Destroy() override { vz_destroy(view_); }

 private:
  struct Counts {
    vz_stats view{};
    std::uint32_t shown = 0;  // frames shown, every sub-view together
  };
  // Takes the view's totals and adds up the frames shown per sub-view. A sub-view whose statistics
  // cannot be read adds nothing.
  Counts Read(const std::vector<std::string>& ids) {
    Counts counts;
    // The struct carries its own size as an input, so it is filled in before the call; the same
    // goes for the sub-view statistics below.
    counts.view.struct_size = sizeof counts.view;
    vz_get_stats(view_, &counts.view);
    for (const std::string& id : ids) {
      vz_subview_stats subview{};
      subview.struct_size = sizeof subview;
      if (vz_get_subview_stats(view_, id.data(),
                               static_cast<std::uint32_t>(id.size()),
                               kSourceType, &subview) == VZ_OK) {
        counts.shown += subview.frames_shown;
      }
    }
    return counts;
  }

  // vz_stats.draw_path: the path the view's device draws with.
  static std::string DrawPathText(std::uint32_t path) {
    switch (path) {
      case 0:
        return "none (no device)";
      case VZ_PATH_SHADER:
        return "shader";
      case VZ_PATH_SURFACE:
        return "surface";
      default:
        return "unknown (" + std::to_string(path) + ")";
    }
  }

  vz_view* view_ = nullptr;
  player::DrawPath path_;
  vz_result path_result_ = VZ_OK;
  double next_poll_ = -1.0;
  std::uint64_t polls_ = 0;
};

// Text in white on black through GDI, read back as coverage: characters
// `pixel_height` pixels high, at most `max_width` wide (longer text ends in
// an ellipsis). Grey anti-aliasing, so the three colour bytes agree; their
// largest is taken. Empty when GDI fails or nothing fits.
player::Mask RenderText(const std::wstring& text, int pixel_height,
                        int max_width, bool bold) {
  player::Mask mask;
  if (text.empty() || pixel_height <= 0 || max_width <= 0) return mask;
  HDC dc = CreateCompatibleDC(nullptr);
  if (dc == nullptr) return mask;
  // Tahoma is on every Windows and in Wine's own fonts.
  HFONT font = CreateFontW(-pixel_height, 0, 0, 0, bold ? FW_BOLD : FW_NORMAL,
                           FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                           CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
                           VARIABLE_PITCH | FF_SWISS, L"Tahoma");
  HGDIOBJ old_font = font != nullptr ? SelectObject(dc, font) : nullptr;
  const int length = static_cast<int>(text.size());
  RECT bounds{0, 0, max_width, 0};
  DrawTextW(dc, text.c_str(), length, &bounds,
            DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
  const int width = std::min<int>(bounds.right, max_width);
  const int height = bounds.bottom;
  if (width > 0 && height > 0) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap =
        CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap != nullptr && bits != nullptr) {
      HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
      auto* pixels = static_cast<std::uint8_t*>(bits);
      std::fill(pixels, pixels + 4 * static_cast<std::size_t>(width) * height, 0);
      SetTextColor(dc, RGB(255, 255, 255));
      SetBkMode(dc, TRANSPARENT);
      RECT box{0, 0, width, height};
      DrawTextW(dc, text.c_str(), length, &box,
                DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
      GdiFlush();
      mask.width = width;
      mask.height = height;
      mask.values.resize(static_cast<std::size_t>(width) * height);
      for (std::size_t i = 0; i < mask.values.size(); ++i) {
        mask.values[i] = std::max({pixels[4 * i], pixels[4 * i + 1],
                                   pixels[4 * i + 2]});
      }
      SelectObject(dc, old_bitmap);
    }
    if (bitmap != nullptr) DeleteObject(bitmap);
  }
  if (old_font != nullptr) SelectObject(dc, old_font);
  if (font != nullptr) DeleteObject(font);
  DeleteDC(dc);
  return mask;
}

// The command line's text (the ANSI code page's) as UTF-16.
std::wstring Widen(const std::string& text) {
  if (text.empty()) return std::wstring();
  const int length = MultiByteToWideChar(CP_ACP, 0, text.data(),
                                         static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(length, 0)), L'\0');
  if (length > 0) {
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()),
                        &wide[0], length);
  }
  return wide;
}

// What a call client draws over its video, through the C interface's 1.3
// calls, for every sub-view but a full view (a tile): its name on a label
// (overlay 1) at the bottom left of its picture, a mute icon beside it on a
// muted tile (overlay 2), rounded corners and a placeholder colour (the
// tile style), and the active speaker's border, moved to the next unmuted
// tile every 2 s. A stream whose camera goes off (--camera-off) has its
// picture cleared (vz_clear_picture), so the placeholder shows, with the
// name's initial on a disc at its centre (overlay 0); a full view gets only
// that. Changes show with the next frame's pass, or at once when no stream
// sends frames.
class Decorations {
 public:
  static constexpr std::uint32_t kAvatarOverlay = 0;
  static constexpr std::uint32_t kLabelOverlay = 1;
  static constexpr std::uint32_t kMuteOverlay = 2;
  static constexpr std::uint32_t kCornerRadius = 12;
  static constexpr std::uint32_t kPlaceholderArgb = 0xFF3C4048;
  static constexpr std::uint32_t kSpeakerArgb = 0xFF3DDC84;
  static constexpr std::uint32_t kSpeakerBorderWidth = 4;
  static constexpr int kMargin = 8;       // label from the picture's edges
  static constexpr int kTextPixels = 15;  // the label's characters

  Decorations(vz_view* view, const player::Options& options,
              const std::vector<Stream>& streams)
      : view_(view) {
    for (std::size_t i = 0; i < streams.size(); ++i) {
      const int stream = static_cast<int>(i);
      Tile tile;
      tile.identifier = streams[i].identifier;
      tile.name = Widen(player::NameOf(options, stream));
      tile.muted = player::MutedOf(options, stream);
      tile.camera_goes_off = player::CameraOffOf(options, stream);
      tile.mode = player::ModeOf(options, stream);
      // The picture as shown: a quarter turn swaps its sides.
      const std::uint32_t turn =
          player::RotationOf(options, stream) & ~player::kRotationMirror;
      const bool quarter = turn == 1 || turn == 3;
      tile.picture_width = quarter ? streams[i].height : streams[i].width;
      tile.picture_height = quarter ? streams[i].width : streams[i].height;
      tile.avatar_color = player::AvatarColor(stream);
      tiles_.push_back(tile);
    }
    mute_icon_ = player::MuteIcon(LabelHeight());
  }

  bool CameraOn(std::size_t stream) const { return tiles_[stream].camera_on; }

  // Places everything for the sub-views' new layouts; with `refresh` a pass
  // follows at once.
  void Arrange(const std::vector<SubviewLayout>& layouts, bool refresh) {
    for (std::size_t i = 0; i < tiles_.size() && i < layouts.size(); ++i) {
      Tile& tile = tiles_[i];
      tile.area_width = static_cast<int>(
          layouts[i].full_view ? client_width_ : layouts[i].width);
      tile.area_height = static_cast<int>(
          layouts[i].full_view ? client_height_ : layouts[i].height);
      tile.is_tile = !layouts[i].full_view && tile.area_width > 0 &&
                     tile.area_height > 0;
      SetStyle(i, false);
      PlaceOverlays(i);
    }
    // Tiles that may speak: the unmuted ones, in stream order.
    candidates_.clear();
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
      if (tiles_[i].is_tile && !tiles_[i].muted) candidates_.push_back(i);
    }
    arranged_ = true;
    if (refresh) Check("vz_refresh", vz_refresh(view_));
  }

  // The client area, for full views (before Arrange).
  void SetClientSize(int width, int height) {
    client_width_ = width;
    client_height_ = height;
  }

  // Turns the speaker and the cameras as their schedules say, `now` seconds
  // into the run. `refresh`: no stream sends frames now, so a change is
  // shown by a pass of its own.
  void Update(double now, bool refresh) {
    if (!arranged_) return;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
      Tile& tile = tiles_[i];
      if (!tile.camera_goes_off) continue;
      const bool on = player::CameraOnAt(now);
      if (on == tile.camera_on) continue;
      tile.camera_on = on;
      if (!on) {
        ++cameras_turned_off_;
        Check("vz_clear_picture",
              vz_clear_picture(view_, tile.identifier.data(), Length(tile),
                               kSourceType, 0));
      }
      PlaceOverlays(i);  // the avatar, and the label on the area or picture
      changed_ = true;
    }
    const int turn = player::SpeakerAt(now, static_cast<int>(candidates_.size()));
    const std::size_t speaker =
        turn < 0 ? kNone : candidates_[static_cast<std::size_t>(turn)];
    if (speaker != speaker_) {
      const std::size_t before = speaker_;
      speaker_ = speaker;
      if (before != kNone) SetStyle(before, false);
      if (speaker != kNone) SetStyle(speaker, false);
      ++speaker_turns_;
      changed_ = true;
    }
    if (changed_ && refresh) Check("vz_refresh", vz_refresh(view_));
    changed_ = false;
  }

  std::string Describe() const {
    int muted = 0;
    std::string cameras;
    for (std::size_t i = 0; i < tiles_.size(); ++i) {
      if (tiles_[i].muted) ++muted;
      if (tiles_[i].camera_goes_off) {
        cameras += (cameras.empty() ? "" : ",") + std::to_string(i + 1);
      }
    }
    return "names, " + std::to_string(muted) + " muted, the speaker's border "
           "every 2 s, corners of " + std::to_string(kCornerRadius) +
           ", camera off: " + (cameras.empty() ? "none" : "stream " + cameras);
  }

  std::string SummaryText() const {
    return "decorations: speaker turns " + std::to_string(speaker_turns_) +
           ", cameras turned off " + std::to_string(cameras_turned_off_) +
           ", calls failed " + std::to_string(failures_) + "\n";
  }

 private:
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  struct Tile {
    std::string identifier;
    std::wstring name;
    bool muted = false;
    bool camera_goes_off = false;
    bool camera_on = true;
    bool is_tile = false;
    quillon::av::RenderMode mode = quillon::av::RenderMode::Fit;
    int picture_width = 0;
    int picture_height = 0;
    int area_width = 0;
    int area_height = 0;
    std::uint32_t avatar_color = 0;
    // Kept between placements: remade only when the room for them changes.
    player::BgraImage label;
    int label_room = -1;
    player::BgraImage avatar;
  };

  static std::uint32_t Length(const Tile& tile) {
    return static_cast<std::uint32_t>(tile.identifier.size());
  }

  static int LabelHeight() {
    // The text's line height and the plate's padding: measured once.
    static const int height =
        std::max(16, RenderText(L"Ag", kTextPixels, 100, true).height +
                         2 * player::kLabelPaddingY);
    return height;
  }

  void SetStyle(std::size_t i, bool refresh) {
    const Tile& tile = tiles_[i];
    vz_tile_style style{};
    style.struct_size = sizeof style;
    style.placeholder_argb = kPlaceholderArgb;
    if (tile.is_tile) {
      style.corner_radius = kCornerRadius;
      if (i == speaker_) {
        style.border_argb = kSpeakerArgb;
        style.border_width = kSpeakerBorderWidth;
      }
    }
    Check("vz_set_subview_style",
          vz_set_subview_style(view_, tile.identifier.data(), Length(tile),
                               kSourceType, &style, refresh ? 1 : 0));
  }

  void SetOverlay(const Tile& tile, std::uint32_t id,
                  const player::BgraImage* image, int x, int y) {
    const bool shown = image != nullptr && !image->pixels.empty();
    Check("vz_set_overlay",
          vz_set_overlay(view_, tile.identifier.data(), Length(tile),
                         kSourceType, id, shown ? image->pixels.data() : nullptr,
                         shown ? image->stride() : 0,
                         shown ? static_cast<std::uint32_t>(image->width) : 0,
                         shown ? static_cast<std::uint32_t>(image->height) : 0,
                         x, y, 0));
  }

  // The overlays of sub-view i where its area and picture now are.
  void PlaceOverlays(std::size_t i) {
    Tile& tile = tiles_[i];
    // Where the picture is drawn; with the camera off there is none and the
    // placeholder fills the area.
    const player::Rect picture =
        tile.camera_on
            ? player::PictureRect(tile.mode, tile.area_width, tile.area_height,
                                  tile.picture_width, tile.picture_height)
            : player::Rect{0, 0, tile.area_width, tile.area_height};
    if (!tile.camera_on && tile.area_width > 0 && tile.area_height > 0) {
      const int diameter = std::clamp(
          std::min(tile.area_width, tile.area_height) * 9 / 20 / 2 * 2, 24, 160);
      if (tile.avatar.width != diameter) {
        const std::wstring initial = tile.name.substr(0, 1);
        tile.avatar = player::Avatar(
            diameter, tile.avatar_color,
            RenderText(initial, diameter / 2, diameter, true));
      }
      SetOverlay(tile, kAvatarOverlay, &tile.avatar,
                 (tile.area_width - diameter) / 2,
                 (tile.area_height - diameter) / 2);
    } else {
      SetOverlay(tile, kAvatarOverlay, nullptr, 0, 0);
    }
    if (!tile.is_tile) {
      SetOverlay(tile, kLabelOverlay, nullptr, 0, 0);
      SetOverlay(tile, kMuteOverlay, nullptr, 0, 0);
      return;
    }
    // The label's text gets what the picture's width leaves, less the
    // margins, the plate's padding and the icon.
    const int icon = tile.muted ? mute_icon_.width + 4 : 0;
    const int room = picture.width - 2 * kMargin - 2 * player::kLabelPaddingX - icon;
    if (room != tile.label_room) {
      tile.label_room = room;
      tile.label = room >= 16 ? player::NameLabel(RenderText(
                                    tile.name, kTextPixels, room, true))
                              : player::BgraImage{};
    }
    const int x = picture.x + kMargin;
    const int y = picture.y + picture.height - kMargin - LabelHeight();
    SetOverlay(tile, kLabelOverlay, &tile.label, x,
               y + (LabelHeight() - tile.label.height) / 2);
    if (tile.muted && !tile.label.pixels.empty()) {
      SetOverlay(tile, kMuteOverlay, &mute_icon_, x + tile.label.width + 4, y);
    } else {
      SetOverlay(tile, kMuteOverlay, nullptr, 0, 0);
    }
  }

  // Reports the first failure of each call on standard error. No device is
  // no failure: the change is kept and shown once one draws.
  void Check(const char* call, vz_result result) {
    if (result == VZ_OK || result == VZ_ERROR_NO_DEVICE) return;
    ++failures_;
    const std::string name = call;
    if (std::find(reported_.begin(), reported_.end(), name) != reported_.end()) {
      return;
    }
    reported_.push_back(name);
    std::fprintf(stderr, "vurozizi3r-player: %s: %s\n", call,
                 vz_result_text(result));
  }

  vz_view* view_;
  std::vector<Tile> tiles_;
  player::BgraImage mute_icon_;
  int client_width_ = 0;
  int client_height_ = 0;
  bool arranged_ = false;
  bool changed_ = false;
  std::vector<std::size_t> candidates_;
  std::size_t speaker_ = kNone;
  std::uint64_t speaker_turns_ = 0;
  std::uint64_t cameras_turned_off_ = 0;
  std::uint64_t failures_ = 0;
  std::vector<std::string> reported_;
};

// What the window procedure tells the main loop.
struct WindowState {
  int client_width = 0;
  int client_height = 0;
  bool relayout = false;  // the client area changed size
  bool repaint = false;   // part of the window needs drawing again
  int resizes = 0;
  int snapshot_keys = 0;  // presses of the snapshot key not yet served
};

// The key that writes a snapshot.
constexpr WPARAM kSnapshotKey = 'S';

// The window procedure has no argument for the player's state, so it finds it here. It points at a
// local of Run, is set before the window is made, and is cleared before that local goes away.
WindowState* g_window_state = nullptr;

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                            LPARAM lparam) {
  switch (message) {
    case WM_SIZE:
      if (g_window_state != nullptr && wparam != SIZE_MINIMIZED) {
        const int width = LOWORD(lparam);
        const int height = HIWORD(lparam);
        if (width != g_window_state->client_width ||
            height != g_window_state->client_height) {
          g_window_state->client_width = width;
          g_window_state->client_height = height;
          g_window_state->relayout = true;
          ++g_window_state->resizes;
        }
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT paint;
      BeginPaint(window, &paint);
      EndPaint(window, &paint);
      if (g_window_state != nullptr) g_window_state->repaint = true;
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;  // the view paints every pixel of the client area
    case WM_KEYDOWN:
      if (wparam == VK_ESCAPE) DestroyWindow(window);
      // A key held down repeats: only its first press counts (bit 30 is
      // set when the key was already down).
      if (wparam == kSnapshotKey && (lparam & (1L << 30)) == 0 &&
          g_window_state != nullptr) {
        ++g_window_state->snapshot_keys;
      }
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wparam, lparam);
  }
}

HWND OpenWindow(int client_width, int client_height) {
  WNDCLASSA window_class{};
  // These styles invalidate the whole client area when its size changes, so a resize also brings a
  // WM_PAINT and with it the repaint flag.
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWindowClass;
  if (RegisterClassA(&window_class) == 0) return nullptr;
  const DWORD style = WS_OVERLAPPEDWINDOW;
  RECT frame{0, 0, client_width, client_height};
  // Grows the rectangle by the borders and title bar, so that the requested size is that of the
  // client area. The window is created hidden; Run shows it once the view is attached.
  AdjustWindowRect(&frame, style, FALSE);
  return CreateWindowExA(0, kWindowClass, kWindowTitle, style, CW_USEDEFAULT,
                         CW_USEDEFAULT, frame.right - frame.left,
                         frame.bottom - frame.top, nullptr, nullptr,
                         window_class.hInstance, nullptr);
}

// False when the window has gone (WM_QUIT seen).
bool PumpMessages() {
  MSG message;
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
    // The quit message is taken off the queue here, so a later call would not see it again. The
    // main loop has to leave on the first false.
    if (message.message == WM_QUIT) return false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

// Measures time from its construction with the performance counter. The pacer, the polls and the
// reports all use one instance, so their times can be compared directly.
class Stopwatch {
 public:
  Stopwatch() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
  }
  double Seconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<double>(now.QuadPart - start_.QuadPart) /
           static_cast<double>(frequency_.QuadPart);
  }

 private:
  LARGE_INTEGER frequency_{};
  LARGE_INTEGER start_{};
};

const char* LayoutName(player::Layout layout) {
  switch (layout) {
    case player::Layout::kGrid:
      return "grid";
    case player::Layout::kPictureInPicture:
      return "pip";
    case player::Layout::kFull:
      return "full";
    case player::Layout::kShowcase:
      return "showcase";
    case player::Layout::kGallery:
      return "gallery";
  }
  return "?";
}

// Sets every stream's sub-view for the current client area, and places the
// decorations (when there are) for it; the last call refreshes when
// `refresh` is true. Counts one refresh pass per refresh.
void ApplyLayouts(View* view, Decorations* decorations,
                  const player::Options& options,
                  const std::vector<Stream>& streams, const WindowState& state,
                  bool refresh, std::int64_t* refresh_passes) {
  std::vector<SubviewLayout> layouts = player::ComputeLayouts(
      options.layout, options.streams, player::ModeOf(options, 0),
      state.client_width, state.client_height);
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const bool last = i + 1 == layouts.size();
    layouts[i].render_mode = player::ModeOf(options, static_cast<int>(i));
    view->SetSubview(streams[i].identifier, layouts[i],
                     refresh && last && decorations == nullptr);
  }
  if (decorations != nullptr) {
    decorations->SetClientSize(state.client_width, state.client_height);
    decorations->Arrange(layouts, refresh);
  }
  if (refresh) ++*refresh_passes;
}

int Run(const player::Options& options) {
  std::vector<Stream> streams(static_cast<std::size_t>(options.streams));
  for (int i = 0; i < options.streams; ++i) {
    Stream& stream = streams[static_cast<std::size_t>(i)];
    stream.identifier = "stream-" + std::to_string(i + 1);
    if (options.files.empty()) {
      stream.width = options.pattern_width;
      stream.height = options.pattern_height;
      continue;
    }
    stream.path = options.files.size() == 1
                      ? options.files[0]
                      : options.files[static_cast<std::size_t>(i)];
    std::string error;
    if (!OpenFile(&stream, &error)) {
      std::fprintf(stderr, "vurozizi3r-player: %s\n", error.c_str());
      return 1;
    }
  }

  const double fps =
      streams[0].path.empty()
          ? options.fps
          : player::PlaybackRate(options,
                                 streams[0].reader.header().rate_numerator,
                                 streams[0].reader.header().rate_denominator);

  // The C interface draws where either of its paths can (vz_check_d3d);
  // vurozizi3r.dll only where Direct3D 9 converts YV12.
  if (options.api == player::Api::kC ? vz_check_d3d() == 0
                                     : !AVAPI_CheckD3DOK()) {
    std::fprintf(stderr,
                 options.api == player::Api::kC
                     ? "vurozizi3r-player: Direct3D 9 can draw neither YV12 "
                       "surfaces nor the shader path on this machine "
                       "(vz_check_d3d); the view cannot draw here\n"
                     : "vurozizi3r-player: Direct3D 9 cannot show YV12 on "
                       "this machine; the view cannot draw here\n");
    return 1;
  }

  WindowState state;
  state.client_width = options.window_width;
  state.client_height = options.window_height;
  g_window_state = &state;
  HWND window = OpenWindow(options.window_width, options.window_height);
  if (window == nullptr) {
    std::fprintf(stderr, "vurozizi3r-player: cannot open a window (error %lu)\n",
                 static_cast<unsigned long>(GetLastError()));
    return 1;
  }
  RECT client{};
  GetClientRect(window, &client);
  state.client_width = client.right - client.left;
  state.client_height = client.bottom - client.top;
  state.relayout = false;
  state.resizes = 0;

  std::unique_ptr<View> view;
  std::unique_ptr<Decorations> decorations;
  if (options.api == player::Api::kC) {
    std::unique_ptr<CView> c_view(
        new CView(window, options.background, options.path));
    if (!c_view->made() || c_view->path_result() != VZ_OK) {
      std::fprintf(stderr, "vurozizi3r-player: %s failed\n",
                   c_view->made() ? "vz_set_draw_path" : "vz_create");
      if (c_view->made()) c_view->Destroy();
      DestroyWindow(window);
      return 1;
    }
    if (options.decorations) {
      decorations.reset(new Decorations(c_view->handle(), options, streams));
    }
    view = std::move(c_view);
  } else {
    view.reset(new CppView(window, options.background));
  }
  std::vector<std::string> identifiers;
  for (const Stream& stream : streams) identifiers.push_back(stream.identifier);
  std::int64_t refresh_passes = 0;
  ShowWindow(window, SW_SHOWNORMAL);
  PumpMessages();
  ApplyLayouts(view.get(), decorations.get(), options, streams, state, true, &refresh_passes);
  state.repaint = false;
  // Each sub-view keeps its matrix and range from now on (the first frames
  // come after this).
  for (std::size_t i = 0; i < streams.size(); ++i) {
    std::string error;
    if (!view->SetColor(streams[i].identifier,
                        player::MatrixOf(options, static_cast<int>(i)),
                        player::RangeOf(options, static_cast<int>(i)),
                        &error)) {
      std::fprintf(stderr, "vurozizi3r-player: %s: %s\n",
                   streams[i].identifier.c_str(), error.c_str());
      view->Destroy();
      DestroyWindow(window);
      PumpMessages();
      g_window_state = nullptr;
      return 1;
    }
  }

  const std::string colour =
      options.api == player::Api::kC
          ? std::string(", path ") + player::DrawPathName(options.path) +
                ", matrix " +
                PerStreamText(options, player::MatrixOf, player::MatrixName) +
                ", range " +
                PerStreamText(options, player::RangeOf, player::RangeName) +
                (decorations != nullptr
                     ? ", decorations on (" + decorations->Describe() + ")"
                     : std::string())
          : std::string();
  std::printf("vurozizi3r-player: %s, %d stream%s, layout %s, mode %s, "
              "rotation %s%s, %dx%d client, %.3g fps per stream, %s\n",
              options.api == player::Api::kC ? "C interface (vurozizi3r_c.dll)"
                                             : "C++ interface (vurozizi3r.dll)",
              options.streams, options.streams == 1 ? "" : "s",
              LayoutName(options.layout), ModesText(options).c_str(),
              RotationsText(options).c_str(), colour.c_str(),
              state.client_width, state.client_height, fps,
              options.files.empty() ? "generated patterns" : "Y4M files");
  std::fflush(stdout);

  timeBeginPeriod(1);
  player::FramePacer pacer(fps);
  std::int64_t frames_taken = 0;
  double draw_seconds = 0.0;
  double slowest_draw = 0.0;
  int exit_code = 0;
  bool window_open = true;
  int next_report = 1;
  // Snapshots: the next --snapshot-at time to serve, and how many were
  // written and failed (a failed one of --snapshot-at sets exit status 1).
  std::size_t next_snapshot = 0;
  int snapshots_written = 0;
  int snapshots_failed = 0;
  bool scripted_snapshot_failed = false;
  bool key_note_given = false;
  Stopwatch clock;
  const auto take_snapshot = [&](double at, bool scripted) {
    const int number = snapshots_written + snapshots_failed + 1;
    const std::string file = player::SnapshotPath(options.snapshot_file, number);
    std::vector<std::uint8_t> pixels;
    std::string error;
    const int width = state.client_width;
    const int height = state.client_height;
    bool written = false;
    if (view->Snapshot(width, height, &pixels, &error)) {
      const std::vector<std::uint8_t> bmp =
          player::EncodeBmp(pixels.data(), 4 * static_cast<std::size_t>(width),
                            width, height);
      std::ofstream out(file, std::ios::binary);
      written = !bmp.empty() && out &&
                out.write(reinterpret_cast<const char*>(bmp.data()),
                          static_cast<std::streamsize>(bmp.size())) &&
                out.flush();
      if (!written) error = "cannot write '" + file + "'";
    }
    if (written) {
      ++snapshots_written;
      std::printf("snapshot %d at %.2f s: %s (%dx%d)\n", number, at,
                  file.c_str(), width, height);
      std::fflush(stdout);
      return;
    }
    ++snapshots_failed;
    if (scripted) scripted_snapshot_failed = true;
    std::fprintf(stderr, "vurozizi3r-player: snapshot %d at %.2f s: %s\n",
                 number, at, error.c_str());
  };
  double elapsed = 0.0;
  for (;;) {
    if (!PumpMessages()) {
      window_open = false;
      break;
    }
    elapsed = clock.Seconds();
    if (options.seconds > 0 && elapsed >= options.seconds) break;

    if (decorations != nullptr) {
      // With no stream sending, a turn of the speaker or a camera needs a
      // pass of its own.
      bool sending = false;
      for (std::size_t i = 0; i < streams.size(); ++i) {
        sending = sending || (!streams[i].ended && decorations->CameraOn(i));
      }
      decorations->Update(elapsed, !sending);
    }
    if (state.relayout) {
      state.relayout = false;
      ApplyLayouts(view.get(), decorations.get(), options, streams, state, false, &refresh_passes);
    }
    if (pacer.Due(elapsed)) {
      int streams_ended = 0;
      for (std::size_t i = 0; i < streams.size(); ++i) {
        Stream& stream = streams[i];
        // A camera that is off sends nothing; its stream resumes where it
        // was once it is on again.
        if (decorations != nullptr && !decorations->CameraOn(i)) continue;
        std::string error;
        const Next next = NextFrame(&stream, static_cast<int>(i), &error);
        if (next == Next::kError) {
          std::fprintf(stderr, "vurozizi3r-player: %s\n", error.c_str());
          exit_code = 1;
          break;
        }
        if (next == Next::kEnded) {
          ++streams_ended;
          continue;
        }
        const double before = clock.Seconds();
        view->Draw(stream.identifier, stream.width, stream.height,
                   player::RotationOf(options, static_cast<int>(i)),
                   stream.pixels);
        const double spent = clock.Seconds() - before;
        draw_seconds += spent;
        if (spent > slowest_draw) slowest_draw = spent;
        ++frames_taken;
      }
      if (exit_code != 0) break;
      if (streams_ended == options.streams) break;  // standard input ran out
      view->Poll(clock.Seconds());
    } else if (state.repaint) {
      // Exposed or resized between frames: show every last picture again.
      state.repaint = false;
      ApplyLayouts(view.get(), decorations.get(), options, streams, state, true, &refresh_passes);
    } else if (view->PollDue(clock.Seconds())) {
      view->Poll(clock.Seconds());
    }

    if (next_snapshot < options.snapshot_times.size() &&
        elapsed >= options.snapshot_times[next_snapshot]) {
      // Times passed together (a slow call) give one snapshot each.
      ++next_snapshot;
      take_snapshot(elapsed, true);
    }
    if (state.snapshot_keys > 0) {
      state.snapshot_keys = 0;  // presses that piled up give one
      if (options.api == player::Api::kC) {
        take_snapshot(elapsed, false);
      } else if (!key_note_given) {
        key_note_given = true;
        std::fprintf(stderr, "note: the snapshot key needs --api c "
                             "(vz_snapshot)\n");
      }
    }

    if (elapsed >= next_report) {
      const std::string shown = view->ShownText(identifiers);
      std::printf("%4d s: %lld frames taken, %.1f frames/s, %d sub-views%s%s\n",
                  next_report, static_cast<long long>(frames_taken),
                  static_cast<double>(frames_taken) / elapsed,
                  view->SubviewCount(), shown.empty() ? "" : ", ",
                  shown.c_str());
      std::fflush(stdout);
      ++next_report;
    }
    const double now = clock.Seconds();
    const double next_poll = view->NextPoll();
    if (pacer.SecondsUntilNext(now) > 0.001 &&
        (next_poll < 0.0 || next_poll - now > 0.001)) {
      Sleep(1);
    }
  }
  timeEndPeriod(1);

  const int subviews = view->SubviewCount();
  const std::string counts =
      view->SummaryText(identifiers) +
      (decorations != nullptr ? decorations->SummaryText() : std::string());
  view->Destroy();
  if (window_open) DestroyWindow(window);
  PumpMessages();
  g_window_state = nullptr;

  const double per_stream = static_cast<double>(frames_taken) /
                            static_cast<double>(options.streams);
  std::printf("frames taken: %lld (%.0f per stream) in %.2f s\n",
              static_cast<long long>(frames_taken), per_stream, elapsed);
  std::printf("frames per second: %.1f (%.1f per stream, asked %.3g)\n",
              static_cast<double>(frames_taken) / elapsed, per_stream / elapsed,
              fps);
  std::printf("sub-views: %d\n", subviews);
  std::printf("refresh passes asked: %lld, window resizes: %d, frame times "
              "skipped: %lld\n",
              static_cast<long long>(refresh_passes), state.resizes,
              static_cast<long long>(pacer.skipped()));
  std::printf("%s: %.2f ms on average, %.2f ms at most\n",
              options.api == player::Api::kC ? "vz_draw_frame" : "DrawFrame",
              frames_taken > 0 ? 1000.0 * draw_seconds /
                                     static_cast<double>(frames_taken)
                               : 0.0,
              1000.0 * slowest_draw);
  std::fputs(counts.c_str(), stdout);
  if (snapshots_written + snapshots_failed > 0 ||
      !options.snapshot_times.empty()) {
    std::printf("snapshots written: %d, failed: %d\n", snapshots_written,
                snapshots_failed);
  }
  std::fflush(stdout);
  if (next_snapshot < options.snapshot_times.size()) {
    std::fprintf(stderr,
                 "warning: the run ended at %.2f s, before the snapshot "
                 "asked for at %.3g s\n",
                 elapsed, options.snapshot_times[next_snapshot]);
  }
  if (exit_code == 0 && scripted_snapshot_failed) exit_code = 1;
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
  // Leaves out the program name. The exit code is 2 for a bad command line, 1 when playing fails
  // and 0 otherwise, which includes a request for help.
  const std::vector<std::string> args(argv + 1, argv + argc);
  player::Options options;
  std::string error;
  if (!player::ParseArguments(args, &options, &error)) {
    std::fprintf(stderr, "vurozizi3r-player: %s\n", error.c_str());
    return 2;
  }
  if (options.help) {
    std::fputs(player::UsageText().c_str(), stdout);
    return 0;
  }
  return Run(options);
}
