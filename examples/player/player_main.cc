// vurozizi3r-player: plays Y4M files or generated patterns into sub-views of
// one window through vurozizi3r.dll, and reports what it fed.
//
// The window's messages are pumped all the time: the wait between frames is
// a loop of PeekMessage and 1 ms sleeps, as a video host's must be (a window
// left unpumped after its device is made can lose its picture).
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "player_core.h"
#include "vurozizi3r/vurozizi3r.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;

constexpr char kWindowClass[] = "vurozizi3r-player";
constexpr char kWindowTitle[] = "vurozizi3r player";
constexpr std::int32_t kSourceType = 1;

// One stream: where its frames come from and its last frame.
struct Stream {
  std::string identifier;
  std::string path;  // empty for the generated pattern, "-" for stdin
  std::unique_ptr<std::ifstream> file;
  player::Y4mReader reader;
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;
  bool first_frame_pending = false;  // pixels hold frame 1, not yet sent
  bool ended = false;  // standard input ran out: the picture stays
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
  stream->width = stream->reader.header().width;
  stream->height = stream->reader.header().height;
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

enum class Next { kFrame, kEnded, kError };

// Reads or draws the stream's next frame into stream->pixels. A file starts
// again at its end; standard input, which cannot, ends (kEnded, the last
// picture kept). kError with a message when the file cannot go on.
Next NextFrame(Stream* stream, int stream_number, std::string* error) {
  if (stream->ended) return Next::kEnded;
  if (stream->path.empty()) {
    stream->pixels.resize(
        player::Y4mFrameBytes(stream->width, stream->height));
    player::GeneratePattern(stream_number, stream->index, stream->width,
                            stream->height, stream->pixels.data());
    ++stream->index;
    return Next::kFrame;
  }
  if (stream->first_frame_pending) {
    stream->first_frame_pending = false;
    ++stream->index;
    return Next::kFrame;
  }
  std::string reason;
  using Result = player::Y4mReader::Result;
  Result result = stream->reader.ReadFrame(&stream->pixels, &reason);
  if (result == Result::kTruncated && !stream->warned_truncated) {
    std::fprintf(stderr, "warning: %s: %s; %s\n", stream->path.c_str(),
                 reason.c_str(),
                 stream->reader.CanRewind() ? "looping before it"
                                            : "ending there");
    stream->warned_truncated = true;
  }
  if (result == Result::kEnd || result == Result::kTruncated) {
    if (!stream->reader.CanRewind()) {
      stream->ended = true;
      return Next::kEnded;
    }
    if (!stream->reader.Rewind()) {
      *error = stream->path + ": cannot seek back to the first frame";
      return Next::kError;
    }
    result = stream->reader.ReadFrame(&stream->pixels, &reason);
  }
  if (result != Result::kFrame) {
    *error = stream->path + ": " + reason;
    return Next::kError;
  }
  ++stream->index;
  return Next::kFrame;
}

// Every stream's rotation codes, e.g. "0" or "0,0,0,1".
std::string RotationsText(const player::Options& options) {
  std::string text;
  for (int i = 0; i < options.streams; ++i) {
    if (i > 0) text += ",";
    text += std::to_string(player::RotationOf(options, i));
  }
  return text;
}

std::string ModesText(const player::Options& options) {
  std::string text;
  for (int i = 0; i < options.streams; ++i) {
    if (i > 0) text += ",";
    text += player::ModeOf(options, i) == quillon::av::RenderMode::Fill
                ? "fill"
                : "fit";
  }
  return text;
}

// What the window procedure tells the main loop.
struct WindowState {
  int client_width = 0;
  int client_height = 0;
  bool relayout = false;  // the client area changed size
  bool repaint = false;   // part of the window needs drawing again
  int resizes = 0;
};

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
  window_class.style = CS_HREDRAW | CS_VREDRAW;
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = GetModuleHandleA(nullptr);
  window_class.hCursor = LoadCursor(nullptr, IDC_ARROW);
  window_class.lpszClassName = kWindowClass;
  if (RegisterClassA(&window_class) == 0) return nullptr;
  const DWORD style = WS_OVERLAPPEDWINDOW;
  RECT frame{0, 0, client_width, client_height};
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
    if (message.message == WM_QUIT) return false;
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  return true;
}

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

// Sets every stream's sub-view for the current client area; the last call
// refreshes when `refresh` is true. Counts one refresh pass per refresh.
void ApplyLayouts(AVVideoRootView* view, const player::Options& options,
                  const std::vector<Stream>& streams, const WindowState& state,
                  bool refresh, std::int64_t* refresh_passes) {
  std::vector<SubviewLayout> layouts = player::ComputeLayouts(
      options.layout, options.streams, player::ModeOf(options, 0),
      state.client_width, state.client_height);
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    const bool last = i + 1 == layouts.size();
    layouts[i].render_mode = player::ModeOf(options, static_cast<int>(i));
    view->SetSubview(streams[i].identifier, kSourceType, &layouts[i],
                     refresh && last);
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

  if (!AVAPI_CheckD3DOK()) {
    std::fprintf(stderr,
                 "vurozizi3r-player: Direct3D 9 cannot show YV12 on this "
                 "machine; the view cannot draw here\n");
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

  AVVideoRootView* view = AVAPI_CreateInstance();
  view->AttachWindow(window);
  view->SetBackgroundColor(options.background);
  std::int64_t refresh_passes = 0;
  ShowWindow(window, SW_SHOWNORMAL);
  PumpMessages();
  ApplyLayouts(view, options, streams, state, true, &refresh_passes);
  state.repaint = false;

  std::printf("vurozizi3r-player: %d stream%s, layout %s, mode %s, rotation "
              "%s, %dx%d client, %.3g fps per stream, %s\n",
              options.streams, options.streams == 1 ? "" : "s",
              LayoutName(options.layout), ModesText(options).c_str(),
              RotationsText(options).c_str(), state.client_width,
              state.client_height, fps,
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
  Stopwatch clock;
  double elapsed = 0.0;
  for (;;) {
    if (!PumpMessages()) {
      window_open = false;
      break;
    }
    elapsed = clock.Seconds();
    if (options.seconds > 0 && elapsed >= options.seconds) break;

    if (state.relayout) {
      state.relayout = false;
      ApplyLayouts(view, options, streams, state, false, &refresh_passes);
    }
    if (pacer.Due(elapsed)) {
      int streams_ended = 0;
      for (std::size_t i = 0; i < streams.size(); ++i) {
        Stream& stream = streams[i];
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
        VideoFrame frame{};
        frame.identifier = stream.identifier;
        frame.color_format = 0;
        frame.width = stream.width;
        frame.height = stream.height;
        frame.rotation = player::RotationOf(options, static_cast<int>(i));
        frame.source_type = kSourceType;
        frame.data_size = static_cast<std::uint32_t>(stream.pixels.size());
        frame.data = stream.pixels.data();
        const double before = clock.Seconds();
        view->DrawFrame(&frame);
        const double spent = clock.Seconds() - before;
        draw_seconds += spent;
        if (spent > slowest_draw) slowest_draw = spent;
        ++frames_taken;
      }
      if (exit_code != 0) break;
      if (streams_ended == options.streams) break;  // standard input ran out
    } else if (state.repaint) {
      // Exposed or resized between frames: show every last picture again.
      state.repaint = false;
      ApplyLayouts(view, options, streams, state, true, &refresh_passes);
    }

    if (elapsed >= next_report) {
      std::printf("%4d s: %lld frames taken, %.1f frames/s, %d sub-views\n",
                  next_report, static_cast<long long>(frames_taken),
                  static_cast<double>(frames_taken) / elapsed,
                  static_cast<int>(view->GetSubviewCount()));
      std::fflush(stdout);
      ++next_report;
    }
    if (pacer.SecondsUntilNext(clock.Seconds()) > 0.001) Sleep(1);
  }
  timeEndPeriod(1);

  const int subviews = static_cast<int>(view->GetSubviewCount());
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
  std::printf("DrawFrame: %.2f ms on average, %.2f ms at most\n",
              frames_taken > 0 ? 1000.0 * draw_seconds /
                                     static_cast<double>(frames_taken)
                               : 0.0,
              1000.0 * slowest_draw);
  std::fflush(stdout);
  return exit_code;
}

}  // namespace

int main(int argc, char** argv) {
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
