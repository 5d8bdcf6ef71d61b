// A sub-view's YV12 surface: made at the picture's size and filled from an
// I420 buffer through a lock that never waits.
#ifndef VUROZIZI3R_D3D_SURFACE_UPLOAD_H_
#define VUROZIZI3R_D3D_SURFACE_UPLOAD_H_

#include <cstddef>
#include <cstdint>

#include "layout/i420.h"
#include "model/subview.h"
#include "pixels/yv12_copy.h"
#include "platform/platform.h"

namespace quillon {
namespace av {

// Gives the sub-view a YV12 surface of width x height in the default pool,
// keeping its surface when it has one of that size. The old surface is
// released before a new one is asked for; the requested size is recorded
// whether or not a surface results. A null device changes nothing.
void EnsureSurface(IDirect3DDevice9* device, Subview& subview,
                   std::uint32_t width, std::uint32_t height);

// Without a device: records width x height as the size the next pass makes
// the sub-view's surface at, giving back a surface of another size (it
// cannot hold the picture); a surface of this size is kept.
void RecordSurfaceSize(Subview& subview, std::uint32_t width,
                       std::uint32_t height);

// Copies a tightly packed I420 picture of width x height into a locked YV12
// surface: the luma rows, then V, then U, each row at the lock's pitch (chroma
// at half of it). Bytes of a row beyond its used part are never written.
// Sizes below 1 or odd (a recorded size is the output of a turn: even or
// 0 x 0), a null lock or a pitch below the width copy nothing.
void UploadI420(const D3DLOCKED_RECT& locked, const std::uint8_t* source,
                std::int32_t width, std::int32_t height);

// Locks the whole surface without waiting into `locked`. False, with nothing
// to unlock, when the lock is refused.
bool LockWholeSurface(IDirect3DSurface9* surface, D3DLOCKED_RECT* locked);

// Locks the whole surface without waiting, uploads, unlocks. False, with
// nothing copied and nothing unlocked, when the lock is refused.
bool LockAndUploadI420(IDirect3DSurface9* surface, const std::uint8_t* source,
                       std::int32_t width, std::int32_t height);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_D3D_SURFACE_UPLOAD_H_
