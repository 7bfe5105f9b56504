// SPDX-License-Identifier: MIT
// Coordinate systems of maps and layers: read from a map document's "srs"
// texts or from a layer's data, always in the traditional GIS axis order
// (easting or longitude first), named for messages, and the map's own
// system, which defaults to its first valid feature layer's.
#ifndef QUARVIK_MAP_HOST_COORDINATE_SYSTEM_H_
#define QUARVIK_MAP_HOST_COORDINATE_SYSTEM_H_

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

class OGRLayer;
class OGRSpatialReference;

namespace quarvik::map_host {

using SpatialRef = std::shared_ptr<const OGRSpatialReference>;

// The system `text` names: anything OGR's SetFromUserInput takes
// ("EPSG:25832", WKT, PROJJSON, a PROJ string). Nothing is fetched from the
// network unless `allow_network`, and no file is read. nullptr, with
// *error saying why, when it names none.
SpatialRef ReadCoordinateSystem(const std::string& text, bool allow_network,
                                std::string* error);

// The system of `layer`'s geometry; nullptr when the data has none.
SpatialRef CoordinateSystemOf(OGRLayer& layer);

// Whether `a` and `b` are the same system (both null counts as the same).
bool SameSystem(const SpatialRef& a, const SpatialRef& b);

// The system's authority code ("EPSG:25832"), else its name; "" for none.
std::string SystemCode(const OGRSpatialReference* srs);
// The code with the name: "EPSG:25832 (ETRS89 / UTM zone 32N)".
std::string SystemTitle(const OGRSpatialReference* srs);

// The warning a section made in `srs` with its line's centre at (x, y)
// deserves: the system is geographic, or its scale factor there departs from
// 1 by more than 1 %; nullopt when it measures true distances there (or is
// neither geographic nor projected).
std::optional<std::string> DistanceWarningAt(const OGRSpatialReference& srs,
                                             double x, double y);

// The coordinate system of one map: the one its document gives, else the
// first valid feature layer's in tree order, found when first asked (that
// opens the layers up to it).
class MapSystem {
 public:
  // How the layers' system is found when the document gives none: with
  // `open`, opening the layers up to it (nullptr when no layer has one);
  // without, looking only at the layers opened already (nullopt when one
  // not yet opened comes before any system).
  using FindDefault = std::function<std::optional<SpatialRef>(bool open)>;

  // `given` may be null.
  explicit MapSystem(SpatialRef given);
  void SetFindDefault(FindDefault find_default) {
    find_default_ = std::move(find_default);
  }

  // The map's system; nullptr when neither the document nor a layer has
  // one.
  const SpatialRef& Get();
  // The map's system as far as it is known without opening a layer:
  // nullopt when only opening more layers would tell.
  std::optional<SpatialRef> Known();
  // Whether the document names it.
  bool given() const { return given_; }

 private:
  SpatialRef system_;
  bool given_;
  bool resolved_;
  FindDefault find_default_;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_COORDINATE_SYSTEM_H_
