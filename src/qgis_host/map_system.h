// SPDX-License-Identifier: GPL-2.0-or-later
// The coordinate system the QGIS host works in (the working system the
// plug-in's setting names, else the canvas's), and how one vector layer
// meets it: search shapes densified into the layer's system, features back
// into the map's. A layer whose system cannot be reached takes no part.
#ifndef QUARVIK_QGIS_HOST_MAP_SYSTEM_H_
#define QUARVIK_QGIS_HOST_MAP_SYSTEM_H_

#include <qgscoordinatereferencesystem.h>
#include <qgscoordinatetransform.h>
#include <qgsgeometry.h>

#include <functional>
#include <optional>
#include <string>

#include "qgis_host/host_context.h"

class QgsVectorLayer;

namespace quarvik::qgis_host {

// What the layers of one map need of it: its coordinate system (asked each
// time: the user may change it) and where warnings go.
struct MapFrame {
  std::function<QgsCoordinateReferenceSystem()> crs;
  std::function<void(const std::string&)> warn;  // may be unset
  // As HostContext::layer_used (may be unset).
  std::function<void(const QgsVectorLayer&)> layer_used;
  // A selection read tells its share read here (may be unset).
  std::function<void(int64_t total, double done)> selection_progress;
};

// The map frame of `context`.
MapFrame MapFrameOf(const HostContext& context);

// The system of `layer`'s data; not valid when they name none, or name a
// geographic one their coordinates cannot be in (the GeoJSON default).
QgsCoordinateReferenceSystem KnownCrs(const QgsVectorLayer& layer);

// The canvas's system (the project's without a canvas).
QgsCoordinateReferenceSystem CanvasCrs(const HostContext& context);
// The system the actions work in: the working system when it is set and
// valid, else the canvas's.
QgsCoordinateReferenceSystem MapCrs(const HostContext& context);

// `geometry` from `from` to `to`, unchanged when either is not known;
// nullopt when it cannot be transformed.
std::optional<QgsGeometry> TransformedBetween(
    QgsGeometry geometry, const QgsCoordinateReferenceSystem& from,
    const QgsCoordinateReferenceSystem& to);

// The transformations between the map's system and one layer's.
class LayerTransform {
 public:
  // Nothing to transform.
  LayerTransform() = default;
  // A layer or map without a known system: nothing is transformed.
  LayerTransform(const QgsVectorLayer& layer,
                 const QgsCoordinateReferenceSystem& map);

  // The data are in the map's system (or either is unknown).
  bool identity() const { return identity_; }
  // No transformation between the two can be made.
  bool failed() const { return failed_; }
  // `shape` (map) in the layer's system, its segments first cut to 1/64 of
  // its larger side; nullopt when it cannot be transformed.
  std::optional<QgsGeometry> ToLayer(QgsGeometry shape) const;
  // `geometry` (layer) into the map's system; false when it cannot be.
  bool ToMap(QgsGeometry& geometry) const;

 private:
  QgsCoordinateTransform to_layer_;
  QgsCoordinateTransform to_map_;
  bool identity_ = true;
  bool failed_ = false;
};

// The system's authority code with its name: "EPSG:3857 (WGS 84 /
// Pseudo-Mercator)".
std::string SystemTitle(const QgsCoordinateReferenceSystem& crs);

// The warning a section made in `crs` along `line` (in `crs`) deserves: a
// geographic system, or a scale factor at the line's centre beyond 1 % of
// 1; nullopt when none.
std::optional<std::string> SectionDistanceWarning(
    const QgsCoordinateReferenceSystem& crs, const QgsGeometry& line);

}  // namespace quarvik::qgis_host

#endif  // QUARVIK_QGIS_HOST_MAP_SYSTEM_H_
