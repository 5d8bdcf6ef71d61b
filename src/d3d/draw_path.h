// The seam between a view and the shader path, the C interface's own way of
// drawing: the planes as textures, turned, mirrored, converted and scaled by
// a pixel shader. The view keeps everything above the device (the registry,
// the schedule, the back-off, the kept pictures, the counts) for both paths,
// and draws with its YV12 surfaces itself when the device was made for them;
// only the C interface's library links an implementation of this class.
#ifndef VUROZIZI3R_D3D_DRAW_PATH_H_
#define VUROZIZI3R_D3D_DRAW_PATH_H_

#include <cstdint>

#include "model/back_buffer_growth.h"
#include "model/subview.h"
#include "platform/platform.h"

namespace quillon {
namespace av {

// A picture in the host's own planes, checked by the caller: positive even
// sizes, strides at least the rows' bytes, the planes there. I420: Y, U, V;
// NV12: Y and the interleaved U, V bytes (planes[2] unused).
struct SourcePicture {
  bool nv12;
  std::int32_t width;
  std::int32_t height;
  const std::uint8_t* planes[3];
  std::int32_t strides[3];
  std::uint32_t turn;  // rotation code 0 to 3
  bool mirror;
};

class DrawPath {
 public:
  virtual ~DrawPath() = default;

  // Whether a device of the adapter with this display mode and these caps
  // can draw this way.
  virtual bool Supports(IDirect3D9* d3d, const D3DDISPLAYMODE& mode,
                        const D3DCAPS9& caps) = 0;
  // The device was made for this path: its shaders are made. False when
  // they cannot be (the device is then given up).
  virtual bool DeviceMade(IDirect3DDevice9* device) = 0;
  // Before the device goes: what the path made on it goes first.
  virtual void DeviceGone() = 0;
  // Whether a picture of this size as sent fits the textures of the
  // adapter last asked about.
  virtual bool Fits(std::uint32_t width, std::uint32_t height) const = 0;

  // What taking a picture came to.
  enum class Taken {
    kKept,      // into frame_bytes alone (no device, or no textures)
    kUploaded,  // into frame_bytes and the textures, in one pass
    kBusy,      // into frame_bytes; a texture lock was refused
  };
  // Takes the picture as the entry's last one: into frame_bytes (sized by
  // the caller to I420Bytes of the picture) packed in its own format, and,
  // with a device, into the entry's textures in the same pass, reading the
  // host's planes once. The entry's form fields say how it is kept.
  virtual Taken Take(IDirect3DDevice9* device, const SourcePicture& picture,
                     Subview& entry) = 0;
  // The packed I420 picture for a view whose device draws with surfaces:
  // the host's bytes when they are one already, else packed into a buffer
  // of the path's, valid until the next call.
  virtual const std::uint8_t* PackedI420(const SourcePicture& picture) = 0;
  // The kept picture turned into the surface path's form (I420, turned and
  // mirrored at surface_width x surface_height).
  virtual void ToSurfaceForm(Subview& entry) = 0;

  // A pass: state set once, then each sub-view, then the state let go.
  virtual void BeginPass(IDirect3DDevice9* device) = 0;
  // Brings the entry's textures up to its kept picture (made again after a
  // device was lost, filled when outdated). False when the textures could
  // not be made; a refused lock is counted in `busy` and keeps the older
  // picture.
  virtual bool Refresh(IDirect3DDevice9* device, Subview& entry,
                       std::uint32_t* busy) = 0;
  // Draws `source` (in the turned picture's pixels) of the entry's textures
  // onto `destination` (client coordinates, unclipped), clipped to the back
  // buffer. True when something was drawn.
  virtual bool Draw(IDirect3DDevice9* device, const Subview& entry,
                    const RECT& destination, const RECT& source,
                    const BufferExtent& back_buffer) = 0;
  virtual void EndPass(IDirect3DDevice9* device) = 0;
};

// What the C interface draws with and over the pictures, in either path:
// placeholders, borders and overlays, as Clear rectangles and fixed-function
// quads blended over what lies below (which every device has). Only the C
// interface's library links an implementation.
class Decorations {
 public:
  virtual ~Decorations() = default;

  // Before a sub-view's tile is drawn in `tile` (its picture's rectangle,
  // or its area without a picture): what lies below that its rounded
  // corners must show is kept.
  virtual void Before(IDirect3DDevice9* device, IDirect3DSurface9* back_buffer,
                      const Subview& entry, const RECT& tile,
                      const RECT& client, const BufferExtent& extent) = 0;
  // After the tile: what was kept is put back outside its rounded corners,
  // anti-aliased.
  virtual void After(IDirect3DDevice9* device, const Subview& entry,
                     const RECT& tile, const RECT& client,
                     const BufferExtent& extent) = 0;
  // The sub-view has no picture: its placeholder fills `area`.
  virtual void Placeholder(IDirect3DDevice9* device, const Subview& entry,
                           const RECT& area, const RECT& client,
                           const BufferExtent& back_buffer) = 0;
  // Over the sub-view's picture, drawn in `picture` (or none): its border
  // inside that rectangle's edge, then its overlays from `area`'s top-left.
  virtual void Over(IDirect3DDevice9* device, Subview& entry, const RECT& area,
                    const RECT* picture, const RECT& client,
                    const BufferExtent& back_buffer) = 0;
  // After every sub-view: the view's own overlays, from the client area's
  // top-left.
  virtual void ViewOverlays(IDirect3DDevice9* device, const RECT& client,
                            const BufferExtent& back_buffer) = 0;
  // Before the device goes: the textures of the view's own overlays.
  virtual void DeviceGone() = 0;
};

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_D3D_DRAW_PATH_H_
