// The video root view: one per window, drawing the last frame of every
// sub-view over a background colour with Direct3D 9.
//
// Usage:
//
//   using namespace quillon::av;
//   if (!AVAPI_CheckD3DOK()) { /* use another renderer */ }
//   AVVideoRootView* view = AVAPI_CreateInstance();
//   view->AttachWindow(hwnd);
//   SubviewLayout layout{RenderMode::Fit, false, 0, 0, 640, 360, 1};
//   view->SetSubview("alice", 1, &layout, /*refresh=*/true);
//   VideoFrame frame{};                     // for every decoded I420 frame
//   frame.identifier = "alice";
//   frame.source_type = 1;
//   frame.width = 640;
//   frame.height = 480;
//   frame.rotation = 0;
//   frame.data_size = 640 * 480 * 3 / 2;
//   frame.data = pixels;
//   view->DrawFrame(&frame);                // shown by the next pass
//   view->Destroy();                        // never `delete view`
//
// When the pictures must be painted now (WM_PAINT, a stream that paused or
// ended, after a resize), ask for a pass: SetSubview of a sub-view with its
// own layout and refresh = true, or RemoveSubview of a key no sub-view has
// with refresh = true.
//
// Toolchain rule: std::string crosses this boundary (by value, inside
// VideoFrame and as an out-parameter that the host later frees), so the host
// must be built with the same compiler, standard library and C runtime as the
// DLL: MinGW-w64 g++ with libstdc++ on the msvcrt C runtime (Debian's
// x86_64-w64-mingw32-g++-posix / i686-w64-mingw32-g++-posix; a UCRT-based
// MinGW would allocate and free on another heap). The 64-bit DLL links its
// own runtime statically. The 32-bit DLL links the runtime DLLs
// (libstdc++-6.dll, libgcc_s_dw2-1.dll, libwinpthread-1.dll) and its host
// must link those same DLLs, never -static: there exceptions unwind through
// one shared libgcc. The CMake package's target links a host that way.
//
// Threading: the library starts no thread; its only locks guard what the
// views of a process share: the device tries, for a moment, and the one
// Direct3D object, also while it is made; never a platform call that draws.
// It makes its Direct3D 9 device without multithreading protection. Calls
// on one view must come one at a time, from any one thread or serialised by
// the host; the tests and the player make them on the thread that owns the
// window.
// AVAPI_CheckD3DOK may be called from any thread at any time.
// In a 32-bit process Direct3D 9 sets the x87 unit of the thread that makes
// a device (the first drawing operation, and any that makes it anew) to
// single precision, as for every device made without D3DCREATE_FPU_PRESERVE:
// double arithmetic in x87 code on that thread then rounds to float. A 32-bit
// host that needs double precision there builds with -mfpmath=sse -msse2, or
// saves the precision control with _controlfp before a drawing operation and
// restores it after.
//
// Errors: nothing is reported and nothing is logged. Operations with a bool
// result return false; the others leave the view as it was when their input is
// unusable. The library throws nothing of its own; std::bad_alloc and
// std::length_error from its containers pass through to the host (in a
// 32-bit process DrawFrame throws std::length_error for a data_size of
// 2 GiB - 64 or more: the kept copy starts on a 64-byte line, and the room to
// move it there counts against the largest buffer, 2 GiB - 1). In a 32-bit
// process they reach the host's catch only when the host links the MinGW
// runtime DLLs the DLL links (libstdc++-6, libgcc_s_dw2-1, libwinpthread-1;
// the CMake package's target does so): a
// 32-bit host with a runtime of its own (-static) cannot catch them and the
// process ends ("terminate called after throwing"). After such an
// exception SetSubview has changed nothing; any other operation leaves a
// consistent view (DrawFrame keeps the sub-view's previous frame).
//
// Colour: the view hands a frame's Y, U and V bytes unchanged to a YV12
// surface; the conversion to RGB is the platform's (Wine's is full-range
// BT.601, most hardware drivers expand studio range). docs/colour.md has the
// measurements, how to tell which a machine has, and the expansion a host
// can apply before DrawFrame.
#ifndef VUROZIZI3R_VIEW_H_
#define VUROZIZI3R_VIEW_H_

#include <cstdint>
#include <string>

#include "vurozizi3r/export.h"
#include "vurozizi3r/platform_types.h"

namespace quillon {
namespace av {

// How a sub-view's picture fills its area. Any other value is accepted,
// stored and returned by GetSubviewAt, but the sub-view is never drawn.
enum class RenderMode : std::int32_t {
  Fill = 1,  // stretched to the area exactly
  Fit = 2,   // the largest centred rectangle of the picture's aspect ratio;
             // the bars beside it are not painted: whatever lies beneath
             // shows (the background colour, or a sub-view drawn earlier,
             // such as the full view under a picture-in-picture inset)
};

// Where and how one sub-view is drawn. Passed by pointer to SetSubview (read
// during the call only) and filled by GetSubviewAt. 28 bytes, laid out in
// this order.
struct SubviewLayout {
  RenderMode render_mode;  // Fill, Fit, or any other value (never drawn)
  bool full_view;          // cover the whole client area instead of x, y,
                           // width, height; at most one sub-view of a view
                           // has it: setting it clears it on all others
  std::int32_t x;          // left edge, window client coordinates
  std::int32_t y;          // top edge; a sub-view partly outside the
                           // window (negative x or y included) shows the
                           // part inside it
  std::uint32_t width;     // size in pixels
  std::uint32_t height;
  std::uint32_t z_order;   // drawing order, ascending: higher lies on top;
                           // equal values keep the order they were given in
};

// One decoded I420 frame for one sub-view, passed by pointer to DrawFrame.
// The record and the bytes at `data` stay the host's: the view reads them
// during the call and keeps its own copy (of data_size bytes: see there).
struct VideoFrame {
  std::string identifier;      // sub-view key, part 1
  std::int32_t color_format;   // 0 = I420, the only format accepted
  std::int32_t width;          // picture size as sent, before rotation;
  std::int32_t height;         // both positive and even
  std::uint32_t reserved[2];   // the host's own; never read or written
  std::uint32_t rotation;      // 0 as sent, 1 quarter turn clockwise,
                               // 2 vertical flip, 3 quarter turn
                               // counter-clockwise; other codes show nothing
  std::int32_t source_type;    // sub-view key, part 2
  std::uint32_t data_size;     // bytes at data, at least width*height*3/2;
                               // the view keeps a copy of all data_size
                               // bytes (rotation 0 reads and copies every
                               // one), so give the picture's size, not the
                               // size of a larger pooled buffer
  const std::uint8_t* data;    // Y plane, then U, then V; rows tightly packed
};

// A view: the sub-views of one window and their last pictures.
//
// Sub-views are named by a key: an identifier (compared by length and bytes,
// case-sensitive, a zero byte counts) together with a source type. An empty
// identifier names no sub-view. Sub-views are kept in ascending z_order (ties
// keep the order they were given in), which is the drawing order: a later
// sub-view covers an earlier one where they overlap.
//
// A redraw (a "pass") clears the window's client area to the background
// colour, stretches every sub-view's last picture into its rectangle in
// drawing order and presents the result. Passes run on the calling thread,
// inside DrawFrame (on a schedule of one per 33 ms: a frame up to 12 ms early
// still gets its pass, and no 1000 ms of the clock gets more than 31; a clock
// reading that steps back is never due: up to 16 ms back, as another core's
// counter can read, the schedule stays, and further back it moves back with
// the clock, so the next pass comes within 33 ms, when it would have come
// without the step) and inside the registry operations whose `refresh`
// argument is true (at once).
//
// Nothing is drawn, and no Direct3D object exists, until the first DrawFrame
// or refresh; the device is made then, for the window attached at that
// moment, and never for a null or destroyed window. A lost device is rebuilt
// by the view itself and every sub-view's last picture comes back from the
// frame it keeps: at once, on the call that finds it must be reset, when it
// had presented (unless another view's try failed within the wait in force,
// or it is the second device in a row to fail within a second). Every way of failing to get a device (no window yet, no
// Direct3D runtime, the screen locked, a display change under way, a driver
// whose devices fail before they present) is tried again by the view itself
// at its next draw 1 s after the failure, then every 2 s for 20 s, then
// after doubling waits up to 30 s (never sooner than ten times what the
// failed try took); at once after AttachWindow or ReleaseResources. A failing
// platform is one fact for the process: every view shares that wait, one
// tries at a time, and the views share one Direct3D object (each holding a
// reference), so a gallery costs no more than one view. Between tries a draw
// costs a clock read, or one device test while the device is lost. Under
// Wine a new device's first presents can be lost until the thread's message
// loop has run: the view presents again at the next pass once the loop has
// run (or the device has presented for 100 ms).
//
// What a view costs: its back buffer covers the virtual screen (every
// monitor; at least the client area), four bytes a pixel (8 MiB for one
// 1920 x 1080 monitor), plus one YV12 surface and one kept frame per
// sub-view (1.5 bytes a pixel of its picture, each). A window larger than
// the desktop gets a larger back buffer (rounded up to 1024, within the
// device's largest texture), given back with the next device: after
// ReleaseResources or a rebuild.
class VUROZIZI3R_API AVVideoRootView {
 public:
  // Makes a new view: no window, no sub-views, opaque black background
  // (0xFF000000), no Direct3D object yet. The same function as
  // AVAPI_CreateInstance. Returns the view, owned by the caller until it
  // calls Destroy(). Throws std::bad_alloc when memory is exhausted.
  static AVVideoRootView* CreateInstance();

  // The special members every interface class of the kit exports. They copy
  // nothing (the interface has no data); a host never needs them for a view.
  AVVideoRootView();
  AVVideoRootView(const AVVideoRootView& other);
  AVVideoRootView& operator=(const AVVideoRootView& other);

 protected:
  // Declared first: it is the first slot of the virtual table. Reached only
  // through Destroy().
  virtual ~AVVideoRootView();

 public:
  // Stores the window that the view draws into.
  //   window: a window handle, or null.
  //   Returns true when `window` names an existing window; false for a null
  //   or dead handle, and then the view keeps no window.
  // A device that already exists stays bound to the window it was made for
  // (and keeps presenting there) until ReleaseResources; each pass measures
  // the client area of the window stored now. Without a window no device can
  // be made: a view that tried to draw without one tries again at its next
  // draw after a window is attached.
  virtual bool AttachWindow(HWND window) = 0;

  // Gives back every Direct3D object: every sub-view's surface, then the
  // device, then the Direct3D object. Sub-views, their layouts and last
  // frames, the window and the colour stay; the next draw makes a new device,
  // and the next pass brings every last picture back. Call it after attaching
  // another window (the device presents into the one it was made for), or to
  // let a view that could not make a device try again at once rather than
  // after its retry wait. A resize needs nothing: each pass presents the
  // client rectangle it measures from a back buffer that covers the desktop,
  // or, for a larger client area, from a larger one that the view makes for
  // itself (see the class comment).
  virtual void ReleaseResources() = 0;

  // Ends the view's life, releasing everything it holds and freeing its
  // memory inside the library. The pointer is invalid afterwards. This is the
  // only way to end a view (`delete` does not compile: the destructor is
  // protected).
  virtual void Destroy() = 0;

  // The implementation's kind: always 1 for this Direct3D 9 renderer.
  virtual std::int32_t GetViewKind() = 0;

  // Stores the colour of every later clear: what shows where no sub-view is
  // drawn (a Fit sub-view's bars included, where nothing else lies beneath).
  //   color: ARGB, alpha in the top byte, stored as given.
  // Draws nothing by itself; the next pass uses it.
  virtual void SetBackgroundColor(D3DCOLOR color) = 0;

  // Takes one decoded frame for the sub-view of its key.
  //   frame: read during the call only; the view keeps a copy of its
  //   data_size bytes (the picture turned by frame->rotation) as the
  //   sub-view's last picture, and keeps no pointer into the record or its
  //   bytes.
  // The picture is uploaded to the sub-view's surface at once and shown by
  // the next pass; when a pass of the frame schedule is due (see the class
  // comment), this call runs it. Otherwise the picture shows with the next
  // DrawFrame that runs one (of any sub-view) or the next refresh, so a host
  // whose streams pause asks for a refresh (see the top of this file).
  // Returns nothing; a frame that cannot be used is dropped without a word:
  //   - with no effect at all: a null pointer, data_size 0, a color_format
  //     other than 0, a width or height that is zero, negative or odd, or a
  //     data_size below width * height * 3/2;
  //   - after the device is made and tested: a key that no sub-view has,
  //     and null data;
  //   - a rotation code outside 0 to 3: the sub-view shows nothing until a
  //     frame with a good one.
  // Every other frame is kept as the sub-view's last picture whatever the
  // device's state: while the device is lost or being made anew, the first
  // pass once it can draw shows it. A busy surface (its lock refused) keeps
  // the picture before until a pass can lock it; the pass that was due runs
  // all the same.
  virtual void DrawFrame(const VideoFrame* frame) = 0;

  // The number of sub-views.
  virtual std::int32_t GetSubviewCount() = 0;

  // Reads one sub-view.
  //   index: its position in drawing order, from 0.
  //   identifier, source_type, layout: the host's records, overwritten with
  //   the sub-view's key and all seven fields of its layout. The string is
  //   assigned inside the library, so its new contents may be allocated
  //   there and freed later by the host: this is why both must share one C++
  //   runtime (see the top of this file).
  //   Returns true when index < GetSubviewCount() and no pointer is null;
  //   otherwise false, and nothing is written.
  virtual bool GetSubviewAt(std::uint32_t index, std::string* identifier,
                            std::int32_t* source_type,
                            SubviewLayout* layout) = 0;

  // Adds the sub-view of this key, or changes the layout of the existing one,
  // which keeps its surface and last picture (so it moves at once on a
  // refresh, without a new frame).
  //   identifier, source_type: the key; the view keeps its own copy of the
  //   identifier and never takes over the host's string.
  //   layout: read during the call only. A full_view layout takes the flag
  //   from every other sub-view.
  //   refresh: true runs a pass before the call returns.
  // Re-sorts the sub-views by z_order. An empty identifier or a null layout
  // does nothing at all, no pass either.
  virtual void SetSubview(std::string identifier, std::int32_t source_type,
                          const SubviewLayout* layout, bool refresh) = 0;

  // Removes the sub-view of this key, with its surface and last picture, if
  // there is one; the others keep their order.
  //   refresh: true runs a pass before the call returns, also when no
  //   sub-view matched.
  // An empty identifier does nothing at all, no pass either.
  virtual void RemoveSubview(std::string identifier, std::int32_t source_type,
                             bool refresh) = 0;

  // Removes every sub-view.
  //   refresh: true runs a pass, which shows the background colour alone.
  virtual void RemoveAllSubviews(bool refresh) = 0;

  // True when a sub-view of this key exists; false for an empty identifier.
  virtual bool HasSubview(std::string identifier,
                          std::int32_t source_type) = 0;
};

}  // namespace av
}  // namespace quillon

extern "C" {

// Makes a new view; the same function (one address) as
// AVVideoRootView::CreateInstance. End the view's life with Destroy().
VUROZIZI3R_API quillon::av::AVVideoRootView* AVAPI_CreateInstance();

// Whether Direct3D 9 on this machine can convert YV12 to the format of the
// current display mode on the default adapter's hardware device, that is,
// whether this renderer works here. Needs no view or window; safe from any
// thread, at any time. A success is remembered for the life of the process
// (later calls return true at once); a failure is checked again on the next
// call. The Direct3D object a check makes lives only during the call.
VUROZIZI3R_API bool AVAPI_CheckD3DOK();

}  // extern "C"

#endif  // VUROZIZI3R_VIEW_H_
