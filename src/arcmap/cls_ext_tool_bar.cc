/*
 * Gives the toolbar its name and caption, which are the same text, and a factory that ignores the
 * library.
 */
#include "arcmap/cls_ext_tool_bar.h"

#include "arcmap/classes.h"

namespace quarvik::arcmap {

std::string clsExtToolBar::Name() { return "Quarvik2005 Extension Toolbar"; }

std::string clsExtToolBar::Caption() { return "Quarvik2005 Extension Toolbar"; }

ComPtr<IUnknown> CreateExtToolBar(LibraryContext&) {
  return MakeComObject<clsExtToolBar>();
}

}  // namespace quarvik::arcmap
