// One Direct3D object for every view of the process that holds one.
#ifndef VUROZIZI3R_D3D_SHARED_DIRECT3D_H_
#define VUROZIZI3R_D3D_SHARED_DIRECT3D_H_

#include "platform/com_ref.h"
#include "platform/platform.h"

namespace quillon {
namespace av {

// Making a Direct3D object costs about 200 ms under Wine (it starts a GL
// context to learn the adapter), far more than a device: a gallery of views
// would pay it once per view and per rebuild. The first view makes it, the
// others take a further reference on it, and it goes with the last
// reference given back through ReleaseDirect3D; each view's pointer still
// holds exactly one reference. Safe from any thread.

// Fills the empty `d3d` with the process's object, made by
// Direct3DCreate9 when no view holds one. False, `d3d` empty, when
// Direct3DCreate9 answers null.
bool AcquireDirect3D(ComRef<IDirect3D9>& d3d);
// Gives back the view's reference; `d3d` is empty afterwards.
void ReleaseDirect3D(ComRef<IDirect3D9>& d3d);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_D3D_SHARED_DIRECT3D_H_
