// SPDX-License-Identifier: MIT
#include "section/section_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cases/section_dialog_cases.h"
#include "hand_off/install.h"
#include "section/frm_select_by_line.h"
#include "section_fixture.h"

namespace quarvik::section::testing {
namespace {

const char kTwoPointLine[] = "LINESTRING (900 1000, 1100 1000)";

// A whole document: the envelope around the given lines, each ended by
// CR LF.
std::string Document(const std::vector<std::string>& lines) {
  std::string text =
      "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n";
  for (const std::string& line : lines) text += line + "\r\n";
  return text + "</Kalvex>\r\n";
}

// The lines every ArcGIS/ArcGIS/ArcGIS section starts with.
std::vector<std::string> DefaultHead() {
  return {
      R"( <DB DB="SectionDB"/>)",
      R"( <SQL>Delete from sec where scom="ArcGIS" and sjob="ArcGIS" and sect="ArcGIS"</SQL>)",
      R"( <com com="ArcGIS"/>)",
      R"( <job com="ArcGIS" job="ArcGIS"/>)",
  };
}

const char kDefaultForm[] =
    R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='ArcGIS' and sjob='ArcGIS' and sect='ArcGIS'"/>)";

// The sec line of a straight ArcGIS/ArcGIS/ArcGIS section.
std::string StraightSec(std::string_view dist, std::string_view coordinates) {
  return R"( <sec scom="ArcGIS" sjob="ArcGIS" sect="ArcGIS" dist=")" +
         std::string(dist) + "\" " + std::string(coordinates) +
         R"( rcode="2"/>)";
}

const char kDefaultCoordinates[] = R"(x1="900" y1="1000" x2="1100" y2="1000")";

const char kAlignmentHead[] =
    R"( <sec scom="ArcGIS" sjob="ArcGIS" sect="ArcGIS" dist="100" project="ArcGIS" align="ArcGIS" rcode="4"/>)";

std::vector<std::string> AlignmentLines() {
  return {
      kAlignmentHead,
      R"( <SQL>Delete from ali where project="ArcGIS" and align="ArcGIS"</SQL>)",
      R"( <pro project="ArcGIS"/>)",
      R"( <ali project="ArcGIS" align="ArcGIS"/>)",
  };
}

std::string Aco(int stat, const std::string& x, const std::string& y) {
  return R"( <aco project="ArcGIS" align="ArcGIS" stat=")" +
         std::to_string(stat) + R"(" x=")" + x + R"(" y = ")" + y + R"("/>)";
}

template <class... Parts>
std::vector<std::string> Concat(const Parts&... parts) {
  std::vector<std::string> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

class SectionBuilderTest : public SectionTest {
 protected:
  // Loads the line map, opens the dialog and chooses Borings.
  void Prepare(std::string_view line_wkt) {
    LoadLineMap(line_wkt);
    OpenDialog();
    ChooseLayer("Borings");
  }

  void ExpectHandedOff(const std::string& document) {
    EXPECT_EQ(WorkFileBytes(), document);
    EXPECT_TRUE(ParsesAsKalvex(WorkFileBytes(), nullptr));
    ASSERT_EQ(env_.process_starts().size(), 1u);
    EXPECT_EQ(env_.process_starts()[0].program, ActivatorPath());
    EXPECT_EQ(env_.process_starts()[0].argument, "F6");
    EXPECT_TRUE(env_.messages().empty());
    EXPECT_FALSE(dialog_->Loaded());
  }
};

TEST_F(SectionBuilderTest, TwoVertexLineIsAStraightSection) {
  LoadMap({FeatureLayer("Borings", WriteBorings(), "\"selection\": [4]"),
           FeatureLayer("Wells", "data/borings.geojson")},
          {Graphic(kTwoPointLine)});
  session_->Application()->SetStatusMessage(0, "earlier text");
  OpenDialog();
  ChooseLayer("Borings");
  PressOk();

  ExpectHandedOff(Document(
      Concat(DefaultHead(),
             std::vector<std::string>{StraightSec("100", kDefaultCoordinates),
                                      kDefaultForm})));
  EXPECT_EQ(session_->Application()->StatusMessage(0), "");
  EXPECT_EQ(env_.busy_pointer_calls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(session_->RedrawCount(), 1);
  // Every selectable layer takes part; the earlier selection is replaced.
  EXPECT_EQ(SavedSelection("Borings"), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(SavedSelection("Wells"), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(SavedHollowGraphics(), 1);
}

TEST_F(SectionBuilderTest, LineSegmentGraphicIsAStraightSectionToo) {
  LoadMap({FeatureLayer("Borings", WriteBorings())},
          {Graphic(kTwoPointLine, true, "segment")});
  OpenDialog();
  ChooseLayer("Borings");
  PressOk();
  ExpectHandedOff(Document(
      Concat(DefaultHead(),
             std::vector<std::string>{StraightSec("100", kDefaultCoordinates),
                                      kDefaultForm})));
  EXPECT_EQ(SavedSelection("Borings"), (std::vector<int64_t>{1, 2}));
}

TEST_F(SectionBuilderTest, ThreeVertexLineIsAnAlignmentOfAbsoluteValues) {
  Prepare("LINESTRING (-12.5 1000, 1000 -1000.25, 1100.1 1000)");
  PressOk();
  ExpectHandedOff(
      Document(Concat(DefaultHead(), AlignmentLines(),
                      std::vector<std::string>{
                          Aco(0, "12.5", "1000"), Aco(1, "1000", "1000.25"),
                          Aco(2, "1100.1", "1000"), kDefaultForm})));
}

TEST_F(SectionBuilderTest, TwoPartLineCountsVerticesAcrossParts) {
  Prepare("MULTILINESTRING ((900 1000, 1000 1000), (1100 1000, 1200 1000))");
  PressOk();
  ExpectHandedOff(Document(Concat(
      DefaultHead(), AlignmentLines(),
      std::vector<std::string>{Aco(0, "900", "1000"), Aco(1, "1000", "1000"),
                               Aco(2, "1100", "1000"), Aco(3, "1200", "1000"),
                               kDefaultForm})));
}

TEST_F(SectionBuilderTest, ValuesAreEscapedAndQuotesDoubled) {
  Prepare(kTwoPointLine);
  dialog_->SetText(kCompanyBox, "A&B \"Q\" <x>");
  dialog_->SetText(kJobBox, "O'Neil");
  dialog_->SetText(kSectionBox, "S 1");
  PressOk();
  ExpectHandedOff(Document({
      R"( <DB DB="SectionDB"/>)",
      R"( <SQL>Delete from sec where scom="A&amp;B ""Q"" &lt;x>" and sjob="O'Neil" and sect="S 1"</SQL>)",
      R"( <com com="A&amp;B &quot;Q&quot; &lt;x>"/>)",
      R"( <job com="A&amp;B &quot;Q&quot; &lt;x>" job="O'Neil"/>)",
      R"( <sec scom="A&amp;B &quot;Q&quot; &lt;x>" sjob="O'Neil" sect="S 1" dist="100" x1="900" y1="1000" x2="1100" y2="1000" rcode="2"/>)",
      R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='A&amp;B &quot;Q&quot; &lt;x>' and sjob='O''Neil' and sect='S 1'"/>)",
  }));
  // A parser reads the values back as typed.
  const std::string bytes = WorkFileBytes();
  EXPECT_EQ(XmlAttribute(bytes, "com", "com"), "A&B \"Q\" <x>");
  EXPECT_EQ(XmlAttribute(bytes, "Form", "FormWhere"),
            "scom='A&B \"Q\" <x>' and sjob='O''Neil' and sect='S 1'");
}

// The job and the section are also the alignment's project and name: every
// alignment line carries them escaped, the statement with doubled quotes.
TEST_F(SectionBuilderTest, AlignmentValuesAreEscapedAndQuotesDoubled) {
  Prepare("LINESTRING (900 1000, 1000 1000, 1100 1000)");
  dialog_->SetText(kCompanyBox, "C");
  dialog_->SetText(kJobBox, "J\"1<");
  dialog_->SetText(kSectionBox, "S'2&");
  PressOk();
  const auto aco = [](int stat, const char* x) {
    return R"( <aco project="J&quot;1&lt;" align="S'2&amp;" stat=")" +
           std::to_string(stat) + R"(" x=")" + x + R"(" y = "1000"/>)";
  };
  ExpectHandedOff(Document({
      R"( <DB DB="SectionDB"/>)",
      R"( <SQL>Delete from sec where scom="C" and sjob="J""1&lt;" and sect="S'2&amp;"</SQL>)",
      R"( <com com="C"/>)",
      R"( <job com="C" job="J&quot;1&lt;"/>)",
      R"( <sec scom="C" sjob="J&quot;1&lt;" sect="S'2&amp;" dist="100" project="J&quot;1&lt;" align="S'2&amp;" rcode="4"/>)",
      R"( <SQL>Delete from ali where project="J""1&lt;" and align="S'2&amp;"</SQL>)",
      R"( <pro project="J&quot;1&lt;"/>)",
      R"( <ali project="J&quot;1&lt;" align="S'2&amp;"/>)",
      aco(0, "900"),
      aco(1, "1000"),
      aco(2, "1100"),
      R"( <Form FormPage="198" FormRelation="1317" FormWhere="scom='C' and sjob='J&quot;1&lt;' and sect='S''2&amp;'"/>)",
  }));
  EXPECT_EQ(XmlAttribute(WorkFileBytes(), "aco", "project"), "J\"1<");
}

TEST_F(SectionBuilderTest, DanishLettersAreSingleBytesAndBlanksAreKept) {
  Prepare(kTwoPointLine);
  dialog_->SetText(kCompanyBox, "\xC3\x98rsted");  // Ørsted
  dialog_->SetText(kJobBox, "   ");
  PressOk();
  ExpectHandedOff(Document({
      R"( <DB DB="SectionDB"/>)",
      " <SQL>Delete from sec where scom=\"\xD8rsted\" and sjob=\"   \" and "
      "sect=\"ArcGIS\"</SQL>",
      " <com com=\"\xD8rsted\"/>",
      " <job com=\"\xD8rsted\" job=\"   \"/>",
      " <sec scom=\"\xD8rsted\" sjob=\"   \" sect=\"ArcGIS\" dist=\"100\" "
      "x1=\"900\" y1=\"1000\" x2=\"1100\" y2=\"1000\" rcode=\"2\"/>",
      " <Form FormPage=\"198\" FormRelation=\"1317\" "
      "FormWhere=\"scom='\xD8rsted'"
      " and sjob='   ' and sect='ArcGIS'\"/>",
  }));
  EXPECT_EQ(XmlAttribute(WorkFileBytes(), "com", "com"), "\xC3\x98rsted");
}

TEST_F(SectionBuilderTest, DecimalCommaLocaleRoundsDistanceAndKeepsPoints) {
  platform::RegionalSettings danish;
  danish.decimal_separator = ",";
  danish.group_separator = ".";
  danish.short_date_pattern = "dd-MM-y";
  env_.set_regional(danish);
  struct Case {
    const char* distance;
    const char* dist;
  };
  const Case kCases[] = {{"12,5", "12"}, {"13,5", "14"}};
  LoadLineMap("LINESTRING (12.5 1000, 1000.75 1000)");
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.distance);
    OpenDialog();
    ChooseLayer("Borings");
    dialog_->SetText(kDistanceBox, c.distance);
    PressOk();
    EXPECT_EQ(
        WorkFileBytes(),
        Document(Concat(
            DefaultHead(),
            std::vector<std::string>{
                StraightSec(c.dist,
                            R"(x1="12.5" y1="1000" x2="1000.75" y2="1000")"),
                kDefaultForm})));
  }
  EXPECT_EQ(env_.process_starts().size(), 2u);
  EXPECT_TRUE(env_.messages().empty());
}

// Zero and negative distances go to the host's buffer unchanged; the
// document carries the whole number with its sign.
TEST_F(SectionBuilderTest, ZeroAndNegativeDistancesReachTheHostUnchanged) {
  LoadLineMap(kTwoPointLine);
  for (const char* distance : {"0", "-5"}) {
    SCOPED_TRACE(distance);
    OpenDialog();
    ChooseLayer("Borings");
    dialog_->SetText(kDistanceBox, distance);
    PressOk();
    EXPECT_EQ(WorkFileBytes(),
              Document(Concat(DefaultHead(),
                              std::vector<std::string>{
                                  StraightSec(distance, kDefaultCoordinates),
                                  kDefaultForm})));
    EXPECT_TRUE(SavedSelection("Borings").empty());
  }
  EXPECT_TRUE(env_.messages().empty());
  EXPECT_EQ(env_.process_starts().size(), 2u);
  EXPECT_EQ(SavedHollowGraphics(), 2);
}

TEST_F(SectionBuilderTest, DistanceAboveInt16EndsOnTheErrorPath) {
  Prepare(kTwoPointLine);
  dialog_->SetText(kDistanceBox, "40000");
  PressOk();
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{"Overflow(error number: 6)"});
  EXPECT_FALSE(dialog_->Loaded());
  EXPECT_EQ(env_.busy_pointer_calls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(WorkFileBytes(), "");
  EXPECT_TRUE(env_.process_starts().empty());
  EXPECT_EQ(SavedHollowGraphics(), 0);
}

// Lines of more vertices than the 16-bit vertex counter can walk end on the
// error path; the previous document stays and nothing is started.
TEST_F(SectionBuilderTest, LineTooLongForTheVertexCounterHandsNothingOff) {
  const std::string previous = Document({" <DB DB=\"Earlier\"/>"});
  struct Case {
    int count;
    int lines_written;  // before the overflow, envelope head included
  };
  // Too many to count: the head, lines 1 to 8 and no vertex record. Exactly
  // as many as the counter holds: every vertex record, then the counter
  // steps past its largest value.
  const Case kCases[] = {{32769, 2 + 8}, {32768, 2 + 8 + 32768}};
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.count);
    dir_.WriteFile("Morvane Suite/Work/Quarvik2005.shl", previous);
    Prepare(LongLine(c.count, 0, 1000));
    const int appends_before = env_.calls(platform::Operation::kAppend);
    PressOk();
    EXPECT_EQ(env_.calls(platform::Operation::kAppend) - appends_before,
              c.lines_written);
    EXPECT_EQ(env_.messages().back(), "Overflow(error number: 6)");
    EXPECT_FALSE(dialog_->Loaded());
    EXPECT_EQ(WorkFileBytes(), previous);
    const std::vector<std::string> entries = [&] {
      std::vector<std::string> names;
      for (const auto& entry : std::filesystem::directory_iterator(
               dir_.Sub("Morvane Suite/Work"))) {
        names.push_back(entry.path().filename().string());
      }
      return names;
    }();
    EXPECT_EQ(entries, std::vector<std::string>{"Quarvik2005.shl"});
  }
  EXPECT_EQ(env_.messages().size(), 2u);
  EXPECT_TRUE(env_.process_starts().empty());
}

TEST_F(SectionBuilderTest, TwoOkPressesLeaveTwoOutlinesAndTwoHandOffs) {
  LoadLineMap(kTwoPointLine);
  std::string first;
  for (int press = 0; press < 2; ++press) {
    OpenDialog();
    ChooseLayer("Borings");
    PressOk();
    if (press == 0) first = WorkFileBytes();
  }
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(WorkFileBytes(), first);
  EXPECT_EQ(env_.process_starts().size(), 2u);
  EXPECT_EQ(SavedHollowGraphics(), 2);
  EXPECT_EQ(session_->RedrawCount(), 2);
}

TEST_F(SectionBuilderTest, MissingWorkFolderShowsThePlatformError) {
  Prepare(kTwoPointLine);
  std::filesystem::remove_all(dir_.Sub("Morvane Suite/Work"));
  PressOk();
  ASSERT_EQ(env_.messages().size(), 1u);
  EXPECT_EQ(env_.messages()[0], "Path not found(error number: 76)");
  EXPECT_FALSE(dialog_->Loaded());
  EXPECT_TRUE(env_.process_starts().empty());
  EXPECT_EQ(SavedHollowGraphics(), 1);  // the outline was drawn before
}

TEST_F(SectionBuilderTest, FailedActivatorStartIsReportedAfterACompleteFile) {
  Prepare(kTwoPointLine);
  env_.FailOn(platform::Operation::kStartProcess, 70);
  PressOk();
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{"Permission denied(error number: 70)"});
  EXPECT_TRUE(ParsesAsKalvex(WorkFileBytes(), nullptr));
  EXPECT_FALSE(dialog_->Loaded());
}

TEST_F(SectionBuilderTest, MissingInstallRootLeavesTheDialogOpen) {
  Prepare(kTwoPointLine);
  context_.location = {};
  PressOk();
  EXPECT_EQ(env_.messages(),
            std::vector<std::string>{
                "Could not find path to Morvane in Registry - program "
                "aborted."});
  EXPECT_TRUE(dialog_->Loaded());
  EXPECT_TRUE(env_.busy_pointer_calls().empty());
  EXPECT_EQ(SavedHollowGraphics(), 0);
  EXPECT_TRUE(context_.location.work_file_path.empty());
}

// --- The failure table ----------------------------------------------------

// What Ok sees when the map changed after the dialog was loaded.
enum class MapAtOk { kSame, kLayout, kWithoutLayer, kOtherCase };

struct FailureCase {
  const char* label;
  std::string message;
  bool open_after = false;
  std::vector<std::string> graphics = {Graphic(kTwoPointLine)};
  std::string company = "ArcGIS";
  std::string job = "ArcGIS";
  std::string section = "ArcGIS";
  std::string distance = "100";
  bool choose_layer = true;
  MapAtOk map_at_ok = MapAtOk::kSame;
  std::string layer_extra = {};
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

std::string PrintLabel(const ::testing::TestParamInfo<FailureCase>& info) {
  return info.param.label;
}

class SectionFailureTest : public SectionTest,
                           public ::testing::WithParamInterface<FailureCase> {
 protected:
  std::unique_ptr<map_host::MapSession> other_;
};

TEST_P(SectionFailureTest, ShowsItsMessageAndHandsNothingOff) {
  const FailureCase& c = GetParam();
  const std::string borings = WriteBorings();
  LoadMap({FeatureLayer("Borings", borings, c.layer_extra)}, c.graphics);
  OpenDialog();
  if (c.choose_layer) ChooseLayer("Borings");
  dialog_->SetText(kCompanyBox, c.company);
  dialog_->SetText(kJobBox, c.job);
  dialog_->SetText(kSectionBox, c.section);
  dialog_->SetText(kDistanceBox, c.distance);

  if (c.map_at_ok != MapAtOk::kSame) {
    // The map the Ok press sees: the same file under another document.
    std::swap(other_, session_);
    const char* name = c.map_at_ok == MapAtOk::kOtherCase ? "borings" : "Wells";
    LoadMap({FeatureLayer(c.map_at_ok == MapAtOk::kLayout ? "Borings" : name,
                          borings)},
            c.graphics, c.map_at_ok == MapAtOk::kLayout ? "layout" : "map");
    dialog_->SetApplication(session_->Application());
  }
  PressOk();

  EXPECT_EQ(env_.messages(), std::vector<std::string>{c.message});
  EXPECT_EQ(dialog_->Loaded(), c.open_after);
  EXPECT_EQ(env_.busy_pointer_calls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(WorkFileBytes(), "");
  EXPECT_TRUE(env_.process_starts().empty());
  EXPECT_EQ(SavedHollowGraphics(), 0);
  EXPECT_EQ(session_->RedrawCount(), 0);
  if (c.open_after) {
    EXPECT_EQ(dialog_->Text(kCompanyBox), c.company);  // values kept
  }
}

// The dialog's values every host shares, then what only a map on this host
// can change between loading the dialog and Ok.
std::vector<FailureCase> FailureCases() {
  std::vector<FailureCase> rows;
  for (const cases::SectionDialogCase& v : cases::kSectionDialogCases) {
    rows.push_back(FailureCase{.label = v.label,
                               .message = v.message,
                               .company = v.company,
                               .job = v.job,
                               .section = v.section,
                               .distance = v.distance,
                               .choose_layer = v.choose_layer});
  }
  const std::vector<FailureCase> map_rows = {
      FailureCase{.label = "LayoutActiveAtOk",
                  .message = "A Map must be active.",
                  .open_after = true,
                  .map_at_ok = MapAtOk::kLayout},
      FailureCase{.label = "LayerGoneFromMap",
                  .message = "The layer was not found in Map.",
                  .map_at_ok = MapAtOk::kWithoutLayer},
      FailureCase{.label = "LayerNameDiffersInCase",
                  .message = "The layer was not found in Map.",
                  .map_at_ok = MapAtOk::kOtherCase},
      FailureCase{.label = "NoGraphicSelected",
                  .message = "Please select exactly one object.",
                  .graphics = {Graphic(kTwoPointLine, false)}},
      FailureCase{.label = "OnlyAFeatureSelected",
                  .message = "Please select exactly one object.",
                  .graphics = {Graphic(kTwoPointLine, false)},
                  .layer_extra = "\"selection\": [1]"},
      FailureCase{.label = "TwoGraphicsSelected",
                  .message = "Please select exactly one object.",
                  .graphics = {Graphic(kTwoPointLine),
                               Graphic("LINESTRING (0 0, 10 10)")}},
      FailureCase{.label = "RectangleSelected",
                  .message = "Selected object is not a line.",
                  .graphics = {Graphic("POLYGON ((0 0, 0 5, 5 5, 5 0, 0 0))",
                                       true, "rectangle")}},
      FailureCase{
          .label = "PolygonSelected",
          .message = "Selected object is not a line.",
          .graphics = {Graphic("POLYGON ((0 0, 0 5, 5 5, 0 0))", true)}},
      FailureCase{.label = "PointSelected",
                  .message = "Selected object is not a line.",
                  .graphics = {Graphic("POINT (5 5)", true)}},
      FailureCase{.label = "TextSelected",
                  .message = "Selected object is not a line.",
                  .graphics = {Graphic("POINT (5 5)", true, "text")}}};
  rows.insert(rows.end(), map_rows.begin(), map_rows.end());
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Table, SectionFailureTest,
                         ::testing::ValuesIn(FailureCases()), PrintLabel);

}  // namespace
}  // namespace quarvik::section::testing
