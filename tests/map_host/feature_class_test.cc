// SPDX-License-Identifier: MIT
// Feature classes of the map host: field lists, values, workspaces and the
// spatial search, against data sets written through OGR.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/host.h"
#include "map_host/map_session.h"
#include "ogr_fixtures.h"
#include "platform/error.h"
#include "support/temp_dir.h"

namespace quarvik::map_host {
namespace {

using host::IFeatureClass;
using host::IFeatureLayer;
using host::IMxDocument;
using testing::FeatureSpec;
using testing::FieldSpec;
using testing::TempDir;

// One field of each type the host turns into a variant. The order matters: the object id and shape
// come first, so "bor" is column 2, "Depth" 3, "count" 4, "big" 5 and "drilled" 6, and the values
// of each row of kBorings follow the same order.
const std::vector<FieldSpec> kBoringFields = {{"bor", OFTString},
                                              {"Depth", OFTReal},
                                              {"count", OFTInteger},
                                              {"big", OFTInteger64},
                                              {"drilled", OFTDate}};

// Borings at (10 10), (12 10), (50 50), (10.5 10.5); ids 0 to 3.
const std::vector<FeatureSpec> kBorings = {
    {"POINT (10 10)", {"B1", "5.5", "1", "9000000000", "2024/03/15"}},
    {"POINT (12 10)", {"B2", "15", "2", "3", "2001/01/02"}},
    {"POINT (50 50)", {"B3", "20", "3", "4", std::nullopt}},
    {"POINT (10.5 10.5)", {"B4", "30", std::nullopt, "5", "1999/12/31"}},
};

// The document, layers and feature classes are reached through session_, which stays in the
// fixture so that what a helper returns can still be used in the test body. dir_ is declared
// before session_ and therefore destroyed after it, so the data files outlast the session that
// reads them.
class MapHostFeatureClassTest : public ::testing::Test {
 protected:
  // Loading again replaces session_, so a test that loops over cases must finish with one case's
  // objects before it loads the next. Sources in the JSON are relative to the temporary folder
  // passed here.
  std::shared_ptr<IMxDocument> LoadDocument(const std::string& json) {
    session_ = MapSession::LoadFromText(json, dir_.path().string(), "map.json");
    return host::QueryHost<IMxDocument>(session_->Application()->Document());
  }

  // Takes layer 0 of the focus map. The validity check is an EXPECT because gtest's ASSERT macros
  // need a function that returns void; a layer that failed to open is reported, and the test runs
  // on.
  std::shared_ptr<IFeatureClass> FirstFeatureClass(const std::string& json) {
    auto document = LoadDocument(json);
    auto layer = host::QueryHost<IFeatureLayer>(document->FocusMap()->Layer(0));
    EXPECT_TRUE(layer->Valid());
    return layer->FeatureClass();
  }

  // `layer_members` is raw JSON put after the name, without braces or a leading comma. The map
  // gives no device size, so tests that call PointAt() or Circle() write their own JSON with a
  // 1000 x 1000 device.
  static std::string OneLayerMap(const std::string& layer_members) {
    return R"({"maps": [{"extent": [0, 0, 100, 100], "layers": [{"name": "L", )" +
           layer_members + "}]}]}";
  }

  // The ids a search finds, in the order it gives them.
  static std::vector<int32_t> Ids(host::IFeatureCursor& cursor) {
    // Reads the cursor to its end, so it cannot be used again afterwards. Column 0 holds the
    // object id; std::get throws if that is anything but a 32-bit integer, which fails the test.
    std::vector<int32_t> ids;
    while (auto feature = cursor.NextFeature()) {
      ids.push_back(std::get<int32_t>(feature->Value(0)));
    }
    return ids;
  }

  // The result is a polygon whose arcs are made of chords, so test shapes should lie clearly
  // inside or outside the radius, not on it. Like PointAt(), it needs a loaded document.
  std::shared_ptr<host::IGeometry> Circle(double x, double y, double r) {
    return PointAt(x, y)->Buffer(r);
  }

  // Device rows grow downwards while map y grows upwards, hence 100 - y: (10.5, 10) becomes pixel
  // (105, 900). The casts cut off fractions, so only coordinates that are multiples of 0.1 can
  // come back unchanged.
  std::shared_ptr<host::IGeometry> PointAt(double x, double y) {
    // The device pixel that lands on (x, y) on the 100 x 100 extent drawn in
    // a 1000 x 1000 window: one pixel is 0.1 units.
    auto point = session_->Application()->DisplayTransformation()->ToMapPoint(
        static_cast<int32_t>(x * 10), static_cast<int32_t>((100 - y) * 10));
    // Catches a map with another extent or device size, which would otherwise shift the search
    // shapes unnoticed.
    EXPECT_DOUBLE_EQ(point->X(), x);
    EXPECT_DOUBLE_EQ(point->Y(), y);
    return point;
  }

  TempDir dir_;
  std::unique_ptr<MapSession> session_;
};

// The same borings go through three drivers. The GeoPackage names its id and geometry columns
// itself (fid, geom), the other two get FID and Shape, and the positions are the same in all
// three.
TEST_F(MapHostFeatureClassTest, FieldListPutsObjectIdAndShapeFirst) {
  struct Case {
    const char* file;
    const char* driver;
    std::vector<std::string> names;
  } cases[] = {
      {"borings.geojson",
       "GeoJSON",
       {"FID", "Shape", "bor", "Depth", "count", "big", "drilled"}},
      {"borings.shp",
       "ESRI Shapefile",
       {"FID", "Shape", "bor", "Depth", "count", "big", "drilled"}},
      {"borings.gpkg",
       "GPKG",
       {"fid", "geom", "bor", "Depth", "count", "big", "drilled"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.driver);
    testing::WriteLayer(dir_.Sub(c.file), c.driver, "borings", wkbPoint,
                        kBoringFields, kBorings);
    auto feature_class = FirstFeatureClass(
        OneLayerMap(std::string(R"("source": ")") + c.file + "\""));
    auto fields = feature_class->Fields();
    // Stops the test on a wrong count, since the loop below would otherwise ask for names past the
    // end of the list.
    ASSERT_EQ(fields->FieldCount(), static_cast<int32_t>(c.names.size()));
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(fields->FieldName(static_cast<int32_t>(i)), c.names[i]);
    }
    EXPECT_EQ(feature_class->ShapeFieldName(), c.names[1]);
    // Lookup by name ignores case: "DEPTH" finds "Depth" at 3, after FID, Shape and bor. A name
    // that is not there gives -1 and does not throw.
    EXPECT_EQ(fields->FindField("DEPTH"), 3);
    EXPECT_EQ(fields->FindField("Bor"), 2);
    EXPECT_EQ(fields->FindField(c.names[0]), 0);
    EXPECT_EQ(fields->FindField("missing"), -1);
    // The seven fields have indexes 0 to 6, so 7 is the first one out of range; unlike a failed
    // lookup by name, it raises an error.
    EXPECT_THROW(fields->FieldName(7), platform::RuntimeError);
  }
}

TEST_F(MapHostFeatureClassTest, ValuesComeAsVariantsOfTheirType) {
  // Both formats number these features from 0, which the check of column 0 relies on. GeoPackage
  // ids start at 1, as the selection test further down shows.
  for (const char* driver : {"GeoJSON", "ESRI Shapefile"}) {
    SCOPED_TRACE(driver);
    const std::string file =
        std::string(driver) == "GeoJSON" ? "values.geojson" : "values.shp";
    testing::WriteLayer(dir_.Sub(file), driver, "values", wkbPoint,
                        kBoringFields, kBorings);
    auto feature_class =
        FirstFeatureClass(OneLayerMap(R"("source": ")" + file + "\""));
    // An empty filter has no geometry and no where clause, so the cursor gives all four borings in
    // the order they were written.
    auto cursor = feature_class->Search({}, false);
    auto first = cursor->NextFeature();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->Value(0), platform::Variant(int32_t{0}));
    // The shape column holds only an empty object reference; the geometry itself is read through
    // Shape().
    EXPECT_EQ(first->Value(1), platform::Variant(platform::ObjectRef{}));
    EXPECT_EQ(first->Value(2), platform::Variant(std::string("B1")));
    EXPECT_EQ(first->Value(3), platform::Variant(5.5));
    EXPECT_EQ(first->Value(4), platform::Variant(int32_t{1}));
    // 9000000000 is above the 32-bit limit of 2147483647, so this column has to arrive as a 64-bit
    // integer, while "count" stays a 32-bit one.
    EXPECT_EQ(first->Value(5), platform::Variant(int64_t{9000000000}));
    EXPECT_EQ(first->Value(6),
              platform::Variant(platform::Date{2024, 3, 15, 0, 0, 0}));
    EXPECT_THROW(first->Value(7), platform::RuntimeError);
    auto shape = first->Shape();
    ASSERT_TRUE(shape);
    EXPECT_EQ(shape->GeometryType(), host::kGeometryPoint);

    // The three remaining features are all fetched before any of them is checked, so values read
    // late must come from the feature itself and not from the cursor's current row.
    auto second = cursor->NextFeature();
    auto third = cursor->NextFeature();
    auto fourth = cursor->NextFeature();
    ASSERT_TRUE(fourth);
    EXPECT_FALSE(cursor->NextFeature());
    // A feature stays intact after the cursor moved on.
    EXPECT_EQ(second->Value(2), platform::Variant(std::string("B2")));
    // B3 was written without a date and B4 without a count; unset fields come as Null, not as zero
    // or an empty value.
    EXPECT_EQ(third->Value(6), platform::Variant(platform::Null{}));
    EXPECT_EQ(fourth->Value(4), platform::Variant(platform::Null{}));
  }
}

// Text that is not UTF-8 comes from data sets written in the Windows code
// page: it is read as Windows-1252; UTF-8 text stays as it is.
TEST_F(MapHostFeatureClassTest, TextThatIsNotUtf8IsReadAsWindows1252) {
  // The first row has single bytes that are not valid UTF-8: F8, 80 and 9C. The second has C3 85,
  // a valid UTF-8 pair. Both are in one file, so the encoding has to be decided for each text and
  // not for the whole data set.
  dir_.WriteFile("names.csv",
                 "WKT,bor\n\"POINT (1 1)\",K\xF8ge \x80 \x9C\n"
                 "\"POINT (2 2)\",\xC3\x85lborg\n");
  auto feature_class =
      FirstFeatureClass(OneLayerMap(R"("source": "names.csv")"));
  const int32_t bor = feature_class->Fields()->FindField("bor");
  auto cursor = feature_class->Search({}, false);
  auto first = cursor->NextFeature();
  auto second = cursor->NextFeature();
  ASSERT_TRUE(first && second);
  // F8 becomes C3 B8, 80 becomes E2 82 AC and 9C becomes C5 93. The last two tell Windows-1252
  // from Latin-1, where 80 and 9C are control characters.
  EXPECT_EQ(
      first->Value(bor),
      platform::Variant(std::string("K\xC3\xB8ge \xE2\x82\xAC \xC5\x93")));
  EXPECT_EQ(second->Value(bor),
            platform::Variant(std::string("\xC3\x85lborg")));
}

TEST_F(MapHostFeatureClassTest, WorkspaceIsTheFolderHoldingTheData) {
  std::filesystem::create_directories(dir_.Sub("data/shapes"));
  testing::WriteLayer(dir_.Sub("data/borings.geojson"), "GeoJSON", "borings",
                      wkbPoint, kBoringFields, kBorings);
  testing::WriteLayer(dir_.Sub("data/shapes/plants.shp"), "ESRI Shapefile",
                      "plants", wkbPoint, kBoringFields, kBorings);
  testing::WriteLayer(dir_.Sub("data/shapes/wells.shp"), "ESRI Shapefile",
                      "wells", wkbPoint, kBoringFields, kBorings);
  // For a file the workspace is its parent folder; for a folder it is the folder itself. The last
  // two cases check that "./" and a trailing slash do not show up in the path.
  struct Case {
    const char* members;
    std::string workspace;
  } cases[] = {
      {R"("source": "data/borings.geojson")", dir_.Sub("data")},
      {R"("source": "data/shapes/plants.shp")", dir_.Sub("data/shapes")},
      {R"("source": "data/./shapes", "table": "wells")",
       dir_.Sub("data/shapes")},
      {R"("source": "data/shapes/")", dir_.Sub("data/shapes")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.members);
    EXPECT_EQ(FirstFeatureClass(OneLayerMap(c.members))->WorkspacePathName(),
              c.workspace);
  }
}

TEST_F(MapHostFeatureClassTest, ContainsSearchFindsOnlyWholeGeometries) {
  // wkbUnknown lets one layer mix points, lines and polygons. Ids follow the order written, so
  // "partly inside" is 0 and "no geometry" is 6.
  testing::WriteLayer(
      dir_.Sub("shapes.geojson"), "GeoJSON", "shapes", wkbUnknown,
      {{"name", OFTString}},
      {
          {"POLYGON ((9 9, 9 20, 20 20, 20 9, 9 9))", {"partly inside"}},
          {"POINT (10.5 10)", {"point inside"}},
          {"POLYGON ((9.5 9.5, 9.5 10.5, 10.5 10.5, 10.5 9.5, 9.5 9.5))",
           {"polygon inside"}},
          {"POINT (13 10)", {"point outside"}},
          {"LINESTRING (9 10, 11 10)", {"line inside"}},
          {"LINESTRING (9 10, 14 10)", {"line leaving"}},
          {"", {"no geometry"}},
      });
  auto document = LoadDocument(R"({"device": {"width": 1000, "height": 1000},
      "maps": [{"extent": [0, 0, 100, 100], "layers": [
      {"name": "Shapes", "source": "shapes.geojson",
       "definitionQuery": "name = 'nothing'"}]}]})");
  auto layer = host::QueryHost<IFeatureLayer>(document->FocusMap()->Layer(0));
  auto feature_class = layer->FeatureClass();

  host::SpatialFilter filter;
  filter.geometry = Circle(10, 10, 2);
  filter.geometry_field = feature_class->ShapeFieldName();
  filter.spatial_rel = host::kSpatialRelContains;
  // The definition query hides everything but does not restrict the search;
  // the results come in the source's order.
  EXPECT_EQ(Ids(*feature_class->Search(filter, false)),
            (std::vector<int32_t>{1, 2, 4}));

  // The where clause and the spatial test must both hold: the pattern matches ids 1 and 3, but 3
  // lies outside the circle.
  filter.where_clause = "name LIKE 'point%'";
  EXPECT_EQ(Ids(*feature_class->Search(filter, false)),
            (std::vector<int32_t>{1}));

  filter.where_clause.clear();
  filter.spatial_rel = host::kSpatialRelIntersects;
  // Intersects adds the shapes that are only partly inside, 0 and 5. Point 3 is still too far off,
  // and feature 6 has no geometry to meet the circle.
  EXPECT_EQ(Ids(*feature_class->Search(filter, false)),
            (std::vector<int32_t>{0, 1, 2, 4, 5}));
}

TEST_F(MapHostFeatureClassTest, BadSearchesRaiseHostErrors) {
  testing::WriteLayer(dir_.Sub("b.geojson"), "GeoJSON", "b", wkbPoint,
                      kBoringFields, kBorings);
  // Has to run before the cases are built, because Circle() uses the session's display
  // transformation.
  LoadDocument(R"({"device": {"width": 1000, "height": 1000},
      "maps": [{"extent": [0, 0, 100, 100], "layers": [
      {"name": "B", "source": "b.geojson"}]}]})");
  auto feature_class =
      host::QueryHost<IFeatureLayer>(
          host::QueryHost<IMxDocument>(session_->Application()->Document())
              ->FocusMap()
              ->Layer(0))
          ->FeatureClass();
  // Each filter lists geometry, geometry field, relation and where clause. The last case has no
  // geometry, so only its clause can cause the error. "geom" is wrong because this layer's shape
  // field is called "Shape".
  struct Case {
    const char* what;
    host::SpatialFilter filter;
  } cases[] = {
      {"unknown relation", {Circle(10, 10, 1), "", 99, ""}},
      {"wrong geometry field", {Circle(10, 10, 1), "geom", 8, ""}},
      {"bad where clause", {nullptr, "", 0, "no_such_field = 1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The error may come from Search() or only from the first read, so both are inside the try
    // block.
    try {
      auto cursor = feature_class->Search(c.filter, false);
      cursor->NextFeature();
      ADD_FAILURE() << "no error";
    } catch (const platform::RuntimeError& e) {
      EXPECT_LT(e.number(), 0);  // a host result code
      EXPECT_FALSE(e.description().empty());
    }
  }
}

// An OGR layer has a single reading position. Two cursors over one feature class must not take
// features from each other or start each other again.
TEST_F(MapHostFeatureClassTest, InterleavedCursorsKeepTheirOwnPlace) {
  testing::WriteLayer(dir_.Sub("b.shp"), "ESRI Shapefile", "b", wkbPoint,
                      kBoringFields, kBorings);
  auto feature_class = FirstFeatureClass(
      R"({"device": {"width": 1000, "height": 1000}, "maps": [{"extent": [0, 0, 100, 100],
          "layers": [{"name": "B", "source": "b.shp"}]}]})");
  host::SpatialFilter near;
  // The borings lie 0, 2, about 56.6 and about 0.71 away from (10, 10), so radius 3 keeps ids 0, 1
  // and 3. The filter names no geometry field, which is accepted.
  near.geometry = Circle(10, 10, 3);
  near.spatial_rel = host::kSpatialRelContains;
  auto all = feature_class->Search({}, false);
  auto close = feature_class->Search(near, false);
  std::vector<int32_t> all_ids, close_ids;
  // The cursors take turns for four rounds. The filtered one has only three features, so its last
  // call returns null, which the `if` allows for.
  for (int i = 0; i < 4; ++i) {
    if (auto f = all->NextFeature())
      all_ids.push_back(std::get<int32_t>(f->Value(0)));
    if (auto f = close->NextFeature())
      close_ids.push_back(std::get<int32_t>(f->Value(0)));
  }
  EXPECT_EQ(all_ids, (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(close_ids, (std::vector<int32_t>{0, 1, 3}));
}

}  // namespace
}  // namespace quarvik::map_host

namespace quarvik::map_host {
namespace {

// A long read of a selection reports its progress: from 0, rising, to 1 at
// the end, in both ways the ids are read; a short one reports nothing.
TEST_F(MapHostFeatureClassTest, ReadingALargeSelectionReportsProgress) {
  std::vector<FeatureSpec> points;
  // A grid of 100 columns and 4 rows: i = 250 lands on (50 2). The GeoPackage numbers the points
  // from 1, so that one has id 251.
  for (int i = 0; i < 400; ++i) {
    points.push_back({"POINT (" + std::to_string(i % 100) + " " +
                          std::to_string(i / 100) + ")",
                      {"P" + std::to_string(i), "1", "1", "1", std::nullopt}});
  }
  testing::WriteLayer(dir_.Sub("points.gpkg"), "GPKG", "points", wkbPoint,
                      kBoringFields, points);
  std::string all;
  for (int id = 1; id <= 400; ++id) {
    all += (id == 1 ? "" : ", ") + std::to_string(id);
  }
  // Progress is told only when the selection is larger than min_features: 400 > 100 and 4 > 3
  // report, 400 > 400 does not.
  const struct {
    std::string selection;
    int64_t min_features;
    bool reports;
  } cases[] = {
      {all, 100, true},             // one pass over the layer
      {"1, 50, 99, 350", 3, true},  // fetched one by one
      {all, 400, false},            // not more than the threshold
  };
  for (const auto& c : cases) {
    auto document = LoadDocument(OneLayerMap(
        R"("source": "points.gpkg", "selection": [)" + c.selection + "]"));
    // The callback holds this vector by reference, so the cursor must be read to its end within
    // the same round.
    std::vector<double> reports;
    session_->SetSelectionProgress(
        c.min_features, [&](double done) { reports.push_back(done); });
    auto selection = host::QueryHost<host::IFeatureSelection>(
        document->FocusMap()->Layer(0));
    auto cursor = selection->SelectionSet()->Search(false);
    int rows = 0;
    while (cursor->NextRow()) ++rows;
    EXPECT_EQ(rows, selection->SelectionSet()->Count());
    if (!c.reports) {
      EXPECT_TRUE(reports.empty());
      continue;
    }
    // Stops here if there are fewer than two reports, as front() and back() need a vector that is
    // not empty and the first and last reports have to differ.
    ASSERT_GE(reports.size(), 2u);
    // Keeps the number of reports well below the 400 rows read, so a report for every row would
    // fail.
    EXPECT_LE(reports.size(), 102u);
    EXPECT_EQ(reports.front(), 0.0);
    EXPECT_EQ(reports.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(reports.begin(), reports.end()));
  }
}

}  // namespace
}  // namespace quarvik::map_host
