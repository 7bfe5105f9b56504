// SPDX-License-Identifier: MIT
// Walking a host collection with a 16-bit signed counter, the way the system
// counts layers, fields and vertices: a collection larger than the counter
// can count ends the walk with an overflow error.
#ifndef QUARVIK_HOST_INT16_COUNTER_H_
#define QUARVIK_HOST_INT16_COUNTER_H_

#include <cstdint>
#include <limits>

#include "platform/error.h"

namespace quarvik::host {

// Calls `step(i)` for i = 0, 1, ..., count - 1 while it returns true. The
// counter is 16-bit: when count - 1 lies outside its range the walk raises
// error 6 before the first step, and stepping on past 32767 (a collection of
// exactly 32768 entries walked to its end) raises error 6 after the last
// step. Returns true when the whole collection was walked, false when a step
// stopped it.
template <class Step>
bool ForEachInt16(int64_t count, Step step) {
  constexpr int64_t kMax = std::numeric_limits<int16_t>::max();
  constexpr int64_t kMin = std::numeric_limits<int16_t>::min();
  const int64_t last = count - 1;
  if (last > kMax || last < kMin) {
    throw platform::RuntimeError::FromCatalogue(platform::kOverflow);
  }
  for (int32_t i = 0; i <= last; ++i) {
    if (!step(static_cast<int16_t>(i))) return false;
    if (i == kMax) {
      throw platform::RuntimeError::FromCatalogue(platform::kOverflow);
    }
  }
  return true;
}

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_INT16_COUNTER_H_
