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

  void Run() {
    const auto count = [this](const std::string& set, const std::string& name,
                              const std::string& difference) { Count(set, name, difference); };
    CompareRotations(variants_, count);
    CompareOnePasses(variants_, count);
    CompareUploads(variants_, count);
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
  check.Run();
  MaskCpuFeaturesForTesting(kCpuAllFeatures);
  const bool ok = check.Report();
  std::fflush(stdout);
  return ok ? 0 : 1;
}
