// The row copy and the plane walk of the SIMD kernel sets, written once and
// parametrised by the set's vector and block transpose. Included only by
// files compiled for their instruction set; internal linkage, like
// plane_walk.h, so each set keeps its own copy of the code.
#ifndef VUROZIZI3R_PIXELS_SIMD_ROWS_H_
#define VUROZIZI3R_PIXELS_SIMD_ROWS_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "pixels/kernels.h"
#include "pixels/plane_walk.h"
#include "pixels/sse2_blocks.h"

namespace quillon {
namespace av {
namespace {

// Rows up to this long are copied by CopyRow instead of the C runtime's
// memcpy, whose speed on rows varies between runtimes (the 32-bit Windows one
// is slow on rows of a few kilobytes); longer blocks go to memcpy, which is
// tuned for them (and whose own streaming path measured faster than ours).
constexpr std::size_t kLoopCopyBytes = std::size_t{64} << 10;

// Vector: kBytes wide, with Load(const uint8_t*) and Store(uint8_t*, v)
// unaligned, and StreamLine(uint8_t* out, const uint8_t* in), 64 bytes into
// a 16-byte aligned target through 16-byte streaming stores. (Rows of
// pictures are 16-byte aligned far more often than 32-byte aligned, and a
// head or tail written with ordinary stores into a line that streaming
// stores fill costs more than wider stores save: twice the time at 4K.)
template <typename Vector>
inline void CopyRow(std::uint8_t* destination, const std::uint8_t* source,
                    std::size_t count, bool streaming) {
  constexpr std::size_t kBytes = Vector::kBytes;
  if (count < kBytes) {
    if (count != 0) std::memcpy(destination, source, count);
    return;
  }
  if (count > kLoopCopyBytes) {
    std::memcpy(destination, source, count);
    return;
  }
  if (!streaming || count < 8 * kBytes) {
    // Four vectors at a time; the last vector of the row is copied again
    // from its own start, overlapping the loop's end.
    std::size_t i = 0;
    for (; i + 4 * kBytes <= count; i += 4 * kBytes) {
      const auto a = Vector::Load(source + i);
      const auto b = Vector::Load(source + i + kBytes);
      const auto c = Vector::Load(source + i + 2 * kBytes);
      const auto d = Vector::Load(source + i + 3 * kBytes);
      Vector::Store(destination + i, a);
      Vector::Store(destination + i + kBytes, b);
      Vector::Store(destination + i + 2 * kBytes, c);
      Vector::Store(destination + i + 3 * kBytes, d);
    }
    for (; i + kBytes <= count; i += kBytes) {
      Vector::Store(destination + i, Vector::Load(source + i));
    }
    if (i != count) {
      const std::size_t last = count - kBytes;
      Vector::Store(destination + last, Vector::Load(source + last));
    }
    return;
  }
  // Streaming stores need 16-byte aligned targets: the unaligned head and
  // the tail go through memcpy.
  const auto misalignment =
      reinterpret_cast<std::uintptr_t>(destination) & 15u;
  const std::size_t head = misalignment == 0 ? 0 : 16 - misalignment;
  std::memcpy(destination, source, head);
  destination += head;
  source += head;
  count -= head;
  std::size_t i = 0;
  for (; i + 64 <= count; i += 64) {
    Vector::StreamLine(destination + i, source + i);
  }
  std::memcpy(destination + i, source + i, count - i);
}

template <typename Vector>
inline void CopyPlaneRows(const std::uint8_t* source,
                          std::ptrdiff_t source_step,
                          const PlaneTarget* targets, std::size_t target_count,
                          std::size_t width, std::size_t rows,
                          bool streaming) {
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint8_t* in = At(source, r, source_step, 0);
    for (std::size_t t = 0; t < target_count; ++t) {
      CopyRow<Vector>(At(targets[t].bits, r, targets[t].step, 0), in, width,
                      streaming);
    }
  }
}

// A transpose by blocks of kBlockColumns x kBlockRows source bytes, through
// block(r, c) for the block whose origin is source row r, column c. Planes
// too short for the block take the SSE2 16 x 16 block, planes too small for
// that one go byte by byte.
template <std::size_t kBlockColumns, std::size_t kBlockRows, typename Block>
inline void TransposeByBlocks(const std::uint8_t* source,
                              std::ptrdiff_t source_step,
                              const PlaneTarget& target, std::size_t columns,
                              std::size_t rows, bool streaming, Block block) {
  if (columns < kBlockColumns || columns < kSse2Block || rows < kSse2Block) {
    TransposeBytes(source, source_step, target.bits, target.step, columns,
                   rows);
    return;
  }
  if (rows < kBlockRows) {
    WalkBlocks<kSse2Block, kSse2Block>(columns, rows, streaming,
                                       [&](std::size_t r, std::size_t c) {
      TransposeBlock16x16(At(source, r, source_step, c), source_step, target,
                          r, c);
    });
    return;
  }
  WalkBlocks<kBlockColumns, kBlockRows>(columns, rows, streaming, block);
}

// The kernel functions of one SIMD set. Set has Vector (see CopyRow),
// kBlockColumns, kBlockRows and Block(in, in_step, target, r, c), which
// transposes the block whose origin is source row r, column c.
template <typename Set>
struct SimdKernels {
  static void TransposePlane(const std::uint8_t* source,
                             std::ptrdiff_t source_step,
                             const PlaneTarget& target, std::size_t columns,
                             std::size_t rows, bool streaming) {
    TransposeByBlocks<Set::kBlockColumns, Set::kBlockRows>(
        source, source_step, target, columns, rows, streaming,
        [&](std::size_t r, std::size_t c) {
          Set::Block(At(source, r, source_step, c), source_step, target, r,
                     c);
        });
  }
  static void CopyBytes(std::uint8_t* destination, const std::uint8_t* source,
                        std::size_t count, bool streaming) {
    CopyRow<typename Set::Vector>(destination, source, count, streaming);
  }
  static void CopyPlane(const std::uint8_t* source, std::ptrdiff_t source_step,
                        const PlaneTarget* targets, std::size_t target_count,
                        std::size_t width, std::size_t rows, bool streaming) {
    CopyPlaneRows<typename Set::Vector>(source, source_step, targets,
                                        target_count, width, rows, streaming);
  }
};

}  // namespace
}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PIXELS_SIMD_ROWS_H_
