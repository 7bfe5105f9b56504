/*
 * Supplies the name and caption of the save-selection command; showing the dialog is left to the
 * base class.
 */
#include "arcmap/cls_ext_insert_selection.h"

#include "arcmap/classes.h"

namespace quarvik::arcmap {

clsExtInsertSelection::clsExtInsertSelection(LibraryContext& library)
    : DialogCommandObject(library, "Morvane_InsertSelection",
                          "Save Borings/Water Works in selection") {}

ComPtr<IUnknown> CreateExtInsertSelection(LibraryContext& library) {
  // Detach and Adopt pass the single reference on to the caller.
  auto command = MakeComObject<clsExtInsertSelection>(library);
  return ComPtr<IUnknown>::Adopt(static_cast<ICommand*>(command.Detach()));
}

}  // namespace quarvik::arcmap
