// The plain C++ kernels: the reference that the others are tested against,
// and the set used where no faster one is built or allowed.
#include <cstring>

#include "pixels/kernels.h"
#include "pixels/plane_walk.h"

namespace quillon {
namespace av {
namespace plain {
namespace {

// Side of the square transpose block. Along 40 columns the blocks start at 0, 16 and 24, the last
// moved back to end at the edge.
constexpr std::size_t kBlock = 16;

// Finishes one target before starting the next, rereading the source for each; `streaming` changes
// only the walk order, the stores stay ordinary.
void TransposePlane(const std::uint8_t* source, std::ptrdiff_t source_step,
                    const PlaneTarget* targets, std::size_t target_count,
                    std::size_t columns, std::size_t rows, bool streaming) {
  for (std::size_t t = 0; t < target_count; ++t) {
    const PlaneTarget& target = targets[t];
    // BlockStart computes size - block in unsigned arithmetic, which would wrap for a side shorter
    // than the block.
    if (columns < kBlock || rows < kBlock) {
      TransposeBytes(source, source_step, target.bits, target.step, columns,
                     rows);
      continue;
    }
    WalkBlocks<kBlock, kBlock>(columns, rows, streaming,
                               [&](std::size_t r, std::size_t c) {
      // Row and column swap between the two sides: the block at source row 16, column 32 starts at
      // target row 32, column 16.
      TransposeBytes(At(source, r, source_step, c), source_step,
                     At(target.bits, c, target.step, r), target.step, kBlock,
                     kBlock);
    });
  }
}

void CopyPlane(const std::uint8_t* source, std::ptrdiff_t source_step,
               const PlaneTarget* targets, std::size_t target_count,
               std::size_t width, std::size_t rows, bool /*streaming*/) {
  // Keeps memcpy from seeing possibly null pointers, which is undefined even for zero bytes.
  if (width == 0) return;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint8_t* in = At(source, r, source_step, 0);
    for (std::size_t t = 0; t < target_count; ++t) {
      std::memcpy(At(targets[t].bits, r, targets[t].step, 0), in, width);
    }
  }
}

void MirrorPlane(const std::uint8_t* source, std::ptrdiff_t source_step,
                 const PlaneTarget* targets, std::size_t target_count,
                 std::size_t width, std::size_t rows, bool /*streaming*/) {
  if (width == 0) return;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint8_t* in = At(source, r, source_step, 0);
    // Read unconditionally, so `target_count` must be at least 1.
    std::uint8_t* first = At(targets[0].bits, r, targets[0].step, 0);
    for (std::size_t i = 0; i < width; ++i) first[i] = in[width - 1 - i];
    // The second target copies the row already reversed, so the bytewise loop runs once per row.
    for (std::size_t t = 1; t < target_count; ++t) {
      std::memcpy(At(targets[t].bits, r, targets[t].step, 0), first, width);
    }
  }
}

void CopyBytes(std::uint8_t* destination, const std::uint8_t* source,
               std::size_t count, bool /*streaming*/) {
  if (count != 0) std::memcpy(destination, source, count);
}

// Ordinary stores leave nothing to fence, but callers reach this through the table.
void FinishStreaming() {}

}  // namespace

// Initialised by position, so the order must follow PixelKernels; features 0 requires no processor
// bits.
const PixelKernels kKernels = {TransposePlane, CopyPlane, MirrorPlane, CopyBytes,
                               FinishStreaming, 0, "plain"};

}  // namespace plain
}  // namespace av
}  // namespace quillon
