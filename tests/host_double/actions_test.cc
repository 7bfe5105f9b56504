// SPDX-License-Identifier: MIT
// The three actions on the host held in memory, with real files and the
// platform the build is for (POSIX here, Win32 under Wine): a hotlink press
// on a boring, a section along a line graphic, a saved selection. Each
// writes its exact document and starts the activator with its word.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "action_cases.h"
#include "hand_off/action_context.h"
#include "hand_off/command_document.h"
#include "hand_off/install.h"
#include "hand_off/xml_check.h"
#include "host_double.h"
#include "hotlink/hotlink_action.h"
#include "platform/test_env.h"
#include "section/frm_select_by_line.h"
#include "section/section_builder.h"
#include "selection/insert_selection.h"
#include "support/temp_dir.h"

namespace quarvik::testing {
namespace {

std::string Windows(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

class ActionsOnHostDouble : public ::testing::Test {
 protected:
  ActionsOnHostDouble() {
    std::filesystem::create_directories(dir_.path() / "Morvane Suite" / "Work");
    dir_.WriteFile("Morvane Suite/bin/Tondrake.Exe", "activator");
    context_.location.install_root = Windows(dir_.Sub("Morvane Suite"));
    context_.location.work_file_path =
        context_.location.install_root + std::string(hand_off::kWorkFileTail);
  }

  // The scene's Borings, in a workspace folder holding their parameter
  // file.
  LayerData Borings(std::vector<int> selected = {}) {
    dir_.WriteFile("data/Borings.lqp", kActionBoringsParameters);
    return ActionBorings(Windows(dir_.Sub("data")), std::move(selected));
  }

  std::string WorkFile() const {
    return TempDir::ReadFile(dir_.Sub("Morvane Suite/Work/Quarvik2005.shl"));
  }

  void ExpectStarted(std::string_view word) {
    ASSERT_EQ(env_.process_starts().size(), 1u);
    EXPECT_EQ(env_.process_starts()[0].program,
              context_.location.install_root + "\\bin\\Tondrake.Exe");
    EXPECT_EQ(env_.process_starts()[0].argument, word);
  }

  TempDir dir_;
  platform::TestEnv env_;
  hand_off::ActionContext context_{&env_, {}};
};

TEST_F(ActionsOnHostDouble, HotlinkPressOnABoringHandsItsFormOff) {
  auto application =
      std::make_shared<DoubleApplication>(std::vector<LayerData>{Borings()});
  const hotlink::HotlinkTarget target{application->MxDocument(),
                                      application->MxDocument()->FocusMap()};
  // The press is moved 15 pixels right and down before it becomes the map
  // point (100 700).
  hotlink::OnMouseDown(context_, application, target, 1, 0, kHotlinkPressX,
                       kHotlinkPressY);
  EXPECT_EQ(application->StatusMessage(0),
            "Found something in layer 'Borings'");
  EXPECT_EQ(WorkFile(), HotlinkCaseDocument());
  EXPECT_TRUE(IsKalvexDocument(WorkFile()));
  ExpectStarted(kHotlinkWord);
  EXPECT_TRUE(env_.messages().empty());

  // Away from every boring: nothing found, nothing handed off.
  hotlink::OnMouseDown(context_, application, target, 1, 0, 300, 300);
  EXPECT_EQ(application->StatusMessage(0), "Nothing found.");
  EXPECT_EQ(env_.process_starts().size(), 1u);
}

TEST_F(ActionsOnHostDouble, SavedSelectionListsTheSelectedBorings) {
  auto application = std::make_shared<DoubleApplication>(
      std::vector<LayerData>{Borings({0, 1})});
  EXPECT_EQ(selection::InsertSelection(context_, application, kSelectionNumber),
            selection::AfterSave::kCloseDialog);
  EXPECT_EQ(WorkFile(), SelectionCaseDocument());
  EXPECT_TRUE(IsKalvexDocument(WorkFile()));
  ExpectStarted(kSelectionWord);
  EXPECT_TRUE(env_.messages().empty());
}

TEST_F(ActionsOnHostDouble, SavedSelectionWritesValuesOfEveryKind) {
  auto application = std::make_shared<DoubleApplication>(
      std::vector<LayerData>{TypedValueBorings(Windows(dir_.Sub("data")))});
  EXPECT_EQ(selection::InsertSelection(context_, application, kSelectionNumber),
            selection::AfterSave::kCloseDialog);
  EXPECT_EQ(WorkFile(), TypedSelectionCaseDocument());
  ExpectStarted(kSelectionWord);
  EXPECT_TRUE(env_.messages().empty());
}

TEST_F(ActionsOnHostDouble, SectionAlongALineSelectsWhatItsBufferCovers) {
  auto application =
      std::make_shared<DoubleApplication>(std::vector<LayerData>{Borings()});
  application->Map().SelectLineGraphic(SectionLine());
  section::frmSelectByLine dialog(context_);
  dialog.SetApplication(application);
  dialog.Show();
  dialog.SetText(section::kCompanyBox, kSectionValues.company);
  dialog.SetText(section::kJobBox, kSectionValues.job);
  dialog.SetText(section::kSectionBox, kSectionValues.section);
  dialog.SetText(section::kDistanceBox, kSectionValues.distance);
  dialog.SetListIndex(section::kLayerList, 0);
  section::RunSectionBuilder(context_, application, dialog);
  EXPECT_TRUE(env_.messages().empty()) << env_.messages().front();
  // The buffer of 10 covers a1 only; its outline is drawn on the map.
  EXPECT_EQ(application->Map().Selected(0), std::vector<int>{0});
  EXPECT_EQ(application->Map().added_elements().size(), 1u);
  EXPECT_EQ(WorkFile(), SectionCaseDocument());
  EXPECT_TRUE(IsKalvexDocument(WorkFile()));
  ExpectStarted(kSectionWord);
}

// What each action says when the map gives it nothing to send; nothing is
// written and nothing started.
TEST_F(ActionsOnHostDouble, NothingToSendIsSaidAndNothingHandedOff) {
  auto application =
      std::make_shared<DoubleApplication>(std::vector<LayerData>{Borings()});
  const hotlink::HotlinkTarget target{application->MxDocument(),
                                      application->MxDocument()->FocusMap()};
  hotlink::OnMouseDown(context_, application, target, 2, 0, 85, 85);
  EXPECT_EQ(application->StatusMessage(0), "");  // the right button

  EXPECT_EQ(selection::InsertSelection(context_, application, "17"),
            selection::AfterSave::kCloseDialog);

  section::frmSelectByLine dialog(context_);
  dialog.SetApplication(application);
  // Each Ok closes the dialog; it is shown and filled in again.
  auto press_ok = [&] {
    dialog.Show();
    dialog.SetText(section::kCompanyBox, "C");
    dialog.SetText(section::kJobBox, "J");
    dialog.SetText(section::kSectionBox, "S1");
    dialog.SetText(section::kDistanceBox, "10");
    dialog.SetListIndex(section::kLayerList, 0);
    section::RunSectionBuilder(context_, application, dialog);
  };
  press_ok();  // no line graphic selected
  application->Map().SelectLineGraphic({{100, 700}});
  press_ok();  // a point, not a line

  EXPECT_EQ(
      env_.messages(),
      (std::vector<std::string>{std::string(selection::kNothingSelectedMessage),
                                "Please select exactly one object.",
                                "Selected object is not a line."}));
  EXPECT_EQ(WorkFile(), "");
  EXPECT_TRUE(env_.process_starts().empty());
}

}  // namespace
}  // namespace quarvik::testing
