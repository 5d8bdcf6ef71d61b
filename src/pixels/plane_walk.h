// The orders in which a transpose walks a plane, shared by every kernel set.
// Each kernel file includes it into its own translation unit (everything here
// has internal linkage), so code built for one instruction set never stands in
// for another's.
#ifndef VUROZIZI3R_PIXELS_PLANE_WALK_H_
#define VUROZIZI3R_PIXELS_PLANE_WALK_H_

#include <cstddef>
#include <cstdint>

#include "pixels/kernels.h"

namespace quillon {
namespace av {
namespace {

// Offsets within one plane. A plane lies inside a buffer that shares the
// address space with a second one at least as large, so every in-plane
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

// Target row c, column r = source row r, column c for a `columns` x `rows`
// rectangle, one byte at a time.
inline void TransposeBytes(const std::uint8_t* source, std::ptrdiff_t source_step,
                           std::uint8_t* target, std::ptrdiff_t target_step,
                           std::size_t columns, std::size_t rows) {
  for (std::size_t c = 0; c < columns; ++c) {
    std::uint8_t* out = At(target, c, target_step, 0);
    const std::uint8_t* in = source + c;
    for (std::size_t r = 0; r < rows; ++r) {
      out[r] = *in;
      in += source_step;
    }
  }
}

// Where one block's target rows go: the same rows of one or of two targets
// (the retained buffer and the surface), each stored while in registers.
template <std::size_t kCount>
struct BlockOut {
  std::uint8_t* at[kCount];
  std::ptrdiff_t step[kCount];
  // Stores the next target row through store(address) into every target.
  template <typename Store>
  void Row(Store store) {
    for (std::size_t t = 0; t < kCount; ++t) {
      store(at[t]);
      at[t] += step[t];
    }
  }
  BlockOut Shifted(std::ptrdiff_t columns) const {
    BlockOut shifted = *this;
    for (std::size_t t = 0; t < kCount; ++t) shifted.at[t] += columns;
    return shifted;
  }
};

// Target row c, column r of each of the kCount targets.
template <std::size_t kCount>
inline BlockOut<kCount> BlockOutOf(const PlaneTarget* targets, std::size_t r,
                                   std::size_t c) {
  BlockOut<kCount> out{};
  for (std::size_t t = 0; t < kCount; ++t) {
    out.at[t] = At(targets[t].bits, c, targets[t].step, r);
    out.step[t] = targets[t].step;
  }
  return out;
}

// Origin of the block that starts at `start` along a dimension of `size` >=
// `block`: the last block is moved back to end exactly at `size`. The overlap
// writes bytes again with the values they already hold.
inline std::size_t BlockStart(std::size_t start, std::size_t block,
                              std::size_t size) {
  return start + block <= size ? start : size - block;
}

// The end of a tile or band that starts at `start`, at most `limit`.
inline std::size_t EndOf(std::size_t start, std::size_t length,
                         std::size_t limit) {
  return length < limit - start ? start + length : limit;
}

constexpr std::size_t kTileColumns = 64;
constexpr std::size_t kTileRows = 64;
constexpr std::size_t kBandColumns = 1024;
constexpr std::size_t kBandRows = 512;

// Calls strip(row, column, blocks) for runs of blocks of kBlockColumns x
// kBlockRows source bytes, each run `blocks` blocks one below another from
// source row `row`, together covering a plane of at least one block. Each
// strip of kBlockColumns source columns is walked down its rows, so that
// consecutive blocks write the next bytes of the same target rows; a run
// lets the block kernel keep its pointers in registers from one block to the
// next.
//
// In-cache order: 64 x 64 tiles, whose source and target lines stay in the
// first-level cache. Streaming order: bands of 1024 x 512, so every target row
// is written in runs of 512 bytes that the hardware prefetcher follows, while
// the band's source lines are reused from the second-level cache by the next
// strips.
template <std::size_t kBlockColumns, std::size_t kBlockRows, typename Strip>
inline void WalkStrips(std::size_t columns, std::size_t rows, bool streaming,
                       Strip strip) {
  const std::size_t tile_columns = streaming ? kBandColumns : kTileColumns;
  const std::size_t tile_rows = streaming ? kBandRows : kTileRows;
  for (std::size_t tile_c = 0; tile_c < columns; tile_c += tile_columns) {
    const std::size_t end_c = EndOf(tile_c, tile_columns, columns);
    for (std::size_t tile_r = 0; tile_r < rows; tile_r += tile_rows) {
      const std::size_t end_r = EndOf(tile_r, tile_rows, rows);
      const std::size_t whole = (end_r - tile_r) / kBlockRows;
      // Only the plane's last tile can end inside a block: that block is
      // moved back to end at the last row.
      const bool rest = (end_r - tile_r) % kBlockRows != 0;
      for (std::size_t c = tile_c; c < end_c; c += kBlockColumns) {
        const std::size_t block_c = BlockStart(c, kBlockColumns, columns);
        if (whole != 0) strip(tile_r, block_c, whole);
        if (rest) strip(end_r - kBlockRows, block_c, 1);
      }
    }
  }
}

// Calls block(row, column) for every block of WalkStrips's walk.
template <std::size_t kBlockColumns, std::size_t kBlockRows, typename Block>
inline void WalkBlocks(std::size_t columns, std::size_t rows, bool streaming,
                       Block block) {
  WalkStrips<kBlockColumns, kBlockRows>(
      columns, rows, streaming,
      [&block](std::size_t r, std::size_t c, std::size_t blocks) {
        for (std::size_t i = 0; i < blocks; ++i) block(r + i * kBlockRows, c);
      });
}

}  // namespace
}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PIXELS_PLANE_WALK_H_
