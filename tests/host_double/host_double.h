// SPDX-License-Identifier: MIT
// A host held in memory: the third implementation of the host contract,
// beside the GDAL host and the QGIS host, and the one the Windows build runs
// the contract and the action suites on. It opens a contract scene whose
// layers carry their data (points and lines, fields, selections, definition
// queries; groups; a layer without data is not valid), shows its extent on
// its window as the other hosts do, keeps the selected line graphic and the
// polygons added, and records its status bar. Buffers are exact (a point's
// or a line's distance), so search circles and search areas select what
// they cover; their outlines are drawn with round ends. A definition query
// (see attribute_query.h) restricts select by shape, not the feature class,
// as on the other hosts. It knows no coordinate systems: every layer is in
// the map's (contract::Capability::kCoordinateSystems).
#ifndef QUARVIK_TESTS_HOST_DOUBLE_HOST_DOUBLE_H_
#define QUARVIK_TESTS_HOST_DOUBLE_HOST_DOUBLE_H_

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"
#include "host_contract/contract_host.h"

namespace quarvik::testing {

class DoubleMap;

// How the double hands out a selection set's features.
struct DoubleReading {
  // Above 0: its cursor also hands them out in blocks of this many
  // (host::IFeatureBlockCursor), as a host that reads batches does.
  int32_t block_size = 0;
  // 0 or more: asking for the feature at this place of the set raises the
  // host's read failure (kReadFailure), the features before it handed out
  // first (a block ends before it).
  int32_t fail_at = -1;
};

// The description of the double's read failure.
inline constexpr char kReadFailure[] = "The features could not be read";

class DoubleApplication : public host::IApplication {
 public:
  // The scene's layers read from their `data`; `workspace` is the folder
  // path text every feature class answers. (contract::MakeContractHost
  // gives it the scene's data folder in Windows path text.)
  DoubleApplication(const contract::Scene& scene, std::string workspace,
                    DoubleReading reading = {});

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

 private:
  std::shared_ptr<DoubleMap> map_;
  std::shared_ptr<host::IMxDocument> document_;
  std::shared_ptr<host::IDisplayTransformation> display_;
  std::map<int32_t, std::string> status_;
};

class DoubleMap : public host::IMap,
                  public host::IGraphicsContainer,
                  public host::IGraphicsContainerSelect {
 public:
  DoubleMap(const contract::Scene& scene, const std::string& workspace,
            DoubleReading reading = {});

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

  // Selects a line graphic (a point with one vertex) on the map, as the
  // scene's selected_line does.
  void SelectLineGraphic(const std::vector<contract::XY>& vertices);
  const std::vector<std::shared_ptr<host::IElement>>& added_elements() const {
    return added_;
  }

 private:
  std::vector<std::shared_ptr<host::ILayer>> layers_;
  // Every feature layer, groups' members included.
  std::vector<std::shared_ptr<host::ILayer>> feature_layers_;
  std::vector<std::shared_ptr<host::IElement>> selected_elements_;
  std::vector<std::shared_ptr<host::IElement>> added_;
};

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_HOST_DOUBLE_HOST_DOUBLE_H_
