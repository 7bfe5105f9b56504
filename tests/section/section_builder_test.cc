// SPDX-License-Identifier: MIT
#include "section/section_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cases/section_cases.h"
#include "hand_off/install.h"
#include "section/frm_select_by_line.h"
#include "section_fixture.h"

namespace quarvik::section::testing {
namespace {

// Presses Ok in the section dialog and compares everything that follows: the bytes of the work
// file, the activator start, layer selections, drawn outlines, redraws and messages. A test loads
// a map with a selected graphic, opens the dialog, chooses a layer and presses Ok, in that order,
// since the list is filled from the map at loading. Successful runs are held against documents
// composed from the shared section cases. The overflow test and the failure table check the
// opposite: a message appears and nothing is handed off.
const char kTwoPointLine[] = "LINESTRING (900 1000, 1100 1000)";

using cases::Aco;
using cases::Concat;
using cases::kDefaultCoordinates;
using cases::StraightSec;

std::string Document(const std::vector<std::string>& lines) {
  return cases::SectionDocument(lines);
}
std::vector<std::string> DefaultHead() { return cases::kDefaultSectionHead; }
std::vector<std::string> AlignmentLines() { return cases::kAlignmentLines; }
const std::string& kDefaultForm = cases::kDefaultSectionForm;

class SectionBuilderTest : public SectionTest {
 protected:
  // Loads the line map, opens the dialog and chooses Borings.
  void Prepare(std::string_view line_wkt) {
    // The order matters: the dialog fills its list from the loaded map, and ChooseLayer needs the
    // entry to be there.
    LoadLineMap(line_wkt);
    OpenDialog();
    ChooseLayer("Borings");
  }

  // Expects exactly one process start since the fixture was set up, so it suits tests that press
  // Ok once and without an earlier failure.
  void ExpectHandedOff(const std::string& document) {
    EXPECT_EQ(WorkFileBytes(), document);
    EXPECT_TRUE(ParsesAsKalvex(WorkFileBytes(), nullptr));
    // Fatal, because the next lines read element 0.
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
  // A text is put in place first, so the empty status message checked below proves that it was
  // cleared and not merely never set.
  session_->Application()->SetStatusMessage(0, "earlier text");
  OpenDialog();
  ChooseLayer("Borings");
  PressOk();

  ExpectHandedOff(Document(
      Concat(DefaultHead(),
             std::vector<std::string>{StraightSec("100", kDefaultCoordinates),
                                      kDefaultForm})));
  EXPECT_EQ(session_->Application()->StatusMessage(0), "");
  // The busy pointer goes on once and off once; the failure table expects the same pair, so it is
  // restored on either outcome.
  EXPECT_EQ(env_.busy_pointer_calls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(session_->RedrawCount(), 1);
  // Every selectable layer takes part; the earlier selection is replaced.
  EXPECT_EQ(SavedSelection("Borings"), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(SavedSelection("Wells"), (std::vector<int64_t>{1, 2}));
  EXPECT_EQ(SavedHollowGraphics(), 1);
}

TEST_F(SectionBuilderTest, LineSegmentGraphicIsAStraightSectionToo) {
  // Same coordinates as the plain line, but stored as a segment graphic; the document must come
  // out identical.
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

TEST_F(SectionBuilderTest, TwoPartLineCountsVerticesAcrossParts) {
  // Each part alone has two vertices, which would make a straight section. Counted together they
  // are four, so alignment records are written, and the station runs on from 0 to 3 without
  // restarting at the second part.
  Prepare("MULTILINESTRING ((900 1000, 1000 1000), (1100 1000, 1200 1000))");
  PressOk();
  ExpectHandedOff(Document(Concat(
      DefaultHead(), AlignmentLines(),
      std::vector<std::string>{Aco(0, "900", "1000"), Aco(1, "1000", "1000"),
                               Aco(2, "1100", "1000"), Aco(3, "1200", "1000"),
                               kDefaultForm})));
}

// Lines of more vertices than the 16-bit vertex counter can walk end on the
// error path; the previous document stays and nothing is started.
TEST_F(SectionBuilderTest, LineTooLongForTheVertexCounterHandsNothingOff) {
  // A recognisable earlier document, so that an unchanged work file can be told from an empty or
  // half-written one.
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
    // Written again for each case, so that both start from the same earlier document.
    dir_.WriteFile("Morvane Suite/Work/Quarvik2005.shl", previous);
    Prepare(LongLine(c.count, 0, 1000));
    // The call counter runs on over both cases; the difference isolates this press, at one append
    // per line written.
    const int appends_before = env_.calls(platform::Operation::kAppend);
    PressOk();
    EXPECT_EQ(env_.calls(platform::Operation::kAppend) - appends_before,
              c.lines_written);
    // The last message is the one from this press, as the list still holds the message of the case
    // before.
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
    // Thousands of lines were appended in the second case, so this shows that no partial output
    // stays behind in Work beside the untouched document.
    EXPECT_EQ(entries, std::vector<std::string>{"Quarvik2005.shl"});
  }
  // One message per case, checked after the loop because the list is never emptied.
  EXPECT_EQ(env_.messages().size(), 2u);
  EXPECT_TRUE(env_.process_starts().empty());
}

TEST_F(SectionBuilderTest, TwoOkPressesLeaveTwoOutlinesAndTwoHandOffs) {
  LoadLineMap(kTwoPointLine);
  std::string first;
  for (int press = 0; press < 2; ++press) {
    // A successful Ok closes the dialog, so each press needs it opened and its layer chosen again.
    OpenDialog();
    ChooseLayer("Borings");
    PressOk();
    if (press == 0) first = WorkFileBytes();
  }
  EXPECT_FALSE(first.empty());
  // The second press still finds exactly one selected graphic, so the outline drawn by the first
  // is not selected and does not change the document.
  EXPECT_EQ(WorkFileBytes(), first);
  EXPECT_EQ(env_.process_starts().size(), 2u);
  EXPECT_EQ(SavedHollowGraphics(), 2);
  EXPECT_EQ(session_->RedrawCount(), 2);
}

// --- The failure table ----------------------------------------------------

// What Ok sees when the map changed after the dialog was loaded.
enum class MapAtOk { kSame, kLayout, kWithoutLayer, kOtherCase };

// The defaults describe a press that would succeed, so a row states only its label, its message
// and what it breaks. Rows use designated initializers, which must follow the order of these
// members.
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

// GoogleTest finds this by argument-dependent lookup and prints the label where it would otherwise
// dump the object's bytes.
void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.label; }

// The label becomes part of the test name, so it must be unique within the table and made of
// letters and digits.
std::string PrintLabel(const ::testing::TestParamInfo<FailureCase>& info) {
  return info.param.label;
}

class SectionFailureTest : public SectionTest,
                           public ::testing::WithParamInterface<FailureCase> {
 protected:
  // Keeps the session the dialog was loaded from alive while session_ moves on to the second map.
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
    // For kOtherCase the second map has borings where the dialog chose Borings; for kWithoutLayer
    // it has just Wells. kLayout keeps the name Borings below, so the active view is the only
    // difference.
    const char* name = c.map_at_ok == MapAtOk::kOtherCase ? "borings" : "Wells";
    LoadMap({FeatureLayer(c.map_at_ok == MapAtOk::kLayout ? "Borings" : name,
                          borings)},
            c.graphics, c.map_at_ok == MapAtOk::kLayout ? "layout" : "map");
    // Must follow LoadMap, which creates the new application. The dialog is not reloaded, so its
    // list and chosen layer still come from the first map.
    dialog_->SetApplication(session_->Application());
  }
  PressOk();

  // Comparing the whole list also rules out a second message.
  EXPECT_EQ(env_.messages(), std::vector<std::string>{c.message});
  EXPECT_EQ(dialog_->Loaded(), c.open_after);
  EXPECT_EQ(env_.busy_pointer_calls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(WorkFileBytes(), "");
  EXPECT_TRUE(env_.process_starts().empty());
  // No outline and no redraw: each of these failures ends the run before the map is touched.
  EXPECT_EQ(SavedHollowGraphics(), 0);
  EXPECT_EQ(session_->RedrawCount(), 0);
  if (c.open_after) {
    EXPECT_EQ(dialog_->Text(kCompanyBox), c.company);  // values kept
  }
}

// What only a map on this host can change between loading the dialog and
// Ok, or graphics the other hosts do not have (the dialog's values and a
// selected point are in the action suites of every host).
std::vector<FailureCase> FailureCases() {
  return {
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
      FailureCase{.label = "TextSelected",
                  .message = "Selected object is not a line.",
                  .graphics = {Graphic("POINT (5 5)", true, "text")}}};
}

// Each row becomes a test of its own, for example
// Table/SectionFailureTest.ShowsItsMessageAndHandsNothingOff/NoGraphicSelected.
INSTANTIATE_TEST_SUITE_P(Table, SectionFailureTest,
                         ::testing::ValuesIn(FailureCases()), PrintLabel);

}  // namespace
}  // namespace quarvik::section::testing
