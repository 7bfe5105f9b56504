// SPDX-License-Identifier: MIT
#include "library/cls_ext_insert_selection.h"

#include "library/classes.h"
#include "library/frm_resources.h"

namespace quarvik::library {

// Gives the save-selection command its name, caption and picture key, and creates it for the class
// table. What happens in OnCreate, at a click and at destruction comes from DialogCommandObject.
clsExtInsertSelection::clsExtInsertSelection(hand_off::ActionContext& library)
    : DialogCommandObject(library, "Morvane_InsertSelection",
                          "Save Borings/Water Works in selection",
                          kPictureInsertSelection) {}

host::ComPtr<host::IUnknown> CreateExtInsertSelection(
    hand_off::ActionContext& library) {
  auto command = MakeComObject<clsExtInsertSelection>(library);
  // The reference moves from `command` to the result, so the count stays at one.
  return host::ComPtr<host::IUnknown>::Adopt(
      static_cast<ICommand*>(command.Detach()));
}

}  // namespace quarvik::library
