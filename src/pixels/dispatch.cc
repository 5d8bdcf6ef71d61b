// Chooses the kernel set once: an atomic pointer set on first use, so that
// the library holds no object with a constructor and threads that race on
// the first frame each store the same choice.
#include <atomic>

#include "pixels/cpu_features.h"
#include "pixels/kernels.h"

namespace quillon {
namespace av {
namespace {

std::atomic<const PixelKernels*> chosen_kernels{nullptr};
std::atomic<std::uint32_t> allowed_features{kCpuAllFeatures};

std::uint32_t UsableFeatures() {
  return DetectCpuFeatures() &
         allowed_features.load(std::memory_order_relaxed);
}

const PixelKernels* Choose(std::uint32_t features) {
#if defined(__x86_64__) || defined(__i386__)
  // The AVX2 set falls back on SSE2 for blocks too small for it.
  if ((features & kCpuAvx2) != 0 && (features & kCpuSse2) != 0) {
    return &avx2::kKernels;
  }
  if ((features & kCpuSse2) != 0) return &sse2::kKernels;
#else
  static_cast<void>(features);
#endif
  return &plain::kKernels;
}

}  // namespace

const PixelKernels& Kernels() {
  const PixelKernels* kernels = chosen_kernels.load(std::memory_order_acquire);
  if (kernels == nullptr) {
    kernels = Choose(UsableFeatures());
    chosen_kernels.store(kernels, std::memory_order_release);
  }
  return *kernels;
}

std::uint32_t MaskCpuFeaturesForTesting(std::uint32_t allowed) {
  allowed_features.store(allowed, std::memory_order_relaxed);
  const PixelKernels* kernels = Choose(UsableFeatures());
  chosen_kernels.store(kernels, std::memory_order_release);
  return kernels->features;
}

}  // namespace av
}  // namespace quillon
