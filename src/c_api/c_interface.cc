// The C interface: plain arguments checked once here, frames handed to the
// view in the host's own planes, and every exception turned into a result code before
// it can reach the C boundary.
#include "vurozizi3r/vurozizi3r_c.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "c_api/decorations.h"
#include "c_api/plane_packing.h"
#include "c_api/shader_path.h"
#include "c_api/view_handle.h"
#include "d3d/d3d_video_root_view.h"
#include "model/frame_schedule.h"
#include "layout/i420.h"
#include "model/view_stats.h"

// The version is stated twice, in the macros of this C header and in the project's own. Changing
// one without the other stops the build, so vz_version cannot answer a number the project does not
// carry.
static_assert(VZ_VERSION_MAJOR == VUROZIZI3R_VERSION_MAJOR &&
                  VZ_VERSION_MINOR == VUROZIZI3R_VERSION_MINOR &&
                  VZ_VERSION_PATCH == VUROZIZI3R_VERSION_PATCH,
              "vurozizi3r_c.h states the project's version");
// Seven four-byte fields make 28 bytes. A field added or widened on one side changes the layout
// hosts were built against, and this stops the build until that has been considered.
static_assert(sizeof(vz_layout) == 28, "vz_layout has no padding");
// Five four-byte fields, struct_size among them. vz_set_subview_style copies a leading run of
// these bytes, so each field has to start right where the one before it ends.
static_assert(sizeof(vz_tile_style) == 20, "vz_tile_style has no padding");
// Eleven and five four-byte fields. WriteRecord copies a prefix as long as the host's struct_size,
// so field offsets may not move. A new field belongs at the end, with these numbers raised to
// match.
static_assert(sizeof(vz_stats) == 44 && sizeof(vz_subview_stats) == 20,
              "the records have no padding");
// vz_set_draw_path hands the host's number to the view as it stands, and vz_get_stats hands back
// what draw_path() answers. Neither translates, so the two sets of codes have to be equal.
static_assert(VZ_PATH_AUTO == quillon::av::D3DVideoRootView::kPathAuto &&
                  VZ_PATH_SHADER == quillon::av::D3DVideoRootView::kPathShader &&
                  VZ_PATH_SURFACE == quillon::av::D3DVideoRootView::kPathSurface,
              "the view's codes for the paths");
// ToLayout casts the host's render mode without a table, and the frame checks mask the mirror bit
// with the C constant. Both rely on these values being the same on the two sides.
static_assert(VZ_RENDER_COVER == quillon::av::D3DVideoRootView::kRenderModeCover &&
                  VZ_MIRROR == quillon::av::D3DVideoRootView::kRotationMirror,
              "the view's codes for cover and mirror");

namespace {

using quillon::av::D3DVideoRootView;
using quillon::av::I420Bytes;
using quillon::av::PlaneSet;
using quillon::av::RenderMode;
using quillon::av::SubviewLayout;

// Runs `body`, answering the code of anything it throws. The view's own
// operations leave it whole when an allocation inside them fails.
template <typename Body>
vz_result Guarded(Body&& body) noexcept {
  // The body's own answer passes through unchanged; only a throw is translated. The function is
  // noexcept, so an exception that got past these handlers would end the process, and the
  // catch-all has to stay last.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return VZ_ERROR_OUT_OF_MEMORY;
  } catch (const std::length_error&) {
    // Standard strings and vectors throw this when asked to grow past their max_size(), which is a
    // matter of the requested size and not of the memory left.
    return VZ_ERROR_TOO_LARGE;
  } catch (...) {
    return VZ_ERROR_INTERNAL;
  }
}

// A null key of length zero counts as empty, not as a null argument. Callers write "if (bad =
// CheckKey(...)) return bad", so VZ_OK has to stay zero and each error nonzero.
vz_result CheckKey(const char* key, std::uint32_t key_length) {
  if (key == nullptr && key_length > 0) return VZ_ERROR_NULL_ARGUMENT;
  if (key_length == 0) return VZ_ERROR_EMPTY_KEY;
  return VZ_OK;
}

// Everything about a frame that can be told before the view sees it.
vz_result CheckFrame(const vz_frame& frame) {
  // The format comes first because the number of planes and the length of a chroma row below are
  // both chosen by it.
  if (frame.format != VZ_FORMAT_I420 && frame.format != VZ_FORMAT_NV12) {
    return VZ_ERROR_BAD_FORMAT;
  }
  // Both formats store chroma at half the width and half the height, so an odd side has no whole
  // chroma plane. A size of 640x480 passes; 641x480 and 0x480 do not.
  if (frame.width <= 0 || frame.height <= 0 || frame.width % 2 != 0 ||
      frame.height % 2 != 0) {
    return VZ_ERROR_BAD_SIZE;
  }
  // The mirror bit may be combined with any of the turns, so it is taken off before the range
  // test. Any other stray bit stays in and puts the turn out of range.
  const std::int32_t turn = frame.rotation & ~std::int32_t{VZ_MIRROR};
  if (turn < VZ_ROTATE_0 || turn > VZ_ROTATE_270) return VZ_ERROR_BAD_ROTATION;
  // NV12 keeps U and V interleaved in a single second plane, so planes[2] and strides[2] are not
  // looked at for it and may hold anything.
  const int plane_count = frame.format == VZ_FORMAT_I420 ? 3 : 2;
  for (int i = 0; i < plane_count; ++i) {
    if (frame.planes[i] == nullptr) return VZ_ERROR_NULL_PLANE;
  }
  // For a frame 640 wide, an I420 chroma row is 320 bytes of one component, while an NV12 row is
  // 320 pairs, 640 bytes.
  const std::int32_t chroma_row =
      frame.format == VZ_FORMAT_I420 ? frame.width / 2 : frame.width;
  // The width is known to be positive here, so a zero or negative stride fails this test too.
  // Bottom-up planes are therefore refused.
  if (frame.strides[0] < frame.width) return VZ_ERROR_BAD_STRIDE;
  for (int i = 1; i < plane_count; ++i) {
    if (frame.strides[i] < chroma_row) return VZ_ERROR_BAD_STRIDE;
  }
  // The sides are widened before they are multiplied, so the product cannot wrap. At 1920x1080 the
  // planes take 3,110,400 bytes; at 65536x65536 they would take 6,442,450,944, past 32 bits. NV12
  // needs the same total.
  const std::uint64_t bytes =
      I420Bytes(static_cast<std::uint64_t>(frame.width),
                static_cast<std::uint64_t>(frame.height));
  // In a 32-bit build PTRDIFF_MAX is the tighter limit, 2,147,483,647 bytes; in a 64-bit build
  // UINT32_MAX is.
  if (bytes > UINT32_MAX || bytes > PTRDIFF_MAX) return VZ_ERROR_TOO_LARGE;
  return VZ_OK;
}

// The render mode goes through by number, with no range test here. Any nonzero full_view counts as
// true.
SubviewLayout ToLayout(const vz_layout& layout) {
  return SubviewLayout{static_cast<RenderMode>(layout.render_mode),
                       layout.full_view != 0,
                       layout.x,
                       layout.y,
                       layout.width,
                       layout.height,
                       layout.z_order};
}

// The reverse of ToLayout, except that full_view comes out as exactly 0 or 1, whatever nonzero
// value the host first passed.
vz_layout FromLayout(const SubviewLayout& layout) {
  return vz_layout{static_cast<std::int32_t>(layout.render_mode),
                   layout.full_view ? 1 : 0,
                   layout.x,
                   layout.y,
                   layout.width,
                   layout.height,
                   layout.z_order};
}

// What a drawing operation answers once the view has run it: whether it
// found a device that could draw (not one lost, nor one just made anew in
// place of one that had to be thrown away).
vz_result DrawResult(const vz_view& handle) {
  // This reads what the view's last drawing operation left behind, so it has to be called straight
  // after that operation. The window is examined only when drawing failed.
  if (handle.view->could_draw()) return VZ_OK;
  const HWND window = handle.view->window();
  // A window that was attached and has since been destroyed gives VZ_ERROR_NO_WINDOW. A view with
  // no window attached gives VZ_ERROR_NO_DEVICE.
  return window != nullptr && !IsWindow(window) ? VZ_ERROR_NO_WINDOW
                                                : VZ_ERROR_NO_DEVICE;
}

// Writes the record's bytes after struct_size, up to the host's struct_size
// and no further than this version's record; struct_size stays the host's.
template <typename Record>
void WriteRecord(const Record& record, Record* out) {
  static_assert(offsetof(Record, struct_size) == 0, "the size comes first");
  // With vz_stats, a host that says 12 gets bytes 4 to 11, which are frames_taken and
  // frames_dropped. A host that says 100 gets 44 bytes' worth, and what lies beyond stays as it
  // was.
  const std::size_t size =
      std::min<std::size_t>(out->struct_size, sizeof(Record));
  constexpr std::size_t kHead = sizeof(out->struct_size);
  // Also keeps the subtraction below from wrapping: with a size of 4 there is nothing to copy, and
  // a smaller one would turn into a huge unsigned length.
  if (size > kHead) {
    std::memcpy(reinterpret_cast<unsigned char*>(out) + kHead,
                reinterpret_cast<const unsigned char*>(&record) + kHead,
                size - kHead);
  }
}

constexpr std::uint32_t kSmallestRecord = 4;  // struct_size alone

}  // namespace

extern "C" {

VZ_API std::uint32_t VZ_CALL vz_version(void) {
  return VZ_MAKE_VERSION(VZ_VERSION_MAJOR, VZ_VERSION_MINOR, VZ_VERSION_PATCH);
}

VZ_API std::int32_t VZ_CALL vz_check_d3d(void) {
  // Either path: the YV12 surfaces as the contract checks them, or the
  // shader path.
  const vz_result answer = Guarded([]() -> vz_result {
    // The shader path is tried only when the YV12 check fails. A YV12 success is remembered, so
    // later calls end at once; a failure is not, so the next call probes again.
    return AVAPI_CheckD3DOK() || quillon::av::ShaderPathAvailable()
               ? VZ_OK
               : VZ_ERROR_NO_DEVICE;
  });
  // The host gets a plain yes or no: an exception during either probe has become an error code by
  // now and counts as no.
  return answer == VZ_OK ? 1 : 0;
}

VZ_API const char* VZ_CALL vz_result_text(vz_result result) {
  // The texts are string literals, so the pointer stays valid while the library is loaded and must
  // not be freed. A new result code needs a case here, or it reads as unknown.
  switch (result) {
    case VZ_OK: return "VZ_OK";
    case VZ_ERROR_NULL_ARGUMENT: return "VZ_ERROR_NULL_ARGUMENT";
    case VZ_ERROR_EMPTY_KEY: return "VZ_ERROR_EMPTY_KEY";
    case VZ_ERROR_NO_SUCH_SUBVIEW: return "VZ_ERROR_NO_SUCH_SUBVIEW";
    case VZ_ERROR_BAD_SIZE: return "VZ_ERROR_BAD_SIZE";
    case VZ_ERROR_NULL_PLANE: return "VZ_ERROR_NULL_PLANE";
    case VZ_ERROR_BAD_STRIDE: return "VZ_ERROR_BAD_STRIDE";
    case VZ_ERROR_BAD_ROTATION: return "VZ_ERROR_BAD_ROTATION";
    case VZ_ERROR_BAD_FORMAT: return "VZ_ERROR_BAD_FORMAT";
    case VZ_ERROR_TOO_LARGE: return "VZ_ERROR_TOO_LARGE";
    case VZ_ERROR_OUT_OF_MEMORY: return "VZ_ERROR_OUT_OF_MEMORY";
    case VZ_ERROR_NO_DEVICE: return "VZ_ERROR_NO_DEVICE";
    case VZ_ERROR_NO_WINDOW: return "VZ_ERROR_NO_WINDOW";
    case VZ_ERROR_BAD_INDEX: return "VZ_ERROR_BAD_INDEX";
    case VZ_ERROR_BUFFER_TOO_SMALL: return "VZ_ERROR_BUFFER_TOO_SMALL";
    case VZ_ERROR_INTERNAL: return "VZ_ERROR_INTERNAL";
    case VZ_ERROR_BAD_VALUE: return "VZ_ERROR_BAD_VALUE";
    default: return "unknown result";
  }
}

VZ_API vz_result VZ_CALL vz_create(vz_view** out_view) {
  if (out_view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  *out_view = nullptr;
  // *out_view is already null, so the host sees null after any failure. The handle passes to the
  // host by release() as the last step, when nothing more can throw.
  return Guarded([&]() -> vz_result {
    auto handle = std::make_unique<vz_view>();
    // What the factory makes, by its own type: this library carries it.
    handle->view = new D3DVideoRootView();
    handle->view->EnableExtensions();  // cover and mirror
    handle->view->InstallShaderPath(quillon::av::MakeShaderPath());
    // The view takes ownership of the decorations, and the handle keeps a plain pointer for
    // vz_set_overlay. That pointer is taken before the move, which leaves the local unique_ptr
    // empty, and must never be deleted through the handle.
    auto decorations = std::make_unique<quillon::av::OverlayDecorations>();
    handle->decorations = decorations.get();
    handle->view->InstallDecorations(std::move(decorations));
    *out_view = handle.release();
    return VZ_OK;
  });
}

VZ_API void VZ_CALL vz_destroy(vz_view* view) {
  if (view == nullptr) return;
  // The view goes first, while the handle that points to it still exists. The decorations pointer
  // in the handle is only borrowed, so it gets no delete of its own.
  view->view->Destroy();
  delete view;
}

VZ_API vz_result VZ_CALL vz_attach_window(vz_view* view, void* window) {
  if (view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  D3DVideoRootView& own = *view->view;
  // Read before attaching, since window() answers the new window afterwards. Attaching the same
  // window again compares equal below and so keeps the device.
  const HWND before = own.window();
  if (!own.AttachWindow(static_cast<HWND>(window))) return VZ_ERROR_NO_WINDOW;
  // A device presents into the window it was made for: another window gets
  // a device of its own at the next drawing call, showing the kept pictures.
  if (before != own.window() && own.d3d() != nullptr) own.ReleaseResources();
  return VZ_OK;
}

VZ_API vz_result VZ_CALL vz_release_resources(vz_view* view) {
  if (view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  view->view->ReleaseResources();
  return VZ_OK;
}

VZ_API vz_result VZ_CALL vz_set_background_color(vz_view* view,
                                                 std::uint32_t argb) {
  if (view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  view->view->SetBackgroundColor(argb);
  // There is no refresh argument here, so the answer says only that the colour was handed to the
  // view, not that a pass has shown it.
  return VZ_OK;
}

VZ_API vz_result VZ_CALL vz_set_subview(vz_view* view, const char* key,
                                        std::uint32_t key_length,
                                        std::int32_t source_type,
                                        const vz_layout* layout,
                                        std::int32_t refresh) {
  if (view == nullptr || layout == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  if (const vz_result bad = CheckKey(key, key_length)) return bad;
  return Guarded([&]() -> vz_result {
    const SubviewLayout own = ToLayout(*layout);
    // The key is built from pointer and length, so it needs no terminator and may contain zero
    // bytes.
    view->view->SetSubview(std::string(key, key_length), source_type, &own,
                           refresh != 0);
    // A drawing error here is about the pass that followed, not the setting of the sub-view. With
    // refresh 0 the view's drawing state is not consulted at all.
    return refresh != 0 ? DrawResult(*view) : VZ_OK;
  });
}

VZ_API vz_result VZ_CALL vz_remove_subview(vz_view* view, const char* key,
                                           std::uint32_t key_length,
                                           std::int32_t source_type,
                                           std::int32_t refresh) {
  if (view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  if (const vz_result bad = CheckKey(key, key_length)) return bad;
  return Guarded([&]() -> vz_result {
    // Whether the key named a sub-view is not reported: with refresh 0 the answer is VZ_OK either
    // way. A host that needs to know asks vz_has_subview first.
    view->view->RemoveSubview(std::string(key, key_length), source_type,
                              refresh != 0);
    return refresh != 0 ? DrawResult(*view) : VZ_OK;
  });
}

VZ_API vz_result VZ_CALL vz_remove_all_subviews(vz_view* view,
                                                std::int32_t refresh) {
  if (view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  return Guarded([&]() -> vz_result {
    view->view->RemoveAllSubviews(refresh != 0);
    return refresh != 0 ? DrawResult(*view) : VZ_OK;
  });
}

VZ_API vz_result VZ_CALL vz_has_subview(vz_view* view, const char* key,
                                        std::uint32_t key_length,
                                        std::int32_t source_type,
                                        std::int32_t* has) {
  if (view == nullptr || has == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  const vz_result bad = CheckKey(key, key_length);
  // An empty key is a fair question with the answer no, where the calls that change a sub-view
  // treat it as an error.
  if (bad == VZ_ERROR_EMPTY_KEY) {
    *has = 0;
    return VZ_OK;
  }
  if (bad != VZ_OK) return bad;
  return Guarded([&]() -> vz_result {
    // listed_key is a scratch string in the handle, used by many calls so that its storage can be
    // reused instead of allocated for each lookup. Two calls on one handle must therefore not
    // overlap.
    view->listed_key.assign(key, key_length);
    *has = view->view->subviews().Has(view->listed_key, source_type) ? 1 : 0;
    return VZ_OK;
  });
}

VZ_API vz_result VZ_CALL vz_subview_count(vz_view* view,
                                          std::uint32_t* count) {
  if (view == nullptr || count == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  *count = static_cast<std::uint32_t>(view->view->GetSubviewCount());
  return VZ_OK;
}

VZ_API vz_result VZ_CALL vz_get_subview(vz_view* view, std::uint32_t index,
                                        char* key_buffer,
                                        std::uint32_t key_buffer_size,
                                        std::uint32_t* key_length,
                                        std::int32_t* source_type,
                                        vz_layout* layout) {
  // A null buffer is allowed with size 0, which is how a host asks for the key's length before it
  // allocates.
  if (view == nullptr || key_length == nullptr || source_type == nullptr ||
      layout == nullptr || (key_buffer == nullptr && key_buffer_size > 0)) {
    return VZ_ERROR_NULL_ARGUMENT;
  }
  if (index >= view->view->subviews().Count()) return VZ_ERROR_BAD_INDEX;
  return Guarded([&]() -> vz_result {
    std::int32_t type = 0;
    SubviewLayout own{};
    if (!view->view->GetSubviewAt(index, &view->listed_key, &type, &own)) {
      return VZ_ERROR_BAD_INDEX;
    }
    const std::size_t length = view->listed_key.size();
    *key_length = static_cast<std::uint32_t>(length);
    // The length is already written, so the host can grow its buffer and ask again. The source
    // type and layout are left alone in this case.
    if (key_buffer_size < length) return VZ_ERROR_BUFFER_TOO_SMALL;
    if (length > 0) std::memcpy(key_buffer, view->listed_key.data(), length);
    // The terminator is a courtesy when there is room. For a key of 4 bytes, a buffer of 3 is
    // refused, 4 gets the bare bytes, and 5 gets a zero at index 4.
    if (key_buffer_size > length) key_buffer[length] = '\0';
    *source_type = type;
    *layout = FromLayout(own);
    return VZ_OK;
  });
}

VZ_API vz_result VZ_CALL vz_draw_frame(vz_view* view, const char* key,
                                       std::uint32_t key_length,
                                       std::int32_t source_type,
                                       const vz_frame* frame) {
  if (view == nullptr || frame == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  if (const vz_result bad = CheckKey(key, key_length)) return bad;
  if (const vz_result bad = CheckFrame(*frame)) return bad;
  return Guarded([&]() -> vz_result {
    quillon::av::VideoFrame& taken = view->frame;
    taken.identifier.assign(key, key_length);
    // Asked before drawing, so a frame for an unknown key gets its own error and is not counted as
    // dropped.
    if (!view->view->subviews().Has(taken.identifier, source_type)) {
      return VZ_ERROR_NO_SUCH_SUBVIEW;
    }
    // The picture only points into the host's planes; no pixels are copied here. The host's single
    // rotation field is split into the turn and the mirror flag.
    const quillon::av::SourcePicture picture{
        frame->format == VZ_FORMAT_NV12,
        frame->width,
        frame->height,
        {frame->planes[0], frame->planes[1], frame->planes[2]},
        {frame->strides[0], frame->strides[1], frame->strides[2]},
        static_cast<std::uint32_t>(frame->rotation & ~std::int32_t{VZ_MIRROR}),
        (frame->rotation & VZ_MIRROR) != 0};
    // The count tells whether the view kept the frame before memory ran out. If it was 10 and is
    // still 10 after the throw, the frame is lost and counted; if it is 11, the view has it.
    const std::uint32_t taken_before = view->view->stats().frames_taken;
    try {
      view->view->DrawPicture(taken.identifier, source_type, picture);
    } catch (const std::bad_alloc&) {
      // Memory ran out before the view kept the frame (packing it, or its
      // copy of the picture could not grow): a frame past every check, not
      // kept.
      if (view->view->stats().frames_taken == taken_before) {
        ++view->frames_dropped;
      }
      // Passed on so that Guarded turns it into VZ_ERROR_OUT_OF_MEMORY; the handler here only does
      // the counting.
      throw;
    }
    return DrawResult(*view);
  });
}

VZ_API vz_result VZ_CALL vz_refresh(vz_view* view) {
  if (view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  return Guarded([&]() -> vz_result {
    // The view's two operations that run a pass and change nothing when
    // given what they have: removing all of no sub-views, or setting the
    // first sub-view to its own layout (the order is stable).
    D3DVideoRootView& own = *view->view;
    // The test must stay: RemoveAllSubviews is harmless here only because there is nothing to
    // remove.
    if (own.GetSubviewCount() == 0) {
      own.RemoveAllSubviews(true);
      return DrawResult(*view);
    }
    std::int32_t type = 0;
    SubviewLayout layout{};
    // Index 0 exists because the count was just found to be nonzero, so the answer is not tested.
    own.GetSubviewAt(0, &view->listed_key, &type, &layout);
    own.SetSubview(view->listed_key, type, &layout, true);
    return DrawResult(*view);
  });
}

VZ_API vz_result VZ_CALL vz_poll(vz_view* view, std::int32_t* next_ms) {
  if (view == nullptr || next_ms == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  const vz_result result = Guarded([&]() -> vz_result {
    const std::int32_t next = view->view->Poll();
    *next_ms = next;
    // A negative answer is passed to the host with VZ_OK and without asking about the device. From
    // zero up, the result of drawing is reported.
    return next >= 0 ? DrawResult(*view) : VZ_OK;
  });
  // A pass that could not run: one interval on is worth another try.
  if (result != VZ_OK && result != VZ_ERROR_NO_DEVICE) {
    *next_ms = static_cast<std::int32_t>(quillon::av::FrameSchedule::kIntervalMs);
  }
  // After VZ_ERROR_NO_DEVICE the view's own wait stands. After the other errors the wait is one
  // interval, which also gives *next_ms a value when Poll threw before it was written.
  return result;
}

VZ_API vz_result VZ_CALL vz_get_stats(vz_view* view, vz_stats* stats) {
  if (view == nullptr || stats == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  if (stats->struct_size < kSmallestRecord) return VZ_ERROR_BAD_SIZE;
  const quillon::av::ViewStats& own = view->view->stats();
  // The fields are filled by position, so their order has to follow vz_stats. The leading 0 stands
  // in for struct_size and is never copied out. Dropped frames are the view's count plus those
  // vz_draw_frame counted in the handle.
  const vz_stats record{0,
                        own.frames_taken,
                        own.frames_dropped + view->frames_dropped,
                        own.frames_replaced_unshown,
                        own.passes,
                        own.presents_failed,
                        own.devices_made,
                        own.device_failures,
                        own.surfaces_busy,
                        own.last_present_ms,
                        view->view->draw_path()};
  WriteRecord(record, stats);
  return VZ_OK;
}

VZ_API vz_result VZ_CALL vz_get_subview_stats(vz_view* view, const char* key,
                                              std::uint32_t key_length,
                                              std::int32_t source_type,
                                              vz_subview_stats* stats) {
  if (view == nullptr || stats == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  // Tested apart from CheckKey so that null arguments are reported before a bad struct_size, and a
  // bad struct_size before an empty key.
  if (key == nullptr && key_length > 0) return VZ_ERROR_NULL_ARGUMENT;
  if (stats->struct_size < kSmallestRecord) return VZ_ERROR_BAD_SIZE;
  if (const vz_result bad = CheckKey(key, key_length)) return bad;
  return Guarded([&]() -> vz_result {
    view->listed_key.assign(key, key_length);
    const quillon::av::Subview* entry =
        view->view->subviews().Find(view->listed_key, source_type);
    if (entry == nullptr) return VZ_ERROR_NO_SUCH_SUBVIEW;
    // The statistics belong to the sub-view's entry, so they are copied into the record at once
    // and no pointer to them reaches the host. An ordinal of 4,294,967,301 is reported as 5.
    const quillon::av::SubviewStats& own = entry->stats;
    // The record's ordinals are the low 32 bits of the view's.
    const vz_subview_stats record{
        0, static_cast<std::uint32_t>(own.frames_taken), own.frames_shown,
        own.frames_replaced_unshown,
        static_cast<std::uint32_t>(own.last_shown_frame)};
    WriteRecord(record, stats);
    return VZ_OK;
  });
}

VZ_API vz_result VZ_CALL vz_set_draw_path(vz_view* view, std::int32_t path) {
  if (view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  if (path != VZ_PATH_AUTO && path != VZ_PATH_SHADER && path != VZ_PATH_SURFACE) {
    return VZ_ERROR_BAD_VALUE;
  }
  view->view->SetDrawPath(path);
  return VZ_OK;
}

VZ_API vz_result VZ_CALL vz_set_subview_color(vz_view* view, const char* key,
                                              std::uint32_t key_length,
                                              std::int32_t source_type,
                                              std::int32_t matrix,
                                              std::int32_t range) {
  if (view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  if (const vz_result bad = CheckKey(key, key_length)) return bad;
  // The matrix codes are tested as one unbroken run from AUTO to BT709, so a new one must extend
  // that run. Both values are cast to the view's enums below, which need the same numbers.
  if (matrix < VZ_MATRIX_AUTO || matrix > VZ_MATRIX_BT709 ||
      (range != VZ_RANGE_LIMITED && range != VZ_RANGE_FULL)) {
    return VZ_ERROR_BAD_VALUE;
  }
  return Guarded([&]() -> vz_result {
    view->listed_key.assign(key, key_length);
    return view->view->SetSubviewColor(
               view->listed_key, source_type,
               static_cast<quillon::av::YuvMatrix>(matrix),
               static_cast<quillon::av::YuvRange>(range))
               ? VZ_OK
               : VZ_ERROR_NO_SUCH_SUBVIEW;
  });
}

VZ_API vz_result VZ_CALL vz_snapshot(vz_view* view, void* pixels,
                                     std::int32_t stride, std::uint32_t width,
                                     std::uint32_t height) {
  if (view == nullptr || pixels == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  // The sign is tested first, because a negative stride cast to unsigned would look enormous and
  // pass. The product is taken in 64 bits: a width of 0x40000000 times 4 would wrap to 0 in 32.
  if (stride < 0 || static_cast<std::uint64_t>(stride) < 4ull * width) {
    return VZ_ERROR_BAD_STRIDE;
  }
  if (width == 0 || height == 0) return VZ_ERROR_BAD_SIZE;
  D3DVideoRootView& own = *view->view;
  const HWND window = own.window();
  // The same split as in DrawResult: never attached is a missing device, attached but destroyed is
  // a missing window.
  if (window == nullptr) return VZ_ERROR_NO_DEVICE;
  if (!IsWindow(window)) return VZ_ERROR_NO_WINDOW;
  RECT client{};
  if (!GetClientRect(window, &client)) return VZ_ERROR_NO_WINDOW;
  // The picture may be smaller than the client area but not larger: a client area of 800x600
  // allows 800x600 and refuses 801x600. A minimized window has an empty client area, so any size
  // is refused.
  if (static_cast<std::int64_t>(width) > std::int64_t{client.right} - client.left ||
      static_cast<std::int64_t>(height) > std::int64_t{client.bottom} - client.top) {
    return VZ_ERROR_BAD_SIZE;
  }
  return Guarded([&]() -> vz_result {
    if (own.Snapshot(static_cast<std::uint8_t*>(pixels), stride, width, height)) {
      return VZ_OK;
    }
    // DrawResult may answer VZ_OK although the snapshot failed, so its answer is used only to pick
    // out a lost window. Everything else becomes VZ_ERROR_NO_DEVICE.
    return DrawResult(*view) == VZ_ERROR_NO_WINDOW ? VZ_ERROR_NO_WINDOW
                                                   : VZ_ERROR_NO_DEVICE;
  });
}

// Runs the pass a refresh argument asks for, answering as vz_refresh does.
static vz_result RefreshIfAsked(vz_view* view, std::int32_t refresh) {
  return refresh != 0 ? vz_refresh(view) : VZ_OK;
}

VZ_API vz_result VZ_CALL vz_set_overlay(vz_view* view, const char* key,
                                        std::uint32_t key_length,
                                        std::int32_t source_type,
                                        std::uint32_t overlay_id,
                                        const std::uint8_t* bgra,
                                        std::int32_t stride, std::uint32_t width,
                                        std::uint32_t height, std::int32_t x,
                                        std::int32_t y, std::int32_t refresh) {
  // CheckKey is not used here because an empty key is valid: it selects the overlays of the whole
  // view.
  if (view == nullptr || (key == nullptr && key_length > 0)) {
    return VZ_ERROR_NULL_ARGUMENT;
  }
  // The size and stride describe the pixels, so without pixels they are not checked.
  if (bgra != nullptr) {
    if (width == 0 || height == 0) return VZ_ERROR_BAD_SIZE;
    if (stride < 0 || static_cast<std::uint64_t>(stride) < 4ull * width) {
      return VZ_ERROR_BAD_STRIDE;
    }
    // The stride test has to come first: it holds 4 * width below 2^31, so multiplying by a 32-bit
    // height stays below 2^63. An overlay of 32768x32768 needs 4,294,967,296 bytes, one more than
    // UINT32_MAX, and is refused.
    const std::uint64_t bytes = 4ull * width * height;
    if (bytes > PTRDIFF_MAX || bytes > UINT32_MAX) return VZ_ERROR_TOO_LARGE;
  }
  const vz_result result = Guarded([&]() -> vz_result {
    std::vector<quillon::av::Overlay>* overlays = nullptr;
    if (key_length == 0) {
      overlays = &view->decorations->view_overlays();
    } else {
      view->listed_key.assign(key, key_length);
      quillon::av::Subview* entry =
          view->view->FindSubview(view->listed_key, source_type);
      if (entry == nullptr) return VZ_ERROR_NO_SUCH_SUBVIEW;
      overlays = &entry->overlays;
    }
    quillon::av::SetOverlay(*overlays, overlay_id, bgra, stride, width, height,
                            x, y);
    return VZ_OK;
  });
  // The pass runs only after the change succeeded. An error from the pass itself therefore means
  // that the overlay was set but could not be drawn.
  return result != VZ_OK ? result : RefreshIfAsked(view, refresh);
}

VZ_API vz_result VZ_CALL vz_set_subview_style(vz_view* view, const char* key,
                                              std::uint32_t key_length,
                                              std::int32_t source_type,
                                              const vz_tile_style* style,
                                              std::int32_t refresh) {
  if (view == nullptr || style == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  if (key == nullptr && key_length > 0) return VZ_ERROR_NULL_ARGUMENT;
  // Eight bytes are struct_size and border_argb, the least that can change anything. This also
  // keeps the copy length below from going under zero.
  if (style->struct_size < 8) return VZ_ERROR_BAD_SIZE;
  if (const vz_result bad = CheckKey(key, key_length)) return bad;
  const vz_result result = Guarded([&]() -> vz_result {
    view->listed_key.assign(key, key_length);
    quillon::av::Subview* entry =
        view->view->FindSubview(view->listed_key, source_type);
    if (entry == nullptr) return VZ_ERROR_NO_SUCH_SUBVIEW;
    // The fields the host's record has; the others keep their values.
    vz_tile_style own{sizeof(vz_tile_style), entry->style.border_argb,
                      entry->style.border_width, entry->style.corner_radius,
                      entry->style.placeholder_argb};
    const std::size_t size =
        std::min<std::size_t>(style->struct_size, sizeof(vz_tile_style));
    // Starts after struct_size. A host that says 12 replaces the border colour and width, while
    // the corner radius and placeholder keep the values loaded above; one that says more than 20
    // has only the first 20 bytes read.
    std::memcpy(reinterpret_cast<unsigned char*>(&own) + 4,
                reinterpret_cast<const unsigned char*>(style) + 4, size - 4);
    entry->style = quillon::av::TileStyle{own.border_argb, own.border_width,
                                          own.corner_radius,
                                          own.placeholder_argb};
    return VZ_OK;
  });
  return result != VZ_OK ? result : RefreshIfAsked(view, refresh);
}

VZ_API vz_result VZ_CALL vz_set_subview_crop(vz_view* view, const char* key,
                                             std::uint32_t key_length,
                                             std::int32_t source_type,
                                             std::uint32_t x, std::uint32_t y,
                                             std::uint32_t width,
                                             std::uint32_t height) {
  if (view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  if (const vz_result bad = CheckKey(key, key_length)) return bad;
  // Four zeros are the one accepted form with an empty size, and they are stored as an empty
  // rectangle. An offset with a zero size, such as 5, 0, 0, 0, is refused.
  const bool none = x == 0 && y == 0 && width == 0 && height == 0;
  constexpr std::uint64_t kLargest = 0x7FFFFFFF;
  // The far edges are added in 64 bits and must fit a signed 32-bit LONG, which makes the plain
  // additions and casts below exact. The crop is not compared with any picture's size here.
  if (!none && (width == 0 || height == 0 ||
                std::uint64_t{x} + width > kLargest ||
                std::uint64_t{y} + height > kLargest)) {
    return VZ_ERROR_BAD_SIZE;
  }
  return Guarded([&]() -> vz_result {
    view->listed_key.assign(key, key_length);
    quillon::av::Subview* entry =
        view->view->FindSubview(view->listed_key, source_type);
    if (entry == nullptr) return VZ_ERROR_NO_SUCH_SUBVIEW;
    // Origin and size become edges: 10, 20, 100, 50 is stored as left 10, top 20, right 110,
    // bottom 70.
    entry->crop = RECT{static_cast<LONG>(x), static_cast<LONG>(y),
                       static_cast<LONG>(x + width), static_cast<LONG>(y + height)};
    return VZ_OK;
  });
}

VZ_API vz_result VZ_CALL vz_clear_picture(vz_view* view, const char* key,
                                          std::uint32_t key_length,
                                          std::int32_t source_type,
                                          std::int32_t refresh) {
  if (view == nullptr) return VZ_ERROR_NULL_ARGUMENT;
  if (const vz_result bad = CheckKey(key, key_length)) return bad;
  const vz_result result = Guarded([&]() -> vz_result {
    view->listed_key.assign(key, key_length);
    // False is reported as a missing sub-view, and then no pass is run even when a refresh was
    // asked for.
    return view->view->ClearPicture(view->listed_key, source_type)
               ? VZ_OK
               : VZ_ERROR_NO_SUCH_SUBVIEW;
  });
  return result != VZ_OK ? result : RefreshIfAsked(view, refresh);
}

}  // extern "C"
