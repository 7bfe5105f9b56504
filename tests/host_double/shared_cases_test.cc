// SPDX-License-Identifier: MIT
// The action cases the COM test host shares (action_cases.h), on the host
// double itself: the same objects give the same documents when the library
// is called directly, on the platform the build is for (under Wine too).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "action_cases.h"
#include "action_suite.h"
#include "hotlink/hotlink_action.h"
#include "section/frm_select_by_line.h"
#include "selection/frm_insert_selection.h"
#include "support/test_platform.h"

namespace quarvik::testing {
namespace {

// Runs the hotlink, section and saved-selection actions through direct library calls on a host
// double and compares each hand-off with an expected shared document. A test first calls
// OpenBorings, which writes the parameter file and builds the application, and only then presses
// or opens a dialog. double_ and application_ are one object: the first gives the tests the
// double's own members, the second is what the actions receive.
class SharedActionCases : public actions::ActionSuite {
 protected:
  void OpenBorings(contract::SceneLayer borings) {
    WriteParameters("Borings", kActionBoringsParameters);
    // The scene and the Windows path text are built from the same data folder, so both name the
    // place that holds the layer data.
    double_ = std::make_shared<DoubleApplication>(
        ActionScene(sandbox_.temp().Sub("data"), {std::move(borings)}),
        WindowsPathText(sandbox_.temp().Sub("data")));
    application_ = double_;
  }
  // Needs OpenBorings first, because the dialog works on application_.
  void SaveSelection() {
    selection::frmInsertSelection dialog(context_);
    dialog.SetApplication(application_);
    dialog.Show();
    dialog.SetText(selection::kSelectionTextBox, kSelectionNumber);
    dialog.Click(selection::kSaveButton);
  }

  std::shared_ptr<DoubleApplication> double_;
};

TEST_F(SharedActionCases, HotlinkPressOnABoringHandsItsFormOff) {
  OpenBorings(ActionBorings());
  // Document and focus map are taken after OpenBorings has built the double, as the tool would
  // have stored them before a press.
  const hotlink::HotlinkTarget target{double_->MxDocument(),
                                      double_->MxDocument()->FocusMap()};
  hotlink::OnMouseDown(context_, application_, target, 1, 0, kHotlinkPressX,
                       kHotlinkPressY);
  EXPECT_EQ(application_->StatusMessage(0),
            "Found something in layer 'Borings'");
  ExpectHandedOff(kHotlinkWord, HotlinkCaseDocument());
  EXPECT_TRUE(env_->messages().empty());
}

TEST_F(SharedActionCases, SectionAlongALineSelectsWhatItsBufferCovers) {
  OpenBorings(ActionBorings());
  // The line reaches the dialog only through the map's selected graphic; no call below passes it
  // on.
  double_->Map().SelectLineGraphic(SectionLine());
  section::frmSelectByLine dialog(context_);
  dialog.SetApplication(application_);
  dialog.Show();
  dialog.SetText(section::kCompanyBox, kSectionValues.company);
  dialog.SetText(section::kJobBox, kSectionValues.job);
  dialog.SetText(section::kSectionBox, kSectionValues.section);
  dialog.SetText(section::kDistanceBox, kSectionValues.distance);
  // The scene was built with one layer, so index 0 is Borings.
  dialog.SetListIndex(section::kLayerList, 0);
  dialog.Click(section::kOkButton);
  EXPECT_TRUE(env_->messages().empty());
  ExpectHandedOff(kSectionWord, SectionCaseDocument());
  // The buffer of 10 covers a1 only; its outline is drawn on the map.
  EXPECT_EQ(host::QueryHost<host::IFeatureSelection>(FocusMap()->Layer(0))
                ->SelectionSet()
                ->Count(),
            1);
  EXPECT_EQ(double_->Map().added_elements().size(), 1u);
}

TEST_F(SharedActionCases, SavedSelectionListsTheSelectedBorings) {
  OpenBorings(ActionBorings({1, 2}));
  SaveSelection();
  ExpectHandedOff(kSelectionWord, SelectionCaseDocument());
  EXPECT_TRUE(env_->messages().empty());
}

TEST_F(SharedActionCases, SavedSelectionWritesValuesOfEveryKind) {
  // Same steps as the test above with other borings, so a failure here alone points to how field
  // values are written.
  OpenBorings(TypedValueBorings());
  SaveSelection();
  ExpectHandedOff(kSelectionWord, TypedSelectionCaseDocument());
  EXPECT_TRUE(env_->messages().empty());
}

}  // namespace
}  // namespace quarvik::testing
