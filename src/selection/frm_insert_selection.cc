// SPDX-License-Identifier: MIT
#include "selection/frm_insert_selection.h"

#include <string>
#include <utility>

#include "selection/insert_selection.h"

namespace quarvik::selection {

// Defines the dialog's fixed layout and turns a press of Save into one save. The constructor hands
// the design to the base form, loading fills the text box with the default number, and a click on
// Save passes the box's current text and the stored application object to the free InsertSelection
// function. That function's answer alone decides whether the dialog closes.
host::FormDesign InsertSelectionDesign() {
  using host::ControlKind;
  using host::MakeControl;
  host::FormDesign design;
  design.caption = "Quarvik - Selection/Udvælgelse";
  design.client_width = 3675;
  design.client_height = 1740;

  host::ControlDef title = MakeControl("Label1", ControlKind::kLabel,
                                       "Save Borings/Water Works in selection",
                                       240, 120, 3495, 255, 0);
  title.bold = true;
  title.font_name = "MS Sans Serif";
  title.font_size = 8.25;
  design.controls = {
      title,
      MakeControl(kSelectionTextBox, ControlKind::kTextBox, "", 1920, 600, 1455,
                  375, 1),
      MakeControl("Label2", ControlKind::kLabel, "Enter Selection:", 240, 600,
                  1575, 255, 2),
      MakeControl(kSaveButton, ControlKind::kCommandButton, "Save", 1440, 1200,
                  1095, 375, 3),
  };
  // Save is not the Enter button, and there is no cancel button.
  return design;
}

frmInsertSelection::frmInsertSelection(hand_off::ActionContext& context)
    : FormModel(InsertSelectionDesign()), context_(context) {}

void frmInsertSelection::SetApplication(
    std::shared_ptr<host::IApplication> application) {
  application_ = std::move(application);
}

void frmInsertSelection::OnLoad() {
  SetText(kSelectionTextBox, kDefaultSelectionNumber);
}

void frmInsertSelection::OnClick(std::string_view control) {
  if (control == kSaveButton) InsertSelection();
}

void frmInsertSelection::InsertSelection() {
  // The namespace qualifier is needed: inside this class the bare name finds the member function.
  // The text goes over unparsed, since the callee checks that it is a number.
  const AfterSave after = selection::InsertSelection(context_, application_,
                                                     Text(kSelectionTextBox));
  // Closing does not mean the save succeeded: text that is not a number also closes the dialog,
  // after its message.
  if (after == AfterSave::kCloseDialog) Close();
}

}  // namespace quarvik::selection
