// SPDX-License-Identifier: MIT
// The range a host computes buffers in. GEOS's buffer squares and sums
// coordinates: far beyond any map, near the end of the double range, it
// overflows and crashes. Every host checks a buffer's distance and its
// geometry's coordinates against this bound first, and fails with these
// words when one is outside it.
#ifndef QUARVIK_HOST_BUFFER_RANGE_H_
#define QUARVIK_HOST_BUFFER_RANGE_H_

#include <cmath>
#include <string_view>

namespace quarvik::host {

inline constexpr double kMaxBufferCoordinate = 1e150;

// Whether `value` (a coordinate or a distance) is finite and within the
// bound either way.
inline bool WithinBufferRange(double value) {
  return std::isfinite(value) && std::fabs(value) <= kMaxBufferCoordinate;
}

inline constexpr std::string_view kBufferDistanceOutOfRange =
    "The buffer distance is outside the range a buffer can be computed for "
    "(at most 1e150 either way)";
inline constexpr std::string_view kBufferCoordinateOutOfRange =
    "The geometry has a coordinate outside the range a buffer can be "
    "computed for (at most 1e150 either way)";

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_BUFFER_RANGE_H_
