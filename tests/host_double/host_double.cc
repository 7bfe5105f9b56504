// SPDX-License-Identifier: MIT
#include "host_double.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "host/value_objects.h"
#include "platform/error.h"
#include "platform/text.h"

namespace quarvik::testing {
namespace {

constexpr double kViewWidth = 1000;
constexpr double kViewHeight = 800;

class DoublePoint : public host::IPoint {
 public:
  explicit DoublePoint(XY at) : at_(at) {}
  int32_t GeometryType() const override { return host::kGeometryPoint; }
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

double SegmentDistance(XY p, XY a, XY b) {
  const double dx = b.x - a.x;
  const double dy = b.y - a.y;
  const double length2 = dx * dx + dy * dy;
  double t = length2 == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2;
  t = std::clamp(t, 0.0, 1.0);
  return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The area within `distance` of a point or a line, exactly.
class BufferArea : public host::IGeometry {
 public:
  BufferArea(std::vector<XY> source, double distance)
      : source_(std::move(source)), distance_(distance) {}
  int32_t GeometryType() const override { return host::kGeometryPolygon; }
  std::shared_ptr<host::IGeometry> Buffer(double distance) const override {
    return std::make_shared<BufferArea>(source_, distance_ + distance);
  }
  // Its outline is not drawn here: it has no vertices of its own.
  int32_t PointCount() const override { return 0; }
  std::shared_ptr<host::IPoint> Point(int32_t) const override {
    throw platform::RuntimeError::FromCatalogue(
        platform::kInvalidProcedureCall);
  }
  bool Contains(const std::vector<XY>& shape) const {
    return std::all_of(shape.begin(), shape.end(), [this](XY p) {
      double nearest = INFINITY;
      for (size_t i = 0; i < source_.size(); ++i) {
        const XY b = i + 1 < source_.size() ? source_[i + 1] : source_[i];
        nearest = std::min(nearest, SegmentDistance(p, source_[i], b));
      }
      return nearest < distance_;
    });
  }
  double distance() const { return distance_; }

 private:
  std::vector<XY> source_;
  double distance_;
};

std::shared_ptr<host::IGeometry> DoublePoint::Buffer(double distance) const {
  return std::make_shared<BufferArea>(std::vector<XY>{at_}, distance);
}

class Polyline : public host::IGeometry {
 public:
  explicit Polyline(std::vector<XY> vertices)
      : vertices_(std::move(vertices)) {}
  int32_t GeometryType() const override { return host::kGeometryPolyline; }
  std::shared_ptr<host::IGeometry> Buffer(double distance) const override {
    return std::make_shared<BufferArea>(vertices_, distance);
  }
  int32_t PointCount() const override {
    return static_cast<int32_t>(vertices_.size());
  }
  std::shared_ptr<host::IPoint> Point(int32_t index) const override {
    if (index < 0 || index >= PointCount()) {
      throw platform::RuntimeError::FromCatalogue(
          platform::kInvalidProcedureCall);
    }
    return std::make_shared<DoublePoint>(vertices_[static_cast<size_t>(index)]);
  }

 private:
  std::vector<XY> vertices_;
};

class Fields : public host::IFields {
 public:
  explicit Fields(std::vector<std::string> names) : names_(std::move(names)) {}
  int32_t FieldCount() const override {
    return static_cast<int32_t>(names_.size());
  }
  std::string FieldName(int32_t index) const override {
    return names_.at(static_cast<size_t>(index));
  }
  int32_t FindField(std::string_view name) const override {
    for (size_t i = 0; i < names_.size(); ++i) {
      if (platform::SameTextIgnoringCase(names_[i], name))
        return static_cast<int32_t>(i);
    }
    return -1;
  }

 private:
  std::vector<std::string> names_;
};

// What a layer's feature class, its selection and its layer share.
struct LayerState {
  LayerData data;
  std::shared_ptr<Fields> fields;
};

class Feature : public host::IFeature {
 public:
  Feature(std::shared_ptr<LayerState> layer, int index)
      : layer_(std::move(layer)), index_(index) {}
  std::shared_ptr<host::IFields> Fields() const override {
    return layer_->fields;
  }
  platform::Variant Value(int32_t index) const override {
    const auto& values = Data().values;
    if (index < 0 || static_cast<size_t>(index) >= values.size()) {
      throw platform::RuntimeError::FromCatalogue(
          platform::kInvalidProcedureCall);
    }
    return values[static_cast<size_t>(index)];
  }
  std::shared_ptr<host::IGeometry> Shape() const override {
    return MakeShape(Data().shape);
  }

 private:
  const FeatureData& Data() const {
    return layer_->data.features[static_cast<size_t>(index_)];
  }
  std::shared_ptr<LayerState> layer_;
  int index_;
};

class FeatureCursor : public host::IFeatureCursor {
 public:
  FeatureCursor(std::shared_ptr<LayerState> layer, std::vector<int> rows)
      : layer_(std::move(layer)), rows_(std::move(rows)) {}
  std::shared_ptr<host::IFeature> NextFeature() override {
    if (next_ >= rows_.size()) return nullptr;
    return std::make_shared<Feature>(layer_, rows_[next_++]);
  }
  std::shared_ptr<host::IRow> NextRow() override { return NextFeature(); }

 private:
  std::shared_ptr<LayerState> layer_;
  std::vector<int> rows_;
  size_t next_ = 0;
};

// The rows of `layer` whose shapes lie inside `area`.
std::vector<int> RowsInside(const LayerState& layer, const BufferArea& area) {
  std::vector<int> rows;
  for (size_t i = 0; i < layer.data.features.size(); ++i) {
    if (area.Contains(layer.data.features[i].shape)) {
      rows.push_back(static_cast<int>(i));
    }
  }
  return rows;
}

class FeatureClass : public host::IFeatureClass {
 public:
  explicit FeatureClass(std::shared_ptr<LayerState> layer)
      : layer_(std::move(layer)) {}
  std::string ShapeFieldName() const override { return "Shape"; }
  std::shared_ptr<host::IFields> Fields() const override {
    return layer_->fields;
  }
  std::string WorkspacePathName() const override {
    return layer_->data.workspace;
  }
  std::shared_ptr<host::IFeatureCursor> Search(
      const host::SpatialFilter& filter, bool) override {
    if (!filter.where_clause.empty()) {
      throw platform::RuntimeError(static_cast<int32_t>(0x80004001u), {},
                                   "attribute conditions are not supported");
    }
    const auto* area = dynamic_cast<const BufferArea*>(filter.geometry.get());
    if (area == nullptr) {
      std::vector<int> all(layer_->data.features.size());
      for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
      return std::make_shared<FeatureCursor>(layer_, all);
    }
    return std::make_shared<FeatureCursor>(layer_, RowsInside(*layer_, *area));
  }

 private:
  std::shared_ptr<LayerState> layer_;
};

class SelectionSet : public host::ISelectionSet {
 public:
  explicit SelectionSet(std::shared_ptr<LayerState> layer)
      : layer_(std::move(layer)) {}
  int32_t Count() const override {
    return static_cast<int32_t>(layer_->data.selected.size());
  }
  std::shared_ptr<host::ICursor> Search(bool) override {
    return std::make_shared<FeatureCursor>(layer_, layer_->data.selected);
  }

 private:
  std::shared_ptr<LayerState> layer_;
};

class FeatureLayer : public host::IFeatureLayer,
                     public host::IFeatureSelection {
 public:
  explicit FeatureLayer(std::shared_ptr<LayerState> layer)
      : layer_(std::move(layer)) {}
  std::string Name() const override { return layer_->data.name; }
  bool Valid() const override { return true; }
  std::shared_ptr<host::IFeatureClass> FeatureClass() const override {
    return std::make_shared<testing::FeatureClass>(layer_);
  }
  std::shared_ptr<host::ISelectionSet> SelectionSet() const override {
    return std::make_shared<testing::SelectionSet>(layer_);
  }
  LayerState& state() const { return *layer_; }

 private:
  std::shared_ptr<LayerState> layer_;
};

class ActiveView : public host::IActiveView {
 public:
  host::Envelope Extent() const override {
    return {0, 0, kViewWidth, kViewHeight};
  }
  void Refresh() override {}
  bool IsMap() const override { return true; }
};

class MapDocument : public host::IMxDocument {
 public:
  explicit MapDocument(std::shared_ptr<DoubleMap> map) : map_(std::move(map)) {}
  std::shared_ptr<host::IMap> FocusMap() const override { return map_; }
  std::shared_ptr<host::IActiveView> ActiveView() const override {
    return std::make_shared<testing::ActiveView>();
  }

 private:
  std::shared_ptr<DoubleMap> map_;
};

// One map unit per pixel; pixel rows count down from the view's top.
class Display : public host::IDisplayTransformation {
 public:
  std::shared_ptr<host::IPoint> ToMapPoint(int32_t x,
                                           int32_t y) const override {
    return std::make_shared<DoublePoint>(
        XY{static_cast<double>(x), kViewHeight - y});
  }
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

 private:
  std::shared_ptr<host::IGeometry> geometry_;
  std::shared_ptr<host::ISimpleFillSymbol> symbol_;
};

class SelectionEnvironment : public host::ISelectionEnvironment {
 public:
  int32_t LinearSelectionMethod() const override { return linear_; }
  void SetLinearSelectionMethod(int32_t method) override { linear_ = method; }
  int32_t AreaSelectionMethod() const override { return area_; }
  void SetAreaSelectionMethod(int32_t method) override { area_ = method; }

 private:
  int32_t linear_ = 0;
  int32_t area_ = 0;
};

}  // namespace

std::shared_ptr<host::IGeometry> MakeShape(std::vector<XY> vertices) {
  if (vertices.size() == 1) return std::make_shared<DoublePoint>(vertices[0]);
  return std::make_shared<Polyline>(std::move(vertices));
}

DoubleApplication::DoubleApplication(std::vector<LayerData> layers)
    : map_(std::make_shared<DoubleMap>(std::move(layers))),
      document_(std::make_shared<MapDocument>(map_)) {}

std::shared_ptr<host::IHostObject> DoubleApplication::Document() const {
  return document_;
}
void DoubleApplication::SetStatusMessage(int32_t pane, std::string_view text) {
  status_[pane] = std::string(text);
}
std::string DoubleApplication::StatusMessage(int32_t pane) const {
  const auto found = status_.find(pane);
  return found == status_.end() ? std::string() : found->second;
}
std::shared_ptr<host::IDisplayTransformation>
DoubleApplication::DisplayTransformation() const {
  return std::make_shared<Display>();
}
host::ComPtr<host::IUnknown> DoubleApplication::FindExtensionByProgId(
    std::string_view) {
  return extension_;
}
std::shared_ptr<host::IElement> DoubleApplication::NewPolygonElement() {
  return std::make_shared<Element>();
}
std::shared_ptr<host::ISimpleFillSymbol>
DoubleApplication::NewSimpleFillSymbol() {
  return std::make_shared<host::SimpleFillSymbol>();
}
std::shared_ptr<host::ISelectionEnvironment>
DoubleApplication::NewSelectionEnvironment() {
  return std::make_shared<SelectionEnvironment>();
}

DoubleMap::DoubleMap(std::vector<LayerData> layers) {
  for (LayerData& data : layers) {
    auto state = std::make_shared<LayerState>();
    state->fields = std::make_shared<Fields>(data.fields);
    state->data = std::move(data);
    layers_.push_back(std::make_shared<FeatureLayer>(state));
  }
}

int32_t DoubleMap::LayerCount() const {
  return static_cast<int32_t>(layers_.size());
}

std::shared_ptr<host::ILayer> DoubleMap::Layer(int32_t index) const {
  if (index < 0 || index >= LayerCount()) {
    throw platform::RuntimeError::FromCatalogue(
        platform::kInvalidProcedureCall);
  }
  return layers_[static_cast<size_t>(index)];
}

int32_t DoubleMap::SelectionCount() const {
  int32_t count = 0;
  for (const auto& layer : layers_) {
    count += static_cast<int32_t>(
        dynamic_cast<const FeatureLayer&>(*layer).state().data.selected.size());
  }
  return count;
}

void DoubleMap::SelectByShape(std::shared_ptr<host::IGeometry> shape,
                              const host::ISelectionEnvironment&, bool) {
  const auto* area = dynamic_cast<const BufferArea*>(shape.get());
  for (const auto& layer : layers_) {
    LayerState& state = dynamic_cast<const FeatureLayer&>(*layer).state();
    state.data.selected =
        area == nullptr ? std::vector<int>() : RowsInside(state, *area);
  }
}

void DoubleMap::AddElement(std::shared_ptr<host::IElement> element, int32_t) {
  added_.push_back(std::move(element));
}

int32_t DoubleMap::ElementSelectionCount() const {
  return static_cast<int32_t>(selected_elements_.size());
}

std::shared_ptr<host::IElement> DoubleMap::SelectedElement(
    int32_t index) const {
  return selected_elements_.at(static_cast<size_t>(index));
}

void DoubleMap::SelectLineGraphic(std::vector<XY> vertices) {
  auto element = std::make_shared<Element>();
  element->SetGeometry(MakeShape(std::move(vertices)));
  selected_elements_.push_back(element);
}

std::vector<int> DoubleMap::Selected(int index) const {
  return dynamic_cast<const FeatureLayer&>(
             *layers_.at(static_cast<size_t>(index)))
      .state()
      .data.selected;
}

}  // namespace quarvik::testing
