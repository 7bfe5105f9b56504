// clsExtSelectByLine: the section-from-line command. Its click shows the
// section dialog (frmSelectByLine), which it creates with itself and keeps
// for its whole life; it is enabled while the library's extension is.
#ifndef QUARVIK_ARCMAP_CLS_EXT_SELECT_BY_LINE_H_
#define QUARVIK_ARCMAP_CLS_EXT_SELECT_BY_LINE_H_

#include "arcmap/cls_command_object.h"
#include "arcmap/interfaces.h"
#include "arcmap/library.h"
#include "section/frm_select_by_line.h"

namespace quarvik::arcmap {

class clsExtSelectByLine : public DialogCommandObject<section::frmSelectByLine,
                                                      IClsExtSelectByLine> {
 public:
  explicit clsExtSelectByLine(LibraryContext& library);
};

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_CLS_EXT_SELECT_BY_LINE_H_
