// The YV12 surface format, as Direct3D names it.
#ifndef VUROZIZI3R_D3D_YV12_H_
#define VUROZIZI3R_D3D_YV12_H_

#include "platform/platform.h"

namespace quillon {
namespace av {

constexpr D3DFORMAT kFormatYV12 =
    static_cast<D3DFORMAT>(MAKEFOURCC('Y', 'V', '1', '2'));

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_D3D_YV12_H_
