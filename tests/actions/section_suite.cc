// SPDX-License-Identifier: MIT
// The section dialog and its Ok press on the host under test: the document
// of a straight section or an alignment along the selected line, the
// borings the buffer selects and its outline, the dialog's values that
// cannot make a section, and what a failure says and leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "action_suite.h"
#include "cases/section_cases.h"
#include "cases/section_dialog_cases.h"
#include "hand_off/xml_check.h"
#include "section/frm_select_by_line.h"

namespace quarvik::actions {
namespace {

using cases::SectionCase;
using cases::SectionDialogCase;

// Drives the section dialog through its controls and checks what an Ok press leaves: messages,
// work file, process start, selection and drawn outlines. A test calls OpenDialog first, then as a
// rule ChooseBorings, fills boxes where it needs to, and calls PressOk. One table-driven suite
// covers presses that write a document, the other inputs that end in a message; the single tests
// change the selected shape, the distance or the environment. SelectedBorings and HollowOutlines
// read the results back from the host.
class SectionSuite : public ActionSuite {
 protected:
  // The borings with `line` selected (none when empty), and the dialog
  // shown on them.
  void OpenDialog(const std::vector<cases::XY>& line = cases::kDefaultLine) {
    // Feature 4 is the selection present before the press. SectionDialogInput expects exactly that
    // one afterwards, so changing it here means changing it there.
    contract::Scene scene = NewScene({cases::SectionBorings({4})});
    if (!line.empty()) scene.selected_line = contract::ShapeWkt(line);
    Open(scene);
    // Made after Open, so that the application handed to it is the one just opened.
    dialog_ = std::make_unique<section::frmSelectByLine>(context_);
    dialog_->SetApplication(application_);
    dialog_->Show();
  }
  void ChooseBorings() {
    const std::vector<std::string> items =
        dialog_->ListItems(section::kLayerList);
    const auto found = std::find(items.begin(), items.end(), "Borings");
    // If the entry is absent, only this helper returns; the test goes on and presses Ok with no
    // layer chosen.
    ASSERT_NE(found, items.end());
    dialog_->SetListIndex(section::kLayerList,
                          static_cast<int32_t>(found - items.begin()));
  }
  void PressOk() { dialog_->Click(section::kOkButton); }

  // Ids come back in the order the cursor yields them, and the tests compare whole vectors, so an
  // expected list must have that order too.
  std::vector<int64_t> SelectedBorings() const {
    auto cursor = host::QueryHost<host::IFeatureSelection>(FocusMap()->Layer(0))
                      ->SelectionSet()
                      ->Search(false);
    std::vector<int64_t> ids;
    while (auto row = cursor->NextRow()) {
      const platform::Variant id = row->Value(0);
      // The id may be held as a 32-bit or a 64-bit integer, and both are collected as int64_t. A
      // value of another type adds nothing, and would show up as a missing id.
      if (const auto* v32 = std::get_if<int32_t>(&id)) ids.push_back(*v32);
      if (const auto* v64 = std::get_if<int64_t>(&id)) ids.push_back(*v64);
    }
    return ids;
  }
  size_t HollowOutlines() const {
    const auto outlines = host_->AddedOutlines();
    return static_cast<size_t>(std::count_if(
        outlines.begin(), outlines.end(),
        [](const contract::AddedOutline& o) { return o.hollow; }));
  }

  std::unique_ptr<section::frmSelectByLine> dialog_;
};

class SectionDocument : public SectionSuite,
                        public ::testing::WithParamInterface<SectionCase> {};

TEST_P(SectionDocument, IsWrittenExactly) {
  const SectionCase& c = GetParam();
  if (c.comma_decimals) UseDecimalComma();
  OpenDialog(c.line);
  // Set beforehand, so that the empty status checked below shows that the text was cleared and not
  // merely never written.
  application_->SetStatusMessage(0, "earlier text");
  // A null field in the case leaves its box as Show left it, which lets a row test the dialog's
  // own values.
  if (c.company) dialog_->SetText(section::kCompanyBox, c.company);
  if (c.job) dialog_->SetText(section::kJobBox, c.job);
  if (c.section) dialog_->SetText(section::kSectionBox, c.section);
  if (c.distance) dialog_->SetText(section::kDistanceBox, c.distance);
  ChooseBorings();
  PressOk();

  EXPECT_EQ(env_->messages(), std::vector<std::string>{});
  ExpectHandedOff("F6", cases::SectionDocument(c.lines));
  EXPECT_FALSE(dialog_->Loaded());
  // The whole record is compared: busy on once, then off once. A pointer left busy, or switched a
  // second time, fails here.
  EXPECT_EQ(env_->busy_pointer_calls(), (std::vector<bool>{true, false}));
  EXPECT_EQ(application_->StatusMessage(0), "");
  // Every selectable layer takes part; the earlier selection is replaced,
  // and the buffer's outline is drawn hollow.
  EXPECT_EQ(SelectedBorings(), c.selected);
  EXPECT_EQ(HollowOutlines(), 1u);
  const testing::XmlDocument document = testing::ParseLatin1Xml(WorkFile());
  for (const cases::ReadBack& r : c.read_back) {
    const auto element = std::find_if(
        document.children.begin(), document.children.end(),
        [&](const testing::XmlElement& e) { return e.name == r.element; });
    // Guards the dereference below, since find_if returns end when the document lacks the element.
    ASSERT_NE(element, document.children.end()) << r.element;
    EXPECT_EQ(element->Attribute(r.attribute), r.value) << r.element;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SectionDocument,
                         ::testing::ValuesIn(cases::SectionCases()),
                         CaseName());

class SectionDialogInput
    : public SectionSuite,
      public ::testing::WithParamInterface<SectionDialogCase> {};

TEST_P(SectionDialogInput, ShowsItsMessageAndHandsNothingOff) {
  const SectionDialogCase& c = GetParam();
  OpenDialog();
  if (c.choose_layer) ChooseBorings();
  dialog_->SetText(section::kCompanyBox, c.company);
  dialog_->SetText(section::kJobBox, c.job);
  dialog_->SetText(section::kSectionBox, c.section);
  dialog_->SetText(section::kDistanceBox, c.distance);
  PressOk();
  EXPECT_EQ(env_->messages(), std::vector<std::string>{c.message});
  EXPECT_FALSE(dialog_->Loaded());
  EXPECT_EQ(env_->busy_pointer_calls(), (std::vector<bool>{true, false}));
  ExpectNothingHandedOff();
  // No outline and an unchanged selection show that the input is refused before the map is
  // touched.
  EXPECT_EQ(host_->AddedOutlines().size(), 0u);
  EXPECT_EQ(SelectedBorings(), std::vector<int64_t>{4});
}

INSTANTIATE_TEST_SUITE_P(
    Table, SectionDialogInput, ::testing::ValuesIn(cases::kSectionDialogCases),
    [](const ::testing::TestParamInfo<SectionDialogCase>& info) {
      return std::string(info.param.label);
    });

// What Ok says when the map has no line to make a section of.
TEST_F(SectionSuite, NoGraphicSelectedHandsNothingOff) {
  // An empty line makes OpenDialog skip the assignment, so the scene's selected_line keeps its
  // default.
  OpenDialog({});
  ChooseBorings();
  PressOk();
  EXPECT_EQ(env_->messages(),
            std::vector<std::string>{"Please select exactly one object."});
  ExpectNothingHandedOff();
}

TEST_F(SectionSuite, PointSelectedHandsNothingOff) {
  // One coordinate pair gives a shape that is selected but is no line, so the press gets past the
  // check for a selected object and ends on the next message.
  OpenDialog({{5, 5}});
  ChooseBorings();
  PressOk();
  EXPECT_EQ(env_->messages(),
            std::vector<std::string>{"Selected object is not a line."});
  ExpectNothingHandedOff();
}

// Zero and negative distances go to the host's buffer unchanged (covering
// nothing); the document carries the whole number with its sign.
TEST_F(SectionSuite, ZeroAndNegativeDistancesReachTheHostUnchanged) {
  OpenDialog();
  for (const char* distance : {"0", "-5"}) {
    SCOPED_TRACE(distance);
    // A completed Ok unloads the dialog, so the second round must show it again and choose the
    // layer anew. In the first round this repeats the Show made by OpenDialog.
    dialog_->Show();
    ChooseBorings();
    dialog_->SetText(section::kDistanceBox, distance);
    PressOk();
    EXPECT_EQ(WorkFile(),
              cases::SectionDocument(cases::Concat(
                  cases::kDefaultSectionHead,
                  std::vector<std::string>{
                      cases::StraightSec(distance, cases::kDefaultCoordinates),
                      cases::kDefaultSectionForm})));
    EXPECT_TRUE(SelectedBorings().empty());
  }
  EXPECT_TRUE(env_->messages().empty());
  // Both totals run over the two rounds, as nothing resets them in between: one start and one
  // outline for each distance, even though neither selects a boring.
  EXPECT_EQ(env_->process_starts().size(), 2u);
  EXPECT_EQ(HollowOutlines(), 2u);
}

TEST_F(SectionSuite, DistanceAboveInt16EndsOnTheErrorPath) {
  OpenDialog();
  ChooseBorings();
  // The largest 16-bit signed value is 32767, so 40000 does not fit and the press ends before
  // anything is drawn or written.
  dialog_->SetText(section::kDistanceBox, "40000");
  PressOk();
  EXPECT_EQ(env_->messages(),
            std::vector<std::string>{"Overflow(error number: 6)"});
  EXPECT_FALSE(dialog_->Loaded());
  EXPECT_EQ(env_->busy_pointer_calls(), (std::vector<bool>{true, false}));
  ExpectNothingHandedOff();
  EXPECT_EQ(host_->AddedOutlines().size(), 0u);
}

TEST_F(SectionSuite, MissingWorkFolderShowsThePlatformError) {
  OpenDialog();
  ChooseBorings();
  std::filesystem::remove_all(sandbox_.NativeWorkFolder());
  PressOk();
  EXPECT_EQ(env_->messages(),
            std::vector<std::string>{"Path not found(error number: 76)"});
  EXPECT_FALSE(dialog_->Loaded());
  EXPECT_TRUE(env_->process_starts().empty());
  EXPECT_EQ(HollowOutlines(), 1u);  // the outline was drawn before
}

TEST_F(SectionSuite, FailedActivatorStartIsReportedAfterACompleteFile) {
  OpenDialog();
  ChooseBorings();
  // The number given to the fault is the one the message must report. The start comes after the
  // write, which is why a complete document is still expected.
  env_->FailOn(platform::Operation::kStartProcess, 70);
  PressOk();
  EXPECT_EQ(env_->messages(),
            std::vector<std::string>{"Permission denied(error number: 70)"});
  EXPECT_TRUE(testing::IsKalvexDocument(WorkFile()));
  EXPECT_FALSE(dialog_->Loaded());
}

TEST_F(SectionSuite, MissingInstallRootLeavesTheDialogOpen) {
  OpenDialog();
  ChooseBorings();
  // Both places the install root could come from are emptied: the location already held in
  // context_ and the settings store.
  context_.location = {};
  sandbox_.WriteStore("");
  env_ = sandbox_.NewEnv();
  // Assigning env_ destroyed the environment that context_ pointed to, so the pointer must be
  // renewed before the dialog uses it.
  context_.env = env_.get();
  PressOk();
  EXPECT_EQ(env_->messages(),
            std::vector<std::string>{
                "Could not find path to Morvane in Registry - program "
                "aborted."});
  EXPECT_TRUE(dialog_->Loaded());
  // This is the new environment's record, so it covers the press alone: the busy pointer is not
  // even switched on.
  EXPECT_TRUE(env_->busy_pointer_calls().empty());
  EXPECT_EQ(host_->AddedOutlines().size(), 0u);
  EXPECT_TRUE(context_.location.work_file_path.empty());
}

}  // namespace
}  // namespace quarvik::actions
