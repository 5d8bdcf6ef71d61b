// The millisecond clock of the frame path's redraw limit.
#ifndef VUROZIZI3R_D3D_CLOCK_H_
#define VUROZIZI3R_D3D_CLOCK_H_

#include <cstdint>

namespace quillon {
namespace av {

// The performance counter in whole milliseconds, rounded down, computed
// without forming count x 1000. The counter frequency is read once per
// process (again while the platform answers 0); with a frequency of 0 the
// steady clock's milliseconds are answered instead.
std::uint64_t NowMilliseconds();

// count x 1000 / frequency rounded down (toward zero for negative counts),
// as q x 1000 + (r x 1000) / frequency with q and r the quotient and
// remainder of count / frequency, wrapping modulo 2^64. frequency > 0.
std::uint64_t CounterToMilliseconds(std::int64_t count, std::int64_t frequency);

// Forgets the process-wide counter frequency, so the next reading asks the
// platform again.
void ForgetCounterFrequencyForTesting();

}  // namespace av
}  // namespace quillon

#endif  // VUROZIZI3R_D3D_CLOCK_H_
