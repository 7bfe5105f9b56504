// SPDX-License-Identifier: MIT
// The host contract for maps in more than one coordinate system: a layer in
// EPSG:4326 inside an EPSG:25832 map answers the hotlink's search, hands
// out its features and takes a section's selection exactly as the same
// layer reprojected beforehand (ogr2ogr -t_srs) does; a layer without a
// system is taken to be in the map's, or in the one its "srs" names; a
// layer whose system cannot be reached is left out, keeping its selection;
// and a map shown in EPSG:3857 with the working system EPSG:25832 answers
// in EPSG:25832.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "contract_host.h"
#include "host/host.h"
#include "support/temp_dir.h"

namespace quarvik::contract {
namespace {

using host::IFeatureLayer;
using host::IMap;
using host::IMxDocument;
using host::QueryHost;

// What a search found of one feature: its id, name and place.
struct Found {
  int64_t id;
  std::string name;
  double x, y;
};

// The wells in EPSG:25832, ids 1 to 6.
const Found kWells[] = {{1, "W1", 553000, 6204000}, {2, "W2", 553060, 6204000},
                        {3, "W3", 553150, 6204030}, {4, "W4", 553300, 6204000},
                        {5, "W5", 553150, 6204140}, {6, "W6", 553150, 6204095}};

// The wells (name text) as table `name`, their places in `srs`.
SceneTable Wells(std::string name, std::string srs,
                 std::vector<std::string> stored_through = {}) {
  SceneTable table;
  table.name = std::move(name);
  table.fields = {"name"};
  for (const Found& well : kWells) {
    table.features.push_back({{{well.x, well.y}}, {well.name}});
  }
  table.srs = std::move(srs);
  table.stored_through = std::move(stored_through);
  return table;
}

SceneLayer Layer(std::string name, SceneTable table, std::string srs = {}) {
  SceneLayer layer;
  layer.name = std::move(name);
  layer.data = std::move(table);
  layer.srs = std::move(srs);
  return layer;
}

// The layers of CrsScene.
enum SceneLayerIndex { k4326, kReprojected, kPlain, kKeyed, kLocal };

class CrsContract : public ::testing::Test {
 protected:
  void SetUp() override {
    host_ = MakeContractHost();
    if (!host_->Has(Capability::kCoordinateSystems)) {
      GTEST_SKIP() << host_->Name() << " keeps every layer in one system";
    }
  }
  void TearDown() override {
    application_.reset();
    host_->Close();
  }

  // A 25832 map around the wells. The user's line runs from W1 to W4.
  Scene CrsScene() const {
    Scene scene;
    scene.data_folder = dir_.path().string();
    scene.srs = "EPSG:25832";
    scene.extent = {552700, 6203800, 553500, 6204200};
    // In EPSG:4326 (through ogr2ogr -t_srs), that reprojected back to
    // EPSG:25832, the 25832 places in data naming no system (without and
    // with the layer's "srs"), and under a local engineering system no
    // transformation reaches.
    const SceneTable plain = Wells("wells_plain", kNoSystem);
    scene.layers = {
        Layer("Wells 4326", Wells("wells_4326", "EPSG:25832", {"EPSG:4326"})),
        Layer("Wells reprojected",
              Wells("wells_25832", "EPSG:25832", {"EPSG:4326", "EPSG:25832"})),
        Layer("Wells plain", plain), Layer("Wells keyed", plain, "EPSG:25832"),
        Layer(
            "Wells local",
            Wells("wells_local", "LOCAL_CS[\"site grid\",UNIT[\"metre\",1]]"))};
    scene.layers[kLocal].selection = {2};
    scene.selected_line = "LINESTRING (553000 6204000, 553300 6204000)";
    return scene;
  }

  std::shared_ptr<IMap> Open(const Scene& scene) {
    application_ = host_->Open(scene);
    map_ = QueryHost<IMxDocument>(application_->Document())->FocusMap();
    line_ = QueryHost<host::IGraphicsContainerSelect>(map_)
                ->SelectedElement(0)
                ->Geometry();
    return map_;
  }

  // The hotlink's search of layer `index`: the circle of `radius` around
  // the line's first vertex, the features wholly inside it.
  std::vector<Found> Search(int32_t index, double radius) {
    auto feature_class =
        QueryHost<IFeatureLayer>(map_->Layer(index))->FeatureClass();
    host::SpatialFilter filter;
    filter.geometry = line_->Point(0)->Buffer(radius);
    filter.geometry_field = feature_class->ShapeFieldName();
    filter.spatial_rel = host::kSpatialRelContains;
    auto cursor = feature_class->Search(filter, false);
    const int32_t name_field = feature_class->Fields()->FindField("name");
    std::vector<Found> found;
    while (auto feature = cursor->NextFeature()) {
      auto point = QueryHost<host::IPoint>(feature->Shape());
      found.push_back({AsInteger(feature->Value(0)),
                       std::get<std::string>(feature->Value(name_field)),
                       point->X(), point->Y()});
    }
    return found;
  }

  // The section's selection: the line buffered by 100 m, features inside.
  void SelectAlongTheLine() {
    auto environment = application_->NewSelectionEnvironment();
    environment->SetAreaSelectionMethod(host::kSpatialRelContains);
    environment->SetLinearSelectionMethod(host::kSpatialRelContains);
    map_->SelectByShape(line_->Buffer(100), *environment, false);
  }

  // Each layer as the map took it, against the wells in 25832.
  void ExpectTheWellsInEveryLayerThatCanBeReached() {
    for (int32_t index : {k4326, kReprojected, kPlain, kKeyed}) {
      SCOPED_TRACE(map_->Layer(index)->Name());
      const std::vector<Found> found = Search(index, 70);
      ASSERT_EQ(found.size(), 2u);
      for (size_t i = 0; i < found.size(); ++i) {
        EXPECT_EQ(found[i].id, kWells[i].id);
        EXPECT_EQ(found[i].name, kWells[i].name);
        // The shape in the map's system, whatever the layer's.
        EXPECT_NEAR(found[i].x, kWells[i].x, 1e-3);
        EXPECT_NEAR(found[i].y, kWells[i].y, 1e-3);
      }
      EXPECT_EQ(Search(index, 50).size(), 1u);
    }
    EXPECT_TRUE(Search(kLocal, 70).empty())
        << "a layer whose system cannot be reached is left out";

    SelectAlongTheLine();
    // W5 lies 140 m from the line, W6 95 m: the distance is metres.
    const std::vector<int64_t> along = {1, 2, 3, 4, 6};
    for (int32_t index : {k4326, kReprojected, kPlain, kKeyed}) {
      EXPECT_EQ(SelectedIds(map_->Layer(index)), along)
          << map_->Layer(index)->Name();
    }
    EXPECT_EQ(SelectedIds(map_->Layer(kLocal)), (std::vector<int64_t>{2}))
        << "a layer left out keeps its selection";
  }

  testing::TempDir dir_;
  std::unique_ptr<ContractHost> host_;
  std::shared_ptr<host::IApplication> application_;
  std::shared_ptr<IMap> map_;
  std::shared_ptr<host::IGeometry> line_;
};

TEST_F(CrsContract, LayerIn4326AnswersAsTheSameLayerReprojected) {
  Open(CrsScene());
  const std::vector<Found> in_4326 = Search(k4326, 70);
  const std::vector<Found> reprojected = Search(kReprojected, 70);
  ASSERT_EQ(in_4326.size(), reprojected.size());
  for (size_t i = 0; i < in_4326.size(); ++i) {
    EXPECT_EQ(in_4326[i].id, reprojected[i].id);
    EXPECT_EQ(in_4326[i].name, reprojected[i].name);
    EXPECT_NEAR(in_4326[i].x, reprojected[i].x, 1e-6);
    EXPECT_NEAR(in_4326[i].y, reprojected[i].y, 1e-6);
  }
  ExpectTheWellsInEveryLayerThatCanBeReached();
}

TEST_F(CrsContract, MapShownIn3857WithTheWorkingSystem25832AnswersIn25832) {
  Scene scene = CrsScene();
  scene.srs = "EPSG:3857";
  scene.working_srs = "EPSG:25832";
  Open(scene);
  ASSERT_EQ(line_->PointCount(), 2);
  EXPECT_NEAR(line_->Point(0)->X(), 553000, 1e-6);
  EXPECT_NEAR(line_->Point(0)->Y(), 6204000, 1e-6);
  EXPECT_NEAR(line_->Point(1)->X(), 553300, 1e-6);
  // The visible extent is 25832's: its width in metres, not in Web
  // Mercator's units (1.78 times as many here).
  auto view = QueryHost<IMxDocument>(application_->Document())->ActiveView();
  EXPECT_NEAR(view->Extent().Width(), 800, 80);
  ExpectTheWellsInEveryLayerThatCanBeReached();
}

}  // namespace
}  // namespace quarvik::contract
