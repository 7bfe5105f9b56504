// SPDX-License-Identifier: MIT
#include "hotlink/hotlink_action.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "hand_off/install.h"
#include "hotlink_fixture.h"
#include "platform/env.h"
#include "platform/error.h"
#include "platform/test_env.h"

namespace quarvik::hotlink::testing {
namespace {

using platform::Operation;

constexpr double kX = 100;
constexpr double kY = 700;

const char kBoringsLayer[] =
    R"({"name": "Borings", "source": "data/borings.geojson"})";
const char kWellsLayer[] =
    R"({"name": "Wells", "source": "data/wells.geojson"})";

const char kBoringsParameters[] =
    "SQLDetail=\"BOREHOLENO='&boreholeno'\"\r\n"
    "DB=\"jupiter\"\r\n"
    "FormPage=\"198\"\r\n"
    "FormRelation=\"1301\"\r\n";
const char kWellsParameters[] =
    "SQLDetail=\"PLANTID=&PLANTID\"\r\n"
    "DB=\"wells\"\r\n"
    "FormPage=\"200\"\r\n"
    "FormRelation=\"1400\"\r\n";

// A parameter file with `sql_detail` as its SQLDetail line and a complete
// form request, and the document it gives for a filled `filter`.
std::string FormParameters(std::string_view sql_detail) {
  return "SQLDetail=" + std::string(sql_detail) +
         "\r\nFormPage=\"198\"\r\nFormRelation=\"1301\"\r\n";
}
std::string FormDocument(std::string_view filter) {
  return HotlinkDocument("", "\"198\"", "\"1301\"", filter);
}

const std::string kBoringsDocument = HotlinkDocument(
    "\"JUPITER\"", "\"198\"", "\"1301\"", "\"BOREHOLENO='a1'\"");
const std::string kWellsDocument =
    HotlinkDocument("\"WELLS\"", "\"200\"", "\"1400\"", "\"PLANTID=42\"");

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
    WriteData("wells.geojson",
              FeatureCollection({Feature(R"("PLANTID": 42)",
                                         PointGeometry(kX + 1, kY - 1))}));
  }
  void ExpectHandedOff(const std::string& document) {
    EXPECT_EQ(WorkFile(), document);
    ParsedFormWhere(WorkFile());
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
    ASSERT_EQ(env_.RegSetValueEx(key, "Path", platform::kRegSz,
                                 path + std::string(1, '\0')),
              0);
    env_.RegCloseKey(key);
  }
};

TEST_F(HotlinkActionTest, FoundFeatureIsHandedOff) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  ExpectHandedOff(kBoringsDocument);
  EXPECT_EQ(ParsedFormWhere(WorkFile()), "BOREHOLENO='a1'");
  EXPECT_TRUE(env_.messages().empty());
}

TEST_F(HotlinkActionTest, PressAwayFromEveryFeatureFindsNothing) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  PressAt(300, 300);
  EXPECT_EQ(Status(), "Nothing found.");
  ExpectNothingHandedOff();
  EXPECT_TRUE(env_.messages().empty());
  // A parameter file is read only for a layer whose search found a feature.
  EXPECT_EQ(env_.calls(Operation::kNewLineReader), 0);
}

TEST_F(HotlinkActionTest, MapWithoutLayersFindsNothing) {
  LoadMap({});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Nothing found.");
  ExpectNothingHandedOff();
}

TEST_F(HotlinkActionTest, PressIsMovedFifteenPixelsBeforeConversion) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  // The reported position itself lies on the feature; the moved one is
  // about 21 pixels away, beyond the radius of 5.
  OnMouseDown(context_, map_application_, target_, 1, 0,
              static_cast<int32_t>(kX), static_cast<int32_t>(800 - kY));
  EXPECT_EQ(Status(), "Nothing found.");
  ExpectNothingHandedOff();
}

TEST_F(HotlinkActionTest, ShiftKeysDoNotMatter) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  for (int32_t shift : {1, 2, 4, 7}) {
    OnMouseDown(context_, map_application_, target_, 1, shift,
                static_cast<int32_t>(kX) - 15,
                800 - static_cast<int32_t>(kY) - 15);
    EXPECT_EQ(Status(), "Found something in layer 'Borings'") << shift;
  }
  EXPECT_EQ(env_.process_starts().size(), 4u);
}

TEST_F(HotlinkActionTest, OtherButtonsClearStatusAndLocateInstallRootOnly) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  SetRegistryPath(root_);
  for (int32_t button : {2, 4, 0, -1, 3}) {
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
  PressAt(kX, kY, 2);
  PressAt(kX, kY, 1);
  EXPECT_EQ(Status(), "");
  const std::string message =
      "Could not find path to Morvane in Registry - program aborted.";
  EXPECT_EQ(env_.messages(), (std::vector<std::string>{message, message}));
  ExpectNothingHandedOff();

  SetRegistryPath(root_);
  PressAt(kX, kY, 1);
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  ExpectHandedOff(kBoringsDocument);
}

TEST_F(HotlinkActionTest, FirstOfTwoLayersUnderThePressWins) {
  WriteBorings();
  WriteWells();
  WriteParameters("Borings", kBoringsParameters);
  WriteParameters("Wells", kWellsParameters);
  LoadMap({kWellsLayer, kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Found something in layer 'Wells'");
  ExpectHandedOff(kWellsDocument);
  // Wells' file once per key; Borings, with a feature under the press too,
  // is never reached.
  EXPECT_EQ(env_.calls(Operation::kNewLineReader), 4);
}

TEST_F(HotlinkActionTest, FirstFeatureTheHostReturnsIsUsed) {
  WriteData(
      "borings.geojson",
      FeatureCollection(
          {Feature(R"("BOREHOLENO": "first")", PointGeometry(kX + 3, kY)),
           Feature(R"("BOREHOLENO": "nearest")", PointGeometry(kX, kY))}));
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(ParsedFormWhere(WorkFile()), "BOREHOLENO='first'");
}

TEST_F(HotlinkActionTest, DefinitionQueryDoesNotHideFeatures) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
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

void PrintTo(const SkippedLayerCase& c, std::ostream* out) { *out << c.name; }

class HotlinkSkippedLayerTest
    : public HotlinkActionTest,
      public ::testing::WithParamInterface<SkippedLayerCase> {};

TEST_P(HotlinkSkippedLayerTest, IsNeverSearched) {
  const SkippedLayerCase& c = GetParam();
  WriteBorings();
  WriteWells();
  WriteParameters("Borings", kBoringsParameters);
  if (c.parameter_file != nullptr) {
    WriteParameters(c.parameter_file, kWellsParameters);
  }
  {
    // A one-pixel raster for the layer of another kind.
    GDALAllRegister();
    std::filesystem::create_directories(dir_.Sub("data"));
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
    ASSERT_NE(driver, nullptr);
    GDALDataset* raster = driver->Create(dir_.Sub("data/terrain.tif").c_str(),
                                         1, 1, 1, GDT_Byte, nullptr);
    ASSERT_NE(raster, nullptr);
    GDALClose(raster);
  }
  LoadMap({c.layer, kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  ExpectHandedOff(kBoringsDocument);
  EXPECT_TRUE(env_.messages().empty());
}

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
      return std::string(info.param.name);
    });

// Lines and polygons are found only when the circle holds them whole.
struct ShapeCase {
  const char* name;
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

INSTANTIATE_TEST_SUITE_P(
    Shapes, HotlinkPolygonLayerTest,
    ::testing::Values(ShapeCase{"WhollyInside", 98, 698, 102, 702, true},
                      ShapeCase{"PartlyInside", 98, 698, 110, 702, false},
                      ShapeCase{"AroundThePress", 0, 0, 1000, 800, false}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) {
      return std::string(info.param.name);
    });

TEST_F(HotlinkActionTest, RadiusFollowsTheVisibleExtent) {
  // A boring 4 map units right of the press point (100, 300).
  WriteData("borings.geojson",
            FeatureCollection(
                {Feature(R"("BOREHOLENO": "a1")", PointGeometry(104, 300))}));
  WriteParameters("Borings", kBoringsParameters);

  // Zoomed in: extent 500 wide, radius 2.5; pixel (185, 185) is (100, 300).
  LoadMap({kBoringsLayer}, "map", "[0, 0, 500, 400]");
  OnMouseDown(context_, map_application_, target_, 1, 0, 185, 185);
  EXPECT_EQ(Status(), "Nothing found.");

  // Zoomed out: extent 1000 wide, radius 5.
  LoadMap({kBoringsLayer});
  PressAt(100, 300);
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
}

TEST_F(HotlinkActionTest, PageLayoutGivesPointAndRadiusWhileMapIsSearched) {
  // Layout 297 x 210 shown on 1000 x 800 pixels: 0.297 units a pixel, the
  // top edge at 223.8, radius 1.485. Pixel (85, 85) moves to (100, 100).
  WriteData("borings.geojson",
            FeatureCollection({Feature(R"("BOREHOLENO": "a1")",
                                       PointGeometry(29.7, 194.1))}));
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer}, "layout");
  OnMouseDown(context_, map_application_, target_, 1, 0, 85, 85);
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  EXPECT_TRUE(env_.messages().empty());
}

// A value that is not inserted leaves its placeholder, so the layer is
// rejected; the walk goes on with the template as it stands.
class HotlinkRejectedValueTest
    : public HotlinkActionTest,
      public ::testing::WithParamInterface<const char*> {};

TEST_P(HotlinkRejectedValueTest, NextLayerTemplateIsAccepted) {
  WriteBorings(std::string("\"BOREHOLENO\": ") + GetParam());
  WriteWells();
  WriteParameters("Borings", kBoringsParameters);
  WriteParameters("Wells", kWellsParameters);
  LoadMap({kBoringsLayer, kWellsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Found something in layer 'Wells'");
  ExpectHandedOff(kWellsDocument);
}

TEST_P(HotlinkRejectedValueTest, WithoutANewTemplateNothingIsFound) {
  WriteBorings(std::string("\"BOREHOLENO\": ") + GetParam());
  WriteWells();
  WriteParameters("Borings", kBoringsParameters);
  WriteParameters("Wells", "DB=\"wells\"\r\nFormPage=\"200\"\r\n");
  LoadMap({kBoringsLayer, kWellsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Nothing found.");
  ExpectNothingHandedOff();
  EXPECT_TRUE(env_.messages().empty());
}

TEST_P(HotlinkRejectedValueTest, InAFieldTheTemplateLacksItDoesNotMatter) {
  WriteBorings(std::string(R"("BOREHOLENO": "a1", "NOTE": )") + GetParam());
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  ExpectHandedOff(kBoringsDocument);
}

INSTANTIATE_TEST_SUITE_P(Values, HotlinkRejectedValueTest,
                         ::testing::Values(R"("O'Neil")", R"("say \"hi\"")",
                                           R"("a<b")", R"("a&b")", R"("&JOB")",
                                           R"("a\tb")", R"("a\nb")",
                                           R"("a\r\nb")"));

// An apostrophe keeps the placeholder in the template, which the next layer
// then fills from its own field of that name.
TEST_F(HotlinkActionTest, CarriedTemplateIsFilledByTheNextLayer) {
  WriteBorings(R"("BOREHOLENO": "O'Neil")");
  WriteData("wells.geojson",
            FeatureCollection({Feature(R"("BOREHOLENO": "w7")",
                                       PointGeometry(kX + 1, kY - 1))}));
  WriteParameters("Borings", kBoringsParameters);
  WriteParameters("Wells",
                  "DB=\"wells\"\r\nFormPage=\"200\"\r\n"
                  "FormRelation=\"1400\"\r\n");
  LoadMap({kBoringsLayer, kWellsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Found something in layer 'Wells'");
  ExpectHandedOff(HotlinkDocument("\"WELLS\"", "\"200\"", "\"1400\"",
                                  "\"BOREHOLENO='w7'\""));
}

TEST_F(HotlinkActionTest, PlaceholderOfAMissingFieldRejectsTheLayer) {
  WriteBorings();
  WriteWells();
  WriteParameters("Borings", "SQLDetail=\"X=&NOSUCHFIELD\"\r\n");
  WriteParameters("Wells", kWellsParameters);
  LoadMap({kBoringsLayer, kWellsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Found something in layer 'Wells'");
  ExpectHandedOff(kWellsDocument);
}

TEST_F(HotlinkActionTest, OverlappingPlaceholdersFollowFieldOrder) {
  WriteBorings(R"("LOC": 7, "LOCNR": 123)");
  WriteParameters("Borings", FormParameters("\"LOC=&loc AND LOCNR=&LOCNR\""));
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  ExpectHandedOff(FormDocument("\"LOC=7 AND LOCNR=7NR\""));
}

TEST_F(HotlinkActionTest, PlaceholderIsTheFieldNameUpperCased) {
  // Field names in lower case, one with a national letter; the file spells
  // the placeholders in yet another case (Windows-1252).
  WriteBorings(R"("boreholeno": "a1", "h\u00f8jde": 3)");
  WriteParameters("Borings",
                  FormParameters("\"B='&Boreholeno' AND H=&h\xF8JDE\""));
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  ExpectHandedOff(FormDocument("\"B='a1' AND H=3\""));
}

// A value holding the placeholder of a later field would be filled again by
// that field, and the request would name another record (a company "&JOB"
// became the job's value). It is not inserted, so the layer is not accepted.
TEST_F(HotlinkActionTest, AValueIsNeverFilledAgainByALaterField) {
  WriteBorings(R"("COM": "&JOB", "JOB": "J1")");
  WriteParameters("Borings", FormParameters("\"COM='&COM' AND JOB='&JOB'\""));
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Nothing found.");
  ExpectNothingHandedOff();
}

TEST_F(HotlinkActionTest, TemplateWithoutPlaceholdersIsAcceptedUpperCased) {
  WriteBorings();
  WriteParameters("Borings", FormParameters("\"all borings\"") + "DB=\r\n");
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  ExpectHandedOff(FormDocument("\"ALL BORINGS\""));
}

TEST_F(HotlinkActionTest, EmptyTemplateIsAcceptedThenReportedAsNothing) {
  WriteBorings();
  WriteWells();
  WriteParameters("Borings", "DB=\"jupiter\"\r\nFormPage=\"198\"\r\n");
  WriteParameters("Wells", kWellsParameters);
  LoadMap({kBoringsLayer, kWellsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(Status(), "Nothing found.");
  ExpectNothingHandedOff();
  EXPECT_TRUE(env_.messages().empty());
}

TEST_F(HotlinkActionTest, NullValueShowsErrorAndKeepsPreviousWorkFile) {
  WriteBorings(R"("BOREHOLENO": "a1", "DEPTH": null)");
  WriteParameters("Borings", kBoringsParameters);
  dir_.WriteFile("root/Work/Quarvik2005.shl", "previous document");
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Invalid use of Null"});
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(WorkFile(), "previous document");
  EXPECT_TRUE(env_.process_starts().empty());
}

TEST_F(HotlinkActionTest, ValuesFollowTheRegionalSettings) {
  WriteBorings(R"("BOREHOLENO": "a1", "DEPTH": 12.5)");
  WriteParameters("Borings", FormParameters("\"DEPTH=&DEPTH\""));
  platform::RegionalSettings danish;
  danish.decimal_separator = ",";
  danish.group_separator = ".";
  env_.set_regional(danish);
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  ExpectHandedOff(FormDocument("\"DEPTH=12,5\""));
}

TEST_F(HotlinkActionTest, DocumentWritesConfiguredValuesExactly) {
  // Parameter file in Windows-1252; field values keep their case; a
  // character outside ISO-8859-1 becomes a character reference.
  WriteBorings(R"("BOREHOLENO": "S\u00f8borg \u20ac")");
  WriteParameters("Borings",
                  "SQLDetail=\"n='&BOREHOLENO'\"\r\n"
                  "DB=\"\xE6r\xF8\"\r\n"
                  "FormPage='198'\r\n"
                  "FormRelation=\"1301\" \r\n");
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  ExpectHandedOff(HotlinkDocument("\"\xC6R\xD8\"", "'198'", "\"1301\" ",
                                  "\"N='S\xF8"
                                  "borg &#8364;'\""));
  EXPECT_EQ(ParsedFormWhere(WorkFile()),
            "N='S\xC3\xB8"
            "borg \xE2\x82\xAC'");
}

TEST_F(HotlinkActionTest, EmptyFormValuesLeaveTheirAttributeBare) {
  WriteBorings();
  WriteParameters("Borings", "SQLDetail=\"ALL\"\r\nFormPage=\r\n");
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(WorkFile(),
            std::string("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
                        "<Kalvex>\r\n"
                        " <Form FormPage= FormRelation= FormWhere=\"ALL\"/>\r\n"
                        "</Kalvex>\r\n"));
}

TEST_F(HotlinkActionTest, UnreadableParameterFileSkipsTheLayer) {
  WriteBorings();
  WriteWells();
  WriteParameters("Borings", kBoringsParameters);
  WriteParameters("Wells", kWellsParameters);
  LoadMap({kBoringsLayer, kWellsLayer});
  env_.FailOn(Operation::kNewLineReader, platform::kPermissionDenied, 1, false,
              "Borings.lqp");
  PressAt(kX, kY);
  EXPECT_EQ(
      env_.messages(),
      std::vector<std::string>{"Fejl i ReadLQPParameter\r\nPermission denied"});
  ExpectHandedOff(kWellsDocument);
}

TEST_F(HotlinkActionTest, FailedReadOfAcceptedLayerStillWritesDocument) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  // The second read of the file is the one for DB.
  env_.FailOn(Operation::kNewLineReader, platform::kDeviceIoError, 2);
  PressAt(kX, kY);
  EXPECT_EQ(
      env_.messages(),
      std::vector<std::string>{"Fejl i ReadLQPParameter\r\nDevice I/O error"});
  ExpectHandedOff(
      HotlinkDocument("", "\"198\"", "\"1301\"", "\"BOREHOLENO='a1'\""));
}

TEST_F(HotlinkActionTest, MissingWorkFolderShowsErrorThenNextPressSucceeds) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  std::filesystem::remove_all(root_ + "/Work");
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Path not found"});
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  EXPECT_TRUE(env_.process_starts().empty());

  std::filesystem::create_directories(root_ + "/Work");
  PressAt(kX, kY);
  ExpectHandedOff(kBoringsDocument);
}

TEST_F(HotlinkActionTest, MissingActivatorLeavesTheDocument) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  std::filesystem::remove(root_ + "/bin/Tondrake.Exe");
  LoadMap({kBoringsLayer});
  PressAt(kX, kY);
  EXPECT_EQ(WorkFile(), kBoringsDocument);
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{"Could not find program Tondrake: " +
                                     ActivatorPath()});
  EXPECT_TRUE(env_.process_starts().empty());
}

TEST_F(HotlinkActionTest, FailedStartShowsDescription) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  env_.FailOn(Operation::kStartProcess, platform::kPermissionDenied);
  PressAt(kX, kY);
  EXPECT_EQ(WorkFile(), kBoringsDocument);
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Permission denied"});
}

TEST_F(HotlinkActionTest, PressBeyondTheCoordinateRangeOverflows) {
  WriteBorings();
  WriteParameters("Borings", kBoringsParameters);
  LoadMap({kBoringsLayer});
  OnMouseDown(context_, map_application_, target_, 1, 0, INT32_MAX - 3, 10);
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Overflow"});
  ExpectNothingHandedOff();
}

// A map with more layers than a 16-bit counter can walk.
class CrowdedMap : public host::IMap {
 public:
  std::string Name() const override { return "Crowded"; }
  int32_t LayerCount() const override { return 40000; }
  std::shared_ptr<host::ILayer> Layer(int32_t) const override {
    ADD_FAILURE() << "a layer was asked for";
    return nullptr;
  }
  int32_t SelectionCount() const override { return 0; }
  void SelectByShape(std::shared_ptr<host::IGeometry>,
                     const host::ISelectionEnvironment&, bool) override {}
};

TEST_F(HotlinkActionTest, MoreLayersThanTheCounterHoldsOverflows) {
  LoadMap({});
  target_.map = std::make_shared<CrowdedMap>();
  PressAt(kX, kY);
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Overflow"});
  EXPECT_EQ(Status(), "");
  ExpectNothingHandedOff();
}

TEST_F(HotlinkActionTest, PressBeforeTheMapIsStoredShowsError) {
  LoadMap({});
  target_.map = nullptr;
  PressAt(kX, kY);
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{
                "Object variable or With block variable not set"});
  ExpectNothingHandedOff();
}

}  // namespace
}  // namespace quarvik::hotlink::testing
