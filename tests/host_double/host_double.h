// SPDX-License-Identifier: MIT
// A small host held in memory, for the action suites on a platform without
// the GDAL map host (the Windows build): point and line features in layers
// of a map, with their fields, selections and a workspace folder; a display
// of one map unit per pixel; graphics with a selected line; an application
// that records its status bar. Buffers are exact (a point's or a line's
// distance), so search circles and search areas select what they cover.
#ifndef QUARVIK_TESTS_HOST_DOUBLE_HOST_DOUBLE_H_
#define QUARVIK_TESTS_HOST_DOUBLE_HOST_DOUBLE_H_

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "platform/value.h"

namespace quarvik::testing {

struct XY {
  double x = 0;
  double y = 0;
};

// A point (one vertex) or a polyline (two or more).
std::shared_ptr<host::IGeometry> MakeShape(std::vector<XY> vertices);

struct FeatureData {
  std::vector<platform::Variant> values;  // by field position
  std::vector<XY> shape;
};

struct LayerData {
  std::string name;
  std::string workspace;  // folder path text of the layer's data
  std::vector<std::string> fields;
  std::vector<FeatureData> features;
  std::vector<int> selected;  // positions in `features`
};

class DoubleMap;

class DoubleApplication : public host::IApplication {
 public:
  // A map document on a map of these layers, its visible extent
  // (0 0, 1000 800).
  explicit DoubleApplication(std::vector<LayerData> layers);

  std::shared_ptr<host::IHostObject> Document() const override;
  void SetStatusMessage(int32_t pane, std::string_view text) override;
  std::string StatusMessage(int32_t pane) const override;
  std::shared_ptr<host::IDisplayTransformation> DisplayTransformation()
      const override;
  host::ComPtr<host::IUnknown> FindExtensionByProgId(
      std::string_view prog_id) override;
  std::shared_ptr<host::IElement> NewPolygonElement() override;
  std::shared_ptr<host::ISimpleFillSymbol> NewSimpleFillSymbol() override;
  std::shared_ptr<host::ISelectionEnvironment> NewSelectionEnvironment()
      override;

  std::shared_ptr<host::IMxDocument> MxDocument() const { return document_; }
  DoubleMap& Map() const { return *map_; }
  void SetExtension(host::ComPtr<host::IUnknown> extension) {
    extension_ = std::move(extension);
  }

 private:
  std::shared_ptr<DoubleMap> map_;
  std::shared_ptr<host::IMxDocument> document_;
  std::map<int32_t, std::string> status_;
  host::ComPtr<host::IUnknown> extension_;
};

class DoubleMap : public host::IMap,
                  public host::IGraphicsContainer,
                  public host::IGraphicsContainerSelect {
 public:
  explicit DoubleMap(std::vector<LayerData> layers);

  std::string Name() const override { return "Layers"; }
  int32_t LayerCount() const override;
  std::shared_ptr<host::ILayer> Layer(int32_t index) const override;
  int32_t SelectionCount() const override;
  void SelectByShape(std::shared_ptr<host::IGeometry> shape,
                     const host::ISelectionEnvironment& environment,
                     bool just_one) override;
  void AddElement(std::shared_ptr<host::IElement> element,
                  int32_t z_order) override;
  int32_t ElementSelectionCount() const override;
  std::shared_ptr<host::IElement> SelectedElement(int32_t index) const override;

  // A line graphic on the map, selected.
  void SelectLineGraphic(std::vector<XY> vertices);
  // The selected features' positions in layer `index`.
  std::vector<int> Selected(int index) const;
  const std::vector<std::shared_ptr<host::IElement>>& added_elements() const {
    return added_;
  }

 private:
  std::vector<std::shared_ptr<host::ILayer>> layers_;
  std::vector<std::shared_ptr<host::IElement>> selected_elements_;
  std::vector<std::shared_ptr<host::IElement>> added_;
};

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_HOST_DOUBLE_HOST_DOUBLE_H_
