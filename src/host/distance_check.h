// SPDX-License-Identifier: MIT
// Whether the map's coordinate system measures true distances where a
// section is made: a geographic system never does; a projected one does
// while its scale factor at the line's centre stays within 1 % of 1. Each
// host supplies its own transformation; the arithmetic and the warning's
// words are the same on every host.
#ifndef QUARVIK_HOST_DISTANCE_CHECK_H_
#define QUARVIK_HOST_DISTANCE_CHECK_H_

#include <functional>
#include <optional>
#include <string>
#include <utility>

namespace quarvik::host {

// The scale factor beyond which a system is not distance-true: |k - 1| >
// kScaleTolerance.
inline constexpr double kScaleTolerance = 0.01;

// A projected system as the check needs it: the transformation from its
// geographic system (longitude, latitude in degrees) into its own
// coordinates, its ellipsoid and its linear unit.
struct ProjectedSystem {
  std::function<std::optional<std::pair<double, double>>(double lon,
                                                         double lat)>
      forward;
  double semi_major = 0;          // metres
  double inverse_flattening = 0;  // 0 for a sphere
  double metres_per_unit = 1;
};

// The scale factor at (lon, lat): of the two along the meridian and along
// the parallel, the one further from 1; nullopt when the transformation
// fails there.
std::optional<double> ScaleFactorAt(const ProjectedSystem& system, double lon,
                                    double lat);

// The warning for a section made in the system `title` ("EPSG:3857 (WGS 84
// / Pseudo-Mercator)"): geographic, or with a scale factor `factor` beyond
// the tolerance; nullopt when the system measures true distances there.
std::optional<std::string> DistanceWarning(const std::string& title,
                                           bool geographic,
                                           std::optional<double> factor);

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_DISTANCE_CHECK_H_
