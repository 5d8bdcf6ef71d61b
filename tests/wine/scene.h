// What a scene host is made of: a scene plays through the real DLL into a
// borderless window and tells the harness, line by line on stdout, what the
// screen must show:
//
//   window X Y W H              the window's place on the screen
//   expect X Y R G B LABEL      a point of the window and its colour
//   tolerance N                 the points expected after it, up to the
//                               next checkpoint, may be off by N per
//                               channel (else 24)
//   checkpoint N NAME           the picture is ready: check the points
//                               expected since the last checkpoint, then
//                               create the file go-N in the control folder
//   figure NAME VALUE           a measured value
//   note TEXT                   something worth printing
//   fail MESSAGE                a check made inside the host failed
//   unjudged REASON             the scene cannot judge what it measured (the
//                               machine did not keep up): the harness plays
//                               it again, and fails it after a few tries
//
// Usage of a host: HOST SCENE CONTROL_FOLDER
//                  HOST --list
// Messages are pumped all the time; every wait is a loop of PeekMessage and
// short sleeps. A host waits for the harness as long as it takes: the
// harness ends a scene that runs past its hang guard, which it stretches by
// the machine's load.
#ifndef VUROZIZI3R_TESTS_WINE_SCENE_H_
#define VUROZIZI3R_TESTS_WINE_SCENE_H_

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host_support.h"
#include "vurozizi3r/vurozizi3r.h"

namespace wine_host {

constexpr D3DCOLOR kBackground = 0xFF604020;
constexpr D3DCOLOR kOtherBackground = 0xFF206080;

// printf to stdout as one line, flushed.
void Line(const char* format, ...);

struct Key {
  const char* identifier;
  std::int32_t source_type;
};
constexpr Key kAlice{"alice", 1};
constexpr Key kBob{"bob", 1};
constexpr Key kCarol{"carol", 2};
constexpr Key kDave{"dave", 3};

quillon::av::SubviewLayout Own(quillon::av::RenderMode mode, int x, int y,
                               int width, int height, int z_order);
quillon::av::SubviewLayout Full(quillon::av::RenderMode mode, int z_order);

class Scene {
 public:
  Scene(const std::string& control_folder, HWND window, int width, int height)
      : control_folder_(control_folder),
        window_(window),
        width_(width),
        height_(height) {}
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  // The view, made on first use with the window attached and kBackground.
  quillon::av::AVVideoRootView* view();
  // The view, made on first use with no window and kBackground.
  quillon::av::AVVideoRootView* view_without_window();
  HWND window() const { return window_; }
  int width() const { return width_; }
  int height() const { return height_; }

  void Set(Key key, const quillon::av::SubviewLayout& layout, bool refresh);
  void Frame(Key key, const std::vector<std::uint8_t>& picture, int width,
             int height, std::uint32_t rotation = 0);
  // A frame that the frame path composes at once: more than 33 ms after the
  // last pass that a frame caused.
  void ComposedFrame(Key key, const std::vector<std::uint8_t>& picture,
                     int width, int height, std::uint32_t rotation = 0);

  // Lets the message loop run for 100 ms after the pass that made the
  // view's device, as a host's does between frames: under Wine, presents in
  // the first milliseconds of a new device can all be lost before the
  // window's drawable is on the screen.
  void SettleNewDevice();

  void Expect(int x, int y, Rgb colour, const std::string& label);
  void Expect(int x, int y, Yuv colour, const std::string& label);
  void Expect(int x, int y, D3DCOLOR colour, const std::string& label);
  // Five points of a rectangle: its centre and a point 3 pixels inside each
  // corner.
  template <typename Colour>
  void ExpectArea(int x, int y, int width, int height, Colour colour,
                  const std::string& label) {
    Expect(x + width / 2, y + height / 2, colour, label + "/centre");
    Expect(x + 3, y + 3, colour, label + "/top-left");
    Expect(x + width - 4, y + 3, colour, label + "/top-right");
    Expect(x + 3, y + height - 4, colour, label + "/bottom-left");
    Expect(x + width - 4, y + height - 4, colour, label + "/bottom-right");
  }
  // Twelve points spread over the window.
  void ExpectBackgroundEverywhere(D3DCOLOR colour);
  // The tolerance per channel of the points expected next, up to the next
  // checkpoint (24 unless told).
  void Tolerance(int per_channel);

  void Figure(const char* name, double value);
  void Note(const std::string& text);
  void Fail(const std::string& message);
  // What the scene measured cannot be judged (the machine did not keep up);
  // the scene returns after saying so.
  void Unjudged(const std::string& reason);

  // Lets the picture reach the screen, hands it to the harness and waits,
  // pumping messages, until the harness has checked it.
  void Checkpoint(const char* name);
  // The same for a stream that goes on: `tick` hands its next frames over
  // at every frame interval until the harness has checked. Under Wine the
  // first presents of a new device can be lost before its drawable is on
  // the screen (for longer on a busy machine); the stream's next pass then
  // shows its newest picture, as it would in a host.
  void Checkpoint(const char* name, const std::function<void()>& tick);

  bool failed() const { return failed_; }

 private:
  std::string control_folder_;
  HWND window_;
  int width_;
  int height_;
  quillon::av::AVVideoRootView* view_ = nullptr;
  int checkpoints_ = 0;
  bool failed_ = false;
};

struct SceneEntry {
  const char* name;
  void (*play)(Scene&);
  // The window's size; 0 for kWindowWidth x kWindowHeight.
  int window_width = 0;
  int window_height = 0;
};

// The host's main: lists the scenes or plays the one named on the command
// line. Answers the process's exit code.
int RunSceneHost(int argc, char** argv, const SceneEntry* scenes,
                 std::size_t count);

}  // namespace wine_host

#endif  // VUROZIZI3R_TESTS_WINE_SCENE_H_
