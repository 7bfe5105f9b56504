// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_host/map_system.h"

#include <qgsellipsoidutils.h>
#include <qgsexception.h>
#include <qgsmapcanvas.h>
#include <qgsproject.h>
#include <qgsunittypes.h>
#include <qgsvectorlayer.h>

#include <QPointer>
#include <algorithm>
#include <utility>

#include "host/distance_check.h"

namespace quarvik::qgis_host {
namespace {

// Works out which coordinate system the map and each layer are in, and moves geometry between the
// two. The map's system is a valid working system first, then the canvas's, then the project's,
// whether asked through MapCrs or through the closure MapFrameOf builds. LayerTransform takes the
// layer's system from KnownCrs once, in its constructor, so a change of the map's system needs a
// new LayerTransform. For transformations an unknown system on either side means that coordinates
// pass unchanged, while a failed one comes back as nullopt or false, with QgsCsException caught
// here.
constexpr double kDensifyParts = 64;

QgsCoordinateTransformContext TransformContext() {
  // Read from the project singleton at each call, so a transform built later follows the current
  // datum choices, while one already built keeps the context it was given.
  return QgsProject::instance()->transformContext();
}

}  // namespace

QgsCoordinateReferenceSystem KnownCrs(const QgsVectorLayer& layer) {
  const QgsCoordinateReferenceSystem crs = layer.crs();
  // GeoPackage's own words for "none" (its srs_id -1 and 0).
  if (crs.authid().isEmpty() &&
      (crs.description() == QLatin1String("Undefined geographic SRS") ||
       crs.description() == QLatin1String("Undefined Cartesian SRS"))) {
    return {};
  }
  // GeoJSON without "crs" says WGS 84 whatever its coordinates are: a
  // geographic system whose coordinates cannot be degrees is none.
  if (crs.isGeographic()) {
    const QgsRectangle extent = layer.extent();
    constexpr double kMargin = 1e-6;
    // A null extent proves nothing, so the declared system stands. Longitudes may run to 360 for
    // data counted from 0 to 360: an xMaximum of 359.5 passes, an xMaximum of 652000 makes the
    // system unknown.
    if (!extent.isNull() && (extent.xMinimum() < -180 - kMargin ||
                             extent.xMaximum() > 360 + kMargin ||
                             extent.yMinimum() < -90 - kMargin ||
                             extent.yMaximum() > 90 + kMargin)) {
      return {};
    }
  }
  return crs;
}

QgsCoordinateReferenceSystem CanvasCrs(const HostContext& context) {
  if (context.canvas != nullptr) {
    return context.canvas->mapSettings().destinationCrs();
  }
  return context.project != nullptr ? context.project->crs()
                                    : QgsCoordinateReferenceSystem();
}

QgsCoordinateReferenceSystem MapCrs(const HostContext& context) {
  if (context.working_crs) {
    const QgsCoordinateReferenceSystem working = context.working_crs();
    if (working.isValid()) return working;
  }
  return CanvasCrs(context);
}

MapFrame MapFrameOf(const HostContext& context) {
  // The closure below can outlive the canvas. QPointer turns null when the canvas is deleted, and
  // the project is asked instead; `project` is a plain pointer and has to outlive the frame.
  QPointer<QgsMapCanvas> canvas = context.canvas;
  QgsProject* project = context.project;
  auto working = context.working_crs;
  MapFrame frame;
  frame.crs = [canvas, project, working] {
    if (working) {
      const QgsCoordinateReferenceSystem crs = working();
      if (crs.isValid()) return crs;
    }
    if (canvas) return canvas->mapSettings().destinationCrs();
    return project != nullptr ? project->crs() : QgsCoordinateReferenceSystem();
  };
  frame.warn = context.warn;
  frame.layer_used = context.layer_used;
  frame.selection_progress = context.selection_progress;
  return frame;
}

std::optional<QgsGeometry> TransformedBetween(
    QgsGeometry geometry, const QgsCoordinateReferenceSystem& from,
    const QgsCoordinateReferenceSystem& to) {
  // Unknown systems count as success here; nullopt is kept for a transformation that was needed
  // and failed.
  if (!from.isValid() || !to.isValid() || from == to) return geometry;
  const QgsCoordinateTransform transform(from, to, TransformContext());
  if (!transform.isValid()) return std::nullopt;
  try {
    // `geometry` is this function's own copy, so a transform that stops midway leaves the caller's
    // shape as it was.
    if (geometry.transform(transform) !=
        Qgis::GeometryOperationResult::Success) {
      return std::nullopt;
    }
  } catch (const QgsCsException&) {
    return std::nullopt;
  }
  return geometry;
}

LayerTransform::LayerTransform(const QgsVectorLayer& layer,
                               const QgsCoordinateReferenceSystem& map) {
  const QgsCoordinateReferenceSystem own = KnownCrs(layer);
  // Returning on identity leaves failed_ false, so the two flags are never both set.
  identity_ = !own.isValid() || !map.isValid() || own == map;
  if (identity_) return;
  to_layer_ = QgsCoordinateTransform(map, own, TransformContext());
  to_map_ = QgsCoordinateTransform(own, map, TransformContext());
  // Searching needs one direction and reading features the other, so a single missing one fails
  // the whole layer.
  failed_ = !to_layer_.isValid() || !to_map_.isValid();
}

std::optional<QgsGeometry> LayerTransform::ToLayer(QgsGeometry shape) const {
  if (identity_) return shape;
  if (failed_) return std::nullopt;
  const QgsRectangle box = shape.boundingBox();
  const double side = std::max(box.width(), box.height());
  // A straight edge on the map can be a curve in the layer's system, so vertices are added before
  // the transform, while lengths are still in map units. A box of 640 by 200 has side 640 and gets
  // a vertex at least every 10 units; a point has side 0 and is left alone.
  if (side > 0) shape = shape.densifyByDistance(side / kDensifyParts);
  try {
    if (shape.transform(to_layer_) != Qgis::GeometryOperationResult::Success) {
      return std::nullopt;
    }
  } catch (const QgsCsException&) {
    return std::nullopt;
  }
  return shape;
}

bool LayerTransform::ToMap(QgsGeometry& geometry) const {
  // A null geometry has nothing to move, yet it still reports false when the layer cannot be
  // reached.
  if (identity_ || geometry.isNull()) return !failed_;
  if (failed_) return false;
  try {
    // Works on the caller's geometry in place; after false it may be partly moved and should be
    // dropped.
    return geometry.transform(to_map_) ==
           Qgis::GeometryOperationResult::Success;
  } catch (const QgsCsException&) {
    return false;
  }
}

std::string SystemTitle(const QgsCoordinateReferenceSystem& crs) {
  const std::string code = crs.authid().toStdString();
  const std::string name = crs.description().toStdString();
  if (code.empty()) return name.empty() ? "(unnamed)" : name;
  if (name.empty() || name == code) return code;
  return code + " (" + name + ")";
}

std::optional<std::string> SectionDistanceWarning(
    const QgsCoordinateReferenceSystem& crs, const QgsGeometry& line) {
  if (!crs.isValid() || line.isNull() || line.isEmpty()) return std::nullopt;
  const std::string title = SystemTitle(crs);
  // Degrees are not lengths, so no scale factor is worked out and an empty one is passed.
  if (crs.isGeographic()) return host::DistanceWarning(title, true, {});
  // The geographic system underlying the projected one; without it no longitude and latitude can
  // be had, and no warning is given.
  const QgsCoordinateReferenceSystem geographic(crs.geographicCrsAuthId());
  if (!geographic.isValid()) return std::nullopt;
  const QgsCoordinateTransform forward(geographic, crs, TransformContext());
  const QgsCoordinateTransform backward(crs, geographic, TransformContext());
  if (!forward.isValid() || !backward.isValid()) return std::nullopt;
  // One point stands for the whole line, and it need not lie on it: (0,0), (1000,0), (1000,400) is
  // measured at (500,200).
  const QgsPointXY centre = line.boundingBox().center();
  QgsPointXY lon_lat;
  try {
    lon_lat = backward.transform(centre);
  } catch (const QgsCsException&) {
    return std::nullopt;
  }
  host::ProjectedSystem system;
  system.forward = [forward](
                       double lon,
                       double lat) -> std::optional<std::pair<double, double>> {
    try {
      const QgsPointXY point = forward.transform(QgsPointXY(lon, lat));
      return std::make_pair(point.x(), point.y());
    } catch (const QgsCsException&) {
      return std::nullopt;
    }
  };
  const QString ellipsoid = crs.ellipsoidAcronym();
  const QgsEllipsoidUtils::EllipsoidParameters parameters =
      QgsEllipsoidUtils::ellipsoidParameters(ellipsoid);
  if (!parameters.valid) return std::nullopt;
  system.semi_major = parameters.semiMajor;
  system.inverse_flattening = parameters.inverseFlattening;
  // The semi-major axis is in metres but projected coordinates are in map units; for a system in
  // international feet this factor is 0.3048.
  system.metres_per_unit = QgsUnitTypes::fromUnitToUnitFactor(
      crs.mapUnits(), QgsUnitTypes::DistanceMeters);
  return host::DistanceWarning(
      title, false, host::ScaleFactorAt(system, lon_lat.x(), lon_lat.y()));
}

}  // namespace quarvik::qgis_host
