// The cases on which every pixel kernel set is compared with the plain one,
// shared by the native unit test and the Windows kernel check (which runs the
// MinGW build of the kernels under Wine): the sizes, paddings and upload
// shapes, guarded buffers, each call run under the set chosen now, and the
// first differing byte named by plane, row and column.
#ifndef VUROZIZI3R_TESTS_PIXEL_CASES_H_
#define VUROZIZI3R_TESTS_PIXEL_CASES_H_

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "model/rotation.h"
#include "pixels/cpu_features.h"
#include "pixels/kernels.h"
#include "pixels/yv12_copy.h"

namespace quillon {
namespace av {
namespace pixel_cases {

using Bytes = std::vector<std::uint8_t>;
constexpr std::uint8_t kUntouched = 0xA5;
constexpr std::size_t kGuard = 64;

struct Variant {
  std::uint32_t mask;
  std::string name;
};

// The distinct kernel sets that some mask makes the dispatcher choose here;
// the plain set first. Leaves every feature allowed.
inline std::vector<Variant> VariantsOnThisCpu() {
  std::vector<Variant> variants;
  std::set<std::string> seen;
  for (std::uint32_t mask : {0u, kCpuSse2, kCpuSse2 | kCpuAvx2}) {
    MaskCpuFeaturesForTesting(mask);
    if (seen.insert(Kernels().name).second) {
      variants.push_back({mask, Kernels().name});
    }
  }
  MaskCpuFeaturesForTesting(kCpuAllFeatures);
  return variants;
}

// A part of a buffer laid out in rows: `rows` rows of `used` bytes, `step`
// apart, from `offset`.
struct Region {
  std::string plane;
  std::size_t offset, step, used, rows;
};

inline std::vector<Region> I420Regions(std::size_t w, std::size_t h, std::size_t total) {
  const std::size_t cw = w / 2, ch = h / 2;
  return {{"Y", 0, w, w, h},
          {"U", w * h, cw, cw, ch},
          {"V", w * h + cw * ch, cw, cw, ch},
          {"surplus", w * h + 2 * cw * ch, 1, 1, total - (w * h + 2 * cw * ch)}};
}

inline std::vector<Region> Yv12Regions(std::size_t w, std::size_t h, std::size_t pitch) {
  const std::size_t half = pitch / 2;
  return {{"Y", 0, pitch, w, h},
          {"V", pitch * h, half, w / 2, h / 2},
          {"U", pitch * h + pitch * h / 4, half, w / 2, h / 2}};
}

// "plane V row 3 column 17" for byte i of a block laid out by `regions`;
// bytes outside every row's used part are named as such.
inline std::string Where(const std::vector<Region>& regions, std::size_t i) {
  for (const Region& r : regions) {
    if (r.step == 0 || r.rows == 0 || i < r.offset) continue;
    const std::size_t row = (i - r.offset) / r.step;
    const std::size_t column = (i - r.offset) % r.step;
    if (row < r.rows) {
      return "plane " + r.plane + " row " + std::to_string(row) + " column " +
             std::to_string(column) + (column < r.used ? "" : " (beyond the row)");
    }
  }
  return "byte " + std::to_string(i) + " outside every plane";
}

// Compares blocks that carry kGuard guard bytes on each side: empty when they
// are the same, else where the first difference is and both bytes there.
inline std::string FirstDifference(const Bytes& expected, const Bytes& actual,
                                   const std::vector<Region>& regions) {
  if (expected.size() != actual.size()) return "sizes differ";
  for (std::size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] == actual[i]) continue;
    std::string where;
    if (i < kGuard) {
      where = "the guard before the block, byte " + std::to_string(i);
    } else if (i >= expected.size() - kGuard) {
      where = "the guard after the block, byte " + std::to_string(i - (expected.size() - kGuard));
    } else {
      where = Where(regions, i - kGuard);
    }
    return "first difference at " + where + ": expected " + std::to_string(expected[i]) + ", got " +
           std::to_string(actual[i]);
  }
  return {};
}

inline Bytes RandomBytes(std::size_t n, std::uint32_t seed) {
  std::mt19937 random(seed);
  Bytes bytes(n);
  for (auto& b : bytes) b = static_cast<std::uint8_t>(random());
  return bytes;
}

inline Bytes Guarded(std::size_t n) { return Bytes(n + 2 * kGuard, kUntouched); }

// Where the buffers of a call start within a 64-byte line: the kernels take
// their stores to the destination's line boundaries whatever the alignment,
// so every case runs at line starts and at starts 16 and 48 bytes into a line
// (a surface's or a heap block's usual offsets) and at odd ones.
struct Placement {
  std::size_t source, destination, surface;
};
constexpr Placement kPlacements[] = {{0, 0, 0}, {5, 0, 16}, {32, 0, 48}, {48, 16, 7}, {1, 33, 63}};
// The placements a case runs at, to keep the memcheck run short: every one
// for a full case of a picture below a megabyte, else the first misaligned
// one alone (line starts are among the full cases).
inline std::vector<Placement> PlacementsFor(bool full, std::size_t picture_bytes) {
  if (full && picture_bytes < (std::size_t{1} << 20)) {
    return {std::begin(kPlacements), std::end(kPlacements)};
  }
  return {kPlacements[1]};
}

inline std::string NameOf(const Placement& p) {
  return "source +" + std::to_string(p.source) + ", destination +" + std::to_string(p.destination) +
         ", surface +" + std::to_string(p.surface);
}

// A guarded block of n bytes (Guarded's layout) whose first byte after the
// guard lies `offset` bytes into a line of `storage`; Take() answers it in
// Guarded's layout.
class PlacedBlock {
 public:
  PlacedBlock(std::size_t n, std::size_t offset)
      : n_(n), storage_(n + 2 * kGuard + 64, kUntouched) {
    const auto address = reinterpret_cast<std::uintptr_t>(storage_.data() + kGuard);
    start_ = (offset + 64 - address % 64) % 64;
  }
  std::uint8_t* data() { return storage_.data() + start_ + kGuard; }
  Bytes Take() const {
    return Bytes(storage_.begin() + static_cast<std::ptrdiff_t>(start_),
                 storage_.begin() + static_cast<std::ptrdiff_t>(start_ + n_ + 2 * kGuard));
  }

 private:
  std::size_t n_;
  Bytes storage_;
  std::size_t start_ = 0;
};

// A copy of `in` starting `offset` bytes into a line (kept alive by `storage`).
inline const std::uint8_t* PlacedCopy(const Bytes& in, std::size_t offset, Bytes& storage) {
  storage.assign(in.size() + 64, 0);
  const auto address = reinterpret_cast<std::uintptr_t>(storage.data());
  std::uint8_t* start = storage.data() + (offset + 64 - address % 64) % 64;
  std::copy(in.begin(), in.end(), start);
  return start;
}

struct Size {
  std::int32_t width, height;
};

// Sizes below one block, planes 2 and 18 pixels thin either way, sizes that
// leave odd tiles and bands (and odd chroma planes: 1282 x 722 has 641 x 361
// chroma), heights between one SSE2 and one AVX2 block, full frames, and one
// frame above the streaming threshold that fits none of its bands.
constexpr Size kSizes[] = {{2, 2},       {4, 2},       {6, 4},      {2, 1080},   {1080, 2},
                           {18, 722},    {722, 18},    {18, 18},    {34, 18},    {32, 62},
                           {66, 130},    {130, 66},    {1282, 722}, {722, 1282}, {1280, 720},
                           {1920, 1080}, {2050, 1026}, {3842, 2178}};

// Surplus bytes after the picture, for ApplyRotation and for the one pass.
constexpr std::size_t kRotationSurplus = 29;
constexpr std::size_t kOnePassSurplus = 7;

// The surface's luma pitch beyond the output width: none, a little, a lot,
// and an odd one (its chroma rows are not a whole step apart).
constexpr std::int32_t kPaddings[] = {0, 2, 64, 3};

// Frames of megabytes are run with this padding only.
constexpr std::int32_t kLargeFramePadding = 64;
constexpr std::size_t kLargeFrameBytes = std::size_t{2} << 20;

// The upload's copy alone, odd pitches included.
struct UploadCase {
  std::int32_t width, height, pitch;
};
constexpr UploadCase kUploadCases[] = {{2, 2, 2},  {4, 2, 8},          {18, 2, 18},
                                       {2, 18, 4}, {1920, 1080, 2048}, {1282, 722, 1283},
                                       {6, 4, 9},  {4, 2, 5},          {3842, 2178, 3850}};

inline std::size_t PictureBytes(Size s) {
  return static_cast<std::size_t>(s.width) * s.height * 3 / 2;
}

// Mirrored frames of megabytes run only when they stream (the mirror's
// streaming stores); below that the smaller sizes take the same paths.
// Of a streaming one, codes 0 and 2 (mirrored quarter turns are the
// transposes, compared unmirrored).
inline bool SkipsMirror(bool mirror, Size s, std::uint32_t code) {
  if (!mirror || PictureBytes(s) <= kLargeFrameBytes) return false;
  return PictureBytes(s) <= kStreamingCopyBytes || code == 1 || code == 3;
}

inline Size OutputSize(std::uint32_t code, Size s) {
  return code == 1 || code == 3 ? Size{s.height, s.width} : s;
}

inline std::string Name(const std::string& set, std::uint32_t code, Size s) {
  return set + ", code " + std::to_string(code) + " at " + std::to_string(s.width) + "x" +
         std::to_string(s.height);
}

// Each of the following runs one call under the kernel set chosen now, into
// guarded buffers.

inline Bytes RunRotation(std::uint32_t code, const Bytes& in, Size s,
                         const Placement& at = kPlacements[0], bool mirror = false) {
  Bytes source;
  const std::uint8_t* from = PlacedCopy(in, at.source, source);
  PlacedBlock out(in.size(), at.destination);
  ApplyRotation(code, from, static_cast<std::uint32_t>(in.size()), s.width, s.height, out.data(),
                mirror);
  return out.Take();
}

struct OnePassResult {
  Bytes retained, surface;
  PictureSize size;
};

inline std::size_t SurfaceBytes(Size out, std::int32_t pitch) {
  return static_cast<std::size_t>(pitch) * out.height * 3 / 2 + 2;
}

inline OnePassResult RunOnePass(std::uint32_t code, const Bytes& in, Size s, std::int32_t pitch,
                                const Placement& at = kPlacements[0], bool mirror = false) {
  Bytes source;
  const std::uint8_t* from = PlacedCopy(in, at.source, source);
  PlacedBlock retained(in.size(), at.destination);
  PlacedBlock surface(SurfaceBytes(OutputSize(code, s), pitch), at.surface);
  OnePassResult r{{}, {}, {}};
  r.size = ApplyRotationAndCopyToYv12(code, from, static_cast<std::uint32_t>(in.size()), s.width,
                                      s.height, retained.data(), Yv12Picture{surface.data(), pitch},
                                      mirror);
  r.retained = retained.Take();
  r.surface = surface.Take();
  return r;
}

// The two steps the one pass stands for: ApplyRotation, then the upload
// from the retained buffer.
inline OnePassResult RunRotationThenUpload(std::uint32_t code, const Bytes& in, Size s,
                                           std::int32_t pitch, bool mirror = false) {
  const Size out = OutputSize(code, s);
  OnePassResult r{
      RunRotation(code, in, s, kPlacements[0], mirror), Guarded(SurfaceBytes(out, pitch)), {}};
  CopyI420ToYv12(r.retained.data() + kGuard, out.width, out.height,
                 Yv12Picture{r.surface.data() + kGuard, pitch});
  r.size = {static_cast<std::uint32_t>(out.width), static_cast<std::uint32_t>(out.height)};
  return r;
}

inline Bytes RunUpload(const UploadCase& c, const Bytes& in, const Placement& at = kPlacements[0]) {
  Bytes source;
  const std::uint8_t* from = PlacedCopy(in, at.source, source);
  PlacedBlock out(static_cast<std::size_t>(c.pitch) * c.height * 3 / 2 + 2, at.surface);
  CopyI420ToYv12(from, c.width, c.height, Yv12Picture{out.data(), c.pitch});
  return out.Take();
}

// Which cases a run compares: all of them, or with VUROZIZI3R_CASE_SHARD=I/N
// (0 <= I < N) every N-th case from the I-th, so that a slow run (memcheck,
// the sanitizers) can be split across processes; each case is counted, taken
// or not, in the same order, so the N shards together compare every case once.
class CaseShard {
 public:
  CaseShard() {
    const char* text = std::getenv("VUROZIZI3R_CASE_SHARD");
    if (text == nullptr) return;
    char* end = nullptr;
    const long index = std::strtol(text, &end, 10);
    if (end == text || *end != '/') return;
    const long count = std::strtol(end + 1, nullptr, 10);
    if (count < 1 || index < 0 || index >= count) return;
    index_ = static_cast<unsigned long>(index);
    count_ = static_cast<unsigned long>(count);
  }
  // Whether the next case is this run's.
  bool Takes() { return next_++ % count_ == index_; }

 private:
  unsigned long index_ = 0;
  unsigned long count_ = 1;
  unsigned long next_ = 0;
};

// The comparisons every kernel set goes through. Each case is handed to
// report(set, name, difference): the set's name, the case's name, and the
// first difference from the plain kernels (empty when they agree). The plain
// set itself is reported only where its own path differs (the one pass).

// ApplyRotation with surplus bytes, mirrored and not: code 0 unmirrored
// copies them, the others leave the destination's surplus as it was.
template <typename Report>
void CompareRotations(const std::vector<Variant>& variants, Report report) {
  std::uint32_t seed = 11;
  CaseShard shard;
  for (const Size s : kSizes) {
    const std::uint32_t size_seed = seed++;
    Bytes in;  // made for the first case of this shard at this size
    for (std::uint32_t code = 0; code <= 3; ++code) {
      for (const bool mirror : {false, true}) {
        if (SkipsMirror(mirror, s, code)) continue;
        if (!shard.Takes()) continue;
        if (in.empty()) in = RandomBytes(PictureBytes(s) + kRotationSurplus, size_seed);
        MaskCpuFeaturesForTesting(0);
        const Bytes expected = RunRotation(code, in, s, kPlacements[0], mirror);
        const Size out = OutputSize(code, s);
        const auto regions = I420Regions(out.width, out.height, in.size());
        for (const Variant& v : variants) {
          if (v.mask == 0) continue;
          MaskCpuFeaturesForTesting(v.mask);
          for (const Placement& at : PlacementsFor(!mirror, PictureBytes(s))) {
            report(
                v.name,
                "rotation, " + Name(v.name, code, s) + (mirror ? " mirrored, " : ", ") + NameOf(at),
                FirstDifference(expected, RunRotation(code, in, s, at, mirror), regions));
          }
        }
      }
    }
  }
}

// One pass into the retained buffer and a YV12 surface, against the plain
// kernels' two steps (rotation, then the upload from the retained buffer).
template <typename Report>
void CompareOnePasses(const std::vector<Variant>& variants, Report report) {
  std::uint32_t seed = 41;
  CaseShard shard;
  for (const Size s : kSizes) {
    const std::uint32_t size_seed = seed++;
    Bytes in;  // made for the first case of this shard at this size
    for (std::uint32_t code = 0; code <= 3; ++code) {
      const Size out = OutputSize(code, s);
      for (const std::int32_t padding : kPaddings) {
        for (const bool mirror : {false, true}) {
          // The one pass mirrors with the rotation's kernels: mirrored at one
          // padding, frames of megabytes unmirrored.
          if (mirror && (PictureBytes(s) > kLargeFrameBytes || padding != kLargeFramePadding)) {
            continue;
          }
          // Frames of megabytes with one padding only (the memcheck run).
          if (PictureBytes(s) > kLargeFrameBytes && padding != kLargeFramePadding) continue;
          if (!shard.Takes()) continue;
          if (in.empty()) in = RandomBytes(PictureBytes(s) + kOnePassSurplus, size_seed);
          const std::int32_t pitch = out.width + padding;
          MaskCpuFeaturesForTesting(0);
          const OnePassResult expected = RunRotationThenUpload(code, in, s, pitch, mirror);
          const auto retained_regions = I420Regions(out.width, out.height, in.size());
          const auto surface_regions = Yv12Regions(out.width, out.height, pitch);
          for (const Variant& v : variants) {
            MaskCpuFeaturesForTesting(v.mask);
            // Every placement at one padding, unmirrored; the row and block
            // kernels themselves are the rotation's, compared above.
            const bool full = !mirror && padding == kLargeFramePadding;
            for (const Placement& at : PlacementsFor(full, PictureBytes(s))) {
              const OnePassResult actual = RunOnePass(code, in, s, pitch, at, mirror);
              std::string difference;
              if (actual.size.width != expected.size.width ||
                  actual.size.height != expected.size.height) {
                difference = "answered " + std::to_string(actual.size.width) + "x" +
                             std::to_string(actual.size.height);
              } else {
                difference = FirstDifference(expected.retained, actual.retained, retained_regions);
                if (!difference.empty()) {
                  difference = "retained buffer, " + difference;
                } else {
                  difference = FirstDifference(expected.surface, actual.surface, surface_regions);
                  if (!difference.empty()) difference = "surface, " + difference;
                }
              }
              report(v.name,
                     "one pass, " + Name(v.name, code, s) + (mirror ? " mirrored" : "") +
                         ", pitch " + std::to_string(pitch) + ", " + NameOf(at),
                     difference);
            }
          }
        }
      }
    }
  }
}

// The upload's copy, odd sizes and pitches included.
template <typename Report>
void CompareUploads(const std::vector<Variant>& variants, Report report) {
  CaseShard shard;
  for (const UploadCase& c : kUploadCases) {
    if (!shard.Takes()) continue;
    const Bytes in = RandomBytes(static_cast<std::size_t>(c.width) * c.height * 3 / 2 + 4, 8);
    MaskCpuFeaturesForTesting(0);
    const Bytes expected = RunUpload(c, in);
    const auto regions = Yv12Regions(c.width, c.height, c.pitch);
    for (const Variant& v : variants) {
      if (v.mask == 0) continue;
      MaskCpuFeaturesForTesting(v.mask);
      for (const Placement& at : kPlacements) {
        report(v.name,
               "upload, " + v.name + " at " + std::to_string(c.width) + "x" +
                   std::to_string(c.height) + " pitch " + std::to_string(c.pitch) + ", " +
                   NameOf(at),
               FirstDifference(expected, RunUpload(c, in, at), regions));
      }
    }
  }
}

}  // namespace pixel_cases
}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_TESTS_PIXEL_CASES_H_
