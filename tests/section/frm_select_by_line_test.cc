// SPDX-License-Identifier: MIT
#include "section/frm_select_by_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "section_fixture.h"

namespace quarvik::section::testing {
namespace {

using host::ControlKind;

// Pins the section dialog's static design, then its behaviour on maps of different content. The
// design test needs no map; the others load one first and open the dialog after it, because
// loading the dialog is what fills the layer list. Show loads a closed dialog afresh and only
// brings an open one forward. Messages, process starts and the work file are read back to prove
// that opening, filling and cancelling leave nothing behind.
TEST(SectionDialogDesignTest, WindowAndEveryControlAsDesigned) {
  const host::FormDesign design = SelectByLineDesign();
  EXPECT_EQ(design.caption, "Pellaro - Section");
  EXPECT_EQ(design.client_width, 5430);
  EXPECT_EQ(design.client_height, 3630);
  EXPECT_EQ(design.default_button, "");
  EXPECT_EQ(design.cancel_button, "");

  struct Expected {
    const char* name;
    ControlKind kind;
    const char* caption;
    int32_t left, top, width, height;
    const char* container;
  };
  // Row order is part of the design, because a row's index is also its expected tab index: txtCom
  // is row 4 and so has tab index 4. An empty container means the control sits directly on the
  // form. Text1 for txtDist is design text only; once loaded, the box reads 100.
  const Expected kControls[] = {
      {"cmdOk", ControlKind::kCommandButton, "Ok", 1320, 3120, 1095, 375, ""},
      {"Label1", ControlKind::kLabel, "Save Borings in Section", 120, 240, 4695,
       255, ""},
      {"cmdCancel", ControlKind::kCommandButton, "Cancel", 2640, 3120, 1095,
       375, ""},
      {"Frame1", ControlKind::kFrame, "Name of Section in Pellaro", 120, 720,
       3015, 2175, ""},
      {"txtCom", ControlKind::kTextBox, "", 1200, 480, 1455, 375, "Frame1"},
      {"Label2", ControlKind::kLabel, "Company:", 120, 600, 855, 255, "Frame1"},
      {"txtJob", ControlKind::kTextBox, "", 1200, 960, 1455, 375, "Frame1"},
      {"Label3", ControlKind::kLabel, "Job:", 120, 1080, 855, 255, "Frame1"},
      {"txtSect", ControlKind::kTextBox, "", 1200, 1440, 1455, 375, "Frame1"},
      {"Label4", ControlKind::kLabel, "Section:", 120, 1560, 855, 255,
       "Frame1"},
      {"lstLayer", ControlKind::kListBox, "", 3360, 1080, 1935, 1425, ""},
      {"Label5", ControlKind::kLabel, "Select Layer", 3360, 720, 1695, 255, ""},
      {"txtDist", ControlKind::kTextBox, "Text1", 4440, 2640, 855, 285, ""},
      {"Label6", ControlKind::kLabel, "Distance (m)", 3360, 2640, 975, 255, ""},
  };
  // Fatal, because the loop indexes design.controls by the rows of kControls and would read past
  // the end of a shorter list.
  ASSERT_EQ(design.controls.size(), std::size(kControls));
  for (size_t i = 0; i < std::size(kControls); ++i) {
    const Expected& want = kControls[i];
    const host::ControlDef& got = design.controls[i];
    SCOPED_TRACE(want.name);
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.caption, want.caption);
    EXPECT_EQ(got.left, want.left);
    EXPECT_EQ(got.top, want.top);
    EXPECT_EQ(got.width, want.width);
    EXPECT_EQ(got.height, want.height);
    EXPECT_EQ(got.tab_index, static_cast<int32_t>(i));
    EXPECT_EQ(got.container, want.container);
    // Row 1, Label1, is the one bold control; its font is checked after the loop.
    EXPECT_EQ(got.bold, i == 1);
  }
  EXPECT_EQ(design.controls[1].font_name, "MS Sans Serif");
  EXPECT_DOUBLE_EQ(design.controls[1].font_size, 8.25);
}

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class SectionDialogTest : public SectionTest {};

TEST_F(SectionDialogTest, LoadWritesInitialValuesAndReopenStartsAgain) {
  const std::string borings = WriteBorings();
  LoadMap({FeatureLayer("Borings", borings)}, {});
  frmSelectByLine& dialog = OpenDialog();
  // Shared by the first opening and the reopening, so both are held to exactly the same state.
  const auto expect_initial = [&] {
    EXPECT_TRUE(dialog.Loaded());
    EXPECT_EQ(dialog.Text(kCompanyBox), "ArcGIS");
    EXPECT_EQ(dialog.Text(kJobBox), "ArcGIS");
    EXPECT_EQ(dialog.Text(kSectionBox), "ArcGIS");
    EXPECT_EQ(dialog.Text(kDistanceBox), "100");
    EXPECT_EQ(dialog.ListItems(kLayerList),
              std::vector<std::string>{"Borings"});
    // An index of -1 means no entry is chosen, which is why the selected layer reads as empty
    // although the list has an entry.
    EXPECT_EQ(dialog.ListIndex(kLayerList), -1);
    EXPECT_EQ(dialog.GetSelectedLayer(), "");
  };
  expect_initial();

  // Every input is changed from its initial value, so anything that survived Cancel would show up
  // on reopening.
  dialog.SetText(kCompanyBox, "Firm");
  dialog.SetText(kJobBox, "J1");
  dialog.SetText(kSectionBox, "S1");
  dialog.SetText(kDistanceBox, "25");
  ChooseLayer("Borings");
  EXPECT_EQ(dialog.GetSelectedLayer(), "Borings");
  dialog.Click(kCancelButton);
  EXPECT_FALSE(dialog.Loaded());

  dialog.Show();
  expect_initial();
  EXPECT_TRUE(env_.messages().empty());
  // An empty string here means that no work file was written.
  EXPECT_EQ(WorkFileBytes(), "");
  EXPECT_TRUE(env_.process_starts().empty());
  EXPECT_EQ(SavedHollowGraphics(), 0);
}

TEST_F(SectionDialogTest, ShowingAnOpenDialogKeepsItsContents) {
  LoadMap({FeatureLayer("Borings", WriteBorings())}, {});
  frmSelectByLine& dialog = OpenDialog();
  dialog.SetText(kCompanyBox, "Typed");
  ChooseLayer("Borings");
  dialog.Show();
  // The second Show is counted as one bring-forward; the opening itself does not count.
  EXPECT_EQ(dialog.FrontCount(), 1);
  EXPECT_EQ(dialog.Text(kCompanyBox), "Typed");
  EXPECT_EQ(dialog.ListItems(kLayerList).size(), 1u);  // not refilled
  EXPECT_EQ(dialog.GetSelectedLayer(), "Borings");
}

TEST_F(SectionDialogTest, ListHoldsValidTopLevelFeatureLayersInMapOrder) {
  const std::string borings = WriteBorings();
  // The raster gets a readable file, so Terrain is left out for being no feature layer and not for
  // a missing source.
  dir_.WriteFile("data/terrain.asc",
                 "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n"
                 "1 2\n3 4\n");
  // Three entries must drop out: Broken has no source file, Terrain is a raster, and Group hides
  // its layer one level down. The two Wells both stay, so equal names are not merged, and the
  // second shows that an unselectable layer is still listed.
  LoadMap(
      {
          FeatureLayer("Wells", borings),
          FeatureLayer("Broken", "data/missing.geojson"),
          "{\"name\": \"Terrain\", \"raster\": \"data/terrain.asc\"}",
          "{\"name\": \"Group\", \"layers\": [" +
              FeatureLayer("Inside group", borings) + "]}",
          FeatureLayer("Borings", borings),
          FeatureLayer("Wells", borings, "\"selectable\": false"),
      },
      {});
  frmSelectByLine& dialog = OpenDialog();
  EXPECT_EQ(dialog.ListItems(kLayerList),
            (std::vector<std::string>{"Wells", "Borings", "Wells"}));
  EXPECT_TRUE(env_.messages().empty());
  // Filling does not clear the list first: 3 entries from loading plus 3 from this call give 6.
  EXPECT_TRUE(dialog.FillListBox());  // appends the walk once more
  EXPECT_EQ(dialog.ListItems(kLayerList).size(), 6u);
}

// A map without layers counts as a successful fill, unlike the layout view, which warns.
TEST_F(SectionDialogTest, MapWithoutLayersGivesEmptyListAndNoMessage) {
  LoadMap({}, {});
  frmSelectByLine& dialog = OpenDialog();
  EXPECT_TRUE(dialog.ListItems(kLayerList).empty());
  EXPECT_TRUE(env_.messages().empty());
}

TEST_F(SectionDialogTest, LayoutViewWarnsInDanishAndOkAsksForLayer) {
  LoadMap({FeatureLayer("Borings", WriteBorings())}, {}, "layout");
  frmSelectByLine& dialog = OpenDialog();
  EXPECT_TRUE(dialog.Loaded());
  EXPECT_TRUE(dialog.ListItems(kLayerList).empty());
  EXPECT_EQ(dialog.Text(kDistanceBox), "100");
  ASSERT_EQ(env_.messages().size(), 1u);
  EXPECT_EQ(env_.messages()[0], "Et kort skal v\xC3\xA6re aktivt.");
  // A direct fill fails the same way as the one during loading and repeats the warning, so it adds
  // a second message.
  EXPECT_FALSE(dialog.FillListBox());

  PressOk();
  // Message 0 came from loading, 1 from the direct fill and 2 from Ok.
  ASSERT_EQ(env_.messages().size(), 3u);
  EXPECT_EQ(env_.messages()[2], "Please select a layer.");
  // Ok closes the dialog here even though no layer was chosen and nothing was handed off.
  EXPECT_FALSE(dialog.Loaded());
}

TEST_F(SectionDialogTest, DialogWithoutApplicationFailsSafely) {
  LoadMap({}, {});
  // Built by hand and never given an application, which is the condition under test.
  dialog_ = std::make_unique<frmSelectByLine>(context_);
  dialog_->Show();  // the fill fails silently
  EXPECT_TRUE(dialog_->Loaded());
  EXPECT_TRUE(dialog_->ListItems(kLayerList).empty());
  // The fill reports failure through its result alone; the error becomes a message only when Ok is
  // pressed.
  EXPECT_FALSE(dialog_->FillListBox());
  EXPECT_TRUE(env_.messages().empty());
  PressOk();
  ASSERT_EQ(env_.messages().size(), 1u);
  EXPECT_EQ(env_.messages()[0],
            "Object variable or With block variable not set(error number: "
            "91)");
  EXPECT_FALSE(dialog_->Loaded());
}

}  // namespace
}  // namespace quarvik::section::testing
