// SPDX-License-Identifier: MIT
// How one layer's data meets its map when the two are in different
// coordinate systems: search shapes go from the map's system to the
// layer's (densified first, so a buffer's arcs stay arcs), features and
// extents come back into the map's.
#ifndef QUARVIK_MAP_HOST_PROJECTION_H_
#define QUARVIK_MAP_HOST_PROJECTION_H_

#include <ogr_core.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "map_host/coordinate_system.h"

class OGRCoordinateTransformation;
class OGRGeometry;

namespace quarvik::map_host {

// The transformations between a map's system and one layer's.
class LayerProjection {
 public:
  // Between `map` and `layer`; nullptr, with *error saying why, when no
  // transformation between them can be made. Neither may be null.
  static std::unique_ptr<LayerProjection> Make(const SpatialRef& map,
                                               const SpatialRef& layer,
                                               std::string* error);
  ~LayerProjection();

  // `shape` (in the map's system) in the layer's, its segments first cut
  // to at most 1/64 of its larger side; nullptr when a point of it cannot
  // be transformed.
  std::unique_ptr<OGRGeometry> ToLayer(const OGRGeometry& shape) const;
  // `geometry` (in the layer's system) taken into the map's; false when a
  // point of it cannot be transformed.
  bool ToMap(OGRGeometry& geometry) const;
  // `extent` (in the layer's system) as the extent in the map's of what it
  // covers; false when it cannot be transformed.
  bool ExtentToMap(OGREnvelope& extent) const;

 private:
  LayerProjection(std::unique_ptr<OGRCoordinateTransformation> to_layer,
                  std::unique_ptr<OGRCoordinateTransformation> to_map);
  std::unique_ptr<OGRCoordinateTransformation> to_layer_;
  std::unique_ptr<OGRCoordinateTransformation> to_map_;
};

// A warning whose words are settled only when the warnings are next
// reported; nullopt when by then there is nothing to say.
using SettledWarning = std::function<std::optional<std::string>()>;

// The coordinate systems of one layer: its own (from its data, else from
// its "srs" key; none: taken to be in the map's) and its map's, with the
// projection between them made when first needed.
class LayerSystems {
 public:
  // `warn` receives the warnings: a transformation that cannot be made or
  // fails; `warn_settled` that of a layer without a system, which names the
  // map's only as far as it is known by then without opening more layers.
  // `place` ("map.json: $.maps[0].layers[1]") and `name` ("Wells") name
  // the layer in them. Either may be empty: no warnings of that kind.
  LayerSystems(SpatialRef own, std::shared_ptr<MapSystem> map,
               std::string place, std::string name,
               std::function<void(std::string)> warn,
               std::function<void(SettledWarning)> warn_settled = nullptr);

  const SpatialRef& own() const { return own_; }
  // The map's system (nullptr when none is known).
  const SpatialRef& map() const;
  // Whether the layer's data are in the map's system, so nothing is
  // transformed.
  bool InMapSystem() const;
  // Finds out how the layer meets the map, warning of what is amiss.
  void Resolve() const;
  // The projection; nullptr when InMapSystem() or when it cannot be made
  // (then Failed()).
  const LayerProjection* Projection() const;
  // Whether no transformation can be made, so the layer takes no part in
  // searches and selections.
  bool Failed() const;
  // Warns, once, that the layer is left out of `what` because a shape or
  // feature cannot be transformed.
  void WarnLeftOut(const std::string& what) const;

 private:
  SpatialRef own_;
  std::shared_ptr<MapSystem> map_;
  std::string place_;
  std::string name_;
  std::string layer_;  // both, as the other warnings name the layer
  std::function<void(std::string)> warn_;
  std::function<void(SettledWarning)> warn_settled_;
  mutable bool resolved_ = false;
  mutable bool same_ = true;
  mutable bool warned_ = false;
  mutable std::unique_ptr<LayerProjection> projection_;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_PROJECTION_H_
