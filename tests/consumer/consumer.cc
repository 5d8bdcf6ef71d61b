// A host program built only from the installed package: it makes a view for
// a window, declares sub-views, reads them back, sends frames (some of them
// unusable, one that throws in a 32-bit process), and destroys the view. Prints one line per check and exits 0
// only when every answer was the expected one.
#include <vurozizi3r/vurozizi3r.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "host_window.h"

namespace {

using quillon::av::AVVideoRootView;
using quillon::av::RenderMode;
using quillon::av::SubviewLayout;
using quillon::av::VideoFrame;

int checks = 0;
int failures = 0;

bool Check(bool passed, const std::string& what) {
  ++checks;
  if (!passed) ++failures;
  std::printf("%s %s\n", passed ? "ok  " : "FAIL", what.c_str());
  std::fflush(stdout);
  return passed;
}

std::string Printable(const std::string& text) {
  std::string out;
  for (char c : text) out += (c == '\0') ? std::string("\\0") : std::string(1, c);
  return out;
}

bool SameLayout(const SubviewLayout& a, const SubviewLayout& b) {
  return a.render_mode == b.render_mode && a.full_view == b.full_view &&
         a.x == b.x && a.y == b.y && a.width == b.width &&
         a.height == b.height && a.z_order == b.z_order;
}

struct Declared {
  std::string identifier;
  std::int32_t source_type;
  SubviewLayout layout;
};

// A mid-grey I420 picture: luma, then U, then V.
std::vector<std::uint8_t> Picture(int width, int height) {
  const std::size_t luma = static_cast<std::size_t>(width) * height;
  std::vector<std::uint8_t> picture(luma + luma / 2, 128);
  for (std::size_t i = 0; i < luma; ++i) picture[i] = static_cast<std::uint8_t>(i % 220 + 16);
  return picture;
}

}  // namespace

// The C interface's checks (c_interface_checks.c) report through Check.
extern "C" int ConsumerCheck(int passed, const char* what) {
  return Check(passed != 0, what) ? 1 : 0;
}
extern "C" void CInterfaceChecks(void* window);

int main() {
  std::printf("vurozizi3r consumer on %s\n", host::PlatformName());
  Check(AVAPI_CheckD3DOK(), "AVAPI_CheckD3DOK answers true");

  constexpr int kWidth = 640;
  constexpr int kHeight = 360;
  HWND window = host::OpenWindow(kWidth, kHeight);
  if (!Check(window != nullptr, "the host window opens")) return 1;

  AVVideoRootView* view = AVAPI_CreateInstance();
  if (!Check(view != nullptr, "AVAPI_CreateInstance makes a view")) return 1;
  Check(view->GetViewKind() == 1, "GetViewKind is 1");
  Check(view->GetSubviewCount() == 0, "a new view has no sub-views");
  Check(!view->AttachWindow(nullptr), "AttachWindow(null) answers false");
  Check(view->AttachWindow(window), "AttachWindow(window) answers true");
  view->SetBackgroundColor(0xff203040);

  // Declared out of drawing order; one identifier holds a zero byte, which
  // must survive the trip across the boundary.
  const std::vector<Declared> declared = {
      {"camera", 1, {RenderMode::Fit, false, 16, 24, 320, 180, 2}},
      {"screen", 2, {RenderMode::Fill, false, 0, 0, 160, 90, 1}},
      {std::string("guest\0b", 7), 1, {RenderMode::Fill, false, 400, 200, 200, 120, 3}},
  };
  const long presents_before = host::PresentCount();
  for (const Declared& d : declared) {
    view->SetSubview(d.identifier, d.source_type, &d.layout, /*refresh=*/false);
  }
  view->SetSubview("", 1, &declared[0].layout, true);       // empty key: nothing
  view->SetSubview("nolayout", 1, nullptr, true);          // no layout: nothing
  Check(view->GetSubviewCount() == 3, "three sub-views after SetSubview");
  Check(view->HasSubview("camera", 1) && !view->HasSubview("camera", 2) &&
            !view->HasSubview("guest", 1) && !view->HasSubview("nolayout", 1),
        "HasSubview matches identifier and source type exactly");
  if (host::PresentCount() >= 0) {
    Check(host::PresentCount() == presents_before,
          "declaring without refresh and bad declarations draw nothing");
  }

  // Drawing order is ascending z_order: screen (1), camera (2), guest (3).
  const int order[] = {1, 0, 2};
  for (std::uint32_t index = 0; index < 3; ++index) {
    const Declared& want = declared[order[index]];
    std::string identifier;
    std::int32_t source_type = -1;
    SubviewLayout layout{};
    const bool found = view->GetSubviewAt(index, &identifier, &source_type, &layout);
    Check(found && identifier == want.identifier &&
              source_type == want.source_type && SameLayout(layout, want.layout),
          "GetSubviewAt(" + std::to_string(index) + ") is " +
              Printable(want.identifier) + "/" + std::to_string(want.source_type));
  }
  {
    std::string identifier = "untouched";
    std::int32_t source_type = -7;
    SubviewLayout layout{};
    layout.x = 99;
    Check(!view->GetSubviewAt(3, &identifier, &source_type, &layout) &&
              identifier == "untouched" && source_type == -7 && layout.x == 99,
          "GetSubviewAt past the end answers false and writes nothing");
  }

  // Frames, each 40 ms after the last, so every usable one is drawn at once.
  const std::vector<std::uint8_t> picture = Picture(320, 240);
  struct FrameCase {
    const char* name;
    std::string identifier;
    std::int32_t source_type;
    std::int32_t color_format;
    std::int32_t width;
    std::int32_t height;
    std::uint32_t rotation;
    std::uint32_t data_size;
    bool drawn;
  };
  const std::uint32_t full = static_cast<std::uint32_t>(picture.size());
  const FrameCase frames[] = {
      {"camera frame", "camera", 1, 0, 320, 240, 0, full, true},
      {"camera frame, quarter turn", "camera", 1, 0, 320, 240, 1, full, true},
      {"guest frame, vertical flip", std::string("guest\0b", 7), 1, 0, 320, 240, 2, full, true},
      {"screen frame", "screen", 2, 0, 320, 240, 3, full, true},
      {"frame for no sub-view", "nobody", 1, 0, 320, 240, 0, full, false},
      {"odd width", "camera", 1, 0, 319, 240, 0, full, false},
      {"short data", "camera", 1, 0, 320, 240, 0, full - 1, false},
      {"colour format 1", "camera", 1, 1, 320, 240, 0, full, false},
  };
  for (const FrameCase& c : frames) {
    host::Wait(40);
    VideoFrame frame{};
    frame.identifier = c.identifier;
    frame.color_format = c.color_format;
    frame.width = c.width;
    frame.height = c.height;
    frame.rotation = c.rotation;
    frame.source_type = c.source_type;
    frame.data_size = c.data_size;
    frame.data = picture.data();
    const long before = host::PresentCount();
    view->DrawFrame(&frame);
    if (before >= 0) {
      Check(host::PresentCount() == before + (c.drawn ? 1 : 0),
            std::string(c.name) + (c.drawn ? " is drawn" : " is dropped"));
    }
  }
  view->DrawFrame(nullptr);
  Check(view->GetSubviewCount() == 3, "frames leave the sub-views as declared");

  // A data_size that a 32-bit process cannot hold (a 64-bit one holds any):
  // keeping the frame would need a buffer longer than the longest vector, so
  // std::length_error is thrown inside the DLL. It must reach this catch and
  // leave the C++ runtime's count of exceptions in flight at zero, and the
  // view must take the next frame.
  if (sizeof(void*) == 4) {
    VideoFrame frame{};
    frame.identifier = "camera";
    frame.source_type = 1;
    frame.width = 320;
    frame.height = 240;
    frame.data_size = 0xFFFFFFF0u;
    frame.data = picture.data();
    std::string what = "nothing";
    try {
      view->DrawFrame(&frame);
    } catch (const std::length_error& error) {
      what = std::string("std::length_error \"") + error.what() + "\"";
    } catch (...) {
      what = "another exception";
    }
    Check(what.rfind("std::length_error", 0) == 0,
          "DrawFrame of 4 GiB in a 32-bit process throws to the host's catch: " + what);
    Check(std::uncaught_exceptions() == 0,
          "after the catch no exception is counted in flight (" +
              std::to_string(std::uncaught_exceptions()) + ")");
    host::Wait(40);
    frame.data_size = full;
    const long before = host::PresentCount();
    view->DrawFrame(&frame);
    Check(view->GetSubviewCount() == 3 && view->HasSubview("camera", 1),
          "the view keeps its sub-views after the exception");
    if (before >= 0) {
      Check(host::PresentCount() == before + 1, "the next camera frame is drawn");
    }
  }

  view->RemoveSubview("screen", 2, /*refresh=*/true);
  Check(view->GetSubviewCount() == 2 && !view->HasSubview("screen", 2),
        "RemoveSubview removes that sub-view only");
  host::Wait(40);

  view->Destroy();
  if (host::LivePlatformObjects() >= 0) {
    Check(host::LivePlatformObjects() == 0,
          "Destroy gives back every Direct3D object");
  }
  CInterfaceChecks(window);
  if (host::LivePlatformObjects() >= 0) {
    Check(host::LivePlatformObjects() == 0,
          "C: vz_destroy gives back every Direct3D object");
  }
  host::CloseWindow(window);

  std::printf("vurozizi3r consumer: %d checks, %d failed\n", checks, failures);
  return failures == 0 ? 0 : 1;
}
