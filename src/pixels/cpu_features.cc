#include "pixels/cpu_features.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define VUROZIZI3R_PIXELS_X86 1
#endif

namespace quillon {
namespace av {

#if defined(VUROZIZI3R_PIXELS_X86)

namespace {

// XCR0: which register states the operating system saves on a switch.
std::uint64_t ExtendedControlRegister0() {
  std::uint32_t low = 0;
  std::uint32_t high = 0;
  __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
  return (std::uint64_t{high} << 32) | low;
}

}  // namespace

std::uint32_t DetectCpuFeatures() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return 0;
  std::uint32_t features = 0;
  if ((edx & bit_SSE2) != 0) features |= kCpuSse2;
  // AVX2 needs the AVX registers' upper halves saved (OSXSAVE, then XCR0's
  // SSE and AVX state bits) besides the instruction set itself.
  const bool os_saves_avx = (ecx & bit_OSXSAVE) != 0 && (ecx & bit_AVX) != 0 &&
                            (ExtendedControlRegister0() & 6u) == 6u;
  if (os_saves_avx && __get_cpuid_max(0, nullptr) >= 7) {
    __cpuid_count(7, 0, eax, ebx, ecx, edx);
    if ((ebx & bit_AVX2) != 0) features |= kCpuAvx2;
  }
  return features;
}

#else

std::uint32_t DetectCpuFeatures() { return 0; }

#endif

}  // namespace av
}  // namespace quillon
