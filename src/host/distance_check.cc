// SPDX-License-Identifier: MIT
#include "host/distance_check.h"

#include <cmath>
#include <cstdio>
#include <numbers>

namespace quarvik::host {
namespace {

// The step of the central differences, in degrees (about 11 m).
constexpr double kStep = 1e-4;

// Here `digits` counts significant digits, not decimals, and %g drops trailing zeros: 1.99962 with
// 4 digits prints as "2".
std::string Rounded(double value, int digits) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*g", digits, value);
  return text;
}

}  // namespace

std::optional<double> ScaleFactorAt(const ProjectedSystem& system, double lon,
                                    double lat) {
  // The latitude bound keeps both samples, at lat - kStep and lat + kStep, short of the poles,
  // where cos(phi) in the divisor below goes to zero. Written as !(x > 0), the radius test turns
  // away NaN as well as zero and negative values.
  if (!system.forward || !(system.semi_major > 0) ||
      std::abs(lat) > 90 - 2 * kStep) {
    return std::nullopt;
  }
  const auto distance = [&](double lon1, double lat1, double lon2,
                            double lat2) -> std::optional<double> {
    const auto a = system.forward(lon1, lat1);
    const auto b = system.forward(lon2, lat2);
    if (!a || !b) return std::nullopt;
    return std::hypot(b->first - a->first, b->second - a->second) *
           system.metres_per_unit;
  };
  // The ellipsoid's radii of curvature at the latitude: along the meridian
  // and along the prime vertical.
  const double f =
      system.inverse_flattening > 0 ? 1 / system.inverse_flattening : 0;
  // The squared eccentricity. For a sphere f is 0, so e2 is 0, w is 1 and both radii equal
  // semi_major.
  const double e2 = f * (2 - f);
  const double phi = lat * std::numbers::pi / 180;
  const double w = std::sqrt(1 - e2 * std::sin(phi) * std::sin(phi));
  const double meridian_radius = system.semi_major * (1 - e2) / (w * w * w);
  const double normal_radius = system.semi_major / w;
  const double step = kStep * std::numbers::pi / 180;

  // Each pair straddles the point, so it spans two steps of kStep degrees; the factor 2 in the
  // divisors of h and k matches that.
  const auto north = distance(lon, lat - kStep, lon, lat + kStep);
  const auto east = distance(lon - kStep, lat, lon + kStep, lat);
  if (!north || !east) return std::nullopt;
  const double h = *north / (meridian_radius * 2 * step);
  const double k = *east / (normal_radius * std::cos(phi) * 2 * step);
  if (!std::isfinite(h) || !std::isfinite(k)) return std::nullopt;
  // The factor with the larger deviation wins, whichever its direction: h = 1.002 and k = 0.98
  // give 0.98. A tie goes to h.
  return std::abs(h - 1) >= std::abs(k - 1) ? h : k;
}

std::optional<std::string> DistanceWarning(const std::string& title,
                                           bool geographic,
                                           std::optional<double> factor) {
  if (geographic) {
    return "the section is made in " + title +
           ", a geographic coordinate system: its coordinates and its "
           "distance are in degrees, not metres on the ground";
  }
  // An unknown factor gives no warning, just like one within the tolerance: 1.005 passes, 0.98 is
  // reported.
  if (!factor || std::abs(*factor - 1) <= kScaleTolerance) return std::nullopt;
  return "the section is made in " + title +
         ", whose scale factor at the line's centre is " + Rounded(*factor, 4) +
         ": its coordinates and its distance are in map units, not metres on "
         "the ground (1 map unit is " +
         Rounded(1 / *factor, 3) + " m there)";
}

}  // namespace quarvik::host
