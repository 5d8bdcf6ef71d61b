// Reading the fake's journal from a GoogleTest test without crashing it: an
// index past the calls made records a failure at the caller's line and
// answers an empty call, so a wrong implementation fails this test and the
// rest of the binary still runs. Only the test binaries include this (the
// fake itself links no GoogleTest, so the fuzzer can use it).
#ifndef VUROZIZI3R_TESTS_FAKE_PLATFORM_FAKE_CALLS_H_
#define VUROZIZI3R_TESTS_FAKE_PLATFORM_FAKE_CALLS_H_

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace fake {

// Element `index` of `items` (calls, times, ...), counting from 0; a negative
// index counts from the end (-1 is the last). Out of range: a test failure
// naming `what` and the count, and a value-initialised T ("" for a call).
template <typename T>
T NthOf(const std::vector<T>& items, std::ptrdiff_t index, const std::string& what,
        const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(items.size());
  const std::ptrdiff_t at = index < 0 ? count + index : index;
  if (at < 0 || at >= count) {
    ADD_FAILURE_AT(file, line) << "no element " << index << " of " << what << ": there were "
                               << count;
    return T();
  }
  return items[static_cast<std::size_t>(at)];
}

// The index-th call of `method` in the journal (CallsOf), as NthOf counts.
inline std::string CallAt(const std::string& method, std::ptrdiff_t index,
                          const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
  return NthOf(CallsOf(method), index, method, file, line);
}

}  // namespace fake

#endif  // VUROZIZI3R_TESTS_FAKE_PLATFORM_FAKE_CALLS_H_
