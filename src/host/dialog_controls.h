// SPDX-License-Identifier: MIT
// The controls of the library's two dialogs, by name: what the forms that
// define them (section/, selection/) and a host that drives a dialog
// without seeing the forms (the command line, tests) agree on.
#ifndef QUARVIK_HOST_DIALOG_CONTROLS_H_
#define QUARVIK_HOST_DIALOG_CONTROLS_H_

#include <string_view>

namespace quarvik::host {

// frmSelectByLine, the section dialog.
namespace section_dialog {
inline constexpr std::string_view kOkButton = "cmdOk";
inline constexpr std::string_view kCancelButton = "cmdCancel";
inline constexpr std::string_view kCompanyBox = "txtCom";
inline constexpr std::string_view kJobBox = "txtJob";
inline constexpr std::string_view kSectionBox = "txtSect";
inline constexpr std::string_view kDistanceBox = "txtDist";
inline constexpr std::string_view kLayerList = "lstLayer";
}  // namespace section_dialog

// frmInsertSelection, the save selection dialog.
namespace selection_dialog {
inline constexpr std::string_view kSelectionTextBox = "txtSelection";
inline constexpr std::string_view kSaveButton = "cmdSave";
}  // namespace selection_dialog

// Whether the button of that name runs its dialog's action (the press
// that may hand off): Ok of the section, Save of the selection.
inline bool IsActionButton(std::string_view name) {
  return name == section_dialog::kOkButton ||
         name == selection_dialog::kSaveButton;
}

}  // namespace quarvik::host

#endif  // QUARVIK_HOST_DIALOG_CONTROLS_H_
