// SPDX-License-Identifier: MIT
#include "host_double.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "attribute_query.h"
#include "host/buffer_range.h"
#include "host/named_fields.h"
#include "host/value_objects.h"
#include "platform/error.h"
#include "platform/text.h"
#include "support/test_platform.h"

namespace quarvik::testing {
namespace {

using contract::XY;

// Plays a map host in memory from a contract::Scene. HostDouble::Open builds a DoubleApplication,
// whose DoubleMap turns the scene's layers into group and feature layers through MakeLayer. A
// feature layer, its feature class, its selection set and its cursors share one LayerState, so a
// selection made by SelectByShape shows in the selection sets handed out before. Searches and
// selections both pass through RowsWhere, which asks a BufferArea about the shape and an
// AttributeQuery about the values. Cursors get their own copy of the row positions and keep
// walking the old rows when the selection changes.
[[noreturn]] void RaiseInvalidCall() {
  throw platform::RuntimeError::FromCatalogue(platform::kInvalidProcedureCall);
}

// E_INVALIDARG, as the other hosts fail a buffer out of range.
constexpr int32_t kHostInvalidArgument = static_cast<int32_t>(0x80070057u);

// A buffer is computed in the range every host keeps to
// (host/buffer_range.h).
void CheckBufferable(const std::vector<XY>& vertices, double distance) {
  // The distance is judged before the vertices, so when both are out of range the error names the
  // distance.
  if (!host::WithinBufferRange(distance)) {
    throw platform::RuntimeError(kHostInvalidArgument, "HostDouble",
                                 std::string(host::kBufferDistanceOutOfRange));
  }
  for (const XY& vertex : vertices) {
    if (!host::WithinBufferRange(vertex.x) ||
        !host::WithinBufferRange(vertex.y)) {
      throw platform::RuntimeError(
          kHostInvalidArgument, "HostDouble",
          std::string(host::kBufferCoordinateOutOfRange));
    }
  }
}

// A point copied by value. Point disregards its index and returns a copy of this point, whereas
// Polyline and BufferArea raise for an index outside their vertices.
class DoublePoint : public host::IPoint {
 public:
  explicit DoublePoint(XY at) : at_(at) {}
  int32_t GeometryType() const override { return host::kGeometryPoint; }
  // Defined after BufferArea, whose complete type it needs.
  std::shared_ptr<host::IGeometry> Buffer(double distance) const override;
  int32_t PointCount() const override { return 1; }
  std::shared_ptr<host::IPoint> Point(int32_t) const override {
    return std::make_shared<DoublePoint>(at_);
  }
  double X() const override { return at_.x; }
  double Y() const override { return at_.y; }

 private:
  XY at_;
};

// Projects p onto the line through a and b, keeps the foot within the segment and measures to it.
// For a (0,0), b (10,0) and p (13,4), t is 1.3, clamped to 1, and the distance is 5.
double SegmentDistance(XY p, XY a, XY b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  // Equal ends would divide by zero; t = 0 measures to the point itself, which
  // BufferArea::Contains relies on for its last vertex.
  double t = length2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// An outline's arcs: segments a quarter circle.
constexpr int kQuarterCircleSegments = 8;

XY At(XY centre, double radius, double angle) {
  return {centre.x + radius * std::cos(angle),
          centre.y + radius * std::sin(angle)};
}

// The points of the arc about `centre` from `from` through `sweep` (radians,
// counter-clockwise), its two ends left out.
void AddArcInterior(XY centre, double radius, double from, double sweep,
                    std::vector<XY>& ring) {
  const double step = std::numbers::pi / 2 / kQuarterCircleSegments;
  // Rounds up so that no segment spans more than a step, apart from the 1e-9 allowance, which
  // keeps rounding noise from adding one. A half circle gives 16 steps and so 15 interior points,
  // a full circle 32 steps and 31 points. At least one step avoids a division by zero below.
  const int steps =
      std::max(1, static_cast<int>(std::ceil(sweep / step - 1e-9)));
  for (int k = 1; k < steps; ++k) {
    ring.push_back(At(centre, radius, from + sweep * k / steps));
  }
}

// The unit normal on the right of the way from `a` to `b`.
XY RightNormal(XY a, XY b) {
  // `a` and `b` must differ, or the length is zero; BufferOutline drops repeated neighbours for
  // this reason. From (0,0) to (10,0) the normal is (0,-1), below a line heading right.
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  return {(b.y - a.y) / length, -(b.x - a.x) / length};
}

// The right-hand side of `line` (no vertex repeated next to itself) at
// `distance`, in the line's direction: round where the line turns left, the
// two offsets' crossing where it turns right.
void AddRightSide(const std::vector<XY>& line, double distance,
                  std::vector<XY>& ring) {
  // The line needs at least two vertices. `normal` belongs to the segment that arrives at vertex
  // i, `next` to the one that leaves it.
  XY normal = RightNormal(line[0], line[1]);
  ring.push_back(
      {line[0].x + distance * normal.x, line[0].y + distance * normal.y});
  for (size_t i = 1; i + 1 < line.size(); ++i) {
    const XY next = RightNormal(line[i], line[i + 1]);
    // Both normals have length 1, so cross and dot are the sine and the cosine of the turn at this
    // vertex; a positive cross is a left turn.
    const double cross = normal.x * next.y - normal.y * next.x;
    const double dot = normal.x * next.x + normal.y * next.y;
    // On a left turn the right side lies outside the bend, where the two offsets leave a gap for
    // an arc to fill. A line that doubles back exactly has cross 0 and dot -1 and gets a half
    // circle round its tip.
    if (cross > 0 || (cross == 0 && dot < 0)) {
      ring.push_back(
          {line[i].x + distance * normal.x, line[i].y + distance * normal.y});
      // A reversal passes pi itself, because cross may be negative zero, for which atan2 would
      // give minus pi.
      AddArcInterior(line[i], distance, std::atan2(normal.y, normal.x),
                     cross == 0 ? std::numbers::pi : std::atan2(cross, dot),
                     ring);
      ring.push_back(
          {line[i].x + distance * next.x, line[i].y + distance * next.y});
    } else {
      // The sum of the normals points along the bisector, and dividing by 1 + dot puts the
      // crossing at `distance` from both segments. Straight on, dot is 1 and the point is distance
      // * normal. At a right angle dot is 0 and it is distance * (normal + next). An exact
      // reversal, where 1 + dot is zero, took the branch above.
      const double scale = distance / (1 + dot);
      ring.push_back({line[i].x + scale * (normal.x + next.x),
                      line[i].y + scale * (normal.y + next.y)});
    }
    normal = next;
  }
  ring.push_back({line.back().x + distance * normal.x,
                  line.back().y + distance * normal.y});
}

// The outline of the area within `distance` of a point or a line, as a
// closed ring counter-clockwise: a circle about a point; about a line, its
// right side, a half circle about its end, its left side back and a half
// circle about its start. (Inner bends sharper than the distance allows
// would cross themselves; what the area contains is decided by distance
// alone.) Nothing for a distance that covers nothing.
std::vector<XY> BufferOutline(const std::vector<XY>& source, double distance) {
  std::vector<XY> line;
  for (const XY& vertex : source) {
    // Leaves out a vertex equal to the one before it, so that RightNormal gets distinct points. A
    // line whose vertices all coincide shrinks to one and is drawn as a circle.
    if (line.empty() || vertex.x != line.back().x ||
        vertex.y != line.back().y) {
      line.push_back(vertex);
    }
  }
  std::vector<XY> ring;
  // Written as a negation so that NaN is turned away together with zero and negative distances.
  if (line.empty() || !(distance > 0)) return ring;
  if (line.size() == 1) {
    // The first point, 31 interior points and the closing one make a ring of 33 vertices.
    ring.push_back(At(line[0], distance, 0));
    AddArcInterior(line[0], distance, 0, 2 * std::numbers::pi, ring);
  } else {
    // The four parts must follow in this order, each beginning where the one before it ends. A
    // line of two vertices gives 2 + 15 + 2 + 15 points and the closing one, 35 in all.
    AddRightSide(line, distance, ring);
    // The cap begins at the last segment's right normal and sweeps pi counter-clockwise, which
    // brings it to the left side where `back` starts.
    const XY end = RightNormal(line[line.size() - 2], line.back());
    AddArcInterior(line.back(), distance, std::atan2(end.y, end.x),
                   std::numbers::pi, ring);
    // The right side of the reversed line is the left side of the original, so one function serves
    // both and the ring keeps its direction.
    std::vector<XY> back(line.rbegin(), line.rend());
    AddRightSide(back, distance, ring);
    const XY start = RightNormal(back[back.size() - 2], back.back());
    AddArcInterior(back.back(), distance, std::atan2(start.y, start.x),
                   std::numbers::pi, ring);
  }
  // The first vertex is repeated to close the ring and counts in PointCount.
  ring.push_back(ring.front());
  return ring;
}

// The area within `distance` of a point or a line (checked by
// CheckBufferable first): what it contains is decided exactly, by distance;
// its outline's vertices are BufferOutline's.
class BufferArea : public host::IGeometry {
 public:
  // outline_ is computed from the members, not from the parameter already moved away, so source_
  // and distance_ must stay declared before it.
  BufferArea(std::vector<XY> source, double distance)
      : source_(std::move(source)),
        distance_(distance),
        outline_(BufferOutline(source_, distance_)) {}
  int32_t GeometryType() const override { return host::kGeometryPolygon; }
  std::shared_ptr<host::IGeometry> Buffer(double distance) const override {
    // The range check looks at the outline, the geometry being buffered, although the new area is
    // built from the source.
    CheckBufferable(outline_, distance);
    // Widens the source's buffer instead of buffering the outline: 5 and then 3 gives the area
    // within 8 of the source. A negative distance shrinks it, down to an empty outline.
    return std::make_shared<BufferArea>(source_, distance_ + distance);
  }
  int32_t PointCount() const override {
    return static_cast<int32_t>(outline_.size());
  }
  std::shared_ptr<host::IPoint> Point(int32_t index) const override;
  // Every vertex of `shape` lies strictly inside.
  bool Contains(const std::vector<XY>& shape) const {
    // A shape without vertices counts as inside, since all_of holds for an empty range.
    return std::all_of(shape.begin(), shape.end(), [this](XY p) {
      double nearest = INFINITY;
      for (size_t i = 0; i < source_.size(); ++i) {
        // The last vertex is paired with itself, so a source of a single point still gives one
        // distance, and a line's last turn only repeats its end.
        const XY b = i + 1 < source_.size() ? source_[i + 1] : source_[i];
        nearest = std::min(nearest, SegmentDistance(p, source_[i], b));
      }
      // A vertex at exactly `distance_` is outside, and an area of distance 0 contains no vertex.
      return nearest < distance_;
    });
  }

 private:
  std::vector<XY> source_;
  double distance_;
  std::vector<XY> outline_;
};

std::shared_ptr<host::IPoint> BufferArea::Point(int32_t index) const {
  if (index < 0 || index >= PointCount()) RaiseInvalidCall();
  return std::make_shared<DoublePoint>(outline_[static_cast<size_t>(index)]);
}

std::shared_ptr<host::IGeometry> DoublePoint::Buffer(double distance) const {
  CheckBufferable({at_}, distance);
  return std::make_shared<BufferArea>(std::vector<XY>{at_}, distance);
}

class Polyline : public host::IGeometry {
 public:
  explicit Polyline(std::vector<XY> vertices)
      : vertices_(std::move(vertices)) {}
  int32_t GeometryType() const override { return host::kGeometryPolyline; }
  std::shared_ptr<host::IGeometry> Buffer(double distance) const override {
    CheckBufferable(vertices_, distance);
    return std::make_shared<BufferArea>(vertices_, distance);
  }
  int32_t PointCount() const override {
    return static_cast<int32_t>(vertices_.size());
  }
  std::shared_ptr<host::IPoint> Point(int32_t index) const override {
    if (index < 0 || index >= PointCount()) RaiseInvalidCall();
    return std::make_shared<DoublePoint>(vertices_[static_cast<size_t>(index)]);
  }

 private:
  std::vector<XY> vertices_;
};

// One vertex makes a point; any other number makes a polyline, and an empty list one whose
// PointCount is 0.
std::shared_ptr<host::IGeometry> MakeShape(const std::vector<XY>& vertices) {
  if (vertices.size() == 1) return std::make_shared<DoublePoint>(vertices[0]);
  return std::make_shared<Polyline>(vertices);
}

// The vertices of a WKT point or line string, as contract::ShapeWkt writes
// them.
std::vector<XY> ParseShape(const std::string& wkt) {
  std::vector<XY> vertices;
  const size_t open = wkt.find('(');
  const size_t close = wkt.rfind(')');
  // Records a test failure without stopping the test; the caller goes on with an empty list.
  if (open == std::string::npos || close == std::string::npos) {
    ADD_FAILURE() << "not a point or a line: " << wkt;
    return vertices;
  }
  const char* at = wkt.data() + open + 1;
  const char* end = wkt.data() + close;
  // Reads numbers in pairs, from_chars handing back the place where each one ended. "(0 0, 10 5)"
  // gives the vertices (0,0) and (10,5).
  while (at < end) {
    XY xy;
    while (at < end && *at == ' ') ++at;
    at = std::from_chars(at, end, xy.x).ptr;
    while (at < end && *at == ' ') ++at;
    at = std::from_chars(at, end, xy.y).ptr;
    vertices.push_back(xy);
    while (at < end && (*at == ' ' || *at == ',')) ++at;
  }
  return vertices;
}

// The object id, the shape, then the attributes, as the other hosts list
// them; the first two named as the table says, else as ArcGIS names them.
class Fields : public host::NamedFields {
 public:
  explicit Fields(const contract::SceneTable& table)
      : NamedFields(WithIdAndShape(table)) {}
  // Puts the double's own range check before the base class, so that a bad index raises the
  // invalid call error.
  std::string FieldName(int32_t index) const override {
    if (index < 0 || index >= FieldCount()) RaiseInvalidCall();
    return NamedFields::FieldName(index);
  }

 private:
  static std::vector<std::string> WithIdAndShape(
      const contract::SceneTable& table) {
    // The order fixes the positions that RowValue counts on: 0 for the object id, 1 for the shape,
    // attributes from 2.
    std::vector<std::string> names = {
        table.id_field.empty() ? "FID" : table.id_field,
        table.shape_field.empty() ? "Shape" : table.shape_field};
    names.insert(names.end(), table.fields.begin(), table.fields.end());
    return names;
  }
};

// What a layer's feature class, its selection and its layer share.
struct LayerState {
  std::string name;
  std::string workspace;
  contract::SceneTable table;
  // Conditions are parsed against these fields, so the positions in a query agree with those
  // RowValue takes.
  std::shared_ptr<Fields> fields;
  // Consulted by SelectByShape; a selection given in the scene is taken whatever this says.
  bool selectable = true;
  // Applied when selecting by shape. The selection given in the scene is not filtered through it.
  std::optional<AttributeQuery> definition_query;
  // Replaced as a whole by SelectByShape.
  std::vector<int> selected;  // positions in table.features, in id order
  DoubleReading reading;      // of the selection set
};

// The value of field `field` of the feature at `row`: the object id (1, 2,
// ... in order), the shape (an object), the attributes (null past the
// values given).
platform::Variant RowValue(const LayerState& layer, int row, int32_t field) {
  if (field < 0 || field >= layer.fields->FieldCount()) RaiseInvalidCall();
  // The reverse of MakeLayer, which turns a selected id into the position id - 1.
  if (field == 0) return int32_t{row + 1};
  // An empty object reference, not a null: a condition on the shape field therefore raises instead
  // of being unknown. The geometry itself comes from Feature::Shape.
  if (field == 1) return platform::ObjectRef{};
  const auto& values = layer.table.features[static_cast<size_t>(row)].values;
  // Field 4 is attribute 2; in a feature with two values it lies past the end and reads as null.
  const auto attribute = static_cast<size_t>(field - 2);
  if (attribute >= values.size()) return platform::Null{};
  return values[attribute];
}

// Binds one row to the query, which then asks for the fields it needs by position.
bool Meets(const LayerState& layer, const AttributeQuery& query, int row) {
  return query.Matches(
      [&](int32_t field) { return RowValue(layer, row, field); });
}

// Holds a position and a share in the layer's state, not a copy of the values, so it stays usable
// after its cursor and layer are gone.
class Feature : public host::IFeature {
 public:
  Feature(std::shared_ptr<LayerState> layer, int index)
      : layer_(std::move(layer)), index_(index) {}
  std::shared_ptr<host::IFields> Fields() const override {
    return layer_->fields;
  }
  platform::Variant Value(int32_t index) const override {
    return RowValue(*layer_, index_, index);
  }
  std::shared_ptr<host::IGeometry> Shape() const override {
    return MakeShape(Data().shape);
  }

 private:
  const contract::SceneFeature& Data() const {
    return layer_->table.features[static_cast<size_t>(index_)];
  }
  std::shared_ptr<LayerState> layer_;
  int index_;
};

// The features of one block, each a feature of its own.
class FeatureBlock : public host::IFeatureBlock {
 public:
  // The class is written testing::Feature because the member function Feature hides its name in
  // here.
  explicit FeatureBlock(std::vector<testing::Feature> features)
      : features_(std::move(features)) {}
  int32_t FeatureCount() const override {
    return static_cast<int32_t>(features_.size());
  }
  const host::IFeature& Feature(int32_t index) const override {
    // The reference points into the block and is good for as long as the block lives. An index out
    // of range throws std::out_of_range, not a platform error.
    return features_.at(static_cast<size_t>(index));
  }

 private:
  std::vector<testing::Feature> features_;
};

[[noreturn]] void RaiseReadFailure() {
  throw platform::RuntimeError(static_cast<int32_t>(0x80004005u), "HostDouble",
                               kReadFailure);
}

// The features of `rows`, in order, failing where `reading` says.
class RowWalk {
 public:
  RowWalk(std::shared_ptr<LayerState> layer, std::vector<int> rows,
          DoubleReading reading)
      : layer_(std::move(layer)), rows_(std::move(rows)), reading_(reading) {}

  std::shared_ptr<host::IFeature> Next() {
    // The end is tested before the failure, so a fail_at equal to the number of rows or beyond it
    // does not raise.
    if (next_ >= rows_.size()) return nullptr;
    // next_ does not move on a failure, so a further call raises again.
    if (AtFailure()) RaiseReadFailure();
    return std::make_shared<Feature>(layer_, rows_[next_++]);
  }

  // Needs a block_size above zero, which SelectionSet::Search checks before it makes a
  // BlockCursor. With blocks of 2, five rows and fail_at 3, the calls give rows 0 and 1, then row
  // 2 alone, then the failure.
  std::shared_ptr<host::IFeatureBlock> NextBlock() {
    std::vector<Feature> features;
    while (next_ < rows_.size() &&
           features.size() < static_cast<size_t>(reading_.block_size)) {
      if (AtFailure()) {
        if (features.empty()) RaiseReadFailure();
        break;  // the features before it first
      }
      features.emplace_back(layer_, rows_[next_++]);
    }
    if (features.empty()) return nullptr;
    return std::make_shared<FeatureBlock>(std::move(features));
  }

 private:
  bool AtFailure() const {
    // next_ counts up from 0, so a negative fail_at matches no position.
    return static_cast<int64_t>(next_) == reading_.fail_at;
  }

  std::shared_ptr<LayerState> layer_;
  std::vector<int> rows_;
  DoubleReading reading_;
  // Advanced by both Next and NextBlock, so a block read after single features starts at the first
  // row not yet handed out.
  size_t next_ = 0;
};

class FeatureCursor : public host::IFeatureCursor {
 public:
  // FeatureClass::Search leaves `reading` at its default; SelectionSet::Search passes on the
  // layer's.
  FeatureCursor(std::shared_ptr<LayerState> layer, std::vector<int> rows,
                DoubleReading reading = {})
      : walk_(std::move(layer), std::move(rows), reading) {}
  std::shared_ptr<host::IFeature> NextFeature() override {
    return walk_.Next();
  }
  std::shared_ptr<host::IRow> NextRow() override { return NextFeature(); }

 private:
  RowWalk walk_;
};

// A cursor of a selection set where the double reads blocks.
class BlockCursor : public host::IFeatureBlockCursor {
 public:
  BlockCursor(std::shared_ptr<LayerState> layer, std::vector<int> rows,
              DoubleReading reading)
      : walk_(std::move(layer), std::move(rows), reading) {}
  std::shared_ptr<host::IFeature> NextFeature() override {
    return walk_.Next();
  }
  std::shared_ptr<host::IRow> NextRow() override { return NextFeature(); }
  std::shared_ptr<host::IFeatureBlock> NextBlock() override {
    return walk_.NextBlock();
  }

 private:
  RowWalk walk_;
};

// The rows of `layer` whose shapes lie inside `area` (any, when none) and
// that meet `query` (when given), in id order.
std::vector<int> RowsWhere(const LayerState& layer, const BufferArea* area,
                           const AttributeQuery* query) {
  std::vector<int> rows;
  for (size_t i = 0; i < layer.table.features.size(); ++i) {
    const int row = static_cast<int>(i);
    // The shape is tested before the query, so a row outside the area is not evaluated and cannot
    // raise over its values.
    if (area != nullptr && !area->Contains(layer.table.features[i].shape)) {
      continue;
    }
    if (query != nullptr && !Meets(layer, *query, row)) continue;
    rows.push_back(row);
  }
  return rows;
}

class FeatureClass : public host::IFeatureClass {
 public:
  explicit FeatureClass(std::shared_ptr<LayerState> layer)
      : layer_(std::move(layer)) {}
  std::string ShapeFieldName() const override {
    return layer_->fields->FieldName(1);
  }
  std::shared_ptr<host::IFields> Fields() const override {
    return layer_->fields;
  }
  std::string WorkspacePathName() const override { return layer_->workspace; }
  // The layer's definition query does not restrict its feature class.
  std::shared_ptr<host::IFeatureCursor> Search(
      const host::SpatialFilter& filter, bool) override {
    std::optional<AttributeQuery> where;
    // An empty clause means no condition; Parse would fail on it.
    if (!filter.where_clause.empty()) {
      where = AttributeQuery::Parse(filter.where_clause, *layer_->fields);
    }
    // Without a geometry, or with one that is not a BufferArea, `area` is null and the search is
    // not limited by place. SelectByShape treats the same case differently and selects nothing.
    const auto* area = dynamic_cast<const BufferArea*>(filter.geometry.get());
    // The rows are settled before the cursor exists, so a comparison of unlike kinds raises from
    // Search and not from NextFeature.
    return std::make_shared<FeatureCursor>(
        layer_, RowsWhere(*layer_, area, where ? &*where : nullptr));
  }

 private:
  std::shared_ptr<LayerState> layer_;
};

class SelectionSet : public host::ISelectionSet {
 public:
  explicit SelectionSet(std::shared_ptr<LayerState> layer)
      : layer_(std::move(layer)) {}
  int32_t Count() const override {
    // Read from the shared state at the time of the call, so the count follows a later
    // SelectByShape.
    return layer_ ? static_cast<int32_t>(layer_->selected.size()) : 0;
  }
  std::shared_ptr<host::ICursor> Search(bool) override {
    // A null layer is enough here: with no rows the walk ends before it would use the layer.
    if (!layer_)
      return std::make_shared<FeatureCursor>(nullptr, std::vector<int>());
    if (layer_->reading.block_size > 0) {
      // The positions are copied into the cursor, which keeps its rows if the selection changes
      // while it is read.
      return std::make_shared<BlockCursor>(layer_, layer_->selected,
                                           layer_->reading);
    }
    return std::make_shared<FeatureCursor>(layer_, layer_->selected,
                                           layer_->reading);
  }

 private:
  std::shared_ptr<LayerState> layer_;
};

// A feature layer; without state, one whose data cannot be reached.
class FeatureLayer : public host::IFeatureLayer,
                     public host::IFeatureSelection {
 public:
  FeatureLayer(std::string name, std::shared_ptr<LayerState> layer)
      : name_(std::move(name)), layer_(std::move(layer)) {}
  std::string Name() const override { return name_; }
  bool Valid() const override { return layer_ != nullptr; }
  std::string InvalidReason() const override {
    return layer_ ? std::string() : "the double holds no data for it";
  }
  // A layer without state has no feature class, though SelectionSet still gives an object, one
  // that counts 0.
  std::shared_ptr<host::IFeatureClass> FeatureClass() const override {
    if (!layer_) return nullptr;
    return std::make_shared<testing::FeatureClass>(layer_);
  }
  std::shared_ptr<host::ISelectionSet> SelectionSet() const override {
    return std::make_shared<testing::SelectionSet>(layer_);
  }
  // The layer keeps ownership. The pointer is not const even from a const layer, which lets
  // DoubleMap::SelectByShape change the selection through it.
  LayerState* state() const { return layer_.get(); }

 private:
  std::string name_;
  std::shared_ptr<LayerState> layer_;
};

class GroupLayer : public host::ICompositeLayer {
 public:
  GroupLayer(std::string name,
             std::vector<std::shared_ptr<host::ILayer>> layers)
      : name_(std::move(name)), layers_(std::move(layers)) {}
  std::string Name() const override { return name_; }
  bool Valid() const override { return true; }
  int32_t Count() const override {
    return static_cast<int32_t>(layers_.size());
  }
  std::shared_ptr<host::ILayer> Layer(int32_t index) const override {
    if (index < 0 || index >= Count()) RaiseInvalidCall();
    return layers_[static_cast<size_t>(index)];
  }

 private:
  std::string name_;
  std::vector<std::shared_ptr<host::ILayer>> layers_;
};

class ActiveView : public host::IActiveView {
 public:
  ActiveView(host::Envelope visible, bool map) : visible_(visible), map_(map) {}
  host::Envelope Extent() const override { return visible_; }
  void Refresh() override {}
  bool IsMap() const override { return map_; }

 private:
  host::Envelope visible_;
  bool map_;
};

class MapDocument : public host::IMxDocument {
 public:
  MapDocument(std::shared_ptr<DoubleMap> map,
              std::shared_ptr<host::IActiveView> view)
      : map_(std::move(map)), view_(std::move(view)) {}
  std::shared_ptr<host::IMap> FocusMap() const override { return map_; }
  std::shared_ptr<host::IActiveView> ActiveView() const override {
    return view_;
  }

 private:
  std::shared_ptr<DoubleMap> map_;
  std::shared_ptr<host::IActiveView> view_;
};

// The scene's extent grown about its centre to the window's aspect ratio;
// pixel rows count down from its top.
host::Envelope VisibleExtent(const contract::Scene& scene) {
  const host::Envelope& e = scene.extent;
  // Map units per pixel; the larger of the two ratios is taken so that the whole extent fits. An
  // extent of 100 by 100 in a window of 200 by 100 gives max(0.5, 1) = 1 and a visible area of 200
  // by 100.
  const double scale = std::max(e.Width() / scene.device_width,
                                (e.ymax - e.ymin) / scene.device_height);
  const double cx = (e.xmin + e.xmax) / 2;
  const double cy = (e.ymin + e.ymax) / 2;
  const double half_width = scale * scene.device_width / 2;
  const double half_height = scale * scene.device_height / 2;
  return {cx - half_width, cy - half_height, cx + half_width, cy + half_height};
}

class Display : public host::IDisplayTransformation {
 public:
  // One scale serves both axes because VisibleExtent has already given the extent the window's
  // aspect ratio.
  Display(host::Envelope visible, int32_t device_width)
      : visible_(visible), scale_(visible.Width() / device_width) {}
  std::shared_ptr<host::IPoint> ToMapPoint(int32_t x,
                                           int32_t y) const override {
    // Row 0 is the top edge, ymax, and y is subtracted as the rows go down.
    return std::make_shared<DoublePoint>(
        XY{visible_.xmin + x * scale_, visible_.ymax - y * scale_});
  }

 private:
  host::Envelope visible_;
  double scale_;
};

class Element : public host::IElement, public host::IFillShapeElement {
 public:
  std::shared_ptr<host::IGeometry> Geometry() const override {
    return geometry_;
  }
  void SetGeometry(std::shared_ptr<host::IGeometry> geometry) override {
    geometry_ = std::move(geometry);
  }
  void SetSymbol(std::shared_ptr<host::ISimpleFillSymbol> symbol) override {
    symbol_ = std::move(symbol);
  }
  const std::shared_ptr<host::ISimpleFillSymbol>& symbol() const {
    return symbol_;
  }

 private:
  std::shared_ptr<host::IGeometry> geometry_;
  // Null until SetSymbol is called, so AddedOutlines tests it before asking for the style.
  std::shared_ptr<host::ISimpleFillSymbol> symbol_;
};

std::shared_ptr<host::ILayer> MakeLayer(
    const contract::SceneLayer& layer, const std::string& workspace,
    const DoubleReading& reading,
    std::vector<std::shared_ptr<host::ILayer>>& feature_layers) {
  // A layer with neither data nor a source becomes a group, even when it has no children.
  if (!layer.data && layer.source.empty()) {
    std::vector<std::shared_ptr<host::ILayer>> children;
    for (const contract::SceneLayer& child : layer.children) {
      // The same list goes down through the groups, so feature_layers ends up holding the nested
      // feature layers too, in the order of the scene.
      children.push_back(MakeLayer(child, workspace, reading, feature_layers));
    }
    return std::make_shared<GroupLayer>(layer.name, std::move(children));
  }
  std::shared_ptr<LayerState> state;
  if (layer.data) {  // a layer on a data file cannot be reached here
    state = std::make_shared<LayerState>();
    state->name = layer.name;
    state->workspace = workspace;
    // A copy, so the layer does not depend on the scene after it is built.
    state->table = *layer.data;
    state->fields = std::make_shared<Fields>(*layer.data);
    state->selectable = layer.selectable;
    state->reading = reading;
    if (!layer.definition_query.empty()) {
      state->definition_query =
          AttributeQuery::Parse(layer.definition_query, *state->fields);
    }
    for (int64_t id : layer.selection) {
      // Ids outside 1 to the number of features are dropped. With five features, the ids 3, 1, 3
      // and 9 end as the positions 0 and 2.
      if (id >= 1 && id <= static_cast<int64_t>(state->table.features.size())) {
        state->selected.push_back(static_cast<int>(id - 1));
      }
    }
    // Sorted first, since unique removes only neighbours that are equal; a duplicate left in would
    // be counted and read twice.
    std::sort(state->selected.begin(), state->selected.end());
    state->selected.erase(
        std::unique(state->selected.begin(), state->selected.end()),
        state->selected.end());
  }
  auto feature_layer = std::make_shared<FeatureLayer>(layer.name, state);
  // The same object stands in this list and in the layer tree, so a selection made through one
  // shows in the other.
  feature_layers.push_back(feature_layer);
  return feature_layer;
}

class HostDouble : public contract::ContractHost {
 public:
  std::string Name() const override { return "HostDouble"; }
  bool Has(contract::Capability capability) const override {
    return capability != contract::Capability::kCoordinateSystems;
  }
  std::string PathText(const std::string& path) const override {
    return WindowsPathText(path);
  }
  std::shared_ptr<host::IApplication> Open(
      const contract::Scene& scene) override {
    // Selections handed out in blocks of two, as a host reading batches
    // does: the action suites' saves take the way of the second thread.
    application_ = std::make_shared<DoubleApplication>(
        scene, WindowsPathText(scene.data_folder),
        DoubleReading{.block_size = 2});
    return application_;
  }
  // Reads application_ without a test, so it must be called after Open and before Close.
  std::vector<contract::AddedOutline> AddedOutlines() override {
    std::vector<contract::AddedOutline> outlines;
    for (const auto& added : application_->Map().added_elements()) {
      const auto* element = dynamic_cast<const Element*>(added.get());
      // Elements of another class are passed over, as only Element gives access to its symbol.
      if (element == nullptr) continue;
      outlines.push_back(
          {element->Geometry(),
           element->symbol() && element->symbol()->Style() == 1});
    }
    return outlines;
  }
  // Gives up the host's share; an application still held by a caller lives on.
  void Close() override { application_.reset(); }

 private:
  std::shared_ptr<DoubleApplication> application_;
};

}  // namespace

DoubleApplication::DoubleApplication(const contract::Scene& scene,
                                     std::string workspace,
                                     DoubleReading reading)
    : map_(std::make_shared<DoubleMap>(scene, workspace, reading)) {
  // The view and the display get the same extent, so a pixel converted to a map point agrees with
  // what the view reports as visible.
  const host::Envelope visible = VisibleExtent(scene);
  document_ = std::make_shared<MapDocument>(
      map_, std::make_shared<ActiveView>(visible, !scene.layout_active));
  display_ = std::make_shared<Display>(visible, scene.device_width);
}

std::shared_ptr<host::IHostObject> DoubleApplication::Document() const {
  return document_;
}
void DoubleApplication::SetStatusMessage(int32_t pane, std::string_view text) {
  status_[pane] = std::string(text);
}
std::string DoubleApplication::StatusMessage(int32_t pane) const {
  const auto found = status_.find(pane);
  // A pane that was not written reads as an empty text; find leaves status_ unchanged, where
  // operator[] would add an entry.
  return found == status_.end() ? std::string() : found->second;
}
std::shared_ptr<host::IDisplayTransformation>
DoubleApplication::DisplayTransformation() const {
  return display_;
}
host::ComPtr<host::IUnknown> DoubleApplication::FindExtensionByProgId(
    std::string_view) {
  // No extension is offered, whatever ProgId is asked for.
  return {};
}
std::shared_ptr<host::IElement> DoubleApplication::NewPolygonElement() {
  // The element is not yet part of the map; AddElement puts it there.
  return std::make_shared<Element>();
}
std::shared_ptr<host::ISimpleFillSymbol>
DoubleApplication::NewSimpleFillSymbol() {
  return std::make_shared<host::SimpleFillSymbol>();
}
std::shared_ptr<host::ISelectionEnvironment>
DoubleApplication::NewSelectionEnvironment() {
  return std::make_shared<host::SelectionEnvironment>();
}

DoubleMap::DoubleMap(const contract::Scene& scene, const std::string& workspace,
                     DoubleReading reading) {
  for (const contract::SceneLayer& layer : scene.layers) {
    // layers_ takes the top level as the scene nests it, while MakeLayer fills feature_layers_
    // with the feature layers of all levels.
    layers_.push_back(MakeLayer(layer, workspace, reading, feature_layers_));
  }
  if (!scene.selected_line.empty()) {
    SelectLineGraphic(ParseShape(scene.selected_line));
  }
}

void DoubleMap::SelectLineGraphic(const std::vector<XY>& vertices) {
  auto element = std::make_shared<Element>();
  element->SetGeometry(MakeShape(vertices));
  // Added to the graphics already selected, which stay selected.
  selected_elements_.push_back(element);
}

int32_t DoubleMap::LayerCount() const {
  return static_cast<int32_t>(layers_.size());
}

std::shared_ptr<host::ILayer> DoubleMap::Layer(int32_t index) const {
  if (index < 0 || index >= LayerCount()) RaiseInvalidCall();
  return layers_[static_cast<size_t>(index)];
}

int32_t DoubleMap::SelectionCount() const {
  int32_t count = 0;
  for (const auto& layer : feature_layers_) {
    // The cast to a reference would throw for another class, so feature_layers_ may hold nothing
    // but FeatureLayer objects; MakeLayer adds no others.
    const LayerState* state = dynamic_cast<const FeatureLayer&>(*layer).state();
    if (state) count += static_cast<int32_t>(state->selected.size());
  }
  return count;
}

// Replaces the selection of each selectable layer, nested ones included. The selection environment
// and the flag are not used, so there is no adding to an earlier selection.
void DoubleMap::SelectByShape(std::shared_ptr<host::IGeometry> shape,
                              const host::ISelectionEnvironment&, bool) {
  // A shape that is null or not a BufferArea clears the selection of the selectable layers.
  const auto* area = dynamic_cast<const BufferArea*>(shape.get());
  for (const auto& layer : feature_layers_) {
    LayerState* state = dynamic_cast<const FeatureLayer&>(*layer).state();
    // A layer that is not selectable keeps the selection it had, and SelectionCount still counts
    // it.
    if (state == nullptr || !state->selectable) continue;
    // The definition query holds: what it leaves out is not selected.
    state->selected =
        area == nullptr
            ? std::vector<int>()
            : RowsWhere(*state, area,
                        state->definition_query ? &*state->definition_query
                                                : nullptr);
  }
}

// The number passed with the element is not used; elements stay in the order they were added, and
// AddedOutlines reports them so.
void DoubleMap::AddElement(std::shared_ptr<host::IElement> element, int32_t) {
  added_.push_back(std::move(element));
}

int32_t DoubleMap::ElementSelectionCount() const {
  return static_cast<int32_t>(selected_elements_.size());
}

std::shared_ptr<host::IElement> DoubleMap::SelectedElement(
    int32_t index) const {
  if (index < 0 || index >= ElementSelectionCount()) RaiseInvalidCall();
  return selected_elements_[static_cast<size_t>(index)];
}

}  // namespace quarvik::testing

namespace quarvik::contract {

// The new host has no scene yet; Open must come before AddedOutlines.
std::unique_ptr<ContractHost> MakeContractHost() {
  return std::make_unique<testing::HostDouble>();
}

}  // namespace quarvik::contract
