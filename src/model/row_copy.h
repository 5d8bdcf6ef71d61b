// Row copies for the frame path. A picture too large to stay in the caches is
// copied with streaming stores, which write around the caches instead of
// first reading every destination line into them.
#ifndef VUROZIZI3R_MODEL_ROW_COPY_H_
#define VUROZIZI3R_MODEL_ROW_COPY_H_

#include <cstddef>
#include <cstdint>

namespace quillon {
namespace av {

// Pictures above this many bytes are copied with streaming stores.
constexpr std::size_t kStreamingCopyBytes = std::size_t{8} << 20;

// Copies `count` bytes from `source` to `destination` (not overlapping). With
// `streaming`, the bulk goes through streaming stores where the platform has
// them; call FinishStreaming() after the last such copy of a picture.
void CopyRow(std::uint8_t* destination, const std::uint8_t* source,
             std::size_t count, bool streaming);

// Makes the streaming stores before it visible before any later store.
void FinishStreaming();

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_MODEL_ROW_COPY_H_
