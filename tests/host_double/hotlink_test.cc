// SPDX-License-Identifier: MIT
// The hotlink action's documents and messages on the host held in memory,
// with the platform the build is for (POSIX here, Win32 under Wine): how a
// layer's parameter file and the found feature's values make the document,
// and what each failure says and leaves behind. The suite on the GDAL map
// host covers the searches themselves.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "hand_off/action_context.h"
#include "hand_off/command_document.h"
#include "hand_off/install.h"
#include "hand_off/xml_check.h"
#include "host_double.h"
#include "hotlink/hotlink_action.h"
#include "platform/error.h"
#include "platform/test_env.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace quarvik::testing {
namespace {

using platform::Operation;
using platform::Variant;

// The document for the configured values, each as the file spells it.
std::string HotlinkDocument(std::string_view database, std::string_view page,
                            std::string_view relation,
                            std::string_view filter) {
  std::string text =
      std::string(hand_off::kXmlDeclaration) + "\r\n<Kalvex>\r\n";
  if (!database.empty()) text += " <DB DB=" + std::string(database) + "/>\r\n";
  text += " <Form FormPage=" + std::string(page) +
          " FormRelation=" + std::string(relation) +
          " FormWhere=" + std::string(filter) + "/>\r\n</Kalvex>\r\n";
  return text;
}

// A parameter file with `sql_detail` as its SQLDetail line and a complete
// form request, and the document it gives for a filled `filter`.
std::string FormParameters(std::string_view sql_detail) {
  return "SQLDetail=" + std::string(sql_detail) +
         "\r\nFormPage=\"198\"\r\nFormRelation=\"1301\"\r\n";
}
std::string FormDocument(std::string_view filter) {
  return HotlinkDocument("", "\"198\"", "\"1301\"", filter);
}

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
const std::string kBoringsDocument = HotlinkDocument(
    "\"JUPITER\"", "\"198\"", "\"1301\"", "\"BOREHOLENO='a1'\"");
const std::string kWellsDocument =
    HotlinkDocument("\"WELLS\"", "\"200\"", "\"1400\"", "\"PLANTID=42\"");

class HotlinkOnHostDouble : public ::testing::Test {
 protected:
  HotlinkOnHostDouble() {
    std::filesystem::create_directories(dir_.path() / "root" / "Work");
    dir_.WriteFile("root/bin/Tondrake.Exe", "activator");
    context_.location.install_root = WindowsPathText(dir_.Sub("root"));
    context_.location.work_file_path =
        context_.location.install_root + std::string(hand_off::kWorkFileTail);
  }

  // A layer of point features with the given fields: one feature with
  // `values` under the press at (100 700) and one far away.
  LayerData Layer(std::string name, std::vector<std::string> fields,
                  std::vector<Variant> values, XY at = {100, 700}) {
    LayerData layer;
    layer.name = std::move(name);
    layer.workspace = WindowsPathText(dir_.Sub("data"));
    layer.fields = std::move(fields);
    layer.features = {{values, {at}}, {values, {{600, 200}}}};
    return layer;
  }
  LayerData Borings() {
    return Layer("Borings", {"BOREHOLENO", "DEPTH"}, {std::string("a1"), 12.5});
  }
  LayerData Wells() {
    return Layer("Wells", {"PLANTID"}, {int32_t{42}}, {101, 699});
  }
  // data/<layer>.lqp, bytes as given (Windows-1252).
  void WriteParameters(std::string_view layer, std::string_view bytes) {
    std::filesystem::create_directories(dir_.path() / "data");
    dir_.WriteFile("data/" + std::string(layer) + ".lqp", bytes);
  }

  // A press whose position, moved 15 pixels right and down, is (100 700).
  void Press(std::vector<LayerData> layers) {
    application_ = std::make_shared<DoubleApplication>(std::move(layers));
    PressAgain();
  }
  void PressAgain() {
    const hotlink::HotlinkTarget target{application_->MxDocument(),
                                        application_->MxDocument()->FocusMap()};
    hotlink::OnMouseDown(context_, application_, target, 1, 0, 85, 85);
  }

  std::string Status() const { return application_->StatusMessage(0); }
  std::string WorkFile() const {
    return TempDir::ReadFile(dir_.Sub("root/Work/Quarvik2005.shl"));
  }
  std::string ActivatorPath() const {
    return context_.location.install_root + "\\bin\\Tondrake.Exe";
  }
  void ExpectHandedOff(const std::string& document) {
    EXPECT_EQ(WorkFile(), document);
    // Bare attribute values are written as configured, not as XML.
    if (document.find("= ") == std::string::npos) {
      EXPECT_TRUE(IsKalvexDocument(WorkFile()));
    }
    ASSERT_EQ(env_.process_starts().size(), 1u);
    EXPECT_EQ(env_.process_starts()[0].program, ActivatorPath());
    EXPECT_EQ(env_.process_starts()[0].argument, "Kalvex");
  }
  void ExpectNothingHandedOff() {
    EXPECT_FALSE(
        std::filesystem::exists(dir_.path() / "root/Work/Quarvik2005.shl"));
    EXPECT_TRUE(env_.process_starts().empty());
  }

  static std::string WindowsPathText(std::string path) {
    return quarvik::testing::WindowsPathText(std::move(path));
  }

  TempDir dir_;
  platform::TestEnv env_;
  hand_off::ActionContext context_{&env_, {}};
  std::shared_ptr<DoubleApplication> application_;
};

// How the parameter file and the found values make the document.
struct DocumentCase {
  const char* name;
  std::vector<std::string> fields;
  std::vector<Variant> values;
  std::string parameters;
  std::string document;
  bool comma_decimals = false;
};

class HotlinkDocumentOnHostDouble
    : public HotlinkOnHostDouble,
      public ::testing::WithParamInterface<DocumentCase> {};

TEST_P(HotlinkDocumentOnHostDouble, IsWrittenExactly) {
  const DocumentCase& c = GetParam();
  if (c.comma_decimals) {
    platform::RegionalSettings danish;
    danish.decimal_separator = ",";
    danish.group_separator = ".";
    env_.set_regional(danish);
  }
  WriteParameters("Borings", c.parameters);
  Press({Layer("Borings", c.fields, c.values)});
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  ExpectHandedOff(c.document);
  EXPECT_TRUE(env_.messages().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HotlinkDocumentOnHostDouble,
    ::testing::Values(
        DocumentCase{"Found",
                     {"BOREHOLENO", "DEPTH"},
                     {std::string("a1"), 12.5},
                     kBoringsParameters,
                     kBoringsDocument},
        // Parameter file in Windows-1252; field values keep their case; a
        // character outside ISO-8859-1 becomes a character reference.
        DocumentCase{"ConfiguredValuesExactly",
                     {"BOREHOLENO"},
                     {std::string("S\xC3\xB8"
                                  "borg \xE2\x82\xAC")},
                     "SQLDetail=\"n='&BOREHOLENO'\"\r\n"
                     "DB=\"\xE6r\xF8\"\r\n"
                     "FormPage='198'\r\n"
                     "FormRelation=\"1301\" \r\n",
                     HotlinkDocument("\"\xC6R\xD8\"", "'198'", "\"1301\" ",
                                     "\"N='S\xF8"
                                     "borg &#8364;'\"")},
        DocumentCase{"EmptyFormValuesLeaveTheirAttributeBare",
                     {"BOREHOLENO"},
                     {std::string("a1")},
                     "SQLDetail=\"ALL\"\r\nFormPage=\r\n",
                     std::string(hand_off::kXmlDeclaration) +
                         "\r\n<Kalvex>\r\n"
                         " <Form FormPage= FormRelation= FormWhere=\"ALL\"/>"
                         "\r\n</Kalvex>\r\n"},
        DocumentCase{"TemplateWithoutPlaceholdersUpperCased",
                     {"BOREHOLENO"},
                     {std::string("a1")},
                     FormParameters("\"all borings\"") + "DB=\r\n",
                     FormDocument("\"ALL BORINGS\"")},
        // Field names in lower case, one with a national letter; the file
        // spells the placeholders in yet another case (Windows-1252).
        DocumentCase{"PlaceholderIsTheFieldNameUpperCased",
                     {"boreholeno", "h\xC3\xB8jde"},
                     {std::string("a1"), int32_t{3}},
                     FormParameters("\"B='&Boreholeno' AND H=&h\xF8JDE\""),
                     FormDocument("\"B='a1' AND H=3\"")},
        DocumentCase{"OverlappingPlaceholdersFollowFieldOrder",
                     {"LOC", "LOCNR"},
                     {int32_t{7}, int32_t{123}},
                     FormParameters("\"LOC=&loc AND LOCNR=&LOCNR\""),
                     FormDocument("\"LOC=7 AND LOCNR=7NR\"")},
        DocumentCase{"ValuesFollowTheRegionalSettings",
                     {"BOREHOLENO", "DEPTH"},
                     {std::string("a1"), 12.5},
                     FormParameters("\"DEPTH=&DEPTH\""),
                     FormDocument("\"DEPTH=12,5\""),
                     true}),
    [](const ::testing::TestParamInfo<DocumentCase>& info) {
      return std::string(info.param.name);
    });

// A value holding the placeholder of a later field is not inserted, so the
// layer is not accepted and the request never names another record.
TEST_F(HotlinkOnHostDouble, AValueIsNeverFilledAgainByALaterField) {
  WriteParameters("Borings", FormParameters("\"COM='&COM' AND JOB='&JOB'\""));
  Press({Layer("Borings", {"COM", "JOB"},
               {std::string("&JOB"), std::string("J1")})});
  EXPECT_EQ(Status(), "Nothing found.");
  ExpectNothingHandedOff();
}

TEST_F(HotlinkOnHostDouble, PlaceholderOfAMissingFieldRejectsTheLayer) {
  WriteParameters("Borings", "SQLDetail=\"X=&NOSUCHFIELD\"\r\n");
  WriteParameters("Wells", kWellsParameters);
  Press({Borings(), Wells()});
  EXPECT_EQ(Status(), "Found something in layer 'Wells'");
  ExpectHandedOff(kWellsDocument);
}

// An apostrophe keeps the placeholder in the template, which the next layer
// then fills from its own field of that name.
TEST_F(HotlinkOnHostDouble, CarriedTemplateIsFilledByTheNextLayer) {
  WriteParameters("Borings", kBoringsParameters);
  WriteParameters("Wells",
                  "DB=\"wells\"\r\nFormPage=\"200\"\r\n"
                  "FormRelation=\"1400\"\r\n");
  Press({Layer("Borings", {"BOREHOLENO"}, {std::string("O'Neil")}),
         Layer("Wells", {"BOREHOLENO"}, {std::string("w7")}, {101, 699})});
  EXPECT_EQ(Status(), "Found something in layer 'Wells'");
  ExpectHandedOff(HotlinkDocument("\"WELLS\"", "\"200\"", "\"1400\"",
                                  "\"BOREHOLENO='w7'\""));
}

TEST_F(HotlinkOnHostDouble, NullValueShowsErrorAndKeepsPreviousWorkFile) {
  WriteParameters("Borings", kBoringsParameters);
  dir_.WriteFile("root/Work/Quarvik2005.shl", "previous document");
  Press({Layer("Borings", {"BOREHOLENO", "DEPTH"},
               {std::string("a1"), platform::Null{}})});
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Invalid use of Null"});
  EXPECT_EQ(Status(), "");
  EXPECT_EQ(WorkFile(), "previous document");
  EXPECT_TRUE(env_.process_starts().empty());
}

TEST_F(HotlinkOnHostDouble, UnreadableParameterFileSkipsTheLayer) {
  WriteParameters("Borings", kBoringsParameters);
  WriteParameters("Wells", kWellsParameters);
  env_.FailOn(Operation::kNewLineReader, platform::kPermissionDenied, 1, false,
              "Borings.lqp");
  Press({Borings(), Wells()});
  EXPECT_EQ(
      env_.messages(),
      std::vector<std::string>{"Fejl i ReadLQPParameter\r\nPermission denied"});
  ExpectHandedOff(kWellsDocument);
}

TEST_F(HotlinkOnHostDouble, FailedReadOfAcceptedLayerStillWritesDocument) {
  WriteParameters("Borings", kBoringsParameters);
  // The second read of the file is the one for DB.
  env_.FailOn(Operation::kNewLineReader, platform::kDeviceIoError, 2);
  Press({Borings()});
  EXPECT_EQ(
      env_.messages(),
      std::vector<std::string>{"Fejl i ReadLQPParameter\r\nDevice I/O error"});
  ExpectHandedOff(
      HotlinkDocument("", "\"198\"", "\"1301\"", "\"BOREHOLENO='a1'\""));
}

TEST_F(HotlinkOnHostDouble, MissingWorkFolderShowsErrorThenNextPressSucceeds) {
  WriteParameters("Borings", kBoringsParameters);
  std::filesystem::remove_all(dir_.path() / "root" / "Work");
  Press({Borings()});
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Path not found"});
  EXPECT_EQ(Status(), "Found something in layer 'Borings'");
  EXPECT_TRUE(env_.process_starts().empty());

  std::filesystem::create_directories(dir_.path() / "root" / "Work");
  PressAgain();
  ExpectHandedOff(kBoringsDocument);
}

TEST_F(HotlinkOnHostDouble, MissingActivatorLeavesTheDocument) {
  WriteParameters("Borings", kBoringsParameters);
  std::filesystem::remove(dir_.path() / "root" / "bin" / "Tondrake.Exe");
  Press({Borings()});
  EXPECT_EQ(WorkFile(), kBoringsDocument);
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{"Could not find program Tondrake: " +
                                     ActivatorPath()});
  EXPECT_TRUE(env_.process_starts().empty());
}

TEST_F(HotlinkOnHostDouble, FailedStartShowsDescription) {
  WriteParameters("Borings", kBoringsParameters);
  env_.FailOn(Operation::kStartProcess, platform::kPermissionDenied);
  Press({Borings()});
  EXPECT_EQ(WorkFile(), kBoringsDocument);
  EXPECT_EQ(env_.messages(), std::vector<std::string>{"Permission denied"});
}

}  // namespace
}  // namespace quarvik::testing
