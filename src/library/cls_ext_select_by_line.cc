// SPDX-License-Identifier: MIT
#include "library/cls_ext_select_by_line.h"

#include "library/classes.h"
#include "library/frm_resources.h"

namespace quarvik::library {

// Gives the section-from-line command its name, caption and picture key, and creates it for the
// class table. The dialog and the references it needs are handled by DialogCommandObject.
clsExtSelectByLine::clsExtSelectByLine(hand_off::ActionContext& library)
    : DialogCommandObject(library, "Morvane_SelectByLine",
                          "Select Borings/Water Works from line",
                          kPictureSelectByLine) {}

host::ComPtr<host::IUnknown> CreateExtSelectByLine(
    hand_off::ActionContext& library) {
  auto command = MakeComObject<clsExtSelectByLine>(library);
  // Ownership passes through Detach and Adopt without changing the reference count.
  return host::ComPtr<host::IUnknown>::Adopt(
      static_cast<ICommand*>(command.Detach()));
}

}  // namespace quarvik::library
