// SPDX-License-Identifier: MIT
#include "reading/reading_table.h"

#include <gdal_priv.h>
#include <gdal_utils.h>
#include <ogrsf_frmts.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "apps/program_run.h"
#include "host/host.h"
#include "map_host/data_source.h"
#include "map_host/geometry.h"
#include "map_host/ogr_fixtures.h"

namespace quarvik::testing {
namespace {

using Json = nlohmann::ordered_json;

// Checks that cursors, counts and single-feature lookups on the map host give the same features as
// a plain OGR read, even when they are interleaved on the same data. SetUp writes two point
// layers, has the tested driver copy them, reads the copies with plain OGR as the reference, picks
// the selections and loads a map over them. The tests then step through host cursors with ReadOne
// and ReadRest, which compare each row with the reference through ExpectSame and keep their place
// in a caller-owned index. The reference is taken from the copy and not from the original, because
// ids and order belong to the driver.
constexpr int kPoints = 300;
// 300 points in 30 columns make 10 rows, so the grid reaches from (20 20) to (745 245).
constexpr int kColumns = 30;
constexpr double kSpacing = 25;  // map units between points: 25 pixels

// The order matters: Points lists its values in this order, and a field's position in a host row
// is its index here plus 2, so bor is 2, n is 4 and big is 5.
const std::vector<FieldSpec> kFields = {{"bor", OFTString},
                                        {"depth", OFTReal},
                                        {"n", OFTInteger},
                                        {"big", OFTInteger64},
                                        {"drilled", OFTDate}};

// Points on a grid from (20 20), with a null now and then (none where
// i % 3 == 0 and i % 11 != 0) and some text that is not ASCII (at 6).
std::vector<FeatureSpec> Points(const std::string& prefix) {
  std::vector<FeatureSpec> points;
  for (int i = 0; i < kPoints; ++i) {
    // For example, i = 31 is column 1 of row 1 and lies at (45 45).
    const double x = 20 + (i % kColumns) * kSpacing;
    const double y = 20 + (i / kColumns) * kSpacing;
    std::optional<std::string> depth;
    // Null at every multiple of 11; i = 3 gives "3.5".
    if (i % 11 != 0) depth = std::to_string(i) + ".5";
    std::optional<std::string> drilled;
    // Set only at multiples of 3. The month stays a single digit after the "0": i = 6 gives
    // 2020/07/15.
    if (i % 3 == 0) drilled = "2020/0" + std::to_string(1 + i % 9) + "/15";
    // The value for big starts at 5000000000, which does not fit in 32 bits, so a reader that
    // narrows it is caught.
    points.push_back(
        {"POINT (" + std::to_string(x) + " " + std::to_string(y) + ")",
         {i == 6 ? prefix + "Æblegård" : prefix + std::to_string(i), depth,
          std::to_string(i), std::to_string(5000000000LL + i), drilled}});
  }
  return points;
}

// The ids of a host feature's field 0.
int64_t IdOf(const host::IRow& row) {
  // The id may arrive as a 32-bit or a 64-bit integer. Any other type makes std::get throw and so
  // fails the test.
  const platform::Variant id = row.Value(0);
  if (const auto* small = std::get_if<int32_t>(&id)) return *small;
  return std::get<int64_t>(id);
}

// Checks that `row` (a host feature, all or `positions` of its fields read)
// is `plain`.
void ExpectSame(const host::IRow& row, const PlainFeature& plain,
                const std::vector<int32_t>* positions = nullptr) {
  // A failed ASSERT leaves only this helper, not the test, which is why the reading loops in the
  // tests look at HasFailure themselves.
  ASSERT_EQ(IdOf(row), plain.id);
  for (size_t i = 0; i < plain.values.size(); ++i) {
    const int32_t position = static_cast<int32_t>(i) + 2;
    // With `positions` given, the fields that were not asked for are skipped, since the cursor did
    // not promise them.
    if (positions != nullptr && std::find(positions->begin(), positions->end(),
                                          position) == positions->end()) {
      continue;
    }
    EXPECT_EQ(row.Value(position), plain.values[i])
        << "feature " << plain.id << ", field " << position;
  }
  // A read of some fields is not checked for its shape.
  if (positions != nullptr) return;
  const auto* feature = dynamic_cast<const host::IFeature*>(&row);
  ASSERT_NE(feature, nullptr);
  const auto shape = feature->Shape();
  ASSERT_NE(shape, nullptr) << "feature " << plain.id;
  char* wkt = nullptr;
  // OGR allocates the text and the caller must release it with CPLFree. Both sides are exported by
  // OGR, so the texts can be compared exactly.
  map_host::RequireOgrGeometry(shape, "shape").exportToWkt(&wkt);
  EXPECT_EQ(std::string(wkt), plain.wkt) << "feature " << plain.id;
  CPLFree(wkt);
}

// Reads what is left of `cursor`, checking each against `expected` from
// `*at` on.
void ReadRest(host::ICursor& cursor, const std::vector<PlainFeature>& expected,
              size_t* at, const std::vector<int32_t>* positions = nullptr) {
  while (auto row = cursor.NextRow()) {
    // Stops before `expected` is indexed past its end when the cursor gives too many rows; the
    // check after the loop catches too few.
    ASSERT_LT(*at, expected.size()) << "more features than expected";
    ExpectSame(*row, expected[(*at)++], positions);
  }
  EXPECT_EQ(*at, expected.size());
}

// Reads one feature of `cursor` and checks it; false at the end.
bool ReadOne(host::ICursor& cursor, const std::vector<PlainFeature>& expected,
             size_t* at, const std::vector<int32_t>* positions = nullptr) {
  auto row = cursor.NextRow();
  if (!row) {
    EXPECT_EQ(*at, expected.size());
    return false;
  }
  // ASSERT needs a function that returns void, so the bound is reported with EXPECT and then
  // tested again to stop. Returning false also ends the caller's loop.
  EXPECT_LT(*at, expected.size());
  if (*at >= expected.size()) return false;
  ExpectSame(*row, expected[(*at)++], positions);
  return true;
}

std::vector<int64_t> Sorted(std::vector<int64_t> ids) {
  std::sort(ids.begin(), ids.end());
  return ids;
}

// Copies `package`'s layer into `destination` with ogr2ogr's `arguments`.
void Translate(const std::string& package, const std::string& destination,
               std::vector<std::string> arguments) {
  GDALDatasetH source =
      GDALOpenEx(package.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr);
  ASSERT_NE(source, nullptr) << package;
  std::vector<char*> argv;
  // The pointers lead into the strings of `arguments`, which is taken by value so that they can be
  // modified and outlive the options built from them. GDAL expects the list to end with a null
  // pointer.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  GDALVectorTranslateOptions* options =
      GDALVectorTranslateOptionsNew(argv.data(), nullptr);
  int failed = 0;
  GDALDatasetH written = GDALVectorTranslate(destination.c_str(), nullptr, 1,
                                             &source, options, &failed);
  GDALVectorTranslateOptionsFree(options);
  EXPECT_EQ(failed, 0) << CPLGetLastErrorMsg();
  EXPECT_NE(written, nullptr) << destination << ": " << CPLGetLastErrorMsg();
  // Closing the dataset is what flushes it to disk, so it must happen before anyone opens the
  // copy.
  if (written != nullptr) GDALClose(written);
  GDALClose(source);
}

// A file driver's copy: the one layer of a file named `file`.
ReadingDriver FileDriver(std::string name, std::string file,
                         std::vector<std::string> arguments) {
  // Returns the driver's name with a function that makes the copy and tells where it lies. The
  // lambda captures by value because it runs long after this call has returned.
  return {
      name, [name, file, arguments](const std::string& package,
                                    const std::string& layer,
                                    const std::string& folder) {
        // The source is already a GeoPackage, so it is used where it lies and nothing is copied.
        if (name == "GPKG") return DataPlace{package, layer};
        const std::string path = folder + "/" + layer + file;
        std::vector<std::string> all = arguments;
        all.insert(all.end(), {"-nln", layer});
        Translate(package, path, all);
        GDALDatasetUniquePtr opened(GDALDataset::Open(
            path.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
        EXPECT_TRUE(opened) << path;
        // The layer's name is read back from the file, because a driver may not keep the name
        // given with -nln. If the file did not open, the failure is already recorded and the
        // requested name is used.
        return DataPlace{path, opened ? opened->GetLayer(0)->GetName() : layer};
      }};
}

}  // namespace

void CopyIntoDatabase(const std::string& package, const std::string& connection,
                      const std::string& layer) {
  // -overwrite replaces a table left by an earlier run, and -preserve_fid keeps the package's ids.
  // The two layer options fix the names of the id and geometry columns.
  Translate(package, connection,
            {"-f", "PostgreSQL", "-overwrite", "-preserve_fid", "-nln", layer,
             "-lco", "FID=fid", "-lco", "GEOMETRY_NAME=geom"});
}

std::vector<ReadingDriver> FileDrivers() {
  // CSV has no geometry or field types of its own: the geometry goes into a WKT column, and
  // CREATE_CSVT writes a file of types beside it, without which the numbers would be read back as
  // text.
  return {
      FileDriver("GPKG", ".gpkg", {}),
      FileDriver("GeoJSON", ".geojson", {"-f", "GeoJSON"}),
      FileDriver("FlatGeobuf", ".fgb", {"-f", "FlatGeobuf"}),
      FileDriver("Shapefile", ".shp", {"-f", "ESRI Shapefile"}),
      FileDriver(
          "CSV", ".csv",
          {"-f", "CSV", "-lco", "GEOMETRY=AS_WKT", "-lco", "CREATE_CSVT=YES"}),
  };
}

// GoogleTest accepts only letters, digits and underscores here, and each name must be unique, so a
// new driver's name has to keep to that.
std::string DriverName(const ::testing::TestParamInfo<ReadingDriver>& info) {
  return info.param.name;
}

void ReadingTableTest::SetUp() {
  GDALAllRegister();
  const std::string package = dir_.Sub("data/points.gpkg");
  const std::string other_package = dir_.Sub("data/others.gpkg");
  std::filesystem::create_directories(dir_.Sub("data"));
  std::filesystem::create_directories(dir_.Sub("params"));
  WriteLayer(package, "GPKG", "points", wkbPoint, kFields, Points("B"));
  WriteLayer(other_package, "GPKG", "others", wkbPoint, kFields, Points("O"));
  // A fatal failure inside a helper only returns from that helper, so it is looked for here before
  // the setup goes on.
  ASSERT_FALSE(HasFatalFailure());
  points_ = GetParam().copy(package, "points", dir_.Sub("data"));
  others_ = GetParam().copy(other_package, "others", dir_.Sub("data"));
  ASSERT_FALSE(HasFatalFailure());
  // Read after the copy, since a driver may number or order the features differently from the
  // package.
  plain_points_ = PlainRead(points_);
  plain_others_ = PlainRead(others_);
  ASSERT_EQ(plain_points_.size(), static_cast<size_t>(kPoints));
  ASSERT_EQ(plain_others_.size(), static_cast<size_t>(kPoints));
  // Runs of six ids with a gap after each, three single ids, ten others.
  for (size_t i = 0; i < plain_points_.size(); ++i) {
    // Leaves out the indexes 6, 13, 20 and so on up to 293: 42 of 300, so 258 ids are selected.
    if (i % 7 != 6) many_.push_back(plain_points_[i].id);
  }
  three_ = {plain_points_[3].id, plain_points_[150].id,
            plain_points_[kPoints - 1].id};
  // Takes the indexes 0, 29, 58 and so on up to 261, spread over the other data set.
  for (size_t i = 0; i < 10; ++i) some_.push_back(plain_others_[i * 29].id);
  // The hotlink on "L" asks for bor and n.
  dir_.WriteFile("params/L.lqp",
                 "SQLDetail=\"bor='&bor' and n=&n\"\r\nDB=\"db\"\r\n"
                 "FormPage=\"1\"\r\nFormRelation=\"2\"\r\n");
  // Comes last because the map file is written from the places and ids gathered above.
  LoadMap();
}

void ReadingTableTest::LoadMap() {
  const auto layer = [&](const char* name, const DataPlace& place,
                         const std::vector<int64_t>& ids) {
    Json selection = Json::array();
    // The ids are written in ascending order, whatever order the driver gave the features in.
    for (const int64_t id : Sorted(ids)) selection.push_back(id);
    return Json{{"name", name},
                {"source", place.source},
                {"table", place.table},
                {"workspace", dir_.Sub("params")},
                {"selection", selection}};
  };
  // The layers are reached by index: 0 is "L" and 1 is "F", two selections of the same data, and 2
  // is "O" with data of its own. The extent and the device are both 1000 by 800, so one pixel is
  // one map unit.
  Json map = {
      {"device", {{"width", 1000}, {"height", 800}}},
      {"maps",
       Json::array({{{"extent", {0, 0, 1000, 800}},
                     {"layers", Json::array({layer("L", points_, many_),
                                             layer("F", points_, three_),
                                             layer("O", others_, some_)})}}})}};
  dir_.WriteFile("map.json", map.dump(1));
  session_ = map_host::MapSession::Load(dir_.Sub("map.json"));
  map_ = host::QueryHost<host::IMxDocument>(session_->Application()->Document())
             ->FocusMap();
}

// Reads the layer with OGR alone, through a dataset opened just for this call, so it shares no
// reading position with the host's cursors. A null `box` reads the whole layer; otherwise only
// what passes OGR's spatial filter comes back. Failures are recorded and a short or empty list is
// returned.
std::vector<PlainFeature> ReadingTableTest::PlainRead(const DataPlace& place,
                                                      const OGREnvelope* box) {
  std::vector<PlainFeature> features;
  GDALDatasetUniquePtr dataset(GDALDataset::Open(
      place.source.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
  EXPECT_TRUE(dataset) << place.source;
  if (!dataset) return features;
  OGRLayer* layer = dataset->GetLayerByName(place.table.c_str());
  EXPECT_NE(layer, nullptr) << place.table;
  if (layer == nullptr) return features;
  if (box != nullptr) {
    layer->SetSpatialFilterRect(box->MinX, box->MinY, box->MaxX, box->MaxY);
  }
  while (OGRFeatureUniquePtr feature{layer->GetNextFeature()}) {
    PlainFeature plain;
    plain.id = feature->GetFID();
    for (int i = 0; i < feature->GetFieldCount(); ++i) {
      // Converted to the host's value type, so that the result compares directly with what a row
      // returns, nulls included.
      plain.values.push_back(map_host::OgrFieldValue(*feature, i));
    }
    const int bor = feature->GetFieldIndex("bor");
    EXPECT_GE(bor, 0);
    if (bor >= 0) plain.bor = feature->GetFieldAsString(bor);
    const OGRGeometry* geometry = feature->GetGeometryRef();
    EXPECT_NE(geometry, nullptr);
    if (geometry != nullptr) {
      char* wkt = nullptr;
      geometry->exportToWkt(&wkt);
      plain.wkt = wkt;
      CPLFree(wkt);
      // toPoint requires a point geometry, which the layers written in SetUp have.
      plain.x = geometry->toPoint()->getX();
      plain.y = geometry->toPoint()->getY();
    }
    features.push_back(std::move(plain));
  }
  return features;
}

// Walks the reference and not `ids`, so the result has the layer's order, in which a selection
// cursor is expected to read, and a repeated id adds nothing.
std::vector<PlainFeature> ReadingTableTest::Only(
    const std::vector<PlainFeature>& reference,
    const std::vector<int64_t>& ids) {
  std::vector<PlainFeature> only;
  for (const auto& feature : reference) {
    if (std::find(ids.begin(), ids.end(), feature.id) != ids.end()) {
      only.push_back(feature);
    }
  }
  return only;
}

std::shared_ptr<host::IFeatureLayer> ReadingTableTest::Layer(int index) const {
  auto layer = host::QueryHost<host::IFeatureLayer>(map_->Layer(index));
  // Only records a failure, since ASSERT cannot be used in a function that returns a value; the
  // pointer may still be null.
  EXPECT_TRUE(layer && layer->Valid());
  return layer;
}

std::shared_ptr<host::ISelectionSet> ReadingTableTest::Selection(
    int index) const {
  return host::QueryHost<host::IFeatureSelection>(map_->Layer(index))
      ->SelectionSet();
}

// Two searches of one layer, read in turn: the whole layer and a box of it;
// then two selection cursors of one layer, every field and some.
TEST_P(ReadingTableTest, TwoCursorsOnOneLayerAlternate) {
  auto feature_class = Layer(0)->FeatureClass();
  host::SpatialFilter box;
  // Device rows count downwards, so row 650 of 800 is y = 150. The buffer makes this a circle of
  // radius 140, not a rectangle.
  box.geometry = session_->Application()
                     ->DisplayTransformation()
                     ->ToMapPoint(300, 650)  // map point (300 150)
                     ->Buffer(140);
  box.spatial_rel = host::kSpatialRelIntersects;
  // The features plain OGR finds in the shape, through the layer's spatial
  // filter, in the order it gives them.
  const OGRGeometry& shape = map_host::RequireOgrGeometry(box.geometry, "box");
  OGREnvelope envelope;
  shape.getEnvelope(&envelope);
  std::vector<PlainFeature> in_box;
  // The envelope spans (160 10) to (440 290) and takes in more than the circle: the point (170 20)
  // is inside it but about 184 from the centre, so the exact test drops it.
  for (const auto& feature : PlainRead(points_, &envelope)) {
    const OGRPoint point(feature.x, feature.y);
    if (shape.Intersects(&point)) in_box.push_back(feature);
  }
  // Guards against a reference so small that the two cursors would hardly alternate.
  ASSERT_GT(in_box.size(), 20u);
  auto whole = feature_class->Search({}, false);
  auto boxed = feature_class->Search(box, false);
  size_t whole_at = 0;
  size_t boxed_at = 0;
  bool whole_more = true;
  bool boxed_more = true;
  // One row from each in turn. The smaller result ends first, and the other cursor must then go on
  // to its end undisturbed.
  while (whole_more || boxed_more) {
    if (whole_more) whole_more = ReadOne(*whole, plain_points_, &whole_at);
    if (boxed_more) boxed_more = ReadOne(*boxed, in_box, &boxed_at);
    if (HasFailure()) return;
  }

  const std::vector<PlainFeature> selected = Only(plain_points_, many_);
  // Position 0 is the id, which ExpectSame reads for every row, so it must be in the list.
  const std::vector<int32_t> some_fields = {0, 2, 4, 5};
  auto all_fields = Selection(0)->Search(false);
  auto sub_fields = Selection(0)->SearchSubFields(false, some_fields);
  size_t all_at = 0;
  size_t sub_at = 0;
  bool all_more = true;
  bool sub_more = true;
  while (all_more || sub_more) {
    if (all_more) all_more = ReadOne(*all_fields, selected, &all_at);
    if (sub_more) {
      sub_more = ReadOne(*sub_fields, selected, &sub_at, &some_fields);
    }
    if (HasFailure()) return;
  }
}

// A search of the layer runs to its end while a selection cursor of the
// same layer is half read.
TEST_P(ReadingTableTest, SearchWhileASelectionCursorIsOpen) {
  const std::vector<PlainFeature> selected = Only(plain_points_, many_);
  const std::vector<int32_t> some_fields = {0, 2, 4};
  for (const bool sub : {false, true}) {
    SCOPED_TRACE(sub ? "some fields" : "every field");
    auto cursor = sub ? Selection(0)->SearchSubFields(false, some_fields)
                      : Selection(0)->Search(false);
    const auto* positions = sub ? &some_fields : nullptr;
    size_t at = 0;
    // Stops at 40 of the 258 selected features, so the cursor is open in the middle of its result
    // during the reads below.
    for (int i = 0; i < 40; ++i) ReadOne(*cursor, selected, &at, positions);
    auto search = Layer(0)->FeatureClass()->Search({}, false);
    size_t search_at = 0;
    ReadRest(*search, plain_points_, &search_at);
    // A selection of the same data on another layer, read whole.
    auto other = Selection(1)->Search(false);
    size_t other_at = 0;
    ReadRest(*other, Only(plain_points_, three_), &other_at);
    // `at` is 40 here: the cursor must go on with the next feature, as if nothing else had been
    // read.
    ReadRest(*cursor, selected, &at, positions);
  }
}

// Counts of selections and single features (the hotlink's GetFeature)
// between the features of a search.
TEST_P(ReadingTableTest, CountAndGetFeatureDuringACursor) {
  auto cursor = Layer(0)->FeatureClass()->Search({}, false);
  size_t at = 0;
  int step = 0;
  while (ReadOne(*cursor, plain_points_, &at)) {
    // Acts after every 37th feature, which is 8 times in 300.
    if (++step % 37 != 0) continue;
    EXPECT_EQ(Selection(0)->Count(), static_cast<int32_t>(many_.size()));
    EXPECT_EQ(Selection(1)->Count(), 3);
    EXPECT_EQ(Selection(2)->Count(), 10);
    // Picks a feature away from the cursor's place: when `at` is 37 this is index 259.
    const PlainFeature& some = plain_points_[(at * 7) % plain_points_.size()];
    const auto point = session_->FeaturePoint("L", some.id);
    EXPECT_EQ(point, std::make_pair(some.x, some.y));
    if (HasFailure()) return;
  }
  // The loop also ends when ReadOne meets a surplus row, so the number read is checked once more.
  EXPECT_EQ(at, plain_points_.size());
}

// A feature's point while selections elsewhere in the map are counted and
// read with some fields only, as a hotlink and a save do.
TEST_P(ReadingTableTest, FeaturePointWithSelectionsElsewhere) {
  const std::vector<int32_t> one_field = {0, 2};
  // Covers another selection of the same data, a selection of other data, and the selection of the
  // layer that is asked for the point.
  for (int layer : {1, 2, 0}) {
    Selection(layer)->Count();
    auto cursor = Selection(layer)->SearchSubFields(false, one_field);
    // Reads one row and leaves the cursor open while the points are looked up.
    cursor->NextRow();
    for (const PlainFeature& feature :
         {plain_points_[0], plain_points_[6], plain_points_[kPoints - 1]}) {
      EXPECT_EQ(session_->FeaturePoint("L", feature.id),
                std::make_pair(feature.x, feature.y))
          << "after layer " << layer;
    }
    // Reads the cursor to its end after the lookups; these rows are not compared.
    while (cursor->NextRow()) {
    }
  }
}

// quarvik2005 hotlink --layer L --fid N: the document names the feature's
// values as plain OGR reads them, whatever is selected elsewhere.
TEST_P(ReadingTableTest, HotlinkLayerFidWithSelectionsElsewhere) {
  sandbox_.InstallActivator();
  // Features without a null field (the hotlink refuses a null value), by
  // their bor: the layer's order is the driver's.
  for (const std::string bor : {"B3", "BÆblegård", "B294"}) {
    // Looked up by bor because the ids differ between drivers.
    const auto found = std::find_if(
        plain_points_.begin(), plain_points_.end(),
        [&](const PlainFeature& feature) { return feature.bor == bor; });
    ASSERT_NE(found, plain_points_.end()) << bor;
    const PlainFeature& feature = *found;
    // Runs the real program as a process of its own, so it loads map.json anew and shares no open
    // data set with this test's session.
    const ProgramResult run = RunProgram(
        QUARVIK2005_BINARY,
        {"--map", dir_.Sub("map.json"), "--registry", sandbox_.store_path(),
         "--locale", "da_DK", "hotlink", "--layer", "L", "--fid",
         std::to_string(feature.id)},
        CleanEnvironment(dir_.path().string()), dir_.path().string());
    ASSERT_EQ(run.exit_status, 0)
        << "feature " << feature.id << ": " << run.out << run.err;
    EXPECT_NE(run.out.find("status: Found something in layer 'L'"),
              std::string::npos)
        << run.out;
    // The document is ISO-8859-1: the bor of feature 6 is not ASCII.
    std::string expected_bor;
    // Turns UTF-8 into ISO-8859-1. This holds for one-byte and two-byte characters up to U+00FF: Æ
    // is C3 86, and (3 << 6) | 6 gives C6. The ++i consumes the second byte.
    for (size_t i = 0; i < feature.bor.size(); ++i) {
      const auto c = static_cast<unsigned char>(feature.bor[i]);
      if (c < 0x80) {
        expected_bor += static_cast<char>(c);
      } else {
        expected_bor +=
            static_cast<char>(((c & 0x1F) << 6) | (feature.bor[++i] & 0x3F));
      }
    }
    // n is the feature's index in Points; the bor that is not ASCII belongs to index 6.
    const std::string n = bor == "B3" ? "3" : bor == "B294" ? "294" : "6";
    // Compared byte for byte, line ends included. The template's own text comes out in capitals,
    // "bor=" as "BOR=", while the value put in keeps its case.
    EXPECT_EQ(TempDir::ReadFile(sandbox_.NativeWorkFile()),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
              "<Kalvex>\r\n"
              " <DB DB=\"DB\"/>\r\n"
              " <Form FormPage=\"1\" FormRelation=\"2\" FormWhere=\"BOR='" +
                  expected_bor + "' AND N=" + n +
                  "\"/>\r\n"
                  "</Kalvex>\r\n");
  }
}

}  // namespace quarvik::testing
