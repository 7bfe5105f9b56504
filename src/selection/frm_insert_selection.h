// SPDX-License-Identifier: MIT
// frmInsertSelection: the selection dialog. It asks for the selection number
// (900 on every load) and runs the save when Save is pressed. There is no
// cancel button; the window's close box closes it.
#ifndef QUARVIK_SELECTION_FRM_INSERT_SELECTION_H_
#define QUARVIK_SELECTION_FRM_INSERT_SELECTION_H_

#include <memory>
#include <string_view>

#include "hand_off/action_context.h"
#include "host/dialog_controls.h"
#include "host/form_model.h"
#include "host/host.h"

namespace quarvik::selection {

// The controls, by the names hosts drive them by.
using host::selection_dialog::kSaveButton;
using host::selection_dialog::kSelectionTextBox;
inline constexpr std::string_view kDefaultSelectionNumber = "900";

// The dialog's design: caption, client size and controls in tab order.
host::FormDesign InsertSelectionDesign();

class frmInsertSelection : public host::FormModel {
 public:
  // `context` gives the platform and the install location at each Save.
  explicit frmInsertSelection(hand_off::ActionContext& context);

  // The Application property: the host application object, kept for the
  // life of the dialog object, across closing and reopening.
  void SetApplication(std::shared_ptr<host::IApplication> application);

  // The save behind the Save button.
  void InsertSelection();

 protected:
  void OnLoad() override;
  void OnClick(std::string_view control) override;

 private:
  hand_off::ActionContext& context_;
  std::shared_ptr<host::IApplication> application_;
};

}  // namespace quarvik::selection

#endif  // QUARVIK_SELECTION_FRM_INSERT_SELECTION_H_
