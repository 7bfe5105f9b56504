// clsExtInsertSelection: the save-selection command. Its click shows the
// selection dialog (frmInsertSelection), which it creates with itself and
// keeps for its whole life; it is enabled while the library's extension is.
#ifndef QUARVIK_ARCMAP_CLS_EXT_INSERT_SELECTION_H_
#define QUARVIK_ARCMAP_CLS_EXT_INSERT_SELECTION_H_

#include "arcmap/cls_command_object.h"
#include "arcmap/interfaces.h"
#include "arcmap/library.h"
#include "selection/frm_insert_selection.h"

namespace quarvik::arcmap {

class clsExtInsertSelection
    : public DialogCommandObject<selection::frmInsertSelection,
                                 IClsExtInsertSelection> {
 public:
  explicit clsExtInsertSelection(LibraryContext& library);
};

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_CLS_EXT_INSERT_SELECTION_H_
