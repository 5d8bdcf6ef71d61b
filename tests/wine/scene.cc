/*
 * Plays one named scene in a window, in step with a harness that reads stdout and answers by
 * creating files in the control folder. RunSceneHost opens the window, waits for the file "shown"
 * and hands a Scene to the chosen function. That function feeds layouts and frames to one lazily
 * made view, prints the points it expects, then blocks in Checkpoint until the harness has
 * answered. A failed check does not stop the scene; it is remembered and becomes exit code 1.
 */
#include "scene.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace wine_host {
namespace {

using quillon::av::AVVideoRootView;
using quillon::av::RenderMode;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;

}  // namespace

void Line(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vprintf(format, arguments);
  va_end(arguments);
  std::fputc('\n', stdout);
  // A piped stdout is buffered in blocks: unflushed, a checkpoint line could stay here while both
  // sides wait for each other.
  std::fflush(stdout);
}

// x and y may be negative, for a rectangle that starts outside the window. A negative width,
// height or z_order would wrap to a huge unsigned value.
SubviewLayout Own(RenderMode mode, int x, int y, int width, int height,
                  int z_order) {
  return SubviewLayout{mode,
                       false,
                       x,
                       y,
                       static_cast<std::uint32_t>(width),
                       static_cast<std::uint32_t>(height),
                       static_cast<std::uint32_t>(z_order)};
}

SubviewLayout Full(RenderMode mode, int z_order) {
  return SubviewLayout{mode, true, 0, 0, 0, 0,
                       static_cast<std::uint32_t>(z_order)};
}

Scene::~Scene() {
  if (view_ != nullptr) view_->Destroy();
}

// Shares view_ with view_without_window(): whichever runs first decides, and a view made there is
// not attached by a later call here.
AVVideoRootView* Scene::view() {
  if (view_ == nullptr) {
    view_ = AVAPI_CreateInstance();
    if (!view_->AttachWindow(window_)) Fail("AttachWindow answered false");
    view_->SetBackgroundColor(kBackground);
  }
  return view_;
}

AVVideoRootView* Scene::view_without_window() {
  if (view_ == nullptr) {
    view_ = AVAPI_CreateInstance();
    view_->SetBackgroundColor(kBackground);
  }
  return view_;
}

void Scene::Set(Key key, const SubviewLayout& layout, bool refresh) {
  view()->SetSubview(key.identifier, key.source_type, &layout, refresh);
}

void Scene::Frame(Key key, const std::vector<std::uint8_t>& picture,
                  int width, int height, std::uint32_t rotation) {
  VideoFrame frame{};
  frame.identifier = key.identifier;
  frame.source_type = key.source_type;
  frame.color_format = 0;
  frame.width = width;
  frame.height = height;
  frame.rotation = rotation;
  frame.data_size = static_cast<std::uint32_t>(picture.size());
  // Borrowed from the caller's vector, which must outlive the DrawFrame call.
  frame.data = picture.data();
  view()->DrawFrame(&frame);
}

void Scene::SettleNewDevice() { PumpFor(100); }

void Scene::ComposedFrame(Key key, const std::vector<std::uint8_t>& picture,
                          int width, int height, std::uint32_t rotation) {
  // The wait comes before the frame, leaving about 7 ms of margin over the 33 ms limit.
  PumpFor(40);
  Frame(key, picture, width, height, rotation);
}

void Scene::Expect(int x, int y, Rgb colour, const std::string& label) {
  Line("expect %d %d %d %d %d %s", x, y, colour.r, colour.g, colour.b,
       label.c_str());
}

void Scene::Expect(int x, int y, Yuv colour, const std::string& label) {
  Expect(x, y, ShownAs(colour), label);
}

void Scene::Expect(int x, int y, D3DCOLOR colour, const std::string& label) {
  Expect(x, y, ShownAs(colour), label);
}

void Scene::ExpectBackgroundEverywhere(D3DCOLOR colour) {
  // In a 640 x 360 window: rows 4, 180 and 355, columns 4, 160, 320 and 635.
  for (int y : {4, height_ / 2, height_ - 5}) {
    for (int x : {4, width_ / 4, width_ / 2, width_ - 5}) {
      Expect(x, y, colour, "background");
    }
  }
}

void Scene::Tolerance(int per_channel) { Line("tolerance %d", per_channel); }

void Scene::Figure(const char* name, double value) {
  // Rounded to a whole number: 29.97 is printed as 30.
  Line("figure %s %.0f", name, value);
}

void Scene::Note(const std::string& text) { Line("note %s", text.c_str()); }

void Scene::Fail(const std::string& message) {
  failed_ = true;
  Line("fail %s", message.c_str());
}

// Leaves failed_ alone, so only this line, not the exit code, tells the harness.
void Scene::Unjudged(const std::string& reason) {
  Line("unjudged %s", reason.c_str());
}

void Scene::Checkpoint(const char* name) { Checkpoint(name, nullptr); }

void Scene::Checkpoint(const char* name, const std::function<void()>& tick) {
  constexpr double kFrameMs = 1000.0 / 30.0;
  double next = NowMs();
  auto wait_a_little = [&] {
    if (tick && NowMs() >= next) {
      tick();
      // Missed ticks are dropped: one due at 100 ms that ends at 180 ms sets the next to 180, not
      // 133.
      next = std::max(next + kFrameMs, NowMs());
    }
    Sleep(5);
    return PumpMessages();
  };
  const double settled = NowMs() + 150;
  while (NowMs() < settled) wait_a_little();
  // Counted before printing, so the first checkpoint is 1 and waits for go-1.
  ++checkpoints_;
  Line("checkpoint %d %s", checkpoints_, name);
  const std::string go =
      control_folder_ + "\\go-" + std::to_string(checkpoints_);
  while (GetFileAttributesA(go.c_str()) == INVALID_FILE_ATTRIBUTES) {
    if (!wait_a_little()) {
      Fail("the window was closed");
      return;
    }
  }
}

int RunSceneHost(int argc, char** argv, const SceneEntry* scenes,
                 std::size_t count) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (std::size_t i = 0; i < count; ++i) Line("%s", scenes[i].name);
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SCENE CONTROL_FOLDER | --list\n", argv[0]);
    return 2;
  }
  const SceneEntry* chosen = nullptr;
  for (std::size_t i = 0; i < count; ++i) {
    // No break: of two scenes with the same name, the last is played.
    if (std::strcmp(scenes[i].name, argv[1]) == 0) chosen = &scenes[i];
  }
  if (chosen == nullptr) {
    std::fprintf(stderr, "unknown scene %s\n", argv[1]);
    return 2;
  }
  const int width = chosen->window_width > 0 ? chosen->window_width
                                             : kWindowWidth;
  const int height = chosen->window_height > 0 ? chosen->window_height
                                               : kWindowHeight;
  HWND window = OpenWindow(L"vurozizi3r scene", width, height);
  if (window == nullptr) {
    Line("fail CreateWindowEx failed");
    return 1;
  }
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  RECT client{};
  GetClientRect(window, &client);
  // A client rectangle starts at 0, 0, so right and bottom are its width and height.
  Line("window %ld %ld %ld %ld", origin.x, origin.y, client.right,
       client.bottom);
  // Wine may map the window on the X screen a while after it was made (long
  // on a busy machine), and a picture presented before that is lost: the
  // scene starts once the harness has seen the window on the screen.
  Line("awaiting shown");
  const std::string shown = std::string(argv[2]) + "\\shown";
  while (GetFileAttributesA(shown.c_str()) == INVALID_FILE_ATTRIBUTES) {
    PumpMessages();
    Sleep(5);
  }
  bool failed;
  {
    // The inner block ends the Scene, and with it the view, while the window still exists;
    // failed() must be read before that.
    Scene scene(argv[2], window, client.right, client.bottom);
    chosen->play(scene);
    failed = scene.failed();
  }
  DestroyWindow(window);
  PumpMessages();
  Line("done");
  return failed ? 1 : 0;
}

}  // namespace wine_host
