// SPDX-License-Identifier: MIT
#include "section/frm_select_by_line.h"

#include <utility>

#include "host/int16_counter.h"
#include "section/section_builder.h"

namespace quarvik::section {

// Builds the dialog's layout as plain data. The last number of each MakeControl call matches the
// entry's place in the list, from 0 for cmdOk to 13 for Label6, so a moved or inserted control
// means renumbering those after it. Controls naming Frame1 are placed from the frame's corner:
// txtCom at top 480 lands inside a frame that itself starts at 720.
host::FormDesign SelectByLineDesign() {
  using host::ControlKind;
  using host::MakeControl;
  host::FormDesign design;
  design.caption = "Pellaro - Section";
  design.client_width = 5430;
  design.client_height = 3630;
  // The heading is built ahead of the list because its font is set on the finished control; it
  // still goes second, matching its number 1.
  host::ControlDef heading =
      MakeControl("Label1", ControlKind::kLabel, "Save Borings in Section", 120,
                  240, 4695, 255, 1);
  heading.bold = true;
  heading.font_name = "MS Sans Serif";
  heading.font_size = 8.25;
  design.controls = {
      MakeControl("cmdOk", ControlKind::kCommandButton, "Ok", 1320, 3120, 1095,
                  375, 0),
      heading,
      MakeControl("cmdCancel", ControlKind::kCommandButton, "Cancel", 2640,
                  3120, 1095, 375, 2),
      MakeControl("Frame1", ControlKind::kFrame, "Name of Section in Pellaro",
                  120, 720, 3015, 2175, 3),
      MakeControl("txtCom", ControlKind::kTextBox, "", 1200, 480, 1455, 375, 4,
                  "Frame1"),
      MakeControl("Label2", ControlKind::kLabel, "Company:", 120, 600, 855, 255,
                  5, "Frame1"),
      MakeControl("txtJob", ControlKind::kTextBox, "", 1200, 960, 1455, 375, 6,
                  "Frame1"),
      MakeControl("Label3", ControlKind::kLabel, "Job:", 120, 1080, 855, 255, 7,
                  "Frame1"),
      MakeControl("txtSect", ControlKind::kTextBox, "", 1200, 1440, 1455, 375,
                  8, "Frame1"),
      MakeControl("Label4", ControlKind::kLabel, "Section:", 120, 1560, 855,
                  255, 9, "Frame1"),
      MakeControl("lstLayer", ControlKind::kListBox, "", 3360, 1080, 1935, 1425,
                  10),
      MakeControl("Label5", ControlKind::kLabel, "Select Layer", 3360, 720,
                  1695, 255, 11),
      MakeControl("txtDist", ControlKind::kTextBox, "Text1", 4440, 2640, 855,
                  285, 12),
      MakeControl("Label6", ControlKind::kLabel, "Distance (m)", 3360, 2640,
                  975, 255, 13),
  };
  // Neither button answers Enter or Escape.
  return design;
}

// The context is held by reference, so it must outlive the dialog.
frmSelectByLine::frmSelectByLine(hand_off::ActionContext& context)
    : FormModel(SelectByLineDesign()), context_(context) {}

void frmSelectByLine::SetApplication(
    std::shared_ptr<host::IApplication> application) {
  application_ = std::move(application);
}

// Puts in the starting values, replacing the design's "Text1" in the distance box. The result of
// FillListBox is dropped: when the active view is not a map, the dialog still loads, after the
// message.
void frmSelectByLine::OnLoad() {
  SetText(kCompanyBox, "ArcGIS");
  SetText(kJobBox, "ArcGIS");
  SetText(kSectionBox, "ArcGIS");
  SetText(kDistanceBox, "100");
  FillListBox();
}

// Ok does not close the dialog here, because RunSectionBuilder decides whether it closes or stays
// open. Clicks on other controls do nothing.
void frmSelectByLine::OnClick(std::string_view control) {
  if (control == kOkButton) {
    RunSectionBuilder(context_, application_, *this);
  } else if (control == kCancelButton) {
    Close();
  }
}

bool frmSelectByLine::FillListBox() {
  try {
    auto document = host::QueryHost<host::IMxDocument>(
        host::Required(application_)->Document());
    auto active_view = host::Required(document->ActiveView());
    if (!active_view->IsMap()) {
      context_.env->ShowMessage(kMapMustBeActiveDanish);
      return false;
    }
    auto map = host::Required(document->FocusMap());
    // The walk's own result is returned: the callback always answers true, so no layer ends it
    // early.
    return host::ForEachInt16(map->LayerCount(), [&](int16_t index) {
      auto layer = host::Required(map->Layer(index));
      // Layers that fail a test are skipped without ending the walk. Only the name is stored, and
      // the section builder later finds the layer again by that name.
      if (layer->Valid() && host::TryQueryHost<host::IFeatureLayer>(layer) &&
          host::TryQueryHost<host::IFeatureSelection>(layer)) {
        AddListItem(kLayerList, layer->Name());
      }
      return true;
    });
  } catch (const platform::RuntimeError&) {
    // A host error ends the fill silently; the entries added so far stay.
    return false;
  }
}

// A negative index means nothing is chosen. That case and a host error both give an empty string,
// which the section builder answers with "Please select a layer."
std::string frmSelectByLine::GetSelectedLayer() const {
  try {
    const int32_t index = ListIndex(kLayerList);
    if (index >= 0) return ListItem(kLayerList, index);
  } catch (const platform::RuntimeError&) {
  }
  return {};
}

}  // namespace quarvik::section
