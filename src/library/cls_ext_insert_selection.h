// SPDX-License-Identifier: MIT
// clsExtInsertSelection: the save-selection command. Its click shows the
// selection dialog (frmInsertSelection), which it creates with itself and
// keeps for its whole life; it is enabled while the library's extension is.
#ifndef QUARVIK_LIBRARY_CLS_EXT_INSERT_SELECTION_H_
#define QUARVIK_LIBRARY_CLS_EXT_INSERT_SELECTION_H_

#include "library/cls_command_object.h"
#include "library/interfaces.h"
#include "library/library.h"
#include "selection/frm_insert_selection.h"

namespace quarvik::library {

class clsExtInsertSelection
    : public DialogCommandObject<selection::frmInsertSelection,
                                 IClsExtInsertSelection> {
 public:
  explicit clsExtInsertSelection(hand_off::ActionContext& library);
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLS_EXT_INSERT_SELECTION_H_
