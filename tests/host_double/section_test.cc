// SPDX-License-Identifier: MIT
// The section builder's documents on the host held in memory, with the
// platform the build is for (POSIX here, Win32 under Wine): a straight
// section or an alignment along the selected line, with the dialog's values
// escaped as the document needs them. The suite on the GDAL map host covers
// the selections, graphics and saved map.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cases/section_dialog_cases.h"
#include "hand_off/action_context.h"
#include "hand_off/install.h"
#include "hand_off/xml_check.h"
#include "host_double.h"
#include "platform/error.h"
#include "platform/test_env.h"
#include "section/frm_select_by_line.h"
#include "section/section_builder.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace quarvik::testing {
namespace {

// A whole document: the envelope around the given lines, each ended by
// CR LF.
std::string Document(const std::vector<std::string>& lines) {
  // The prolog names iso-8859-1, so expected lines spell a Danish letter as one byte, such as
  // \xD8, and not as its UTF-8 pair. The tests compare this text with the file byte for byte.
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "</Kalvex>\r\n";
}

// The lines a section of the given company, job and section starts with
// (values as the document spells them; the statement's quotes doubled).
std::vector<std::string> Head(const std::string& com, const std::string& job,
                              const std::string& sect) {
  // The statement is element text, where a double quote may stand as it is, while the other lines
  // hold attribute values, where it must become &quot;. One argument cannot serve both spellings,
  // so cases with a double quote in a value write their lines out instead of calling this.
  return {" <DB DB=\"SectionDB\"/>",
          " <SQL>Delete from sec where scom=\"" + com + "\" and sjob=\"" + job +
              "\" and sect=\"" + sect + "\"</SQL>",
          " <com com=\"" + com + "\"/>",
          " <job com=\"" + com + "\" job=\"" + job + "\"/>"};
}
// The lines for a case that types no company, job or section: the dialog's own value for all three
// is ArcGIS.
const std::vector<std::string> kDefaultHead =
    Head("ArcGIS", "ArcGIS", "ArcGIS");
// The last line inside the envelope. Its where clause quotes values with apostrophes, so here an
// apostrophe in a value is doubled, unlike in the Delete statement, where the double quote is.
const char kDefaultForm[] =
    R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='ArcGIS' and sjob='ArcGIS' and sect='ArcGIS'"/>)";

// A straight section carries rcode 2 and both end points in the one sec line. The distance is the
// text expected after rounding, and the coordinates are passed as ready attributes, x1 to y2.
std::string StraightSec(std::string_view dist, std::string_view coordinates) {
  return R"( <sec scom="ArcGIS" sjob="ArcGIS" sect="ArcGIS" dist=")" +
         std::string(dist) + "\" " + std::string(coordinates) +
         R"( rcode="2"/>)";
}
// One point of an alignment. The station number is the vertex's place in the line, counted from 0.
// The blanks around the equals sign of y belong to the expected bytes and must stay.
std::string Aco(int stat, const std::string& x, const std::string& y) {
  return R"( <aco project="ArcGIS" align="ArcGIS" stat=")" +
         std::to_string(stat) + R"(" x=")" + x + R"(" y = ")" + y + R"("/>)";
}
// An alignment's sec line has rcode 4 and names a project and an alignment in place of
// coordinates. The old alignment is deleted before the new one is given, and one aco line for each
// vertex follows these lines.
const std::vector<std::string> kAlignmentLines = {
    R"( <sec scom="ArcGIS" sjob="ArcGIS" sect="ArcGIS" dist="100" project="ArcGIS" align="ArcGIS" rcode="4"/>)",
    R"( <SQL>Delete from ali where project="ArcGIS" and align="ArcGIS"</SQL>)",
    R"( <pro project="ArcGIS"/>)",
    R"( <ali project="ArcGIS" align="ArcGIS"/>)",
};

// Joins line lists in the order of the arguments. The fold runs over the comma operator, which
// works from left to right, and that order matters because the document is compared as a whole.
template <class... Parts>
std::vector<std::string> Concat(const Parts&... parts) {
  std::vector<std::string> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

// One row of the document table: what is drawn and typed, and the exact lines that must come out.
struct SectionCase {
  const char* name;
  // The number of vertices decides the form of the document: the rows with two give a straight
  // section, those with three an alignment.
  std::vector<XY> line;
  // Dialog values; null keeps the dialog's own.
  const char* company;
  const char* job;
  const char* section;
  // Left null, the distance appears in the document as 100.
  const char* distance;
  std::vector<std::string> lines;  // between <Kalvex> and </Kalvex>
  // Last and with a default, so that rows using a decimal point can leave it out of their braces.
  bool comma_decimals = false;
};

// An install root with its Work folder and activator; a map of one boring
// layer; the dialog on it.
class SectionOnHostDoubleBase : public ::testing::Test {
 protected:
  // Everything a successful run needs on disk exists before a test starts, and a test for a
  // failure takes one piece away again. The paths in the context are in Windows form, while the
  // files are made through the host's own paths.
  SectionOnHostDoubleBase() {
    std::filesystem::create_directories(dir_.path() / "root" / "Work");
    dir_.WriteFile("root/bin/Tondrake.Exe", "activator");
    context_.location.install_root = WindowsPathText(dir_.Sub("root"));
    context_.location.work_file_path =
        context_.location.install_root + std::string(hand_off::kWorkFileTail);
  }

  // A map of Borings with the line graphic `line` selected (none when
  // empty), and the dialog shown on it.
  void Open(std::vector<XY> line) {
    // Calling this again in the same test replaces the map and the dialog but not the environment,
    // so messages and process starts add up over the rounds.
    LayerData borings;
    borings.name = "Borings";
    borings.workspace = WindowsPathText(dir_.Sub("data"));
    borings.fields = {"BOREHOLENO"};
    // The boring lies on the line from (900, 1000) to (1100, 1000) that most tests draw, so an
    // empty selection there comes from the distance and not from the place of the boring.
    borings.features = {{{std::string("a1")}, {{1000, 1000}}}};
    application_ =
        std::make_shared<DoubleApplication>(std::vector<LayerData>{borings});
    if (!line.empty()) application_->Map().SelectLineGraphic(std::move(line));
    dialog_ = std::make_unique<section::frmSelectByLine>(context_);
    dialog_->SetApplication(application_);
    dialog_->Show();
  }
  // Index 0 is Borings, the map's single layer. Open must have run, since there is no dialog
  // before it.
  void ChooseLayer() { dialog_->SetListIndex(section::kLayerList, 0); }
  // Calls the builder directly on the dialog's present state, so texts and the layer must be set
  // before this.
  void PressOk() {
    section::RunSectionBuilder(context_, application_, *dialog_);
  }

  // Reads through the temporary folder and not through the context, so the result does not depend
  // on what a test does to the context's location. Tests that expect no document compare it with
  // an empty string.
  std::string WorkFile() const {
    return TempDir::ReadFile(dir_.Sub("root/Work/Quarvik2005.shl"));
  }
  // Built from the context's install root, with the backslashes the recorded program path has on
  // either platform.
  std::string ActivatorPath() const {
    return context_.location.install_root + "\\bin\\Tondrake.Exe";
  }

  TempDir dir_;
  platform::TestEnv env_;
  // Holds a pointer to the environment, so env_ must stay declared above it: members are built in
  // this order and destroyed in reverse.
  hand_off::ActionContext context_{&env_, {}};
  std::shared_ptr<DoubleApplication> application_;
  std::unique_ptr<section::frmSelectByLine> dialog_;
};

// Adds the table parameter to the shared fixture. The base stays free of it so that the plain
// TEST_F tests can use it too.
class SectionOnHostDouble : public SectionOnHostDoubleBase,
                            public ::testing::WithParamInterface<SectionCase> {
};

TEST_P(SectionOnHostDouble, DocumentIsWrittenExactly) {
  const SectionCase& c = GetParam();
  // The settings are changed before Open, so the dialog is already created and shown under the
  // decimal comma.
  if (c.comma_decimals) {
    platform::RegionalSettings danish;
    danish.decimal_separator = ",";
    danish.group_separator = ".";
    env_.set_regional(danish);
  }
  Open(c.line);
  // A null leaves the box alone, which is different from typing an empty text into it.
  if (c.company) dialog_->SetText(section::kCompanyBox, c.company);
  if (c.job) dialog_->SetText(section::kJobBox, c.job);
  if (c.section) dialog_->SetText(section::kSectionBox, c.section);
  if (c.distance) dialog_->SetText(section::kDistanceBox, c.distance);
  ChooseLayer();
  PressOk();

  // The streamed part is evaluated only when the check fails, and then there is at least one
  // message, so front() is never called on an empty list.
  EXPECT_TRUE(env_.messages().empty()) << env_.messages().front();
  EXPECT_EQ(WorkFile(), Document(c.lines));
  EXPECT_TRUE(IsKalvexDocument(WorkFile()));
  // An ASSERT and not an EXPECT, because the next lines index the first start and must not run
  // when there is none.
  ASSERT_EQ(env_.process_starts().size(), 1u);
  EXPECT_EQ(env_.process_starts()[0].program, ActivatorPath());
  // The argument tells the hand-offs apart: a section starts the activator with F6, a saved
  // selection with F7.
  EXPECT_EQ(env_.process_starts()[0].argument, "F6");
  EXPECT_FALSE(dialog_->Loaded());
}

// Some values traced: the vertex (-12.5, 1000) is written as x 12.5, the sign dropped. The company
// A&B "Q" <x> has its ampersand and less-than sign escaped everywhere and its greater-than sign
// kept, while its quotes are doubled in the statement and become &quot; in attributes. O'Neil
// changes only in the where clause, to O''Neil. With a decimal comma the distance 12,5 gives 12
// and 13,5 gives 14, the even neighbour each time, and the coordinate 12.5 still has its point.
INSTANTIATE_TEST_SUITE_P(
    Cases, SectionOnHostDouble,
    ::testing::Values(
        SectionCase{"TwoVertexLineIsAStraightSection",
                    {{900, 1000}, {1100, 1000}},
                    nullptr,
                    nullptr,
                    nullptr,
                    nullptr,
                    Concat(kDefaultHead,
                           std::vector<std::string>{
                               StraightSec("100", R"(x1="900" y1="1000" )"
                                                  R"(x2="1100" y2="1000")"),
                               kDefaultForm})},
        SectionCase{
            "ThreeVertexLineIsAnAlignmentOfAbsoluteValues",
            {{-12.5, 1000}, {1000, -1000.25}, {1100.1, 1000}},
            nullptr,
            nullptr,
            nullptr,
            nullptr,
            Concat(kDefaultHead, kAlignmentLines,
                   std::vector<std::string>{
                       Aco(0, "12.5", "1000"), Aco(1, "1000", "1000.25"),
                       Aco(2, "1100.1", "1000"), kDefaultForm})},
        SectionCase{
            "ValuesAreEscapedAndQuotesDoubled",
            {{900, 1000}, {1100, 1000}},
            "A&B \"Q\" <x>",
            "O'Neil",
            "S 1",
            nullptr,
            {
                R"( <DB DB="SectionDB"/>)",
                R"( <SQL>Delete from sec where scom="A&amp;B ""Q"" &lt;x>" and sjob="O'Neil" and sect="S 1"</SQL>)",
                R"( <com com="A&amp;B &quot;Q&quot; &lt;x>"/>)",
                R"( <job com="A&amp;B &quot;Q&quot; &lt;x>" job="O'Neil"/>)",
                R"( <sec scom="A&amp;B &quot;Q&quot; &lt;x>" sjob="O'Neil" sect="S 1" dist="100" x1="900" y1="1000" x2="1100" y2="1000" rcode="2"/>)",
                R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='A&amp;B &quot;Q&quot; &lt;x>' and sjob='O''Neil' and sect='S 1'"/>)",
            }},
        // Job and section are also the alignment's project and name.
        SectionCase{
            "AlignmentValuesAreEscapedAndQuotesDoubled",
            {{900, 1000}, {1000, 1000}, {1100, 1000}},
            "C",
            "J\"1<",
            "S'2&",
            nullptr,
            {
                R"( <DB DB="SectionDB"/>)",
                R"( <SQL>Delete from sec where scom="C" and sjob="J""1&lt;" and sect="S'2&amp;"</SQL>)",
                R"( <com com="C"/>)",
                R"( <job com="C" job="J&quot;1&lt;"/>)",
                R"( <sec scom="C" sjob="J&quot;1&lt;" sect="S'2&amp;" dist="100" project="J&quot;1&lt;" align="S'2&amp;" rcode="4"/>)",
                R"( <SQL>Delete from ali where project="J""1&lt;" and align="S'2&amp;"</SQL>)",
                R"( <pro project="J&quot;1&lt;"/>)",
                R"( <ali project="J&quot;1&lt;" align="S'2&amp;"/>)",
                R"( <aco project="J&quot;1&lt;" align="S'2&amp;" stat="0" x="900" y = "1000"/>)",
                R"( <aco project="J&quot;1&lt;" align="S'2&amp;" stat="1" x="1000" y = "1000"/>)",
                R"( <aco project="J&quot;1&lt;" align="S'2&amp;" stat="2" x="1100" y = "1000"/>)",
                R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='C' and sjob='J&quot;1&lt;' and sect='S''2&amp;'"/>)",
            }},
        SectionCase{"DanishLettersAreSingleBytesAndBlanksAreKept",
                    {{900, 1000}, {1100, 1000}},
                    "\xC3\x98rsted",
                    "   ",
                    nullptr,
                    nullptr,
                    {
                        R"( <DB DB="SectionDB"/>)",
                        " <SQL>Delete from sec where scom=\"\xD8rsted\" and "
                        "sjob=\"   \" and sect=\"ArcGIS\"</SQL>",
                        " <com com=\"\xD8rsted\"/>",
                        " <job com=\"\xD8rsted\" job=\"   \"/>",
                        " <sec scom=\"\xD8rsted\" sjob=\"   \" sect=\"ArcGIS\" "
                        "dist=\"100\" x1=\"900\" y1=\"1000\" x2=\"1100\" "
                        "y2=\"1000\" rcode=\"2\"/>",
                        " <Form FormPage=\"198\" FormRelation=\"1317\" "
                        "FormWhere=\"scom='\xD8rsted' and sjob='   ' and "
                        "sect='ArcGIS'\"/>",
                    }},
        // A decimal comma: the distance is rounded, the points keep theirs.
        SectionCase{"DecimalCommaRoundsHalfToEven",
                    {{12.5, 1000}, {1000.75, 1000}},
                    nullptr,
                    nullptr,
                    nullptr,
                    "12,5",
                    Concat(kDefaultHead,
                           std::vector<std::string>{
                               StraightSec("12", R"(x1="12.5" y1="1000" )"
                                                 R"(x2="1000.75" y2="1000")"),
                               kDefaultForm}),
                    true},
        SectionCase{"DecimalCommaRoundsHalfToEvenUp",
                    {{12.5, 1000}, {1000.75, 1000}},
                    nullptr,
                    nullptr,
                    nullptr,
                    "13,5",
                    Concat(kDefaultHead,
                           std::vector<std::string>{
                               StraightSec("14", R"(x1="12.5" y1="1000" )"
                                                 R"(x2="1000.75" y2="1000")"),
                               kDefaultForm}),
                    true}),
    [](const ::testing::TestParamInfo<SectionCase>& info) {
      // The name becomes part of the test's name, so it must be unique in the table and made of
      // letters and digits.
      return std::string(info.param.name);
    });

// Zero and negative distances go to the host's buffer unchanged (covering
// nothing); the document carries the whole number with its sign.
TEST_F(SectionOnHostDoubleBase, ZeroAndNegativeDistancesReachTheHostUnchanged) {
  for (const char* distance : {"0", "-5"}) {
    // Names the distance of the round in a failure message, as both rounds run the same checks.
    SCOPED_TRACE(distance);
    Open({{900, 1000}, {1100, 1000}});
    dialog_->SetText(section::kDistanceBox, distance);
    ChooseLayer();
    PressOk();
    EXPECT_EQ(
        WorkFile(),
        Document(Concat(kDefaultHead,
                        std::vector<std::string>{
                            StraightSec(distance, R"(x1="900" y1="1000" )"
                                                  R"(x2="1100" y2="1000")"),
                            kDefaultForm})));
    // Even the boring that lies on the line itself is not selected.
    EXPECT_TRUE(application_->Map().Selected(0).empty());
  }
  EXPECT_TRUE(env_.messages().empty());
  // One start for each round, counted together because both rounds share the environment.
  EXPECT_EQ(env_.process_starts().size(), 2u);
}

TEST_F(SectionOnHostDoubleBase, DistanceAboveInt16EndsOnTheErrorPath) {
  Open({{900, 1000}, {1100, 1000}});
  // A 16-bit signed integer ends at 32767, so 40000 does not fit.
  dialog_->SetText(section::kDistanceBox, "40000");
  ChooseLayer();
  PressOk();
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{"Overflow(error number: 6)"});
  EXPECT_FALSE(dialog_->Loaded());
  // The pointer was set to busy and set back, so the error path also restores it.
  EXPECT_EQ(env_.busy_pointer_calls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(WorkFile(), "");
  EXPECT_TRUE(env_.process_starts().empty());
  // No outline either: the overflow ends the run before anything is drawn, unlike the missing
  // folder in the next test.
  EXPECT_TRUE(application_->Map().added_elements().empty());
}

TEST_F(SectionOnHostDoubleBase, MissingWorkFolderShowsThePlatformError) {
  Open({{900, 1000}, {1100, 1000}});
  ChooseLayer();
  // Removed only after the dialog is ready, so that the run gets as far as writing the document
  // before it fails.
  std::filesystem::remove_all(dir_.path() / "root" / "Work");
  PressOk();
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{"Path not found(error number: 76)"});
  EXPECT_FALSE(dialog_->Loaded());
  EXPECT_TRUE(env_.process_starts().empty());
  // The outline was drawn before.
  EXPECT_EQ(application_->Map().added_elements().size(), 1u);
}

TEST_F(SectionOnHostDoubleBase, FailedActivatorStartIsReportedAfterAFile) {
  Open({{900, 1000}, {1100, 1000}});
  ChooseLayer();
  // Makes the start of the process fail with error 70, although the activator file exists.
  env_.FailOn(platform::Operation::kStartProcess, 70);
  PressOk();
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{"Permission denied(error number: 70)"});
  // The document is written before the activator is started, so a failed start leaves a complete
  // file behind.
  EXPECT_TRUE(IsKalvexDocument(WorkFile()));
  EXPECT_FALSE(dialog_->Loaded());
}

TEST_F(SectionOnHostDoubleBase, MissingInstallRootLeavesTheDialogOpen) {
  Open({{900, 1000}, {1100, 1000}});
  ChooseLayer();
  // Cleared after the dialog was created, so it is the builder that meets the empty location.
  context_.location = {};
  PressOk();
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{
                "Could not find path to Morvane in Registry - program "
                "aborted."});
  // The one failure here that keeps the dialog. It is found before the busy pointer is set or
  // anything is drawn, as the next two checks show.
  EXPECT_TRUE(dialog_->Loaded());
  EXPECT_TRUE(env_.busy_pointer_calls().empty());
  EXPECT_TRUE(application_->Map().added_elements().empty());
  // The failed run has not filled in a work file path of its own.
  EXPECT_TRUE(context_.location.work_file_path.empty());
}

using cases::SectionDialogCase;

// The rows come from a shared header and give the dialog's input together with the message it must
// lead to.
class SectionInputOnHostDouble
    : public SectionOnHostDoubleBase,
      public ::testing::WithParamInterface<SectionDialogCase> {};

TEST_P(SectionInputOnHostDouble, ShowsItsMessageAndHandsNothingOff) {
  const SectionDialogCase& c = GetParam();
  Open({{900, 1000}, {1100, 1000}});
  // Without this call no layer is chosen in the list, which is itself one of the inputs under
  // test.
  if (c.choose_layer) ChooseLayer();
  // Unlike in the document table, all four boxes are set in each case, so a row cannot fall back
  // on the dialog's own values.
  dialog_->SetText(section::kCompanyBox, c.company);
  dialog_->SetText(section::kJobBox, c.job);
  dialog_->SetText(section::kSectionBox, c.section);
  dialog_->SetText(section::kDistanceBox, c.distance);
  PressOk();
  // Comparing the whole list also proves that one bad input gives exactly one message.
  EXPECT_EQ(env_.messages(), std::vector<std::string>{c.message});
  EXPECT_FALSE(dialog_->Loaded());
  // The input is refused after the pointer was set to busy, so it must be set back on this path
  // too.
  EXPECT_EQ(env_.busy_pointer_calls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(WorkFile(), "");
  EXPECT_TRUE(env_.process_starts().empty());
  EXPECT_TRUE(application_->Map().added_elements().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Table, SectionInputOnHostDouble,
    ::testing::ValuesIn(cases::kSectionDialogCases),
    [](const ::testing::TestParamInfo<SectionDialogCase>& info) {
      // The label serves as the test's name and must follow the same rules as the names in the
      // table above.
      return std::string(info.param.label);
    });

}  // namespace
}  // namespace quarvik::testing
