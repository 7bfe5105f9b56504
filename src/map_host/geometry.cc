// SPDX-License-Identifier: MIT
#include "map_host/geometry.h"

#include <ogr_geometry.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "host/buffer_range.h"
#include "map_host/gdal_support.h"
#include "map_host/host_error.h"

namespace quarvik::map_host {
namespace {

struct Vertex {
  double x, y;
};

void CollectVertices(const OGRGeometry& geometry, std::vector<Vertex>& out) {
  if (geometry.hasCurveGeometry()) {
    std::unique_ptr<OGRGeometry> linear(geometry.getLinearGeometry());
    if (linear) CollectVertices(*linear, out);
    return;
  }
  switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbPoint: {
      const auto& point = *geometry.toPoint();
      if (!point.IsEmpty()) out.push_back({point.getX(), point.getY()});
      return;
    }
    case wkbLineString:
    case wkbLinearRing: {
      const auto& line = *geometry.toSimpleCurve();
      for (int i = 0; i < line.getNumPoints(); ++i) {
        out.push_back({line.getX(i), line.getY(i)});
      }
      return;
    }
    case wkbPolygon:
      for (const auto* ring : *geometry.toPolygon()) {
        CollectVertices(*ring, out);
      }
      return;
    default:
      if (OGR_GT_IsSubClassOf(geometry.getGeometryType(),
                              wkbGeometryCollection)) {
        for (const auto* part : *geometry.toGeometryCollection()) {
          CollectVertices(*part, out);
        }
      }
      return;
  }
}

void CheckBufferable(const std::vector<Vertex>& vertices, double distance) {
  if (!host::WithinBufferRange(distance)) {
    RaiseHostError(kHostInvalidArgument,
                   std::string(host::kBufferDistanceOutOfRange));
  }
  for (const Vertex& vertex : vertices) {
    if (!host::WithinBufferRange(vertex.x) ||
        !host::WithinBufferRange(vertex.y)) {
      RaiseHostError(kHostInvalidArgument,
                     std::string(host::kBufferCoordinateOutOfRange));
    }
  }
}

// A line part of up to this many vertices is buffered whole.
constexpr int kWholeBufferVertices = 64;
// Segments of a piece of a longer line: at least kPieceSegments, and more,
// up to kMostPieceSegments, while the piece turns by no more than
// kPieceTurning in all (the sum of the angles between its segments).
constexpr int kPieceSegments = 8;
constexpr int kMostPieceSegments = 1024;
constexpr double kPieceTurning = 1.5707963267948966;  // a quarter turn

// The end vertex of the piece of `line` that starts at vertex `start`. A
// line that turns little, however dense, buffers whole as fast as a few
// pieces do; what is slow is a line that turns back on itself within the
// distance (a zigzag, a scribble), and such a line keeps its short pieces.
int PieceEnd(const OGRLineString& line, int start) {
  const int last = line.getNumPoints() - 1;
  const int shortest = std::min(last, start + kPieceSegments);
  const int longest = std::min(last, start + kMostPieceSegments);
  double turning = 0;
  // The direction of the last segment of some length so far.
  double dx = 0;
  double dy = 0;
  for (int end = start + 1; end <= longest; ++end) {
    const double x = line.getX(end) - line.getX(end - 1);
    const double y = line.getY(end) - line.getY(end - 1);
    if (x == 0 && y == 0) continue;
    if (dx != 0 || dy != 0) {
      turning += std::atan2(std::fabs(dx * y - dy * x), dx * x + dy * y);
      if (turning > kPieceTurning) return std::max(shortest, end - 1);
    }
    dx = x;
    dy = y;
  }
  return longest;
}

// Collects the line parts of a line or multi-line geometry; false for any
// other geometry.
bool CollectLineParts(const OGRGeometry& geometry,
                      std::vector<const OGRLineString*>& parts) {
  switch (wkbFlatten(geometry.getGeometryType())) {
    case wkbLineString:
      parts.push_back(geometry.toLineString());
      return true;
    case wkbMultiLineString:
      for (const auto* part : *geometry.toMultiLineString()) {
        parts.push_back(part);
      }
      return true;
    default:
      return false;
  }
}

// The union of the buffers of a line's pieces, united as they come: a batch
// of pieces is united at once, and batch unions are united pairwise in a
// binary cascade (level k holds the union of 2^k batches), so that only a
// batch and one partial union a level are held, not every piece until the
// end. Neighbouring pieces meet first, as a cascaded union would unite them.
class PieceUnion {
 public:
  void Add(std::unique_ptr<OGRGeometry> area) {
    if (area->IsEmpty()) return;
    const OGRwkbGeometryType type = wkbFlatten(area->getGeometryType());
    if (type == wkbPolygon) {
      batch_.addGeometryDirectly(area.release());
    } else if (type == wkbMultiPolygon) {
      for (const auto* polygon : *area->toMultiPolygon()) {
        batch_.addGeometry(polygon);
      }
    }
    if (batch_.getNumGeometries() >= kBatchPieces) Flush();
  }

  // The union of everything added (an empty polygon set when nothing was).
  std::unique_ptr<OGRGeometry> Result() {
    Flush();
    std::unique_ptr<OGRGeometry> result;
    for (std::unique_ptr<OGRGeometry>& level : levels_) {
      if (level) result = result ? United(*level, *result) : std::move(level);
    }
    if (!result) result = std::make_unique<OGRMultiPolygon>();
    return result;
  }

 private:
  static constexpr int kBatchPieces = 32;

  static std::unique_ptr<OGRGeometry> United(const OGRGeometry& a,
                                             const OGRGeometry& b) {
    std::unique_ptr<OGRGeometry> united(a.Union(&b));
    if (!united) RaiseGdalError("The buffer could not be computed");
    return united;
  }

  void Flush() {
    if (batch_.IsEmpty()) return;
    std::unique_ptr<OGRGeometry> carry(batch_.UnionCascaded());
    if (!carry) RaiseGdalError("The buffer could not be computed");
    batch_.empty();
    for (std::unique_ptr<OGRGeometry>& level : levels_) {
      if (!level) {
        level = std::move(carry);
        return;
      }
      carry = United(*level, *carry);
      level.reset();
    }
    levels_.push_back(std::move(carry));
  }

  OGRMultiPolygon batch_;
  std::vector<std::unique_ptr<OGRGeometry>> levels_;
};

// The buffer of a line with a long part, as the union of the buffers of its
// pieces. GEOS's buffer of one dense line (a zigzag of thousands of vertices
// a fraction of the distance apart) falls back to slow precision reduction
// and takes minutes; the buffer of a union is the union of the buffers, and
// short pieces buffer fast and unite fast. nullptr when the geometry is to be
// buffered whole: not a line, no long part, or no positive distance (a line
// has no area then).
std::unique_ptr<OGRGeometry> BufferInPieces(const OGRGeometry& geometry,
                                            double distance) {
  std::vector<const OGRLineString*> parts;
  if (distance <= 0 || geometry.hasCurveGeometry() ||
      !CollectLineParts(geometry, parts)) {
    return nullptr;
  }
  const bool any_long = std::any_of(parts.begin(), parts.end(), [](auto* part) {
    return part->getNumPoints() > kWholeBufferVertices;
  });
  if (!any_long) return nullptr;

  PieceUnion pieces;
  auto add_buffer = [&](const OGRLineString& line) {
    std::unique_ptr<OGRGeometry> area(line.Buffer(distance));
    if (!area) RaiseGdalError("The buffer could not be computed");
    pieces.Add(std::move(area));
  };
  for (const OGRLineString* part : parts) {
    const int count = part->getNumPoints();
    if (count <= kWholeBufferVertices) {
      add_buffer(*part);
      continue;
    }
    // Pieces share their end vertices, so together they are the part.
    for (int start = 0, end = 0; start < count - 1; start = end) {
      end = PieceEnd(*part, start);
      OGRLineString piece;
      piece.addSubLineString(part, start, end);
      add_buffer(piece);
    }
  }
  return pieces.Result();
}

// Gives a host geometry access to its OGR geometry and vertex list.
class OgrGeometryHolder {
 public:
  explicit OgrGeometryHolder(std::unique_ptr<OGRGeometry> geometry)
      : geometry_(std::move(geometry)) {}
  virtual ~OgrGeometryHolder() = default;

  const OGRGeometry& ogr() const { return *geometry_; }

  const std::vector<Vertex>& vertices() const {
    if (!vertices_) {
      auto list = std::make_unique<std::vector<Vertex>>();
      CollectVertices(*geometry_, *list);
      vertices_ = std::move(list);
    }
    return *vertices_;
  }

  std::shared_ptr<host::IGeometry> BufferOf(double distance) const {
    CheckBufferable(vertices(), distance);
    QuietGdalErrors quiet;
    std::unique_ptr<OGRGeometry> area = BufferInPieces(*geometry_, distance);
    if (!area) area.reset(geometry_->Buffer(distance));
    if (!area) RaiseGdalError("The buffer could not be computed");
    return MakeHostGeometry(std::move(area));
  }

  int32_t VertexCount() const {
    return static_cast<int32_t>(vertices().size());
  }

  std::shared_ptr<host::IPoint> VertexAt(int32_t index) const;

 private:
  std::unique_ptr<OGRGeometry> geometry_;
  mutable std::unique_ptr<std::vector<Vertex>> vertices_;
};

class HostPoint : public host::IPoint, public OgrGeometryHolder {
 public:
  explicit HostPoint(std::unique_ptr<OGRGeometry> point)
      : OgrGeometryHolder(std::move(point)) {}

  int32_t GeometryType() const override { return host::kGeometryPoint; }
  std::shared_ptr<host::IGeometry> Buffer(double distance) const override {
    return BufferOf(distance);
  }
  int32_t PointCount() const override { return VertexCount(); }
  std::shared_ptr<host::IPoint> Point(int32_t index) const override {
    return VertexAt(index);
  }
  double X() const override { return ogr().toPoint()->getX(); }
  double Y() const override { return ogr().toPoint()->getY(); }
};

class HostShape : public host::IGeometry, public OgrGeometryHolder {
 public:
  HostShape(std::unique_ptr<OGRGeometry> geometry, int32_t kind)
      : OgrGeometryHolder(std::move(geometry)), kind_(kind) {}

  int32_t GeometryType() const override { return kind_; }
  std::shared_ptr<host::IGeometry> Buffer(double distance) const override {
    return BufferOf(distance);
  }
  int32_t PointCount() const override { return VertexCount(); }
  std::shared_ptr<host::IPoint> Point(int32_t index) const override {
    return VertexAt(index);
  }

 private:
  int32_t kind_;
};

std::shared_ptr<host::IPoint> OgrGeometryHolder::VertexAt(int32_t index) const {
  const auto& list = vertices();
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    RaiseHostError(kHostInvalidArgument,
                   "The vertex index " + std::to_string(index) +
                       " is outside the geometry's " +
                       std::to_string(list.size()) + " vertices");
  }
  return std::make_shared<HostPoint>(
      std::make_unique<OGRPoint>(list[index].x, list[index].y));
}

}  // namespace

int32_t GeometryKindOf(const OGRGeometry& geometry) {
  switch (OGR_GT_GetLinear(wkbFlatten(geometry.getGeometryType()))) {
    case wkbPoint:
      return host::kGeometryPoint;
    case wkbMultiPoint:
      return 2;
    case wkbLineString:
    case wkbMultiLineString:
      return host::kGeometryPolyline;
    case wkbPolygon:
    case wkbMultiPolygon:
      return host::kGeometryPolygon;
    default:
      return 0;
  }
}

std::shared_ptr<host::IGeometry> MakeHostGeometry(
    std::unique_ptr<OGRGeometry> geometry, bool segment) {
  if (!geometry) return nullptr;
  const int32_t kind = GeometryKindOf(*geometry);
  if (kind == host::kGeometryPoint &&
      wkbFlatten(geometry->getGeometryType()) == wkbPoint) {
    return std::make_shared<HostPoint>(std::move(geometry));
  }
  return std::make_shared<HostShape>(std::move(geometry),
                                     segment ? host::kGeometryLine : kind);
}

const OGRGeometry* OgrGeometryOf(const host::IGeometry& geometry) {
  const auto* holder = dynamic_cast<const OgrGeometryHolder*>(&geometry);
  return holder != nullptr ? &holder->ogr() : nullptr;
}

const OGRGeometry& RequireOgrGeometry(
    const std::shared_ptr<host::IGeometry>& geometry, const char* what) {
  const OGRGeometry* ogr = geometry ? OgrGeometryOf(*geometry) : nullptr;
  if (ogr == nullptr) {
    RaiseHostError(
        kHostInvalidArgument,
        std::string("The ") + what +
            (geometry ? " is not a geometry of this map host" : " is missing"));
  }
  return *ogr;
}

}  // namespace quarvik::map_host
