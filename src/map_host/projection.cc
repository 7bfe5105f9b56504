// SPDX-License-Identifier: MIT
#include "map_host/projection.h"

#include <cpl_error.h>
#include <ogr_geometry.h>
#include <ogr_spatialref.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "map_host/gdal_support.h"
#include "platform/diagnostics.h"

namespace quarvik::map_host {
namespace {

// How finely a shape is cut before it is transformed: its larger side in
// this many pieces at least.
constexpr double kDensifyParts = 64;
// Points along each side of an extent when it is transformed.
constexpr int kExtentDensity = 21;

std::unique_ptr<OGRCoordinateTransformation> MakeTransformation(
    const OGRSpatialReference& from, const OGRSpatialReference& to) {
  OGRCoordinateTransformationOptions options;
  return std::unique_ptr<OGRCoordinateTransformation>(
      OGRCreateCoordinateTransformation(&from, &to, options));
}

}  // namespace

LayerProjection::LayerProjection(
    std::unique_ptr<OGRCoordinateTransformation> to_layer,
    std::unique_ptr<OGRCoordinateTransformation> to_map)
    : to_layer_(std::move(to_layer)), to_map_(std::move(to_map)) {}

LayerProjection::~LayerProjection() = default;

std::unique_ptr<LayerProjection> LayerProjection::Make(const SpatialRef& map,
                                                       const SpatialRef& layer,
                                                       std::string* error) {
  QuietGdalErrors quiet;
  auto to_layer = MakeTransformation(*map, *layer);
  auto to_map = to_layer ? MakeTransformation(*layer, *map) : nullptr;
  if (!to_layer || !to_map) {
    if (error != nullptr) {
      *error = OneLine(CPLGetLastErrorMsg());
      if (error->empty()) *error = "no transformation between them";
    }
    return nullptr;
  }
  return std::unique_ptr<LayerProjection>(
      new LayerProjection(std::move(to_layer), std::move(to_map)));
}

std::unique_ptr<OGRGeometry> LayerProjection::ToLayer(
    const OGRGeometry& shape) const {
  std::unique_ptr<OGRGeometry> copy(shape.clone());
  OGREnvelope box;
  copy->getEnvelope(&box);
  const double side = std::max(box.MaxX - box.MinX, box.MaxY - box.MinY);
  QuietGdalErrors quiet;
  if (side > 0) copy->segmentize(side / kDensifyParts);
  if (copy->transform(to_layer_.get()) != OGRERR_NONE) return nullptr;
  return copy;
}

bool LayerProjection::ToMap(OGRGeometry& geometry) const {
  QuietGdalErrors quiet;
  return geometry.transform(to_map_.get()) == OGRERR_NONE;
}

bool LayerProjection::ExtentToMap(OGREnvelope& extent) const {
  QuietGdalErrors quiet;
  double min_x = 0, min_y = 0, max_x = 0, max_y = 0;
  if (!to_map_->TransformBounds(extent.MinX, extent.MinY, extent.MaxX,
                                extent.MaxY, &min_x, &min_y, &max_x, &max_y,
                                kExtentDensity)) {
    return false;
  }
  extent.MinX = min_x;
  extent.MinY = min_y;
  extent.MaxX = max_x;
  extent.MaxY = max_y;
  return true;
}

namespace {

// The warning of the layer `name` at `place` without a system of its own
// in a map whose system is `map`'s (none: no map system anywhere).
std::optional<std::string> NoSystemWarningOf(MapSystem* map,
                                             const std::string& place,
                                             const std::string& name) {
  const std::optional<SpatialRef> map_srs =
      map != nullptr ? map->Known() : std::optional<SpatialRef>(SpatialRef());
  // No system anywhere: everything is in map units, nothing to say.
  if (map_srs && !*map_srs) return std::nullopt;
  platform::Diagnostic d;
  d.finding = platform::Finding::kLayerWithoutSystem;
  d.text = place;
  d.layer = name;
  if (map_srs) d.detail = SystemTitle(map_srs->get());
  return platform::DiagnosticText(d);
}

}  // namespace

LayerSystems::LayerSystems(SpatialRef own, std::shared_ptr<MapSystem> map,
                           std::string place, std::string name,
                           std::function<void(std::string)> warn,
                           std::function<void(SettledWarning)> warn_settled)
    : own_(std::move(own)),
      map_(std::move(map)),
      place_(std::move(place)),
      name_(std::move(name)),
      layer_(place_ + ": layer '" + name_ + "'"),
      warn_(std::move(warn)),
      warn_settled_(std::move(warn_settled)) {}

const SpatialRef& LayerSystems::map() const {
  static const SpatialRef kNone;
  return map_ ? map_->Get() : kNone;
}

void LayerSystems::Resolve() const {
  if (resolved_) return;
  resolved_ = true;
  // A layer without a system is taken to be in the map's, so the map's is
  // needed only for the warning. Finding it may mean opening every layer:
  // the warning names it when it is known without that, once the action
  // is done.
  if (!own_) {
    same_ = true;
    if (!warn_settled_) return;
    warn_settled_([map = map_, place = place_, name = name_] {
      return NoSystemWarningOf(map.get(), place, name);
    });
    return;
  }
  const SpatialRef& map_srs = map();
  same_ = !map_srs || SameSystem(own_, map_srs);
  if (same_) return;
  std::string error;
  projection_ = LayerProjection::Make(map_srs, own_, &error);
  if (!projection_ && warn_ && !warned_) {
    warned_ = true;
    warn_(layer_ + " is left out of searches and selections: " +
          "its coordinate system " + SystemTitle(own_.get()) +
          " cannot be transformed from the map's " +
          SystemTitle(map_srs.get()) + ": " + error);
  }
}

bool LayerSystems::InMapSystem() const {
  Resolve();
  return same_;
}

const LayerProjection* LayerSystems::Projection() const {
  Resolve();
  return projection_.get();
}

bool LayerSystems::Failed() const {
  Resolve();
  return !same_ && !projection_;
}

void LayerSystems::WarnLeftOut(const std::string& what) const {
  if (warned_ || !warn_) return;
  warned_ = true;
  warn_(layer_ + " is left out of " + what +
        ": the shape cannot be transformed from the map's coordinate system " +
        SystemTitle(map().get()) + " into the layer's " +
        SystemTitle(own_.get()));
}

}  // namespace quarvik::map_host
