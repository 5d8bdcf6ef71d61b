// The pixel kernels as this build compiles them (the 64- or the 32-bit
// MinGW build of the DLL's kernel sources), every set the processor has
// against the plain one, byte for byte, on the cases of the native unit test
// (tests/pixel_cases). A console program without a test framework, run under
// Wine by run_kernel_check.py.
//
// Prints the kernel sets found, one line per failing case (set, case, and
// the plane, row and column of the first differing byte), and how many cases
// of each set passed. Exits 1 when any case failed.
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "pixel_cases/pixel_cases.h"

namespace {

using namespace quillon::av;
using namespace quillon::av::pixel_cases;

struct Tally {
  int passed = 0;
  int failed = 0;
};

class Check {
 public:
  Check() : variants_(VariantsOnThisCpu()) {}

  const std::vector<Variant>& variants() const { return variants_; }

  // Counts one case of `set`; a non-empty `difference` fails it.
  void Count(const std::string& set, const std::string& name, const std::string& difference) {
    Tally& tally = tallies_[set];
    if (difference.empty()) {
      ++tally.passed;
      return;
    }
    ++tally.failed;
    std::printf("FAIL %s: %s\n", name.c_str(), difference.c_str());
    std::fflush(stdout);
  }

  void Rotation() {
    std::uint32_t seed = 11;
    for (const Size s : kSizes) {
      const Bytes in = RandomBytes(PictureBytes(s) + kRotationSurplus, seed++);
      for (std::uint32_t code = 0; code <= 3; ++code) {
        MaskCpuFeaturesForTesting(0);
        const Bytes expected = RunRotation(code, in, s);
        const Size out = OutputSize(code, s);
        const auto regions = I420Regions(out.width, out.height, in.size());
        for (const Variant& v : variants_) {
          if (v.mask == 0) continue;
          MaskCpuFeaturesForTesting(v.mask);
          Count(v.name, "rotation, " + Name(v.name, code, s),
                FirstDifference(expected, RunRotation(code, in, s), regions));
        }
      }
    }
  }

  // The one pass against the plain kernels' rotation and then upload; the
  // plain set's one pass too.
  void OnePass() {
    std::uint32_t seed = 41;
    for (const Size s : kSizes) {
      const Bytes in = RandomBytes(PictureBytes(s) + kOnePassSurplus, seed++);
      for (std::uint32_t code = 0; code <= 3; ++code) {
        const Size out = OutputSize(code, s);
        for (const std::int32_t padding : kPaddings) {
          if (PictureBytes(s) > kLargeFrameBytes && padding != kLargeFramePadding) continue;
          const std::int32_t pitch = out.width + padding;
          MaskCpuFeaturesForTesting(0);
          const OnePassResult expected = RunRotationThenUpload(code, in, s, pitch);
          const auto retained_regions = I420Regions(out.width, out.height, in.size());
          const auto surface_regions = Yv12Regions(out.width, out.height, pitch);
          for (const Variant& v : variants_) {
            MaskCpuFeaturesForTesting(v.mask);
            const OnePassResult actual = RunOnePass(code, in, s, pitch);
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
            Count(v.name,
                  "one pass, " + Name(v.name, code, s) + ", pitch " + std::to_string(pitch),
                  difference);
          }
        }
      }
    }
  }

  void Upload() {
    for (const UploadCase& c : kUploadCases) {
      const Bytes in = RandomBytes(static_cast<std::size_t>(c.width) * c.height * 3 / 2 + 4, 8);
      MaskCpuFeaturesForTesting(0);
      const Bytes expected = RunUpload(c, in);
      const auto regions = Yv12Regions(c.width, c.height, c.pitch);
      for (const Variant& v : variants_) {
        if (v.mask == 0) continue;
        MaskCpuFeaturesForTesting(v.mask);
        Count(v.name,
              "upload, " + v.name + " at " + std::to_string(c.width) + "x" +
                  std::to_string(c.height) + " pitch " + std::to_string(c.pitch),
              FirstDifference(expected, RunUpload(c, in), regions));
      }
    }
  }

  // "plain 76 passed, SSE2 ..." ; false when any case failed.
  bool Report() const {
    bool ok = true;
    std::printf("%d-bit kernels:", static_cast<int>(sizeof(void*) * 8));
    for (const Variant& v : variants_) {
      const auto found = tallies_.find(v.name);
      const Tally tally = found == tallies_.end() ? Tally{} : found->second;
      std::printf(" %s %d passed", v.name.c_str(), tally.passed);
      if (tally.failed != 0) std::printf(" %d failed", tally.failed);
      std::printf(v.name == variants_.back().name ? "\n" : ",");
      ok = ok && tally.failed == 0 && tally.passed != 0;
    }
    return ok;
  }

 private:
  std::vector<Variant> variants_;
  std::map<std::string, Tally> tallies_;
};

}  // namespace

int main() {
  Check check;
  std::printf("kernel sets on this processor:");
  for (const Variant& v : check.variants()) std::printf(" %s", v.name.c_str());
  std::printf("\n");
  std::fflush(stdout);
  check.Rotation();
  check.OnePass();
  check.Upload();
  MaskCpuFeaturesForTesting(kCpuAllFeatures);
  const bool ok = check.Report();
  std::fflush(stdout);
  return ok ? 0 : 1;
}
