/*
 * Gives the menu its two strings and a factory that ignores the library, which the object does not
 * need.
 */
#include "arcmap/cls_ext_menu_bar.h"

#include "arcmap/classes.h"

namespace quarvik::arcmap {

std::string clsExtMenuBar::Name() { return "Quarvik2005 Extension Menubar"; }

std::string clsExtMenuBar::Caption() { return "Quarvik2005"; }

ComPtr<IUnknown> CreateExtMenuBar(LibraryContext&) {
  return MakeComObject<clsExtMenuBar>();
}

}  // namespace quarvik::arcmap
