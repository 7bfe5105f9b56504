// SPDX-License-Identifier: MIT
// clsExtSelectByLine: the section-from-line command. Its click shows the
// section dialog (frmSelectByLine), which it creates with itself and keeps
// for its whole life; it is enabled while the library's extension is.
#ifndef QUARVIK_LIBRARY_CLS_EXT_SELECT_BY_LINE_H_
#define QUARVIK_LIBRARY_CLS_EXT_SELECT_BY_LINE_H_

#include "library/cls_command_object.h"
#include "library/interfaces.h"
#include "library/library.h"
#include "section/frm_select_by_line.h"

namespace quarvik::library {

class clsExtSelectByLine : public DialogCommandObject<section::frmSelectByLine,
                                                      IClsExtSelectByLine> {
 public:
  explicit clsExtSelectByLine(hand_off::ActionContext& library);
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLS_EXT_SELECT_BY_LINE_H_
