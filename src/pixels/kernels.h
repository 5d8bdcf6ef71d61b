// The pixel kernels of the frame path: the plain C++ set, always built, and
// sets for SSE2 and AVX2 beside it (each compiled for its instruction set in a
// file of its own), one of which is chosen at run time.
#ifndef VUROZIZI3R_PIXELS_KERNELS_H_
#define VUROZIZI3R_PIXELS_KERNELS_H_

#include <cstddef>
#include <cstdint>

namespace quillon {
namespace av {

// Pictures above this many bytes are too large to stay in the caches: rows
// go through streaming stores and transposes take the streaming order.
constexpr std::size_t kStreamingCopyBytes = std::size_t{8} << 20;

// A quarter turn written into a surface beside the kept picture streams from
// this size (the picture's bytes): its transpose reads and writes across the
// lines of three buffers of that size, and once they no longer stay in the
// caches between frames the two steps in streaming order beat every in-cache
// walk (figures in docs/benchmarks.md).
constexpr std::size_t kStreamingTurnBytes = std::size_t{2} << 20;

// One place a plane is written to: its first row and the distance between
// rows, negative to write the plane from its last row up.
struct PlaneTarget {
  std::uint8_t* bits;
  std::ptrdiff_t step;
};

// Source and targets never overlap. With `streaming` a kernel may write
// around the caches: call finish_streaming after the last such call for a
// picture.
struct PixelKernels {
  // Target row c, column r = source row r, column c, for a source of
  // `columns` x `rows` bytes, into each of `target_count` targets (1 or 2),
  // each block stored into both while it is in registers.
  void (*transpose_plane)(const std::uint8_t* source, std::ptrdiff_t source_step,
                          const PlaneTarget* targets, std::size_t target_count,
                          std::size_t columns, std::size_t rows, bool streaming);
  // Target row r = source row r, `width` bytes each, for `rows` rows, into
  // each of `target_count` targets (1 or 2), reading the source once.
  void (*copy_plane)(const std::uint8_t* source, std::ptrdiff_t source_step,
                     const PlaneTarget* targets, std::size_t target_count,
                     std::size_t width, std::size_t rows, bool streaming);
  // Target row r = source row r read from its last byte to its first,
  // `width` bytes each, for `rows` rows, into each of `target_count` targets
  // (1 or 2).
  void (*mirror_plane)(const std::uint8_t* source, std::ptrdiff_t source_step,
                       const PlaneTarget* targets, std::size_t target_count,
                       std::size_t width, std::size_t rows, bool streaming);
  // `count` contiguous bytes.
  void (*copy_bytes)(std::uint8_t* destination, const std::uint8_t* source,
                     std::size_t count, bool streaming);
  // Orders earlier streaming stores before any later store.
  void (*finish_streaming)();
  std::uint32_t features;  // what the set needs, kCpu... bits
  const char* name;
};

namespace plain {
extern const PixelKernels kKernels;
}
#if defined(__x86_64__) || defined(__i386__)
namespace sse2 {
extern const PixelKernels kKernels;
}
namespace avx2 {
extern const PixelKernels kKernels;
}
#endif

// The set for this processor, chosen on first use (thread-safe) within the
// features MaskCpuFeaturesForTesting allows.
const PixelKernels& Kernels();

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PIXELS_KERNELS_H_
