#include "pixels/i420_turn.h"

#include <atomic>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <utility>

#include "layout/i420.h"
#include "pixels/kernels.h"

namespace quillon {
namespace av {
namespace {

// One plane to write: the input (w x h, rows packed), the output's plane
// (rows packed) and, when the picture also goes to a surface, the surface's
// plane, its rows `surface_step` apart.
struct PlaneJob {
  const std::uint8_t* in;
  std::size_t w, h;
  std::uint8_t* out;
  std::uint8_t* surface;  // null: the output alone
  std::ptrdiff_t surface_step;
};

// The walks of a quarter turn into a surface (figures in docs/benchmarks.md):
//
// kTiles: the in-cache transpose order (64 x 64 tiles down strips of 64
// source columns) with every block stored into both targets while it is in
// registers. The tiles' rows start where the surface's rows reach a 64-byte
// line, so that each tile fills whole surface lines: on a grid from the
// plane's first row, a surface that starts 16 bytes into a line has every
// line split between two tiles, and evicted in between.
// kStrips: strips of 64 source columns transposed into the output, each
// strip's rows (in the second-level cache) then copied into the surface in
// whole rows. (Staging 16 x 64 pieces in a 1 KiB buffer in the first-level
// cache and copying them into both targets measured 2.0 to 3.6 x the two
// steps, at every pitch.)
// kTwoSteps: the whole plane transposed into the output, then copied into
// the surface.
//
// The choice (figures in docs/benchmarks.md): the two steps in streaming
// order for pictures above kStreamingTurnBytes (1080p and up: timed one
// after the other with the two in-cache steps, 0.76 to 1.11 x them, and 0.65
// to 0.78 on emptied caches, where the in-cache walks measured 1.08 to 1.26
// and 0.84 to 1.03; at 4K every one-pass walk was 1.5 to 2.8 x slower).
// Below that, strips at surface steps that are a multiple of 1024 (a tile's
// 16 surface rows then fall into two or four first-level sets and evict each
// other); tiles otherwise, except on i686. Run over and over on the same
// buffers, tiles measured 0.73 to 0.86 x the two steps; timed one after the
// other or on emptied caches, every walk below 2 MiB within 0.8 to 1.3.
std::atomic<TurnWalk> forced_walk{TurnWalk::kChosen};

constexpr std::size_t kTile = 64;
constexpr std::ptrdiff_t kAliasingStep = 1024;
constexpr std::uintptr_t kLine = 64;

TurnWalk ChooseWalk(bool streaming, std::ptrdiff_t surface_step) {
  const TurnWalk forced = forced_walk.load(std::memory_order_relaxed);
  if (forced != TurnWalk::kChosen) return forced;
  if (streaming) return TurnWalk::kTwoSteps;
#if defined(__i386__)
  // Eight vector registers: a block stored into two targets spills (tiles
  // measured 1.12 to 3.44 x the two steps with AVX2 under 32-bit Windows,
  // strips 0.83 to 1.05).
  static_cast<void>(surface_step);
  return TurnWalk::kStrips;
#else
  return surface_step % kAliasingStep == 0 ? TurnWalk::kStrips : TurnWalk::kTiles;
#endif
}

// The start of the piece of `length` that begins at `start` in a dimension
// of `size`: the last piece is moved back to end exactly at `size` (its
// overlap is written again with the same bytes), so no piece is shorter than
// min(length, size).
std::size_t PieceStart(std::size_t start, std::size_t length, std::size_t size) {
  return length >= size ? 0 : start + length <= size ? start : size - length;
}
std::size_t PieceLength(std::size_t length, std::size_t size) {
  return length < size ? length : size;
}

// A quarter turn as a transpose: source row r (in reading order), column c
// goes to output row RowOf(c), column r. Clockwise reads the plane from its
// last row up into rows top down; counter-clockwise reads top down into rows
// from the last up. A mirror afterwards reverses each output row, which reads
// the plane the other way up.
struct Transpose {
  const std::uint8_t* source;
  std::ptrdiff_t source_step;
  bool bottom_up;  // output rows from the last to the first
  std::size_t w;   // source columns = output rows
  std::size_t RowOf(std::size_t c) const { return bottom_up ? w - 1 - c : c; }
  // The first output row of the columns [c, c + n).
  std::size_t FirstRowOf(std::size_t c, std::size_t n) const {
    return bottom_up ? w - c - n : c;
  }
  // Row `RowOf(c)`, column r of a target whose rows are `step` apart.
  PlaneTarget Target(std::uint8_t* bits, std::ptrdiff_t step, std::size_t c,
                     std::size_t r) const {
    return {bits + static_cast<std::ptrdiff_t>(RowOf(c)) * step +
                static_cast<std::ptrdiff_t>(r),
            bottom_up ? -step : step};
  }
  const std::uint8_t* From(std::size_t r, std::size_t c) const {
    return source + static_cast<std::ptrdiff_t>(r) * source_step +
           static_cast<std::ptrdiff_t>(c);
  }
};

Transpose TransposeOf(Turn turn, bool mirror, const PlaneJob& job) {
  const bool clockwise = turn == Turn::kClockwise;
  const bool read_bottom_up = clockwise != mirror;
  const auto step = static_cast<std::ptrdiff_t>(job.w);
  return {read_bottom_up ? job.in + (job.h - 1) * job.w : job.in,
          read_bottom_up ? -step : step, !clockwise, job.w};
}

// The first source row (a surface column) at which the surface's rows reach
// a 64-byte line, made at least 32 (a whole block) by a line more; 0 when
// the surface's rows start on lines, or do not share one offset into them.
std::size_t FirstLineRow(const PlaneJob& job) {
  if (job.surface_step % static_cast<std::ptrdiff_t>(kLine) != 0) return 0;
  const std::size_t head =
      (kLine - reinterpret_cast<std::uintptr_t>(job.surface) % kLine) % kLine;
  return head == 0 || head >= 32 ? head : head + kLine;
}

// kTiles: each strip of 64 source columns as the rows before FirstLineRow,
// then the rest, each part walked in tiles from its own first row.
void LineAlignedTiles(const PixelKernels& kernels, const Transpose& t,
                      const PlaneJob& job) {
  const std::size_t w = job.w;
  const std::size_t h = job.h;
  const auto out_step = static_cast<std::ptrdiff_t>(h);
  const std::ptrdiff_t surface_step = job.surface_step;
  const std::size_t head = FirstLineRow(job);
  if (head == 0 || head + kTile > h) {
    const PlaneTarget targets[2] = {t.Target(job.out, out_step, 0, 0),
                                    t.Target(job.surface, surface_step, 0, 0)};
    kernels.transpose_plane(t.source, t.source_step, targets, 2, w, h, false);
    return;
  }
  const std::size_t columns = PieceLength(kTile, w);
  for (std::size_t strip = 0; strip < w; strip += kTile) {
    const std::size_t c = PieceStart(strip, kTile, w);
    for (const auto& [r, rows] : {std::pair{std::size_t{0}, head},
                                  std::pair{head, h - head}}) {
      const PlaneTarget targets[2] = {
          t.Target(job.out, out_step, c, r),
          t.Target(job.surface, surface_step, c, r)};
      kernels.transpose_plane(t.From(r, c), t.source_step, targets, 2,
                              columns, rows, false);
    }
  }
}

void QuarterTurn(const PixelKernels& kernels, const Transpose& t,
                 const PlaneJob& job, bool streaming) {
  const std::size_t w = job.w;
  const std::size_t h = job.h;
  const auto out_step = static_cast<std::ptrdiff_t>(h);
  const PlaneTarget out = t.Target(job.out, out_step, 0, 0);
  if (job.surface == nullptr) {
    kernels.transpose_plane(t.source, t.source_step, &out, 1, w, h, streaming);
    return;
  }
  const std::ptrdiff_t surface_step = job.surface_step;
  switch (ChooseWalk(streaming, surface_step)) {
    case TurnWalk::kChosen:
    case TurnWalk::kTwoSteps: {
      kernels.transpose_plane(t.source, t.source_step, &out, 1, w, h,
                              streaming);
      const PlaneTarget surface{job.surface, surface_step};
      kernels.copy_plane(job.out, out_step, &surface, 1, h, w, streaming);
      return;
    }
    case TurnWalk::kTiles:
      LineAlignedTiles(kernels, t, job);
      return;
    case TurnWalk::kStrips: {
      const std::size_t columns = PieceLength(kTile, w);
      for (std::size_t strip = 0; strip < w; strip += kTile) {
        const std::size_t c = PieceStart(strip, kTile, w);
        const std::size_t first = t.FirstRowOf(c, columns);
        const PlaneTarget target = t.Target(job.out, out_step, c, 0);
        kernels.transpose_plane(t.From(0, c), t.source_step, &target, 1,
                                columns, h, false);
        const PlaneTarget surface{
            job.surface + static_cast<std::ptrdiff_t>(first) * surface_step,
            surface_step};
        kernels.copy_plane(job.out + first * h, out_step, &surface, 1, h,
                           columns, false);
      }
      return;
    }
  }
}

// Codes 0 and 2, mirrored or not: rows copied (or read backwards) in order,
// or from the last up for the flip.
void RowTurn(const PixelKernels& kernels, Turn turn, bool mirror,
             const PlaneJob& job, bool streaming) {
  const auto step = static_cast<std::ptrdiff_t>(job.w);
  const bool flip = turn == Turn::kFlip;
  const std::uint8_t* source = flip ? job.in + (job.h - 1) * job.w : job.in;
  const std::ptrdiff_t source_step = flip ? -step : step;
  const PlaneTarget targets[2] = {{job.out, step},
                                  {job.surface, job.surface_step}};
  const std::size_t count = job.surface != nullptr ? 2 : 1;
  if (mirror) {
    kernels.mirror_plane(source, source_step, targets, count, job.w, job.h,
                         streaming);
  } else {
    kernels.copy_plane(source, source_step, targets, count, job.w, job.h,
                       streaming);
  }
}

}  // namespace

void ForceTurnWalkForTesting(TurnWalk walk) {
  forced_walk.store(walk, std::memory_order_relaxed);
}

void TurnI420(Turn turn, bool mirror, const std::uint8_t* source,
              std::int32_t width, std::int32_t height,
              std::uint8_t* destination, const Yv12Picture* surface) {
  assert(width > 0 && height > 0 && width % 2 == 0 && height % 2 == 0);
  assert(source != nullptr && destination != nullptr);
  const I420Planes p = I420PlanesOf(static_cast<std::size_t>(width),
                                    static_cast<std::size_t>(height));
  const bool streaming =
      p.bytes > (SwapsSides(turn) && surface != nullptr ? kStreamingTurnBytes
                                                        : kStreamingCopyBytes);
  PlaneJob y{source, p.width, p.height, destination, nullptr, 0};
  PlaneJob u{source + p.u_offset, p.chroma_width, p.chroma_height,
             destination + p.u_offset, nullptr, 0};
  PlaneJob v{source + p.v_offset, p.chroma_width, p.chroma_height,
             destination + p.v_offset, nullptr, 0};
  if (surface != nullptr) {
    const std::size_t out_width = SwapsSides(turn) ? p.height : p.width;
    const std::size_t out_height = SwapsSides(turn) ? p.width : p.height;
    assert(surface->bits != nullptr && surface->pitch % 2 == 0);
    assert(static_cast<std::size_t>(surface->pitch) >= out_width);
    static_cast<void>(out_width);
    const Yv12Planes planes = PlanesOf(*surface, out_height);
    const auto pitch = static_cast<std::ptrdiff_t>(planes.pitch);
    y.surface = planes.y;
    y.surface_step = pitch;
    u.surface = planes.u;
    u.surface_step = pitch / 2;
    v.surface = planes.v;
    v.surface_step = pitch / 2;
  }
  const PixelKernels& kernels = Kernels();
  for (const PlaneJob* job : {&y, &u, &v}) {
    if (SwapsSides(turn)) {
      QuarterTurn(kernels, TransposeOf(turn, mirror, *job), *job, streaming);
    } else {
      RowTurn(kernels, turn, mirror, *job, streaming);
    }
  }
  if (streaming) kernels.finish_streaming();
}

}  // namespace av
}  // namespace quillon
