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

// Fewer than 64 bytes with ordinary stores, none beyond `count`: two
// overlapping moves of the largest power of two that fits (fixed-size
// memcpy, which compilers inline).
inline void CopyShort(std::uint8_t* destination, const std::uint8_t* source,
                      std::size_t count) {
  if (count >= 32) {
    std::memcpy(destination, source, 32);
    std::memcpy(destination + count - 32, source + count - 32, 32);
  } else if (count >= 16) {
    std::memcpy(destination, source, 16);
    std::memcpy(destination + count - 16, source + count - 16, 16);
  } else if (count >= 8) {
    std::memcpy(destination, source, 8);
    std::memcpy(destination + count - 8, source + count - 8, 8);
  } else if (count >= 4) {
    std::memcpy(destination, source, 4);
    std::memcpy(destination + count - 4, source + count - 4, 4);
  } else {
    for (std::size_t i = 0; i < count; ++i) destination[i] = source[i];
  }
}

// Bytes from `destination` to its next 64-byte line (0 when it starts one).
inline std::size_t HeadToLine(const std::uint8_t* destination) {
  return (64 - (reinterpret_cast<std::uintptr_t>(destination) & 63u)) & 63u;
}

// Vector: kBytes wide (16 or 32), with Load(const uint8_t*) and
// Store(uint8_t*, v) unaligned, StoreAligned and StreamAligned (ordinary and
// streaming stores to a kBytes-aligned address), Reverse(v) (its bytes in
// reverse order), and StoreLine(uint8_t* out, const uint8_t* in), 64 bytes
// into a 64-byte aligned target with ordinary stores, and StreamLine, the
// same through streaming stores.
//
// Whatever the alignment of either buffer, a row is written as a head up to
// the destination's first 64-byte line, whole lines, and a tail: so every
// line that streaming stores fill is filled by them alone (a line taking
// both kinds of store costs several times a streamed one: 3.4 x memcpy for
// a turned 4K picture whose rows start 16 bytes into a line), and ordinary
// stores never straddle two lines.
template <typename Vector>
inline void CopyRow(std::uint8_t* destination, const std::uint8_t* source,
                    std::size_t count, bool streaming) {
  if (count < 128) {
    if (count < 64) {
      CopyShort(destination, source, count);
      return;
    }
    // 64 to 127 bytes: the first and the last 64, overlapping.
    std::memcpy(destination, source, 64);
    std::memcpy(destination + count - 64, source + count - 64, 64);
    return;
  }
  if (count > kLoopCopyBytes) {
    std::memcpy(destination, source, count);
    return;
  }
  const std::size_t head = HeadToLine(destination);
  CopyShort(destination, source, head);
  destination += head;
  source += head;
  count -= head;
  std::size_t i = 0;
  if (streaming) {
    for (; i + 64 <= count; i += 64) {
      Vector::StreamLine(destination + i, source + i);
    }
  } else {
    for (; i + 64 <= count; i += 64) {
      Vector::StoreLine(destination + i, source + i);
    }
  }
  CopyShort(destination + i, source + i, count - i);
}

// destination[j] = source[count - 1 - j] for j in [from, to), with ordinary
// stores inside that range only.
template <typename Vector>
inline void MirrorPart(std::uint8_t* destination, const std::uint8_t* source,
                       std::size_t count, std::size_t from, std::size_t to) {
  constexpr std::size_t kBytes = Vector::kBytes;
  if (to - from < kBytes) {
    for (std::size_t j = from; j < to; ++j) destination[j] = source[count - 1 - j];
    return;
  }
  for (std::size_t j = from; j + kBytes <= to; j += kBytes) {
    Vector::Store(destination + j,
                  Vector::Reverse(Vector::Load(source + count - j - kBytes)));
  }
  Vector::Store(destination + to - kBytes,
                Vector::Reverse(Vector::Load(source + count - to)));
}

// A row read from its last byte to its first, laid out like CopyRow: a head
// to the destination's first line, whole lines, a tail. With `forwards` the
// lines are written from the last down, so that the source is read front to
// back: the order of the plane's own walk, which keeps the prefetchers on
// one direction (a plane read forwards row by row but each row backwards
// measured 1.35 x memcpy, against 0.93 for the half turn, read backwards
// throughout). The destination's lines, written against the plane's
// direction, are not fetched ahead by the hardware: with `next_row` (the
// next destination row, null for none) each line written asks for the same
// line of the next row (paired with memcpy at 720p and 1080p, three runs
// alternating with the build without it: 0.99 to 1.29 against 1.06 to 1.44).
template <typename Vector>
inline void MirrorRow(std::uint8_t* destination, const std::uint8_t* source,
                      std::size_t count, bool streaming, bool forwards,
                      const std::uint8_t* next_row) {
  constexpr std::size_t kBytes = Vector::kBytes;
  if (count < 128) {
    MirrorPart<Vector>(destination, source, count, 0, count);
    return;
  }
  const std::size_t head = HeadToLine(destination);
  const std::size_t lines = (count - head) / 64;
  const std::size_t tail = head + lines * 64;
  const auto line = [&](std::size_t j) {
    if (next_row != nullptr) {
      _mm_prefetch(reinterpret_cast<const char*>(next_row + j), _MM_HINT_T0);
    }
    for (std::size_t k = 0; k < 64; k += kBytes) {
      const auto v = Vector::Reverse(Vector::Load(source + count - j - k - kBytes));
      if (streaming) {
        Vector::StreamAligned(destination + j + k, v);
      } else {
        Vector::StoreAligned(destination + j + k, v);
      }
    }
  };
  if (forwards) {
    MirrorPart<Vector>(destination, source, count, tail, count);
    for (std::size_t j = tail; j != head;) {
      j -= 64;
      line(j);
    }
    MirrorPart<Vector>(destination, source, count, 0, head);
  } else {
    MirrorPart<Vector>(destination, source, count, 0, head);
    for (std::size_t j = head; j != tail; j += 64) line(j);
    MirrorPart<Vector>(destination, source, count, tail, count);
  }
}

// Each row mirrored into the first target, and copied from there (still in
// the first-level cache) into the second.
template <typename Vector>
inline void MirrorPlaneRows(const std::uint8_t* source,
                            std::ptrdiff_t source_step,
                            const PlaneTarget* targets,
                            std::size_t target_count, std::size_t width,
                            std::size_t rows, bool streaming) {
  const bool forwards = source_step > 0;
  // Streaming stores go around the caches: nothing to fetch for them.
  const bool fetch_ahead = forwards && !streaming;
  for (std::size_t r = 0; r < rows; ++r) {
    const std::uint8_t* in = At(source, r, source_step, 0);
    std::uint8_t* first = At(targets[0].bits, r, targets[0].step, 0);
    const std::uint8_t* next =
        fetch_ahead && r + 1 < rows
            ? At(targets[0].bits, r + 1, targets[0].step, 0)
            : nullptr;
    MirrorRow<Vector>(first, in, width, streaming, forwards, next);
    for (std::size_t t = 1; t < target_count; ++t) {
      CopyRow<Vector>(At(targets[t].bits, r, targets[t].step, 0), first, width,
                      streaming);
    }
  }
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
// strip(r, c, blocks) for the run of `blocks` blocks down from source row r,
// column c (see WalkStrips). Planes too short for the block take the SSE2
// 16 x 16 block, planes too small for that one go byte by byte.
template <std::size_t kBlockColumns, std::size_t kBlockRows, std::size_t kCount,
          typename Strip>
inline void TransposeByBlocks(const std::uint8_t* source,
                              std::ptrdiff_t source_step,
                              const PlaneTarget* targets, std::size_t columns,
                              std::size_t rows, bool streaming, Strip strip) {
  if (columns < kBlockColumns || columns < kSse2Block || rows < kSse2Block) {
    for (std::size_t t = 0; t < kCount; ++t) {
      TransposeBytes(source, source_step, targets[t].bits, targets[t].step,
                     columns, rows);
    }
    return;
  }
  if (rows < kBlockRows) {
    WalkBlocks<kSse2Block, kSse2Block>(columns, rows, streaming,
                                       [&](std::size_t r, std::size_t c) {
      TransposeBlock16x16<kCount>(At(source, r, source_step, c), source_step,
                                  BlockOutOf<kCount>(targets, r, c));
    });
    return;
  }
  WalkStrips<kBlockColumns, kBlockRows>(columns, rows, streaming, strip);
}

// The kernel functions of one SIMD set. Set has Vector (see CopyRow),
// kBlockColumns, kBlockRows and Block<kCount>(in, in_step, out), which
// transposes the block whose first source byte is `in` into the kCount
// targets of `out` (see BlockOut), where its first target row starts.
template <typename Set>
struct SimdKernels {
  template <std::size_t kCount>
  static void TransposeInto(const std::uint8_t* source,
                            std::ptrdiff_t source_step,
                            const PlaneTarget* targets, std::size_t columns,
                            std::size_t rows, bool streaming) {
    TransposeByBlocks<Set::kBlockColumns, Set::kBlockRows, kCount>(
        source, source_step, targets, columns, rows, streaming,
        [&](std::size_t r, std::size_t c, std::size_t blocks) {
          const std::uint8_t* in = At(source, r, source_step, c);
          const std::ptrdiff_t down =
              static_cast<std::ptrdiff_t>(Set::kBlockRows) * source_step;
          BlockOut<kCount> out = BlockOutOf<kCount>(targets, r, c);
          for (std::size_t i = 0; i < blocks; ++i) {
            // Into two targets the block leaves no registers for a second
            // set of pointers carried across the run: their addresses are
            // made anew per block. (Carried, with the block not forced
            // inline, the one pass's tiles measured 1.1 to 1.4 x slower.)
            if (kCount == 2) {
              out = BlockOutOf<kCount>(targets, r + i * Set::kBlockRows, c);
            }
            Set::template Block<kCount>(in, source_step, out);
            in += down;
            out = out.Shifted(static_cast<std::ptrdiff_t>(Set::kBlockRows));
          }
        });
  }
  static void TransposePlane(const std::uint8_t* source,
                             std::ptrdiff_t source_step,
                             const PlaneTarget* targets,
                             std::size_t target_count, std::size_t columns,
                             std::size_t rows, bool streaming) {
    if (target_count == 2) {
      TransposeInto<2>(source, source_step, targets, columns, rows, streaming);
    } else {
      TransposeInto<1>(source, source_step, targets, columns, rows, streaming);
    }
  }
  static void MirrorPlane(const std::uint8_t* source,
                          std::ptrdiff_t source_step,
                          const PlaneTarget* targets, std::size_t target_count,
                          std::size_t width, std::size_t rows, bool streaming) {
    MirrorPlaneRows<typename Set::Vector>(source, source_step, targets,
                                          target_count, width, rows, streaming);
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
