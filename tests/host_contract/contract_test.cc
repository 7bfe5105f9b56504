// SPDX-License-Identifier: MIT
// The host contract, written once and run against every host: layers,
// fields, spatial search, selections, select by shape, the display
// transformation, the active view and graphics, on the same small scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "contract_host.h"
#include "host/buffer_range.h"
#include "host/host.h"
#include "host/layer_check.h"
#include "platform/error.h"
#include "support/temp_dir.h"

namespace quarvik::contract {

// Puts a host through layers, fields, searches, selections, buffers, views and graphics on a scene
// small enough to work out each expected answer by hand. The fixture makes a host for each test;
// its Open hands over a Scene, keeps the application that comes back and returns the focus map,
// from which a test queries the interfaces it needs. Ids and SelectedIds turn cursors into plain
// id lists for comparing. A scene's application is released before its host closes it, both in
// teardown and in the loops that open one scene after another.
int64_t AsInteger(const platform::Variant& value) {
  if (const auto* v16 = std::get_if<int16_t>(&value)) return *v16;
  if (const auto* v32 = std::get_if<int32_t>(&value)) return *v32;
  if (const auto* v64 = std::get_if<int64_t>(&value)) return *v64;
  // ADD_FAILURE does not leave the function, so a value must still be returned; -1 is no object id
  // of the scene.
  ADD_FAILURE() << "not an integer (variant index " << value.index() << ")";
  return -1;
}

std::vector<int64_t> Ids(const std::shared_ptr<host::ICursor>& cursor) {
  // Ids are kept in the order the cursor gives them. Sorting them here would hide a host that
  // lists rows in the wrong order.
  std::vector<int64_t> ids;
  while (auto row = cursor->NextRow()) ids.push_back(AsInteger(row->Value(0)));
  return ids;
}

std::vector<int64_t> SelectedIds(const std::shared_ptr<host::ILayer>& layer) {
  return Ids(
      QueryHost<host::IFeatureSelection>(layer)->SelectionSet()->Search(false));
}

namespace {

using host::ICompositeLayer;
using host::IFeatureLayer;
using host::IFeatureSelection;
using host::ILayer;
using host::IMap;
using host::IMxDocument;
using host::QueryHost;
using host::TryQueryHost;

// The scene's tables, with the field names of a GeoPackage's.
//   borings (bor text, depth integer), ids 1 to 5:
//     B1 (10 10) 5, B2 (20 10) 15, B3 (30 10) 25, B4 (40 10) 35, B5 (20 30) 45
//   works (plantid integer, name, BORINGSNR_ÆØÅ and Straße text), ids 1, 2:
//     (60 20) 101 "North", (70 20) 102 "South"
SceneTable Table(std::string name, std::vector<std::string> fields,
                 std::vector<SceneFeature> features) {
  // The two values fill SceneTable's first members, fields and features, by position, so a member
  // declared ahead of them would break this.
  SceneTable table{std::move(fields), std::move(features)};
  table.name = std::move(name);
  // Fixed names instead of the host's own choice, so that one expected field list (fid, geom, then
  // the attributes) holds for every host.
  table.id_field = "fid";
  table.shape_field = "geom";
  return table;
}

// The places are picked for the geometry cases: B1 to B4 stand 10 apart on the line y = 10, and B5
// lies 20 above B2. The depths are given as int32_t because a field's type follows its first
// value, and a test reads depth back as exactly that type.
SceneTable Borings() {
  using S = std::string;
  return Table("borings", {"bor", "depth"},
               {{{{10, 10}}, {S("B1"), int32_t{5}}},
                {{{20, 10}}, {S("B2"), int32_t{15}}},
                {{{30, 10}}, {S("B3"), int32_t{25}}},
                {{{40, 10}}, {S("B4"), int32_t{35}}},
                {{{20, 30}}, {S("B5"), int32_t{45}}}});
}

// The two national field names land at field indexes 4 and 5, after fid, geom, plantid and name.
SceneTable Works() {
  using S = std::string;
  return Table(
      "works", {"plantid", "name", "BORINGSNR_ÆØÅ", "Straße"},
      {{{{60, 20}}, {int32_t{101}, S("North"), S("N1"), S("Nordvej")}},
       {{{70, 20}}, {int32_t{102}, S("South"), S("S1"), S("Sydvej")}}});
}

SceneLayer FeatureLayer(std::string name, SceneTable table,
                        std::vector<int64_t> selection,
                        std::string definition_query = {}) {
  SceneLayer layer;
  layer.name = std::move(name);
  layer.data = std::move(table);
  layer.selection = std::move(selection);
  layer.definition_query = std::move(definition_query);
  return layer;
}

class Contract : public ::testing::Test {
 protected:
  // A new host for each test keeps selections, graphics and status text from one test out of the
  // next.
  void SetUp() override { host_ = MakeContractHost(); }
  void TearDown() override {
    // The application goes first because Close expects the scene's host objects to be dropped. A
    // test's own locals are gone by now, as its body has returned.
    application_.reset();
    host_->Close();
  }

  // Layers: 0 Borings (depth > 10, ids 4 and 2 selected), 1 Water, a group
  // of Works (id 1 selected) and Locked works (not selectable, id 2
  // selected), 2 Broken (missing data, id 1 selected). The user's line runs
  // from (15 10) to (45 10). Device 1000 x 500 on extent 100 x 50: one pixel
  // is 0.1 map units.
  Scene StandardScene() const {
    // The window size is left at the Scene defaults, 1000 x 500, on which CircleAt's factor of 10
    // depends.
    Scene scene;
    scene.data_folder = dir_.path().string();
    scene.extent = {0, 0, 100, 50};
    // The selection is given as 4, 2 on purpose: a host that kept the given order, and not id
    // order, would fail the selection tests. The query leaves out B1 alone, whose depth is 5.
    SceneLayer borings =
        FeatureLayer("Borings", Borings(), {4, 2}, "depth > 10");
    SceneLayer works = FeatureLayer("Works", Works(), {1});
    SceneLayer locked = FeatureLayer("Locked works", Works(), {2});
    locked.selectable = false;
    SceneLayer water;
    water.name = "Water";
    // Both layers are built on tables named "works", so a host on files puts them on one data set.
    // Each still has a selection of its own: id 1 and id 2.
    water.children = {works, locked};
    SceneLayer broken;  // on a data set that does not exist
    broken.name = "Broken";
    // A source without `data` makes this a feature layer that cannot be reached. With both left
    // empty it would be a group.
    broken.source = "missing.gpkg";
    broken.table = "missing";
    broken.selection = {1};
    scene.layers = {borings, water, broken};
    scene.selected_line = "LINESTRING (15 10, 45 10)";
    return scene;
  }

  std::shared_ptr<IMap> Open(const Scene& scene) {
    application_ = host_->Open(scene);
    return QueryHost<IMxDocument>(application_->Document())->FocusMap();
  }

  // Makes a circle from the interfaces under test: a device point is mapped to the map and
  // buffered. Device y runs downward, so (15, 15) becomes pixel (150, 350). This holds just for
  // the standard extent and window, and the casts drop fractions finer than 0.1 map units.
  std::shared_ptr<host::IGeometry> CircleAt(double x, double y, double radius) {
    auto point = application_->DisplayTransformation()->ToMapPoint(
        static_cast<int32_t>(x * 10), static_cast<int32_t>((50 - y) * 10));
    return point->Buffer(radius);
  }

  // Members are destroyed in reverse order, so the folder with the scene's files outlives the host
  // and the application.
  testing::TempDir dir_;
  std::unique_ptr<ContractHost> host_;
  std::shared_ptr<host::IApplication> application_;
};

TEST_F(Contract, LayersInTreeOrderWithGroupsAndValidity) {
  auto map = Open(StandardScene());
  ASSERT_EQ(map->LayerCount(), 3);
  struct Case {
    int index;
    const char* name;
    bool valid, feature_layer, group;
  } cases[] = {{0, "Borings", true, true, false},
               {1, "Water", true, false, true},
               {2, "Broken", false, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = map->Layer(c.index);
    EXPECT_EQ(layer->Name(), c.name);
    EXPECT_EQ(layer->Valid(), c.valid);
    // A broken layer must still answer as a feature layer with a selection; what it lacks is a
    // feature class, as checked below the loop.
    EXPECT_EQ(TryQueryHost<IFeatureLayer>(layer) != nullptr, c.feature_layer);
    EXPECT_EQ(TryQueryHost<IFeatureSelection>(layer) != nullptr,
              c.feature_layer);
    EXPECT_EQ(TryQueryHost<ICompositeLayer>(layer) != nullptr, c.group);
  }
  EXPECT_TRUE(QueryHost<IFeatureLayer>(map->Layer(0))->FeatureClass());
  EXPECT_FALSE(QueryHost<IFeatureLayer>(map->Layer(2))->FeatureClass());
  auto group = QueryHost<ICompositeLayer>(map->Layer(1));
  ASSERT_EQ(group->Count(), 2);
  EXPECT_EQ(group->Layer(0)->Name(), "Works");
  EXPECT_EQ(group->Layer(1)->Name(), "Locked works");
  EXPECT_TRUE(TryQueryHost<IFeatureLayer>(group->Layer(1)));
  // With three layers, 3 is the first index past the end. The group is tried below zero instead,
  // so both ends of the range are covered.
  EXPECT_THROW(map->Layer(3), platform::RuntimeError);
  EXPECT_THROW(group->Layer(-1), platform::RuntimeError);
}

// A layer that is not valid says why in one line; a map whose feature
// layers all fail is found with their number and the first one's reason,
// in the layer tree's order, groups included.
TEST_F(Contract, LayersThatFailSayWhyAndAMapOfThemIsFound) {
  auto map = Open(StandardScene());
  EXPECT_EQ(map->Layer(0)->InvalidReason(), "");
  const std::string reason = map->Layer(2)->InvalidReason();
  EXPECT_NE(reason, "");
  EXPECT_EQ(reason.find('\n'), std::string::npos) << reason;
  // One broken layer among valid ones is no finding; it takes a map in which no feature layer
  // opens.
  EXPECT_EQ(host::NoLayerOpensFinding(*map), std::nullopt);

  // Layers on data sets that do not exist, the first inside a group.
  const auto missing = [](std::string name) {
    SceneLayer layer;
    layer.name = name;
    layer.source = name + ".gpkg";
    layer.table = name;
    return layer;
  };
  Scene down = StandardScene();
  SceneLayer sites;
  sites.name = "Sites";
  sites.children = {missing("Gone")};
  down.layers = {sites, missing("Missing")};
  const auto finding = host::NoLayerOpensFinding(*Open(down));
  ASSERT_TRUE(finding.has_value());
  EXPECT_EQ(finding->finding, platform::Finding::kNoLayerOpens);
  // The group Sites is not counted, just the two feature layers. Gone comes first because the tree
  // is walked into the group before Missing is reached.
  EXPECT_EQ(finding->count, 2);
  EXPECT_TRUE(finding->detail.starts_with("Gone: ")) << finding->detail;
  // Longer than the prefix, so a reason must follow the layer's name.
  EXPECT_GT(finding->detail.size(), std::string("Gone: ").size());

  Scene empty = StandardScene();
  empty.layers = {};
  // A map without layers has nothing that failed, so it must not be reported as one whose layers
  // all fail.
  EXPECT_EQ(host::NoLayerOpensFinding(*Open(empty)), std::nullopt);
}

TEST_F(Contract, FieldsObjectIdThenShapeThenAttributes) {
  auto map = Open(StandardScene());
  auto feature_class = QueryHost<IFeatureLayer>(map->Layer(0))->FeatureClass();
  auto fields = feature_class->Fields();
  ASSERT_EQ(fields->FieldCount(), 4);
  const std::vector<std::string> names = {"fid", "geom", "bor", "depth"};
  for (int32_t i = 0; i < 4; ++i) EXPECT_EQ(fields->FieldName(i), names[i]);
  EXPECT_EQ(feature_class->ShapeFieldName(), "geom");
  // Lookup ignores case and returns the index in the full list, so depth is 3, counted after fid,
  // geom and bor. An unknown name gives -1, whereas a bad index throws.
  EXPECT_EQ(fields->FindField("DEPTH"), 3);
  EXPECT_EQ(fields->FindField("Bor"), 2);
  EXPECT_EQ(fields->FindField("nothing"), -1);
  EXPECT_THROW(fields->FieldName(4), platform::RuntimeError);
  EXPECT_EQ(feature_class->WorkspacePathName(),
            host_->PathText(dir_.path().string()));

  // Names beyond ASCII match without regard to case too, as
  // platform::SameTextIgnoringCase matches them.
  auto works = QueryHost<IFeatureLayer>(
                   QueryHost<ICompositeLayer>(map->Layer(1))->Layer(0))
                   ->FeatureClass()
                   ->Fields();
  // Case is folded but letters are not replaced: "boringsnr_aoa" must miss, since æ, ø and å are
  // not a, o and a.
  const struct {
    const char* given;
    int32_t found;
  } national[] = {
      {"BORINGSNR_ÆØÅ", 4},
      {"boringsnr_æøå", 4},
      {"Boringsnr_Æøå", 4},
      {"straße", 5},
      {"STRAßE", 5},
      {"boringsnr_aoa", -1},
#ifndef _WIN32
      // Full folding (Windows' own mapping folds each letter alone).
      {"STRASSE", 5},
#endif
  };
  for (const auto& c : national) {
    EXPECT_EQ(works->FindField(c.given), c.found) << c.given;
  }

  auto cursor = QueryHost<IFeatureSelection>(map->Layer(0))
                    ->SelectionSet()
                    ->Search(false);
  // The selection was given as 4, 2, so the first row being B2 already depends on id order.
  auto row = cursor->NextRow();
  ASSERT_TRUE(row);
  EXPECT_EQ(AsInteger(row->Value(0)), 2);
  // The shape column holds an object reference, not a number or text; the geometry itself is read
  // through IFeature below.
  EXPECT_TRUE(std::holds_alternative<platform::ObjectRef>(row->Value(1)));
  EXPECT_EQ(std::get<std::string>(row->Value(2)), "B2");
  EXPECT_EQ(std::get<int32_t>(row->Value(3)), 15);
  EXPECT_EQ(row->Fields()->FieldCount(), 4);
  auto shape = QueryHost<host::IFeature>(row)->Shape();
  auto point = QueryHost<host::IPoint>(shape);
  EXPECT_EQ(shape->GeometryType(), host::kGeometryPoint);
  EXPECT_DOUBLE_EQ(point->X(), 20);
  EXPECT_DOUBLE_EQ(point->Y(), 10);
}

TEST_F(Contract, SearchContainsTakesWholeFeaturesInsideInSourceOrder) {
  auto map = Open(StandardScene());
  auto feature_class = QueryHost<IFeatureLayer>(map->Layer(0))->FeatureClass();
  // Distances decide the cases. B2 and B3 lie exactly 5 from (25, 10), so radius 6 takes both and
  // radius 5 neither. B1 and B2 lie about 7.07 from (15, 15): outside radius 6 although within its
  // bounding box, which catches a host that tests envelopes alone, and inside radius 7.5.
  struct Case {
    double x, y, radius;
    std::vector<int64_t> ids;
  } cases[] = {
      {25, 10, 6, {2, 3}},
      // On the boundary is not inside.
      {25, 10, 5, {}},
      // Inside the envelope of the circle but outside the circle.
      {15, 15, 6, {}},
      {15, 15, 7.5, {1, 2}},
      // The layer's definition query does not restrict the feature class.
      {10, 10, 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message()
                 << c.x << " " << c.y << " r " << c.radius);
    host::SpatialFilter filter;
    filter.geometry = CircleAt(c.x, c.y, c.radius);
    filter.geometry_field = feature_class->ShapeFieldName();
    filter.spatial_rel = host::kSpatialRelContains;
    // No order is asked for, so the expected ids also fix that features come in source order.
    auto cursor = feature_class->Search(filter, false);
    std::vector<int64_t> ids;
    std::shared_ptr<host::IFeature> previous;
    while (auto feature = cursor->NextFeature()) {
      ids.push_back(AsInteger(feature->Value(0)));
      // `previous` keeps the last feature alive, so a new one cannot happen to reuse its address;
      // equal pointers would mean the cursor handed out the same object again.
      EXPECT_NE(feature, previous) << "no recycling";
      previous = feature;
    }
    EXPECT_EQ(ids, c.ids);
  }
}

TEST_F(Contract, SelectionSetsCountAndListInIdOrder) {
  auto map = Open(StandardScene());
  auto group = QueryHost<ICompositeLayer>(map->Layer(1));
  EXPECT_EQ(
      QueryHost<IFeatureSelection>(map->Layer(0))->SelectionSet()->Count(), 2);
  EXPECT_EQ(SelectedIds(map->Layer(0)), (std::vector<int64_t>{2, 4}));
  EXPECT_EQ(SelectedIds(group->Layer(0)), (std::vector<int64_t>{1}));
  EXPECT_EQ(SelectedIds(group->Layer(1)), (std::vector<int64_t>{2}));
  // A layer that is not valid has no selection.
  EXPECT_EQ(
      QueryHost<IFeatureSelection>(map->Layer(2))->SelectionSet()->Count(), 0);
  EXPECT_EQ(SelectedIds(map->Layer(2)), (std::vector<int64_t>{}));
  // Two from Borings and one from each layer in the group. The id given to Broken adds nothing.
  EXPECT_EQ(map->SelectionCount(), 4);

  // Each row handed out is its own object, with its own values.
  auto cursor = QueryHost<IFeatureSelection>(map->Layer(0))
                    ->SelectionSet()
                    ->Search(false);
  // Both rows are held before either is read. A cursor that refilled one row object would show B4
  // twice.
  auto first = cursor->NextRow();
  auto second = cursor->NextRow();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(std::get<std::string>(first->Value(2)), "B2");
  EXPECT_EQ(std::get<std::string>(second->Value(2)), "B4");
  EXPECT_FALSE(cursor->NextRow());
}

// A buffer far beyond any map (where GEOS's arithmetic overflows) fails with
// one message on every host, and one within the range is computed.
TEST_F(Contract, BuffersOutsideTheirRangeFailWithOneMessage) {
  // The cases cover one far coordinate, an extent so wide that its width (2e308) no longer fits a
  // double, and distances too large in either sign. The last line is far out too, at 1e100, but
  // must still be computed.
  const struct {
    const char* line;
    double distance;
    std::string_view message;  // empty: the buffer is computed
  } cases[] = {
      {"LINESTRING (1 1, 2e150 5)", 2, host::kBufferCoordinateOutOfRange},
      {"LINESTRING (-1e308 -1e308, 1e308 1e308)", 2,
       host::kBufferCoordinateOutOfRange},
      {"LINESTRING (15 10, 45 10)", 1e151, host::kBufferDistanceOutOfRange},
      {"LINESTRING (15 10, 45 10)", -1e200, host::kBufferDistanceOutOfRange},
      {"LINESTRING (1e100 1e100, 1.5e100 1e100)", 2, ""},
  };
  bool first = true;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    // SetUp opens no scene, so there is nothing to close before the first case. Later cases close
    // the previous scene first, as a host keeps one open at a time.
    if (!first) {
      application_.reset();
      host_->Close();
    }
    first = false;
    Scene scene = StandardScene();
    scene.selected_line = c.line;
    auto map = Open(scene);
    auto line = QueryHost<host::IGraphicsContainerSelect>(map)
                    ->SelectedElement(0)
                    ->Geometry();
    if (c.message.empty()) {
      EXPECT_NO_THROW(line->Buffer(c.distance));
      continue;
    }
    try {
      // The failure line after this is reached just when Buffer returns normally. The text is
      // compared exactly, so a host may not pass on its geometry library's own message.
      line->Buffer(c.distance);
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& error) {
      EXPECT_EQ(error.description(), c.message);
    }
  }
}

TEST_F(Contract, SelectByShapeReplacesSelectionsOfSelectableLayers) {
  auto map = Open(StandardScene());
  auto group = QueryHost<ICompositeLayer>(map->Layer(1));
  auto environment = application_->NewSelectionEnvironment();
  environment->SetAreaSelectionMethod(host::kSpatialRelContains);
  environment->SetLinearSelectionMethod(host::kSpatialRelContains);
  // The number is spelled out, so a change to the constant's value would be noticed here.
  EXPECT_EQ(environment->AreaSelectionMethod(), 8);

  auto graphics = QueryHost<host::IGraphicsContainerSelect>(map);
  auto line = graphics->SelectedElement(0)->Geometry();
  // The buffer covers y from 8 to 12 and x from 13 to 47. B2, B3 and B4 fall inside, B1 at x = 10
  // and B5 at y = 30 outside, and both works are far off, so the selection of Works is emptied.
  map->SelectByShape(line->Buffer(2), *environment, false);
  EXPECT_EQ(SelectedIds(map->Layer(0)), (std::vector<int64_t>{2, 3, 4}));
  EXPECT_EQ(SelectedIds(group->Layer(0)), (std::vector<int64_t>{}));
  EXPECT_EQ(SelectedIds(group->Layer(1)), (std::vector<int64_t>{2}))
      << "a layer that is not selectable keeps its selection";
  // Three borings, none in Works, and the one that Locked works keeps.
  EXPECT_EQ(map->SelectionCount(), 4);

  // The definition query holds: B1 (depth 5) is not taken.
  map->SelectByShape(CircleAt(10, 10, 3), *environment, false);
  EXPECT_EQ(SelectedIds(map->Layer(0)), (std::vector<int64_t>{}));
  // Both works lie 5 from (65, 20), inside the radius of 6. With Borings empty the total is 2 + 0
  // + 1 for the locked layer.
  map->SelectByShape(CircleAt(65, 20, 6), *environment, false);
  EXPECT_EQ(SelectedIds(group->Layer(0)), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(map->SelectionCount(), 3);
}

TEST_F(Contract, DisplayTransformationAndVisibleExtent) {
  // Device (0, 0) is the top left corner, so y is turned over: at 0.1 units a pixel, (250, 400) is
  // x = 25 and y = 50 - 40 = 10. A 100 x 100 extent in a 2:1 window grows to 200 x 100, from x =
  // -50 to 150, at 0.2 units a pixel.
  struct Case {
    host::Envelope extent;
    int32_t x, y;
    double map_x, map_y, visible_width;
  } cases[] = {
      {{0, 0, 100, 50}, 0, 0, 0, 50, 100},
      {{0, 0, 100, 50}, 1000, 500, 100, 0, 100},
      {{0, 0, 100, 50}, 250, 400, 25, 10, 100},
      // Grown about its centre to the window's aspect ratio.
      {{0, 0, 100, 100}, 0, 0, -50, 100, 200},
      {{0, 0, 100, 100}, 500, 250, 50, 50, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y);
    Scene scene = StandardScene();
    scene.extent = c.extent;
    auto map = Open(scene);
    auto point = application_->DisplayTransformation()->ToMapPoint(c.x, c.y);
    EXPECT_NEAR(point->X(), c.map_x, 1e-9);
    EXPECT_NEAR(point->Y(), c.map_y, 1e-9);
    auto view = QueryHost<IMxDocument>(application_->Document())->ActiveView();
    EXPECT_TRUE(view->IsMap());
    EXPECT_NEAR(view->Extent().Width(), c.visible_width, 1e-9);
    EXPECT_NO_THROW(view->Refresh());
    // These locals would otherwise live to the end of the iteration, past the Close below. After
    // the last case TearDown calls Close once more, so a host must accept closing twice in a row.
    map.reset();
    view.reset();
    application_.reset();
    host_->Close();
  }
}

TEST_F(Contract, PageLayoutInFrontIsAViewThatIsNotAMap) {
  Scene scene = StandardScene();
  scene.layout_active = true;
  auto map = Open(scene);
  auto document = QueryHost<IMxDocument>(application_->Document());
  EXPECT_FALSE(document->ActiveView()->IsMap());
  // The focus map stays reachable with all its layers while the layout is in front; code that
  // needs a map on screen has to ask IsMap.
  EXPECT_EQ(document->FocusMap()->LayerCount(), 3);
}

TEST_F(Contract, StatusBarPaneZero) {
  // The returned map is not needed; Open is called for the application it stores.
  Open(StandardScene());
  application_->SetStatusMessage(0, "Quarvik2005 Hotlink: B2");
  EXPECT_EQ(application_->StatusMessage(0), "Quarvik2005 Hotlink: B2");
  // Empty text clears the pane, and the earlier message must not come back.
  application_->SetStatusMessage(0, "");
  EXPECT_EQ(application_->StatusMessage(0), "");
}

TEST_F(Contract, SelectedLineAndHollowOutline) {
  auto map = Open(StandardScene());
  auto selected = QueryHost<host::IGraphicsContainerSelect>(map);
  ASSERT_EQ(selected->ElementSelectionCount(), 1);
  auto line = selected->SelectedElement(0)->Geometry();
  EXPECT_EQ(line->GeometryType(), host::kGeometryPolyline);
  ASSERT_EQ(line->PointCount(), 2);
  EXPECT_DOUBLE_EQ(line->Point(0)->X(), 15);
  EXPECT_DOUBLE_EQ(line->Point(1)->X(), 45);
  EXPECT_DOUBLE_EQ(line->Point(1)->Y(), 10);

  // The order an action follows: the element gets its geometry, then its symbol, and is then added
  // to the map. The host's record of added outlines is read afterwards, so it shows what reached
  // the map and not just what the element holds.
  auto element = application_->NewPolygonElement();
  element->SetGeometry(line->Buffer(2));
  auto symbol = application_->NewSimpleFillSymbol();
  symbol->SetStyle(1);
  EXPECT_EQ(symbol->Style(), 1);
  QueryHost<host::IFillShapeElement>(element)->SetSymbol(symbol);
  QueryHost<host::IGraphicsContainer>(map)->AddElement(element, 0);
  EXPECT_EQ(element->Geometry()->GeometryType(), host::kGeometryPolygon);

  std::vector<AddedOutline> outlines = host_->AddedOutlines();
  ASSERT_EQ(outlines.size(), 1u);
  EXPECT_TRUE(outlines[0].hollow);
  EXPECT_EQ(outlines[0].geometry->GeometryType(), host::kGeometryPolygon);
  // Buffering the same line again must give the same number of vertices, so the outline was
  // neither thinned nor rebuilt on its way to the map.
  EXPECT_EQ(outlines[0].geometry->PointCount(), line->Buffer(2)->PointCount());
  // The buffer of a 30-unit line by 2 is a stadium of 30 x 4 with round ends.
  double min_x = 1e9, max_x = -1e9;
  for (int32_t i = 0; i < outlines[0].geometry->PointCount(); ++i) {
    min_x = std::min(min_x, outlines[0].geometry->Point(i)->X());
    max_x = std::max(max_x, outlines[0].geometry->Point(i)->X());
  }
  // The round ends reach 2 beyond the line: 15 - 2 = 13 and 45 + 2 = 47. A buffer with flat ends
  // would stop at 15 and 45.
  EXPECT_NEAR(min_x, 13, 1e-9);
  EXPECT_NEAR(max_x, 47, 1e-9);
}

// Distance from `p` to the segment from `a` to `b`.
double SegmentDistance(double px, double py, const host::IPoint& a,
                       const host::IPoint& b) {
  const double dx = b.X() - a.X();
  const double dy = b.Y() - a.Y();
  const double length2 = dx * dx + dy * dy;
  // t is how far along the segment the nearest point lies, held to 0..1 so that places beyond an
  // end measure to that end. From (15, 10) to (45, 10), a place at x = 47 gives 32 / 30, cut to 1,
  // so the distance is taken from (45, 10). A segment of no length uses t = 0, which avoids
  // dividing by zero.
  const double t = std::clamp(
      length2 == 0 ? 0 : ((px - a.X()) * dx + (py - a.Y()) * dy) / length2, 0.0,
      1.0);
  return std::hypot(px - (a.X() + t * dx), py - (a.Y() + t * dy));
}

// A buffer's outline is a closed ring whose every vertex lies at the
// distance from the line, round its ends and bends either way.
TEST_F(Contract, BufferOutlinesLieAtTheDistanceFromTheLine) {
  // A straight line, a bend to the left, a bend to the right, a zigzag with both, and a single
  // point, whose buffer is a circle.
  const char* lines[] = {
      "LINESTRING (15 10, 45 10)", "LINESTRING (15 10, 45 10, 45 40)",
      "LINESTRING (15 10, 45 10, 45 -20)",
      "LINESTRING (15 10, 30 25, 45 10, 60 25)", "POINT (30 20)"};
  bool first = true;
  for (const char* wkt : lines) {
    SCOPED_TRACE(wkt);
    if (!first) {
      application_.reset();
      host_->Close();
    }
    first = false;
    Scene scene = StandardScene();
    scene.selected_line = wkt;
    auto line = QueryHost<host::IGraphicsContainerSelect>(Open(scene))
                    ->SelectedElement(0)
                    ->Geometry();
    auto outline = line->Buffer(2);
    EXPECT_EQ(outline->GeometryType(), host::kGeometryPolygon);
    const int32_t count = outline->PointCount();
    // An outline with few vertices could pass the distance check while cutting its corners, since
    // that check looks at vertices and not at the edges between them.
    ASSERT_GE(count, 16);
    EXPECT_DOUBLE_EQ(outline->Point(0)->X(), outline->Point(count - 1)->X());
    EXPECT_DOUBLE_EQ(outline->Point(0)->Y(), outline->Point(count - 1)->Y());
    for (int32_t i = 0; i < count; ++i) {
      auto vertex = outline->Point(i);
      double nearest = 1e300;
      for (int32_t k = 0; k < line->PointCount(); ++k) {
        // The last vertex is paired with itself. For a point, which has just one vertex, this is
        // the only segment and gives the plain distance to it.
        const int32_t next = std::min(k + 1, line->PointCount() - 1);
        nearest = std::min(
            nearest, SegmentDistance(vertex->X(), vertex->Y(), *line->Point(k),
                                     *line->Point(next)));
      }
      // The nearest of all segments counts, so on the inner side of a bend a vertex too close to
      // the neighbouring segment fails as well.
      EXPECT_NEAR(nearest, 2, 1e-9) << "vertex " << i;
    }
  }
}

TEST_F(Contract, NoSelectedGraphic) {
  Scene scene = StandardScene();
  // Empty text means no graphic is selected; the map must then report a count of zero and not
  // throw.
  scene.selected_line.clear();
  auto map = Open(scene);
  EXPECT_EQ(
      QueryHost<host::IGraphicsContainerSelect>(map)->ElementSelectionCount(),
      0);
}

}  // namespace
}  // namespace quarvik::contract
