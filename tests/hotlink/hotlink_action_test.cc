// SPDX-License-Identifier: MIT
#include "hotlink/hotlink_action.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "cases/hotlink_cases.h"
#include "hand_off/install.h"
#include "hotlink_fixture.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/test_env.h"

namespace quarvik::hotlink::testing {
namespace {

using platform::Operation;

// Calls OnMouseDown directly on small maps and checks the status text, the messages, the work file
// and the started process. Tests write features and parameter files, call LoadMap, which fills the
// application and target that a press needs, and then press. PressAt aims at map point (kX, kY)
// throughout. Searched layers are told apart by the layer name in the status and by the form
// document, which differs between Borings and Wells.
constexpr double kX = 100;
constexpr double kY = 700;

const char kBoringsLayer[] =
    R"({"name": "Borings", "source": "data/borings.geojson"})";

using cases::FormDocument;
using cases::FormParameters;
using cases::kBoringsDocument;
using cases::kBoringsParameters;
using cases::kWellsDocument;
using cases::kWellsParameters;

class HotlinkActionTest : public HotlinkTest {
 protected:
  // Borings: "a1" at the press and one far away, both with `properties`.
  void WriteBorings(
      std::string_view properties = R"("BOREHOLENO": "a1", "DEPTH": 12.5)") {
    WriteData(
        "borings.geojson",
        FeatureCollection({Feature(properties, PointGeometry(kX, kY)),
                           Feature(properties, PointGeometry(600, 200))}));
  }
  // Wells: plant 42 next to the press.
  void WriteWells() {
    // The plant at (101, 699) lies about 1.4 units from the press, inside the search radius of 5,
    // so a searched wells layer would be found.
    WriteData("wells.geojson",
              FeatureCollection({Feature(R"("PLANTID": 42)",
                                         PointGeometry(kX + 1, kY - 1))}));
  }
  // Counts the starts of the whole test, so it fits tests that hand off exactly once, even after
  // presses that gave nothing.
  void ExpectHandedOff(const std::string& document) {
    EXPECT_EQ(WorkFile(), document);
    // Called for its own checks, that the document is well formed and has the right root; the
    // value is not needed here.
    ParsedFormWhere(WorkFile());
    // An ASSERT, because the lines below index the first start.
    ASSERT_EQ(env_.process_starts().size(), 1u);
    EXPECT_EQ(env_.process_starts()[0].program, ActivatorPath());
    EXPECT_EQ(env_.process_starts()[0].argument, "Kalvex");
  }
  void ExpectNothingHandedOff() {
    EXPECT_FALSE(std::filesystem::exists(WorkFileNative()));
    EXPECT_TRUE(env_.process_starts().empty());
  }
  void SetRegistryPath(const std::string& path) {
    platform::RegKey key = 0;
    ASSERT_EQ(env_.RegCreateKeyEx(platform::kHkeyCurrentUser,
                                  "SOFTWARE\\QUARVIK2005", &key),
              0);
    // Registry string data includes its closing zero. It is added as a one-character string
    // because appending the literal "\0" would add nothing.
    ASSERT_EQ(env_.RegSetValueEx(key, "Path", platform::kRegSz,
                                 path + std::string(1, '\0')),
              0);
    env_.RegCloseKey(key);
  }
};

TEST_F(HotlinkActionTest, OtherButtonsClearStatusAndLocateInstallRootOnly) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  SetRegistryPath(root_);
  // Button 3 would pass a test of the lowest bit, so it shows that the button must equal 1.
  for (int32_t button : {2, 4, 0, -1, 3}) {
    // Emptied each round so that the install root has to be found again from the registry.
    location_ = {};
    map_application_->SetStatusMessage(0, "earlier text");
    PressAt(kX, kY, button);
    EXPECT_EQ(Status(), "") << button;
    EXPECT_EQ(location_.install_root, root_) << button;
    EXPECT_EQ(location_.work_file_path, root_ + "\\Work\\Quarvik2005.shl");
  }
  ExpectNothingHandedOff();
  EXPECT_TRUE(env_.messages().empty());
}

TEST_F(HotlinkActionTest, InstallRootNotFoundEndsEveryPressAndIsRetried) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  location_ = {};
  map_application_->SetStatusMessage(0, "earlier text");
  // Button 2 also brings the message, so the root is looked up before the button is checked.
  PressAt(kX, kY, 2);
  PressAt(kX, kY, 1);
  EXPECT_EQ(Status(), "");
  const std::string message =
      "Could not find path to Morvane in Registry - program aborted.";
  // One message for each press: the failed lookup is not remembered.
  EXPECT_EQ(env_.messages(), (std::vector<std::string>{message, message}));
  ExpectNothingHandedOff();

  // Nothing is reloaded or reset after this, so the next press must look in the registry again by
  // itself.
  SetRegistryPath(root_);
  PressAt(kX, kY, 1);
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  ExpectHandedOff(kBoringsDocument);
}

TEST_F(HotlinkActionTest, DefinitionQueryDoesNotHideFeatures) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  // Both borings have DEPTH 12.5, so the query DEPTH > 1000 excludes them, and the press must
  // still find one.
  LoadMap({R"({"name": "Borings", "source": "data/borings.geojson",
               "definitionQuery": "DEPTH > 1000"})"});
  PressAt(kX, kY);
  ExpectHandedOff(kBoringsDocument);
}

// A layer that must not be searched, placed above Borings with its own
// parameter file and a feature under the press.
struct SkippedLayerCase {
  const char* name;
  const char* layer;
  const char* parameter_file;  // layer name of data/<name>.lqp, or null
};

// Makes GoogleTest print the case name on failure instead of the raw bytes of the struct.
void PrintTo(const SkippedLayerCase& c, std::ostream* out) { *out << c.name; }

class HotlinkSkippedLayerTest
    : public HotlinkActionTest,
      public ::testing::WithParamInterface<SkippedLayerCase> {};

TEST_P(HotlinkSkippedLayerTest, IsNeverSearched) {
  const SkippedLayerCase& c = GetParam();
  WriteBorings();
  WriteWells();
  WriteParameters("Borings", kBoringsParameters);
  // Cases skipped for some other reason get their parameter file, so its absence cannot be what
  // keeps the layer out.
  if (c.parameter_file != nullptr) {
    WriteParameters(c.parameter_file, kWellsParameters);
  }
  {
    // A one-pixel raster for the layer of another kind.
    GDALAllRegister();
    // The GeoTIFF driver does not create folders; a folder that already exists is no error.
    std::filesystem::create_directories(dir_.Sub("data"));
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDataset* raster = driver->Create(dir_.Sub("data/terrain.tif").c_str(),
                                         1, 1, 1, GDT_Byte, nullptr);
    ASSERT_NE(raster, nullptr);
    // Closing writes the raster to disk, which must be done before the map is loaded.
    GDALClose(raster);
  }
  // The skipped layer comes first in the list, so it would be reached before Borings if it were
  // searched.
  LoadMap({c.layer, kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  ExpectHandedOff(kBoringsDocument);
  EXPECT_TRUE(env_.messages().empty());
}

// Each case breaks one condition: Plants has good data but no Plants.lqp, Broken has parameters
// but no data, Terrain is a raster, and Wells is complete but sits inside a group, which the
// search does not enter.
INSTANTIATE_TEST_SUITE_P(
    Layers, HotlinkSkippedLayerTest,
    ::testing::Values(
        SkippedLayerCase{
            "NoParameterFile",
            R"({"name": "Plants", "source": "data/wells.geojson"})", nullptr},
        SkippedLayerCase{
            "NotValid",
            R"({"name": "Broken", "source": "data/missing.geojson"})",
            "Broken"},
        SkippedLayerCase{"NotAFeatureLayer",
                         R"({"name": "Terrain", "raster": "data/terrain.tif"})",
                         "Terrain"},
        SkippedLayerCase{"InsideAGroup",
                         R"({"name": "Group", "layers": [{"name": "Wells",
                "source": "data/wells.geojson"}]})",
                         "Wells"}),
    [](const ::testing::TestParamInfo<SkippedLayerCase>& info) {
      // GoogleTest accepts only letters, digits and underscores here, so case names must keep to
      // them.
      return std::string(info.param.name);
    });

// Lines and polygons are found only when the circle holds them whole.
struct ShapeCase {
  const char* name;
  // Corners in map units, compared with a circle of radius 5 around (100, 700).
  double xmin, ymin, xmax, ymax;
  bool found;
};

void PrintTo(const ShapeCase& c, std::ostream* out) { *out << c.name; }

class HotlinkPolygonLayerTest
    : public HotlinkActionTest,
      public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(HotlinkPolygonLayerTest, FoundOnlyWhenWhollyInsideTheCircle) {
  const ShapeCase& c = GetParam();
  WriteData("areas.geojson",
            FeatureCollection(
                {Feature(R"("NAME": "pit")",
                         PolygonGeometry(c.xmin, c.ymin, c.xmax, c.ymax))}));
  WriteParameters("Areas", FormParameters("\"NAME='&NAME'\""));
  LoadMap({R"({"name": "Areas", "source": "data/areas.geojson"})"});
  PressAt(kX, kY);
  if (c.found) {
    EXPECT_EQ(Status(), "Found something in layer 'Areas'");
    ExpectHandedOff(FormDocument("\"NAME='pit'\""));
  } else {
    EXPECT_EQ(Status(), "Nothing found.");
    ExpectNothingHandedOff();
  }
}

// The first square's corners are about 2.8 units from the press, within the radius of 5. The
// second reaches 10 units to the right. The third contains the press, but its edges are at least
// 100 units away.
INSTANTIATE_TEST_SUITE_P(
    Shapes, HotlinkPolygonLayerTest,
    ::testing::Values(ShapeCase{"WhollyInside", 98, 698, 102, 702, true},
                      ShapeCase{"PartlyInside", 98, 698, 110, 702, false},
                      ShapeCase{"AroundThePress", 0, 0, 1000, 800, false}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(HotlinkActionTest, PageLayoutGivesPointAndRadiusWhileMapIsSearched) {
  // Layout 297 x 210 shown on 1000 x 800 pixels: 0.297 units a pixel, the
  // top edge at 223.8, radius 1.485. Pixel (85, 85) moves to (100, 100).
  WriteData("borings.geojson",
            FeatureCollection({Feature(R"("BOREHOLENO": "a1")",
                                       PointGeometry(29.7, 194.1))}));
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer}, "layout");
  // Pixels are given directly because PressAt assumes one map unit a pixel. Here 800 pixels show
  // 237.6 units centred on 105, which puts the top edge at 223.8; pixel 100 gives x 29.7 and y
  // 223.8 - 29.7 = 194.1. The map's own scale would give (100, 700), far from the boring.
  OnMouseDown(context_, map_application_, target_, 1, 0, 85, 85);
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  EXPECT_TRUE(env_.messages().empty());
}

// A map with more layers than a 16-bit counter can walk.
class CrowdedMap : public host::IMap {
 public:
  std::string Name() const override { return "Crowded"; }
  // A signed 16-bit counter ends at 32767, so 40000 cannot be held.
  int32_t LayerCount() const override { return 40000; }
  std::shared_ptr<host::ILayer> Layer(int32_t) const override {
    // The overflow must come before the first layer is read, so a request for a layer fails the
    // test.
    ADD_FAILURE() << "a layer was asked for";
    return nullptr;
  }
  int32_t SelectionCount() const override { return 0; }
  void SelectByShape(std::shared_ptr<host::IGeometry>,
                     const host::ISelectionEnvironment&, bool) override {}
};

TEST_F(HotlinkActionTest, MoreLayersThanTheCounterHoldsOverflows) {
  // Still needed with no layers, as it creates the application and document; only the map is
  // replaced afterwards.
  LoadMap({});
  target_.map = std::make_shared<CrowdedMap>();
  PressAt(kX, kY);
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Overflow"});
  // The status was cleared before the error, and no search result was written after it.
  EXPECT_EQ(Status(), "");
  ExpectNothingHandedOff();
}

TEST_F(HotlinkActionTest, PressBeforeTheMapIsStoredShowsError) {
  LoadMap({});
  // The state of a tool whose OnClick has not yet stored a map.
  target_.map = nullptr;
  PressAt(kX, kY);
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{
                "Object variable or With block variable not set"});
  ExpectNothingHandedOff();
}

}  // namespace
}  // namespace quarvik::hotlink::testing
