/*
 * Supplies the name and caption of the section-from-line command; showing the dialog is left to
 * the base class.
 */
#include "arcmap/cls_ext_select_by_line.h"

#include "arcmap/classes.h"

namespace quarvik::arcmap {

clsExtSelectByLine::clsExtSelectByLine(LibraryContext& library)
    : DialogCommandObject(library, "Morvane_SelectByLine",
                          "Select Borings/Water Works from line") {}

ComPtr<IUnknown> CreateExtSelectByLine(LibraryContext& library) {
  // Detach and Adopt pass the single reference to the caller.
  auto command = MakeComObject<clsExtSelectByLine>(library);
  return ComPtr<IUnknown>::Adopt(static_cast<ICommand*>(command.Detach()));
}

}  // namespace quarvik::arcmap
