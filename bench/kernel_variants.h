// The kernel sets this processor has, reached by narrowing the dispatcher as
// the kernel tests do, so one run measures every set side by side.
#ifndef VUROZIZI3R_BENCH_KERNEL_VARIANTS_H_
#define VUROZIZI3R_BENCH_KERNEL_VARIANTS_H_

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "pixels/cpu_features.h"
#include "pixels/kernels.h"

namespace bench {

struct KernelVariant {
  std::uint32_t mask;  // for MaskCpuFeaturesForTesting
  std::string name;    // "plain", "SSE2", "AVX2"
};

// The distinct sets, plain first.
inline std::vector<KernelVariant> KernelVariants() {
  std::vector<KernelVariant> variants;
  std::set<std::string> seen;
  for (std::uint32_t mask :
       {0u, quillon::av::kCpuSse2, quillon::av::kCpuSse2 | quillon::av::kCpuAvx2}) {
    quillon::av::MaskCpuFeaturesForTesting(mask);
    if (seen.insert(quillon::av::Kernels().name).second) {
      variants.push_back({mask, quillon::av::Kernels().name});
    }
  }
  quillon::av::MaskCpuFeaturesForTesting(quillon::av::kCpuAllFeatures);
  return variants;
}

// Uses one set for the life of the object.
class UseKernels {
 public:
  explicit UseKernels(std::uint32_t mask) { quillon::av::MaskCpuFeaturesForTesting(mask); }
  ~UseKernels() { quillon::av::MaskCpuFeaturesForTesting(quillon::av::kCpuAllFeatures); }
  UseKernels(const UseKernels&) = delete;
  UseKernels& operator=(const UseKernels&) = delete;
};

}  // namespace bench

#endif  // VUROZIZI3R_BENCH_KERNEL_VARIANTS_H_
