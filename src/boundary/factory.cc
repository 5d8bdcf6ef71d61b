// The factory, under its two names: one function, one address.
#include "d3d/d3d_video_root_view.h"
#include "vurozizi3r/view.h"

namespace quillon {
namespace av {

AVVideoRootView* AVVideoRootView::CreateInstance() {
  return new D3DVideoRootView();
}

}  // namespace av
}  // namespace quillon

extern "C" VUROZIZI3R_API quillon::av::AVVideoRootView* AVAPI_CreateInstance()
    __attribute__((alias("_ZN7quillon2av15AVVideoRootView14CreateInstanceEv")));
