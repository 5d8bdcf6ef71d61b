#include "model/rotation.h"

#include "model/i420.h"
#include "model/row_copy.h"

#include <cstddef>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quillon {
namespace av {
namespace {

// Offsets within one plane. A plane lies inside a buffer that shares the
// address space with a second buffer at least as large, so every in-plane
// offset fits in ptrdiff_t, also on 32-bit targets.
inline const std::uint8_t* At(const std::uint8_t* base, std::size_t row,
                              std::ptrdiff_t step, std::size_t column) {
  return base + static_cast<std::ptrdiff_t>(row) * step +
         static_cast<std::ptrdiff_t>(column);
}
inline std::uint8_t* At(std::uint8_t* base, std::size_t row,
                        std::ptrdiff_t step, std::size_t column) {
  return base + static_cast<std::ptrdiff_t>(row) * step +
         static_cast<std::ptrdiff_t>(column);
}

// 16 x 16 byte blocks, walked in one of two orders (see TransposePlane).
constexpr std::size_t kBlock = 16;
constexpr std::size_t kTileColumns = 64;
constexpr std::size_t kTileRows = 64;
constexpr std::size_t kBandColumns = 1024;
constexpr std::size_t kBandRows = 512;
// Frames above kStreamingCopyBytes (source and destination together well
// beyond a share of the last-level cache) are walked in the streaming order.

// dst row c, column r = src row r, column c, for a rows x columns rectangle.
void TransposeScalar(const std::uint8_t* src, std::ptrdiff_t src_step,
                     std::uint8_t* dst, std::ptrdiff_t dst_step,
                     std::size_t columns, std::size_t rows) {
  for (std::size_t c = 0; c < columns; ++c) {
    std::uint8_t* out = At(dst, c, dst_step, 0);
    const std::uint8_t* in = src + c;
    for (std::size_t r = 0; r < rows; ++r) {
      out[r] = *in;
      in += src_step;
    }
  }
}

#if defined(__SSE2__)

// 16 x 16 bytes: four rounds of interleaving (bytes, words, double words,
// quad words) of row pairs turn 16 rows into 16 columns.
inline void TransposeBlock(const std::uint8_t* src, std::ptrdiff_t src_step,
                           std::uint8_t* dst, std::ptrdiff_t dst_step) {
  __m128i a[16];
  for (int i = 0; i < 16; ++i) {
    a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    src += src_step;
  }
  // b[2i], b[2i+1]: rows 2i and 2i+1 interleaved, columns 0-7 and 8-15.
  __m128i b[16];
  for (std::ptrdiff_t i = 0; i < 8; ++i) {
    b[2 * i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
    b[2 * i + 1] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
  }
  // c[4g + j]: columns 4j..4j+3 of rows 4g..4g+3.
  __m128i c[16];
  for (std::ptrdiff_t g = 0; g < 4; ++g) {
    const __m128i* p = b + 4 * g;
    c[4 * g + 0] = _mm_unpacklo_epi16(p[0], p[2]);
    c[4 * g + 1] = _mm_unpackhi_epi16(p[0], p[2]);
    c[4 * g + 2] = _mm_unpacklo_epi16(p[1], p[3]);
    c[4 * g + 3] = _mm_unpackhi_epi16(p[1], p[3]);
  }
  // d[8h + k]: columns 2k, 2k+1 of rows 8h..8h+7.
  __m128i d[16];
  for (std::ptrdiff_t h = 0; h < 2; ++h) {
    const __m128i* p = c + 8 * h;
    for (std::ptrdiff_t j = 0; j < 4; ++j) {
      d[8 * h + 2 * j] = _mm_unpacklo_epi32(p[j], p[j + 4]);
      d[8 * h + 2 * j + 1] = _mm_unpackhi_epi32(p[j], p[j + 4]);
    }
  }
  for (int k = 0; k < 8; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_unpacklo_epi64(d[k], d[k + 8]));
    dst += dst_step;
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst),
                     _mm_unpackhi_epi64(d[k], d[k + 8]));
    dst += dst_step;
  }
}

#else

// Portable 16 x 16 block.
inline void TransposeBlock(const std::uint8_t* src, std::ptrdiff_t src_step,
                           std::uint8_t* dst, std::ptrdiff_t dst_step) {
  TransposeScalar(src, src_step, dst, dst_step, kBlock, kBlock);
}

#endif

// Block origin number `index` along a dimension of `size` >= kBlock: blocks
// at 0, 16, 32, ..., the last one moved back to end exactly at `size`. The
// overlap rewrites bytes with the values they already got.
inline std::size_t BlockStart(std::size_t start, std::size_t size) {
  return start + kBlock <= size ? start : size - kBlock;
}

// The end of a tile or band that starts at `start`, at most `limit`.
inline std::size_t EndOf(std::size_t start, std::size_t length,
                         std::size_t limit) {
  return length < limit - start ? start + length : limit;
}

// dst row c, column r = src row r, column c for a plane of `columns` x `rows`
// source bytes; src_step and dst_step are the distances between rows (either
// may be negative to read or write the plane bottom up).
//
// In-cache order: 64 x 64 tiles, each read as 16-row bands of whole cache
// lines, so source and destination lines of a tile stay in the first-level
// cache. Streaming order: bands of 1024 x 512, walked 16 source columns at a
// time down all 512 rows, so every destination row is written in runs of 512
// bytes that the hardware prefetcher follows; the source lines of a band are
// reused from the second-level cache by the next three 16-column strips.
void TransposePlane(const std::uint8_t* src, std::ptrdiff_t src_step,
                    std::uint8_t* dst, std::ptrdiff_t dst_step,
                    std::size_t columns, std::size_t rows, bool streaming) {
  if (columns < kBlock || rows < kBlock) {
    TransposeScalar(src, src_step, dst, dst_step, columns, rows);
    return;
  }
  const auto block = [&](std::size_t r, std::size_t c) {
    const std::size_t block_r = BlockStart(r, rows);
    const std::size_t block_c = BlockStart(c, columns);
    TransposeBlock(At(src, block_r, src_step, block_c), src_step,
                   At(dst, block_c, dst_step, block_r), dst_step);
  };
  if (streaming) {
    for (std::size_t band_c = 0; band_c < columns; band_c += kBandColumns) {
      const std::size_t end_c = EndOf(band_c, kBandColumns, columns);
      for (std::size_t band_r = 0; band_r < rows; band_r += kBandRows) {
        const std::size_t end_r = EndOf(band_r, kBandRows, rows);
        for (std::size_t c = band_c; c < end_c; c += kBlock) {
          for (std::size_t r = band_r; r < end_r; r += kBlock) block(r, c);
        }
      }
    }
    return;
  }
  for (std::size_t tile_c = 0; tile_c < columns; tile_c += kTileColumns) {
    const std::size_t end_c = EndOf(tile_c, kTileColumns, columns);
    for (std::size_t tile_r = 0; tile_r < rows; tile_r += kTileRows) {
      const std::size_t end_r = EndOf(tile_r, kTileRows, rows);
      for (std::size_t r = tile_r; r < end_r; r += kBlock) {
        for (std::size_t c = tile_c; c < end_c; c += kBlock) block(r, c);
      }
    }
  }
}

// The three planes of a tightly packed I420 buffer.
struct Planes {
  std::size_t width;         // luma
  std::size_t height;
  std::size_t chroma_width;  // width / 2
  std::size_t chroma_height;
  std::size_t u_offset;
  std::size_t v_offset;
  bool streaming;  // too large to stay in cache: walk in the streaming order
};

Planes PlanesOf(std::int32_t width, std::int32_t height) {
  Planes p{};
  p.width = static_cast<std::size_t>(width);
  p.height = static_cast<std::size_t>(height);
  p.chroma_width = p.width / 2;
  p.chroma_height = p.height / 2;
  p.u_offset = p.width * p.height;
  p.v_offset = p.u_offset + p.chroma_width * p.chroma_height;
  p.streaming =
      p.v_offset + p.chroma_width * p.chroma_height > kStreamingCopyBytes;
  return p;
}

// Clockwise: output row y is input column y read from the bottom up, i.e. a
// transpose of the plane read from its last row to its first.
void RotatePlaneClockwise(const std::uint8_t* in, std::uint8_t* out,
                          std::size_t w, std::size_t h, bool streaming) {
  if (w == 0 || h == 0) return;
  const std::ptrdiff_t step = static_cast<std::ptrdiff_t>(w);
  TransposePlane(At(in, h - 1, step, 0), -step, out,
                 static_cast<std::ptrdiff_t>(h), w, h, streaming);
}

// Counter-clockwise: output row y is input column w-1-y read top down, i.e. a
// transpose written from the output's last row to its first.
void RotatePlaneCounterClockwise(const std::uint8_t* in, std::uint8_t* out,
                                 std::size_t w, std::size_t h,
                                 bool streaming) {
  if (w == 0 || h == 0) return;
  const std::ptrdiff_t out_step = static_cast<std::ptrdiff_t>(h);
  TransposePlane(in, static_cast<std::ptrdiff_t>(w), At(out, w - 1, out_step, 0),
                 -out_step, w, h, streaming);
}

// Output row r is input row h-1-r: one row copy per row.
void FlipPlane(const std::uint8_t* in, std::uint8_t* out, std::size_t w,
               std::size_t h, bool streaming) {
  if (w == 0) return;
  const std::uint8_t* row = in + w * h;
  for (std::size_t r = 0; r < h; ++r) {
    row -= w;
    CopyRow(out + r * w, row, w, streaming);
  }
}

using PlaneRoutine = void (*)(const std::uint8_t* in, std::uint8_t* out,
                             std::size_t w, std::size_t h, bool streaming);

// Applies one per-plane mapping to Y, then U, then V; every plane keeps its
// offset, only its row length changes.
void ForEachPlane(PlaneRoutine routine, const std::uint8_t* source,
                  std::int32_t width, std::int32_t height,
                  std::uint8_t* destination) {
  if (width <= 0 || height <= 0) return;
  const Planes p = PlanesOf(width, height);
  routine(source, destination, p.width, p.height, p.streaming);
  routine(source + p.u_offset, destination + p.u_offset, p.chroma_width,
          p.chroma_height, p.streaming);
  routine(source + p.v_offset, destination + p.v_offset, p.chroma_width,
          p.chroma_height, p.streaming);
  if (p.streaming) FinishStreaming();
}

}  // namespace

void RotateI420Clockwise(const std::uint8_t* source, std::int32_t width,
                         std::int32_t height, std::uint8_t* destination) {
  ForEachPlane(RotatePlaneClockwise, source, width, height, destination);
}

void FlipI420Vertically(const std::uint8_t* source, std::int32_t width,
                        std::int32_t height, std::uint8_t* destination) {
  ForEachPlane(FlipPlane, source, width, height, destination);
}

void RotateI420CounterClockwise(const std::uint8_t* source,
                                std::int32_t width, std::int32_t height,
                                std::uint8_t* destination) {
  ForEachPlane(RotatePlaneCounterClockwise, source, width, height,
               destination);
}

namespace {

// Both buffers present and a whole picture of bytes.
bool IsSafeI420(const std::uint8_t* source, std::uint32_t data_size,
                std::int32_t width, std::int32_t height,
                const std::uint8_t* destination) {
  return source != nullptr && destination != nullptr &&
         IsWholeI420(width, height, data_size);
}

}  // namespace

PictureSize ApplyRotation(std::uint32_t rotation, const std::uint8_t* source,
                          std::uint32_t data_size, std::int32_t width,
                          std::int32_t height, std::uint8_t* destination) {
  if (rotation > kRotateCounterClockwise) return {0, 0};
  if (!IsSafeI420(source, data_size, width, height, destination)) {
    return {0, 0};
  }
  const std::uint32_t w = static_cast<std::uint32_t>(width);
  const std::uint32_t h = static_cast<std::uint32_t>(height);
  switch (rotation) {
    case kRotate0: {
      const bool streaming = data_size > kStreamingCopyBytes;
      CopyRow(destination, source, data_size, streaming);
      if (streaming) FinishStreaming();
      return {w, h};
    }
    case kRotateClockwise:
      RotateI420Clockwise(source, width, height, destination);
      return {h, w};
    case kFlipVertically:
      FlipI420Vertically(source, width, height, destination);
      return {w, h};
    default:
      RotateI420CounterClockwise(source, width, height, destination);
      return {h, w};
  }
}

}  // namespace av
}  // namespace quillon
