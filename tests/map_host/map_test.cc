// SPDX-License-Identifier: MIT
// Maps of the embedded host: layer kinds, selections and select by shape,
// graphics, views and the display transformation, extensions.
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_api.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <atomic>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/host.h"
#include "map_host/gdal_support.h"
#include "map_host/geometry.h"
#include "map_host/layers.h"
#include "map_host/map_session.h"
#include "ogr_fixtures.h"
#include "platform/error.h"
#include "support/temp_dir.h"

namespace quarvik::map_host {
namespace {

using host::IFeatureLayer;
using host::IFeatureSelection;
using host::IMap;
using host::IMxDocument;
using host::QueryHost;
using host::TryQueryHost;
using testing::TempDir;

// Borings at x = 10, 20, 30, 40 on y = 10 with depths 5, 15, 25, 35.
void WriteBorings(const std::string& path, const char* driver) {
  testing::WriteLayer(path, driver, "borings", wkbPoint,
                      {{"bor", OFTString}, {"depth", OFTInteger}},
                      {{"POINT (10 10)", {"B1", "5"}},
                       {"POINT (20 10)", {"B2", "15"}},
                       {"POINT (30 10)", {"B3", "25"}},
                       {"POINT (40 10)", {"B4", "35"}}});
}

class MapHostMapTest : public ::testing::Test {
 protected:
  void SetUp() override {
    WriteBorings(dir_.Sub("borings.geojson"), "GeoJSON");
    WriteBorings(dir_.Sub("plants.shp"), "ESRI Shapefile");
    testing::WriteLayer(dir_.Sub("notes.csv"), "CSV", "notes", wkbNone,
                        {{"text", OFTString}}, {{"", {"a"}}, {"", {"b"}}});
    testing::WriteRaster(dir_.Sub("terrain.tif"));
  }

  std::shared_ptr<IMxDocument> Load(const std::string& json) {
    session_ = MapSession::LoadFromText(json, dir_.path().string(), "map.json");
    return QueryHost<IMxDocument>(session_->Application()->Document());
  }

  // Layers: 0 Borings (depth > 10, ids 1 and 3 selected), 1 Terrain (raster),
  // 2 Group with Plants (id 0 selected) and Locked (not selectable),
  // 3 Broken (missing data, id 2 selected), 4 Notes (a table).
  std::shared_ptr<IMap> StandardMap() {
    return Load(R"json({"device": {"width": 1000, "height": 500},
      "maps": [{"name": "Layers", "extent": [0, 0, 100, 50], "layers": [
        {"name": "Borings", "source": "borings.geojson",
         "definitionQuery": "depth > 10", "selection": [3, 1, 3, 99]},
        {"name": "Terrain", "raster": "terrain.tif"},
        {"name": "Group", "layers": [
          {"name": "Plants", "source": "plants.shp", "selection": [0]},
          {"name": "Locked", "source": "plants.shp", "selectable": false,
           "selection": [2]}]},
        {"name": "Broken", "source": "missing.shp", "selection": [2]},
        {"name": "Notes", "source": "notes.csv", "selection": [2]}]}]})json")
        ->FocusMap();
  }

  static std::vector<int64_t> SelectedIds(const host::ILayer& layer) {
    const auto& selection = dynamic_cast<const IFeatureSelection&>(layer);
    std::vector<int64_t> ids;
    auto cursor = selection.SelectionSet()->Search(false);
    while (auto row = cursor->NextRow()) {
      auto id = row->Value(0);
      ids.push_back(std::holds_alternative<int32_t>(id)
                        ? std::get<int32_t>(id)
                        : std::get<int64_t>(id));
    }
    return ids;
  }

  std::shared_ptr<host::IPoint> PointOnMap(double x, double y) {
    // Device 1000 x 500 on extent 100 x 50: one pixel is 0.1 units.
    auto point = session_->Application()->DisplayTransformation()->ToMapPoint(
        static_cast<int32_t>(x * 10), static_cast<int32_t>((50 - y) * 10));
    return point;
  }

  TempDir dir_;
  std::unique_ptr<MapSession> session_;
};

TEST_F(MapHostMapTest, LayerKindsAndValidity) {
  auto map = StandardMap();
  EXPECT_EQ(map->Name(), "Layers");
  ASSERT_EQ(map->LayerCount(), 5);
  struct Case {
    int index;
    const char* name;
    bool valid, feature_layer, keeps_selection, group;
  } cases[] = {
      {0, "Borings", true, true, true, false},
      {1, "Terrain", true, false, false, false},
      {2, "Group", true, false, false, true},
      {3, "Broken", false, true, true, false},
      {4, "Notes", true, false, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto layer = map->Layer(c.index);
    EXPECT_EQ(layer->Name(), c.name);
    EXPECT_EQ(layer->Valid(), c.valid);
    EXPECT_EQ(TryQueryHost<IFeatureLayer>(layer) != nullptr, c.feature_layer);
    EXPECT_EQ(TryQueryHost<IFeatureSelection>(layer) != nullptr,
              c.keeps_selection);
    EXPECT_EQ(TryQueryHost<host::ICompositeLayer>(layer) != nullptr, c.group);
  }
  EXPECT_FALSE(QueryHost<IFeatureLayer>(map->Layer(3))->FeatureClass());
  auto group = QueryHost<host::ICompositeLayer>(map->Layer(2));
  ASSERT_EQ(group->Count(), 2);
  EXPECT_EQ(group->Layer(0)->Name(), "Plants");
  EXPECT_THROW(QueryHost<IFeatureLayer>(map->Layer(1)), platform::RuntimeError);
  try {
    map->Layer(5);
    ADD_FAILURE() << "no error";
  } catch (const platform::RuntimeError& e) {
    EXPECT_EQ(e.number(), static_cast<int32_t>(0x80070057));
  }
}

TEST_F(MapHostMapTest, SelectionsOfValidLayersCount) {
  auto map = StandardMap();
  // Borings 1 and 3 (99 does not exist), Plants 0 and Locked 2; neither the
  // broken layer nor the table counts.
  EXPECT_EQ(map->SelectionCount(), 4);
  EXPECT_EQ(SelectedIds(*map->Layer(0)), (std::vector<int64_t>{1, 3}));
  auto broken = QueryHost<IFeatureSelection>(map->Layer(3));
  EXPECT_EQ(broken->SelectionSet()->Count(), 0);
  EXPECT_EQ(SelectedIds(*map->Layer(3)), (std::vector<int64_t>{}));

  // A table's set gives plain rows, not features (CSV rows count from 1).
  auto notes = QueryHost<IFeatureSelection>(map->Layer(4))->SelectionSet();
  EXPECT_EQ(notes->Count(), 1);
  auto cursor = notes->Search(false);
  EXPECT_FALSE(TryQueryHost<host::IFeatureCursor>(cursor));
  auto row = cursor->NextRow();
  ASSERT_TRUE(row);
  EXPECT_EQ(row->Fields()->FieldName(1), "text");
  EXPECT_EQ(row->Value(1), platform::Variant(std::string("b")));
  EXPECT_FALSE(cursor->NextRow());

  // A selection set of a feature layer hands out features.
  auto borings = QueryHost<IFeatureSelection>(map->Layer(0))->SelectionSet();
  auto features = QueryHost<host::IFeatureCursor>(borings->Search(false));
  auto first = features->NextFeature();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->Value(2), platform::Variant(std::string("B2")));
}

TEST_F(MapHostMapTest, FewAndManySelectedIdsReadTheSame) {
  // A few ids of a large layer are fetched one by one, many are found in one
  // pass; both give the selected features and nothing else.
  std::vector<testing::FeatureSpec> points;
  for (int i = 0; i < 40; ++i) {
    points.push_back(
        {"POINT (" + std::to_string(i) + " 1)", {"P" + std::to_string(i)}});
  }
  testing::WriteLayer(dir_.Sub("many.shp"), "ESRI Shapefile", "many", wkbPoint,
                      {{"name", OFTString}}, points);
  std::vector<int64_t> many;
  for (int64_t i = 0; i < 40; i += 2) many.push_back(i);
  std::string many_text;
  for (int64_t id : many) many_text += std::to_string(id) + ", ";
  auto map = Load(R"json({"maps": [{"extent": [0, 0, 50, 50], "layers": [
      {"name": "Few", "source": "many.shp", "selection": [17, 3, 99, -1]},
      {"name": "Many", "source": "many.shp", "selection": [)json" +
                  many_text + R"json(99]}]}]})json")
                 ->FocusMap();
  EXPECT_EQ(SelectedIds(*map->Layer(0)), (std::vector<int64_t>{3, 17}));
  EXPECT_EQ(SelectedIds(*map->Layer(1)), many);
  EXPECT_EQ(map->SelectionCount(), 2 + 20);
  auto cursor = QueryHost<host::IFeatureCursor>(
      QueryHost<IFeatureSelection>(map->Layer(0))
          ->SelectionSet()
          ->Search(false));
  EXPECT_EQ(cursor->NextFeature()->Value(2),
            platform::Variant(std::string("P3")));
}

TEST_F(MapHostMapTest, SelectByShapeHonoursQueriesFlagsAndGroups) {
  auto map = StandardMap();
  auto application = session_->Application();
  auto environment = application->NewSelectionEnvironment();
  environment->SetAreaSelectionMethod(8);
  environment->SetLinearSelectionMethod(environment->AreaSelectionMethod());

  // An area round x = 10..20 (radius 6 about (15, 10)).
  map->SelectByShape(PointOnMap(15, 10)->Buffer(6), *environment, false);
  // Borings: B1 has depth 5 and is hidden by the definition query, B2 is in.
  EXPECT_EQ(SelectedIds(*map->Layer(0)), (std::vector<int64_t>{1}));
  auto group = QueryHost<host::ICompositeLayer>(map->Layer(2));
  EXPECT_EQ(SelectedIds(*group->Layer(0)), (std::vector<int64_t>{0, 1}));
  // Not selectable: the selection stays as it was.
  EXPECT_EQ(SelectedIds(*group->Layer(1)), (std::vector<int64_t>{2}));
  EXPECT_EQ(map->SelectionCount(), 4);

  // Nothing inside: every selectable layer's selection is replaced by none.
  map->SelectByShape(PointOnMap(80, 40)->Buffer(2), *environment, false);
  EXPECT_EQ(SelectedIds(*map->Layer(0)), (std::vector<int64_t>{}));
  EXPECT_EQ(SelectedIds(*group->Layer(0)), (std::vector<int64_t>{}));
  EXPECT_EQ(map->SelectionCount(), 1);

  // Just one: the first feature found, in the first layer that has one.
  map->SelectByShape(PointOnMap(25, 10)->Buffer(20), *environment, true);
  EXPECT_EQ(SelectedIds(*map->Layer(0)), (std::vector<int64_t>{1}));
  EXPECT_EQ(SelectedIds(*group->Layer(0)), (std::vector<int64_t>{}));
}

// A shape whose box covers most of the layer is tested against every
// feature read in order, a small one against those the spatial index gives;
// both select exactly the features inside, and the definition query holds.
TEST_F(MapHostMapTest, LargeAndSmallShapesSelectTheFeaturesInside) {
  std::vector<testing::FeatureSpec> grid;
  for (int y = 0; y < 30; ++y) {
    for (int x = 0; x < 30; ++x) {
      grid.push_back(
          {"POINT (" + std::to_string(x) + " " + std::to_string(y) + ")",
           {std::to_string(x), std::to_string(y)}});
    }
  }
  testing::WriteLayer(dir_.Sub("grid.gpkg"), "GPKG", "grid", wkbPoint,
                      {{"x", OFTInteger}, {"y", OFTInteger}}, grid);
  const struct {
    const char* shape;
    const char* query;
    bool (*inside)(int x, int y);
  } cases[] = {
      // The lower-left triangle of the whole grid: its box is the layer's.
      {"POLYGON ((-0.5 -0.5, 29.5 -0.5, -0.5 29.5, -0.5 -0.5))", "",
       [](int x, int y) { return x + y < 29; }},
      {"POLYGON ((-0.5 -0.5, 29.5 -0.5, -0.5 29.5, -0.5 -0.5))", "x > 20",
       [](int x, int y) { return x + y < 29 && x > 20; }},
      // A small square in the middle.
      {"POLYGON ((9.5 9.5, 12.5 9.5, 12.5 12.5, 9.5 12.5, 9.5 9.5))", "",
       [](int x, int y) { return x >= 10 && x <= 12 && y >= 10 && y <= 12; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.shape) + " " + c.query);
    const std::string query =
        std::string(c.query).empty()
            ? std::string()
            : std::string(R"(, "definitionQuery": ")") + c.query + "\"";
    auto map = Load(R"json({"maps": [{"extent": [0, 0, 30, 30],
        "layers": [{"name": "Grid", "source": "grid.gpkg")json" +
                    query + "}]}]}")
                   ->FocusMap();
    OGRGeometry* parsed = nullptr;
    const char* text = c.shape;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(&text, nullptr, &parsed),
              OGRERR_NONE);
    auto environment = session_->Application()->NewSelectionEnvironment();
    environment->SetAreaSelectionMethod(8);
    map->SelectByShape(MakeHostGeometry(std::unique_ptr<OGRGeometry>(parsed)),
                       *environment, false);
    std::vector<int64_t> expected;
    for (int y = 0; y < 30; ++y) {
      for (int x = 0; x < 30; ++x) {
        if (c.inside(x, y)) expected.push_back(y * 30 + x + 1);
      }
    }
    EXPECT_EQ(SelectedIds(*map->Layer(0)), expected);
  }
}

// A search testing many points (more than a thousand and a quarter of the
// shape's vertices) places most of them by a grid of the shape (AreaGrid);
// the selection is still exactly the points OGR's own test finds inside or
// touching, points on the boundary and its vertices included.
TEST_F(MapHostMapTest, ManyPointsSelectExactlyWhatOgrFindsInside) {
  std::vector<std::pair<double, double>> points;
  for (int y = 0; y <= 100; ++y) {
    for (int x = 0; x <= 100; ++x) points.emplace_back(x, y);
  }
  testing::WritePoints(dir_.Sub("lattice.gpkg"), "lattice", "", points);
  OGRLineString winding;
  for (int i = 0; i <= 300; ++i) {
    winding.addPoint(i / 3.0, 50 + 40 * std::sin(i / 30.0));
  }
  std::vector<std::unique_ptr<OGRGeometry>> shapes;
  shapes.emplace_back(winding.Buffer(5));
  for (const char* wkt :
       {// Edges through the lattice's points, a hole with vertices on them.
        "POLYGON ((50 0, 100 50, 50 100, 0 50, 50 0), (40 40, 60 40, 60 60, "
        "40 60, 40 40))",
        "MULTIPOLYGON (((0 0, 30 0, 30 30, 0 0)), ((35.5 35.5, 99.5 35.5, "
        "99.5 99.5, 35.5 35.5)))"}) {
    OGRGeometry* parsed = nullptr;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(wkt, nullptr, &parsed),
              OGRERR_NONE);
    shapes.emplace_back(parsed);
  }
  auto map = Load(R"json({"maps": [{"extent": [0, 0, 100, 100],
      "layers": [{"name": "Lattice", "source": "lattice.gpkg"}]}]})json")
                 ->FocusMap();
  for (const auto& shape : shapes) {
    for (int32_t method :
         {host::kSpatialRelIntersects, host::kSpatialRelContains}) {
      SCOPED_TRACE(std::to_string(method) + " " + shape->exportToWkt());
      // OGR's test of each point by itself.
      OGRPreparedGeometryH prepared =
          OGRCreatePreparedGeometry(OGRGeometry::ToHandle(shape.get()));
      ASSERT_NE(prepared, nullptr);
      std::vector<int64_t> expected;
      for (size_t i = 0; i < points.size(); ++i) {
        OGRPoint point(points[i].first, points[i].second);
        auto* handle = OGRGeometry::ToHandle(&point);
        if (method == host::kSpatialRelContains
                ? OGRPreparedGeometryContains(prepared, handle)
                : OGRPreparedGeometryIntersects(prepared, handle)) {
          expected.push_back(static_cast<int64_t>(i) + 1);
        }
      }
      OGRDestroyPreparedGeometry(prepared);
      auto environment = session_->Application()->NewSelectionEnvironment();
      environment->SetAreaSelectionMethod(method);
      map->SelectByShape(
          MakeHostGeometry(std::unique_ptr<OGRGeometry>(shape->clone())),
          *environment, false);
      EXPECT_EQ(SelectedIds(*map->Layer(0)), expected);
    }
  }
}

// A shape over most of a GeoPackage layer reads only ids and geometries in
// Arrow batches; every kind of geometry, none, an empty one, and points
// with Z or M, is tested as a row read gives it.
TEST_F(MapHostMapTest, StreamedSearchTestsEveryGeometryAsARowReadDoes) {
  testing::WriteLayer(dir_.Sub("things.gpkg"), "GPKG", "things", wkbUnknown,
                      {{"n", OFTInteger}},
                      {{"POINT (5 5)", {"1"}},
                       {"", {"2"}},
                       {"POINT EMPTY", {"3"}},
                       {"POINT Z (6 6 100)", {"4"}},
                       {"POLYGON ((1 1, 2 1, 2 2, 1 1))", {"5"}},
                       {"LINESTRING (0 0, 20 20)", {"6"}},
                       {"MULTIPOINT ((3 3), (4 4))", {"7"}},
                       {"POINT (18 18)", {"8"}},
                       {"POINT (15 3)", {"9"}},
                       {"POINT ZM (8 8 1 2)", {"10"}},
                       {"POINT M (-1 4 7)", {"11"}}});
  OGRGeometry* parsed = nullptr;
  ASSERT_EQ(
      OGRGeometryFactory::createFromWkt(
          "POLYGON ((-1 -1, 15 -1, 15 15, -1 15, -1 -1))", nullptr, &parsed),
      OGRERR_NONE);
  const std::unique_ptr<OGRGeometry> shape(parsed);
  auto map = Load(R"json({"maps": [{"extent": [0, 0, 20, 20],
      "layers": [{"name": "Things", "source": "things.gpkg"}]}]})json")
                 ->FocusMap();
  GDALDatasetUniquePtr data(GDALDataset::Open(dir_.Sub("things.gpkg").c_str(),
                                              GDAL_OF_VECTOR, nullptr, nullptr,
                                              nullptr));
  ASSERT_TRUE(data);
  for (int32_t method :
       {host::kSpatialRelIntersects, host::kSpatialRelContains}) {
    SCOPED_TRACE(method);
    std::vector<int64_t> expected;
    for (auto& feature : *data->GetLayer(0)) {
      const OGRGeometry* geometry = feature->GetGeometryRef();
      if (geometry == nullptr || geometry->IsEmpty()) continue;
      if (method == host::kSpatialRelContains ? shape->Contains(geometry)
                                              : shape->Intersects(geometry)) {
        expected.push_back(feature->GetFID());
      }
    }
    ASSERT_EQ(expected.size(), method == host::kSpatialRelContains ? 5u : 8u);
    auto environment = session_->Application()->NewSelectionEnvironment();
    environment->SetAreaSelectionMethod(method);
    map->SelectByShape(
        MakeHostGeometry(std::unique_ptr<OGRGeometry>(shape->clone())),
        *environment, false);
    EXPECT_EQ(SelectedIds(*map->Layer(0)), expected);
  }
}

// A layer's data is opened when the layer is first handed out, not when the
// map is read; a layer with a definition query is opened at once, so that a
// query the data refuses fails the reading. The warnings come in document
// order whenever each layer was opened.
TEST_F(MapHostMapTest, DataIsOpenedWhenTheLayerIsFirstHandedOut) {
  WriteBorings(dir_.Sub("first.geojson"), "GeoJSON");
  WriteBorings(dir_.Sub("second.geojson"), "GeoJSON");
  auto map = Load(R"json({"maps": [{"extent": [0, 0, 100, 50], "layers": [
      {"name": "First", "source": "first.geojson"},
      {"name": "Second", "source": "second.geojson",
       "definitionQuery": "depth > 10"},
      {"name": "Gone", "source": "gone.geojson"}]}]})json")
                 ->FocusMap();
  std::filesystem::remove(dir_.Sub("first.geojson"));
  std::filesystem::remove(dir_.Sub("second.geojson"));
  EXPECT_FALSE(map->Layer(0)->Valid());  // opened now: its data is gone
  EXPECT_TRUE(map->Layer(1)->Valid());   // opened when the map was read
  EXPECT_EQ(map->Layer(0)->Name(), "First");
  const auto& warnings = session_->Warnings();
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_NE(warnings[0].find("layer 'First' is not valid"), std::string::npos);
  EXPECT_NE(warnings[1].find("layer 'Gone' is not valid"), std::string::npos);
}

// The open copies of the data of feature layer `index` of `map`.
size_t OpenCopies(const IMap& map, int32_t index) {
  const auto layer = std::dynamic_pointer_cast<TableLayer>(map.Layer(index));
  return layer && layer->source() ? layer->source()->open_copies() : 0;
}

TEST_F(MapHostMapTest, OnlyTheDataSetReadLastStaysOpenWhileNobodyReads) {
  const std::vector<std::pair<double, double>> points = {{10, 10}, {20, 10}};
  for (const char* name : {"a", "b", "c"}) {
    testing::WritePoints(dir_.Sub(std::string(name) + ".gpkg"), name, "",
                         points);
  }
  auto map = Load(R"json({"maps": [{"extent": [0, 0, 100, 50], "layers": [
      {"name": "A", "source": "a.gpkg", "selection": [1, 2]},
      {"name": "B", "source": "b.gpkg", "selection": [2]},
      {"name": "C", "source": "c.gpkg", "selection": [1]}]}]})json")
                 ->FocusMap();
  // Each read in turn: the one read before it is closed.
  EXPECT_EQ(SelectedIds(*map->Layer(0)), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(SelectedIds(*map->Layer(1)), (std::vector<int64_t>{2}));
  EXPECT_EQ(OpenCopies(*map, 0), 0u);
  EXPECT_EQ(OpenCopies(*map, 1), 1u);
  // A layer read while another's cursor is open leaves that one open, and
  // the cursor reads on.
  const auto& a = dynamic_cast<const IFeatureSelection&>(*map->Layer(0));
  auto cursor = a.SelectionSet()->Search(false);
  ASSERT_NE(cursor->NextRow(), nullptr);
  EXPECT_EQ(SelectedIds(*map->Layer(2)), (std::vector<int64_t>{1}));
  EXPECT_EQ(OpenCopies(*map, 0), 1u);
  EXPECT_EQ(OpenCopies(*map, 1), 0u);
  ASSERT_NE(cursor->NextRow(), nullptr);
  EXPECT_EQ(cursor->NextRow(), nullptr);
  cursor.reset();
  // Closed data are opened again when read, with the same fields.
  EXPECT_EQ(SelectedIds(*map->Layer(1)), (std::vector<int64_t>{2}));
  const auto b = QueryHost<IFeatureLayer>(map->Layer(1))->FeatureClass();
  EXPECT_EQ(b->DatasetName(), "b");
  EXPECT_EQ(b->Fields()->FieldName(0), "fid");
  EXPECT_EQ(OpenCopies(*map, 0), 0u);
  EXPECT_EQ(OpenCopies(*map, 2), 0u);
}

// Whether SQL run on the data of layer `index` of `map` may call
// SpatiaLite's functions.
bool HasSpatiaLite(const IMap& map, int32_t index) {
  const auto layer = std::dynamic_pointer_cast<TableLayer>(map.Layer(index));
  LayerLease lease = layer->source()->Lend();
  QuietGdalErrors quiet;
  OGRLayer* result = lease.dataset().ExecuteSQL("SELECT spatialite_version()",
                                                nullptr, nullptr);
  if (result == nullptr) return false;
  lease.dataset().ReleaseResultSet(result);
  return true;
}

TEST_F(MapHostMapTest, GeoPackagesAreReadWithoutSpatiaLite) {
  testing::WritePoints(dir_.Sub("points.gpkg"), "points", "", {{10, 10}});
  WriteBorings(dir_.Sub("borings.sqlite"), "SQLite");
  auto map = Load(R"json({"maps": [{"extent": [0, 0, 100, 50], "layers": [
      {"name": "Package", "source": "points.gpkg",
       "definitionQuery": "fid >= 1"},
      {"name": "Database", "source": "borings.sqlite"}]}]})json")
                 ->FocusMap();
  EXPECT_TRUE(map->Layer(0)->Valid());  // its definition query works
  EXPECT_FALSE(HasSpatiaLite(*map, 0));
  EXPECT_TRUE(HasSpatiaLite(*map, 1));
}

TEST_F(MapHostMapTest, AreaMethodDecidesInsideOrTouching) {
  testing::WriteLayer(dir_.Sub("parcels.geojson"), "GeoJSON", "parcels",
                      wkbPolygon, {{"n", OFTInteger}},
                      {{"POLYGON ((9 9, 9 11, 11 11, 11 9, 9 9))", {"1"}},
                       {"POLYGON ((14 9, 14 11, 30 11, 30 9, 14 9))", {"2"}}});
  auto map = Load(R"json({"device": {"width": 1000, "height": 500},
      "maps": [{"extent": [0, 0, 100, 50],
      "layers": [{"name": "Parcels", "source": "parcels.geojson"}]}]})json")
                 ->FocusMap();
  auto environment = session_->Application()->NewSelectionEnvironment();
  auto area = PointOnMap(12, 10)->Buffer(4);
  map->SelectByShape(area, *environment, false);  // intersects by default
  EXPECT_EQ(SelectedIds(*map->Layer(0)), (std::vector<int64_t>{0, 1}));
  environment->SetAreaSelectionMethod(8);
  map->SelectByShape(area, *environment, false);
  EXPECT_EQ(SelectedIds(*map->Layer(0)), (std::vector<int64_t>{0}));
  environment->SetAreaSelectionMethod(42);
  EXPECT_THROW(map->SelectByShape(area, *environment, false),
               platform::RuntimeError);
  EXPECT_EQ(SelectedIds(*map->Layer(0)), (std::vector<int64_t>{0}));
}

TEST_F(MapHostMapTest, DisplayTransformationOfANonSquareWindow) {
  struct Case {
    const char* json;
    host::Envelope visible;
    bool is_map;
  } cases[] = {
      // A 100 x 100 extent in a 1000 x 500 window grows to 200 x 100.
      {R"json({"device": {"width": 1000, "height": 500},
           "maps": [{"extent": [0, 0, 100, 100]}]})json",
       {-50, 0, 150, 100},
       true},
      // A 300 x 50 extent in the same window grows to 300 x 150.
      {R"json({"device": {"width": 1000, "height": 500},
           "maps": [{"extent": [1000, 2000, 1300, 2050]}]})json",
       {1000, 1950, 1300, 2100},
       true},
      // The layout view: its own extent, grown the same way.
      {R"json({"device": {"width": 400, "height": 400}, "activeView": "layout",
           "layout": {"extent": [0, 0, 297, 210]},
           "maps": [{"extent": [0, 0, 10, 10]}]})json",
       {0, -43.5, 297, 253.5},
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    auto document = Load(c.json);
    auto view = document->ActiveView();
    EXPECT_EQ(view->IsMap(), c.is_map);
    const host::Envelope visible = view->Extent();
    EXPECT_DOUBLE_EQ(visible.xmin, c.visible.xmin);
    EXPECT_DOUBLE_EQ(visible.ymin, c.visible.ymin);
    EXPECT_DOUBLE_EQ(visible.xmax, c.visible.xmax);
    EXPECT_DOUBLE_EQ(visible.ymax, c.visible.ymax);
    auto transformation = session_->Application()->DisplayTransformation();
    const double s =
        c.visible.Width() /
        (std::string(c.json).find("400") != std::string::npos ? 400.0 : 1000.0);
    for (auto [x, y] :
         {std::pair{0, 0}, std::pair{15, 15}, std::pair{999, 3}}) {
      auto point = transformation->ToMapPoint(x, y);
      EXPECT_DOUBLE_EQ(point->X(), c.visible.xmin + x * s);
      EXPECT_DOUBLE_EQ(point->Y(), c.visible.ymax - y * s);
      EXPECT_EQ(point->GeometryType(), host::kGeometryPoint);
    }
    // The focus map is a map whichever view is active.
    EXPECT_TRUE(TryQueryHost<host::IActiveView>(document->FocusMap())->IsMap());
  }
}

TEST_F(MapHostMapTest, GraphicsSelectionAndAddedElements) {
  auto map = Load(R"json({"maps": [{"extent": [0, 0, 100, 100], "graphics": [
      {"geometry": "POINT (5 5)", "kind": "text", "text": "Note"},
      {"geometry": "LINESTRING (0 0, 10 0)", "kind": "segment", "selected": true},
      {"geometry": "POLYGON ((0 0, 0 5, 5 5, 5 0, 0 0))", "kind": "rectangle"},
      {"geometry": "MULTILINESTRING ((0 0, 1 1), (2 2, 3 3, 4 4))", "selected": true}
    ]}]})json")
                 ->FocusMap();
  auto selected = QueryHost<host::IGraphicsContainerSelect>(map);
  ASSERT_EQ(selected->ElementSelectionCount(), 2);
  EXPECT_EQ(selected->SelectedElement(0)->Geometry()->GeometryType(),
            host::kGeometryLine);
  EXPECT_EQ(selected->SelectedElement(1)->Geometry()->GeometryType(),
            host::kGeometryPolyline);
  EXPECT_THROW(selected->SelectedElement(2), platform::RuntimeError);

  auto application = session_->Application();
  auto element = application->NewPolygonElement();
  auto area = selected->SelectedElement(0)->Geometry()->Buffer(1);
  EXPECT_THROW(element->SetGeometry(selected->SelectedElement(0)->Geometry()),
               platform::RuntimeError);  // a line on a polygon element
  element->SetGeometry(area);
  EXPECT_EQ(element->Geometry(), area);
  auto symbol = application->NewSimpleFillSymbol();
  symbol->SetStyle(1);
  QueryHost<host::IFillShapeElement>(element)->SetSymbol(symbol);
  QueryHost<host::IGraphicsContainer>(map)->AddElement(element, 0);
  // An added element is kept but not selected.
  EXPECT_EQ(selected->ElementSelectionCount(), 2);
  EXPECT_THROW(QueryHost<host::IGraphicsContainer>(map)->AddElement(
                   application->NewPolygonElement(), 0),
               platform::RuntimeError);  // no geometry yet
}

TEST_F(MapHostMapTest, RedrawCounterAndStatusBar) {
  auto document = Load(R"json({"maps": [{"extent": [0, 0, 1, 1]}]})json");
  EXPECT_EQ(session_->RedrawCount(), 0);
  document->ActiveView()->Refresh();
  document->ActiveView()->Refresh();
  EXPECT_EQ(session_->RedrawCount(), 2);
  auto application = session_->Application();
  EXPECT_EQ(application->StatusMessage(0), "");
  application->SetStatusMessage(0, "Nothing found.");
  EXPECT_EQ(application->StatusMessage(0), "Nothing found.");
}

// A component object that counts its references.
class CountedObject : public host::IUnknown {
 public:
  explicit CountedObject(std::atomic<int>& alive) : alive_(alive) { ++alive_; }
  void* QueryInterface(std::string_view iid) override {
    if (iid != kIid) return nullptr;
    AddRef();
    return this;
  }
  uint32_t AddRef() override { return ++references_; }
  uint32_t Release() override {
    const uint32_t left = --references_;
    if (left == 0) delete this;
    return left;
  }

 private:
  ~CountedObject() override { --alive_; }
  std::atomic<int>& alive_;
  uint32_t references_ = 1;
};

TEST_F(MapHostMapTest, ExtensionsAreFoundByProgIdAndReleased) {
  Load(R"json({"maps": [{"extent": [0, 0, 1, 1]}]})json");
  std::atomic<int> alive = 0;
  session_->AddExtension(
      "Quarvik2005ArcGIS.clsMorvaneExt",
      host::ComPtr<host::IUnknown>::Adopt(new CountedObject(alive)));
  auto application = session_->Application();
  {
    auto found =
        application->FindExtensionByProgId("quarvik2005arcgis.CLSMORVANEEXT");
    EXPECT_TRUE(found);
  }
  EXPECT_FALSE(application->FindExtensionByProgId("Other.Ext"));
  EXPECT_EQ(alive, 1);
  session_->ReleaseExtensions();
  EXPECT_EQ(alive, 0);
  EXPECT_FALSE(
      application->FindExtensionByProgId("Quarvik2005ArcGIS.clsMorvaneExt"));
}

}  // namespace
}  // namespace quarvik::map_host
