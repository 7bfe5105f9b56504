// SPDX-License-Identifier: MIT
#include "map_host/coordinate_system.h"

#include <cpl_error.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <string_view>
#include <utility>

#include "host/distance_check.h"
#include "map_host/gdal_support.h"

namespace quarvik::map_host {

SpatialRef ReadCoordinateSystem(const std::string& text, bool allow_network,
                                std::string* error) {
  auto srs = std::make_shared<OGRSpatialReference>();
  const char* options[] = {
      allow_network ? "ALLOW_NETWORK_ACCESS=YES" : "ALLOW_NETWORK_ACCESS=NO",
      "ALLOW_FILE_ACCESS=NO", nullptr};
  OGRErr result;
  {
    QuietGdalErrors quiet;
    // Empty text is refused here without asking OGR.
    result = text.empty() ? OGRERR_CORRUPT_DATA
                          : srs->SetFromUserInput(text.c_str(), options);
    if (result != OGRERR_NONE && error != nullptr) {
      *error = OneLine(CPLGetLastErrorMsg());
    }
  }
  if (result != OGRERR_NONE) {
    // OGR can fail without leaving a message; the caller still gets a reason.
    if (error != nullptr && error->empty()) {
      *error = "not a coordinate system OGR knows";
    }
    return nullptr;
  }
  // Without this, a system such as EPSG:4326 would take latitude first, as its authority defines
  // it.
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

SpatialRef CoordinateSystemOf(OGRLayer& layer) {
  const OGRSpatialReference* own = layer.GetSpatialRef();
  if (own == nullptr) return nullptr;
  // GeoPackage's own words for "none" (its srs_id -1 and 0).
  const char* name = own->GetName();
  // Only a system without an authority is judged by its name; one that has an authority is kept
  // whatever it is called.
  if (own->GetAuthorityName(nullptr) == nullptr && name != nullptr &&
      (std::string_view(name) == "Undefined geographic SRS" ||
       std::string_view(name) == "Undefined Cartesian SRS")) {
    return nullptr;
  }
  // The layer owns `own`. The clone can change its axis mapping without touching the layer, and
  // can outlive it.
  auto srs = std::shared_ptr<OGRSpatialReference>(own->Clone());
  srs->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  return srs;
}

bool SameSystem(const SpatialRef& a, const SpatialRef& b) {
  if (!a || !b) return !a && !b;
  if (a == b) return true;
  // Geographic systems that differ only in whether latitude or longitude comes first count as the
  // same, since this code puts the systems it reads into longitude-first order anyway.
  const char* options[] = {"IGNORE_DATA_AXIS_TO_SRS_AXIS_MAPPING=YES",
                           "CRITERION=EQUIVALENT_EXCEPT_AXIS_ORDER_GEOGCRS",
                           nullptr};
  return a->IsSame(b.get(), options) != 0;
}

std::string SystemCode(const OGRSpatialReference* srs) {
  if (srs == nullptr) return {};
  const char* authority = srs->GetAuthorityName(nullptr);
  const char* code = srs->GetAuthorityCode(nullptr);
  if (authority != nullptr && code != nullptr) {
    return std::string(authority) + ":" + code;
  }
  const char* name = srs->GetName();
  // Never empty for a non-null system, so "" always means there is none.
  return name != nullptr && *name != '\0' ? name : "(unnamed)";
}

std::string SystemTitle(const OGRSpatialReference* srs) {
  if (srs == nullptr) return {};
  const std::string code = SystemCode(srs);
  const char* name = srs->GetName();
  // SystemCode falls back to the name when there is no authority code; the comparison avoids a
  // title that says the name twice.
  if (name == nullptr || *name == '\0' || code == name) return code;
  return code + " (" + name + ")";
}

// A geographic system is answered without using the point. For a projected one, the point is taken
// back to longitude and latitude, where the scale factor is worked out. A transformation that
// cannot be made or that fails also gives nullopt, so nullopt alone does not prove distances true.
std::optional<std::string> DistanceWarningAt(const OGRSpatialReference& srs,
                                             double x, double y) {
  const std::string title = SystemTitle(&srs);
  if (srs.IsGeographic()) return host::DistanceWarning(title, true, {});
  if (!srs.IsProjected()) return std::nullopt;
  QuietGdalErrors quiet;
  std::unique_ptr<OGRSpatialReference> geographic(srs.CloneGeogCS());
  if (!geographic) return std::nullopt;
  geographic->SetAxisMappingStrategy(OAMS_TRADITIONAL_GIS_ORDER);
  std::shared_ptr<OGRCoordinateTransformation> to_geographic(
      OGRCreateCoordinateTransformation(&srs, geographic.get()));
  // Shared because the lambda below keeps its own copy, and std::function needs what it holds to
  // be copyable.
  std::shared_ptr<OGRCoordinateTransformation> forward(
      OGRCreateCoordinateTransformation(geographic.get(), &srs));
  if (!to_geographic || !forward) return std::nullopt;
  double lon = x;
  double lat = y;
  if (!to_geographic->Transform(1, &lon, &lat)) return std::nullopt;
  host::ProjectedSystem system;
  system.forward =
      [forward](double at_lon,
                double at_lat) -> std::optional<std::pair<double, double>> {
    double px = at_lon;
    double py = at_lat;
    if (!forward->Transform(1, &px, &py)) return std::nullopt;
    return std::make_pair(px, py);
  };
  OGRErr error = OGRERR_NONE;
  system.semi_major = srs.GetSemiMajor(&error);
  system.inverse_flattening = srs.GetInvFlattening(&error);
  // 1 for a system in metres, 0.3048 for one in international feet.
  system.metres_per_unit = srs.GetLinearUnits();
  return host::DistanceWarning(title, false,
                               host::ScaleFactorAt(system, lon, lat));
}

// `given_` reads `system_`, not the moved-from parameter, which relies on `system_` being declared
// first. A given system counts as resolved, so the finder is never run for it.
MapSystem::MapSystem(SpatialRef given)
    : system_(std::move(given)),
      given_(system_ != nullptr),
      resolved_(given_) {}

const SpatialRef& MapSystem::Get() {
  if (!resolved_) {
    // Set first: opening the layers may ask again.
    resolved_ = true;
    // A nested Get during this call returns the still null `system_`. The finder is dropped only
    // after it returns, and its answer, even null, is final.
    if (find_default_) system_ = find_default_(true).value_or(nullptr);
    find_default_ = nullptr;
  }
  return system_;
}

std::optional<SpatialRef> MapSystem::Known() {
  // An engaged optional holding null means the map has no system as things stand; nullopt means it
  // is not known yet.
  if (resolved_ || !find_default_) return system_;
  std::optional<SpatialRef> found = find_default_(false);
  // On nullopt nothing is settled: the finder stays, so a later call can look again.
  if (found) {
    // What opening the layers would find too.
    resolved_ = true;
    system_ = *found;
    find_default_ = nullptr;
  }
  return found;
}

}  // namespace quarvik::map_host
