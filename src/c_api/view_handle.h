// What a vz_view* handle points to. Defined here, not in the C header, so
// that the C side sees an opaque type; the tests read the view through it.
#ifndef VUROZIZI3R_C_API_VIEW_HANDLE_H_
#define VUROZIZI3R_C_API_VIEW_HANDLE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "c_api/decorations.h"
#include "d3d/d3d_video_root_view.h"
#include "vurozizi3r/view.h"

// The view behind a vz_view* handle, with the storage its calls reuse, so that
// frames of a steady stream allocate nothing.
struct vz_view {
  quillon::av::D3DVideoRootView* view = nullptr;  // owned: Destroy() frees it
  quillon::av::VideoFrame frame{};  // its identifier's capacity is reused
  // The view's overlays drawer, owned by the view.
  quillon::av::OverlayDecorations* decorations = nullptr;
  std::string listed_key;  // the copy of a key that a lookup or listing uses
  // Frames that passed every check but were not kept because memory ran out
  // (packing them, or the view's copy); the view does not count those.
  std::uint32_t frames_dropped = 0;
};

#endif  // VUROZIZI3R_C_API_VIEW_HANDLE_H_
