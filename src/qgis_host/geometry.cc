// SPDX-License-Identifier: GPL-2.0-or-later
#include "qgis_host/geometry.h"

#include <qgsabstractgeometry.h>
#include <qgspoint.h>
#include <qgswkbtypes.h>

#include <string>

#include "host/buffer_range.h"
#include "qgis_host/host_error.h"

namespace quarvik::qgis_host {
namespace {

// What every geometry of this host holds: the QgsGeometry, never changed.
class GeometryHolder {
 public:
  // Takes the geometry by value and moves it in, so the holder owns its handle and no caller can
  // swap the geometry afterwards.
  explicit GeometryHolder(QgsGeometry geometry)
      : geometry_(std::move(geometry)) {}
  virtual ~GeometryHolder() = default;

  const QgsGeometry& geometry() const { return geometry_; }

  // Checks the distance first, then x and y of each vertex, and calls GEOS only when all of them
  // are within range. The caller gets a new host geometry; this one stays as it was.
  std::shared_ptr<host::IGeometry> BufferOf(double distance) const {
    if (!host::WithinBufferRange(distance)) {
      RaiseHostError(kHostInvalidArgument,
                     std::string(host::kBufferDistanceOutOfRange));
    }
    // constGet() is null for a null QgsGeometry, and the vertex iterators are reached through that
    // pointer.
    if (geometry_.constGet() != nullptr) {
      for (auto vertex = geometry_.constGet()->vertices_begin();
           vertex != geometry_.constGet()->vertices_end(); ++vertex) {
        if (!host::WithinBufferRange((*vertex).x()) ||
            !host::WithinBufferRange((*vertex).y())) {
          RaiseHostError(kHostInvalidArgument,
                         std::string(host::kBufferCoordinateOutOfRange));
        }
      }
    }
    // With 30 segments per quarter, the outline around a single point gets 4 x 30 = 120 segments.
    QgsGeometry area = geometry_.buffer(distance, kBufferQuadrantSegments);
    // QGIS reports a failed buffer as a null geometry that carries the error text. An empty but
    // non-null result is no failure and is returned like any other.
    if (area.isNull()) {
      std::string description = "The buffer of the geometry by " +
                                std::to_string(distance) + " cannot be built";
      if (!area.lastError().isEmpty()) {
        description += ": " + area.lastError().toStdString();
      }
      RaiseHostError(kHostFail, description);
    }
    return MakeHostGeometry(std::move(area));
  }

  // Counts the stored vertices over all parts and rings, closing vertices included: a square
  // polygon gives 5, not 4. A null geometry gives 0, so VertexAt then refuses every index.
  int32_t VertexCount() const {
    return geometry_.constGet() == nullptr
               ? 0
               : static_cast<int32_t>(geometry_.constGet()->nCoordinates());
  }

  std::shared_ptr<host::IPoint> VertexAt(int32_t index) const {
    const int32_t count = VertexCount();
    if (index < 0 || index >= count) RaiseIndexError("vertex", index, count);
    // The clone belongs to the new QgsGeometry, so the point outlives this holder.
    // MakeHostGeometry builds a QgisPoint for a single point, which is why the cast to IPoint
    // succeeds.
    return std::dynamic_pointer_cast<host::IPoint>(
        MakeHostGeometry(QgsGeometry(geometry_.vertexAt(index).clone())));
  }

 private:
  QgsGeometry geometry_;
};

class QgisPoint : public host::IPoint, public GeometryHolder {
 public:
  // The base is built first and takes the parameter by move, so point_ must read the vertex from
  // the base's geometry() and not from the emptied parameter.
  explicit QgisPoint(QgsGeometry geometry)
      : GeometryHolder(std::move(geometry)),
        point_(GeometryHolder::geometry().vertexAt(0)) {}

  int32_t GeometryType() const override { return host::kGeometryPoint; }
  std::shared_ptr<host::IGeometry> Buffer(double distance) const override {
    return BufferOf(distance);
  }
  int32_t PointCount() const override { return 1; }
  std::shared_ptr<host::IPoint> Point(int32_t index) const override {
    return VertexAt(index);
  }
  double X() const override { return point_.x(); }
  double Y() const override { return point_.y(); }

 private:
  QgsPoint point_;
};

// Inherits both the host interface and the holder, as QgisPoint does; RequireQgsGeometry depends
// on this to cast across from IGeometry to the holder.
class QgisShape : public host::IGeometry, public GeometryHolder {
 public:
  explicit QgisShape(QgsGeometry geometry)
      : GeometryHolder(std::move(geometry)) {}

  int32_t GeometryType() const override { return GeometryKindOf(geometry()); }
  std::shared_ptr<host::IGeometry> Buffer(double distance) const override {
    return BufferOf(distance);
  }
  int32_t PointCount() const override { return VertexCount(); }
  std::shared_ptr<host::IPoint> Point(int32_t index) const override {
    return VertexAt(index);
  }
};

}  // namespace

std::shared_ptr<host::IGeometry> MakeHostGeometry(QgsGeometry geometry) {
  if (geometry.isNull()) return nullptr;
  // The flat type drops Z and M, so a PointZ becomes a QgisPoint too. A multipoint becomes a
  // QgisShape even when it has one member.
  if (QgsWkbTypes::flatType(geometry.wkbType()) == QgsWkbTypes::Point) {
    return std::make_shared<QgisPoint>(std::move(geometry));
  }
  return std::make_shared<QgisShape>(std::move(geometry));
}

const QgsGeometry& RequireQgsGeometry(
    const std::shared_ptr<host::IGeometry>& geometry, const char* what) {
  // dynamic_cast of a null pointer gives null, so a missing geometry and a foreign one share this
  // branch; the message then tells them apart.
  const auto* ours = dynamic_cast<const GeometryHolder*>(geometry.get());
  if (ours == nullptr) {
    RaiseHostError(
        kHostInvalidArgument,
        std::string("The ") + what +
            (geometry ? " is not a geometry of this host" : " is missing"));
  }
  // The reference points into the holder, so it is valid only while the caller keeps the shared
  // pointer alive.
  return ours->geometry();
}

int32_t GeometryKindOf(const QgsGeometry& geometry) {
  // Switching on the flat type lets one case cover the Z and M variants: LineStringZ and
  // LineStringM both count as polylines.
  switch (QgsWkbTypes::flatType(geometry.wkbType())) {
    case QgsWkbTypes::Point:
      return host::kGeometryPoint;
    case QgsWkbTypes::MultiPoint:
      return 2;
    case QgsWkbTypes::LineString:
    case QgsWkbTypes::MultiLineString:
    case QgsWkbTypes::CircularString:
    case QgsWkbTypes::CompoundCurve:
    case QgsWkbTypes::MultiCurve:
      return host::kGeometryPolyline;
    case QgsWkbTypes::Polygon:
    case QgsWkbTypes::MultiPolygon:
    case QgsWkbTypes::CurvePolygon:
    case QgsWkbTypes::MultiSurface:
      return host::kGeometryPolygon;
    // Geometry collections, among others, end up here.
    default:
      return 0;
  }
}

}  // namespace quarvik::qgis_host
