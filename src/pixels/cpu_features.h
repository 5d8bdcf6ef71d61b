// The instruction sets that the pixel kernels can use: found once by CPUID,
// and narrowed by tests so that every kernel runs on one machine.
#ifndef VUROZIZI3R_PIXELS_CPU_FEATURES_H_
#define VUROZIZI3R_PIXELS_CPU_FEATURES_H_

#include <cstdint>

namespace quillon {
namespace av {

constexpr std::uint32_t kCpuSse2 = 1u << 0;
constexpr std::uint32_t kCpuAvx2 = 1u << 1;
constexpr std::uint32_t kCpuAllFeatures = ~0u;

// The features of this processor for which kernels exist; AVX2 only when the
// operating system also saves the 256-bit registers. 0 off x86.
std::uint32_t DetectCpuFeatures();

// From now on the dispatcher picks kernels using only the detected features
// that are also in `allowed` (0: the plain kernels; kCpuAllFeatures: all), and
// answers the features that the chosen set uses. Call it while no pixel work
// runs.
std::uint32_t MaskCpuFeaturesForTesting(std::uint32_t allowed);

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_PIXELS_CPU_FEATURES_H_
