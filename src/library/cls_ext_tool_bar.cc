// SPDX-License-Identifier: MIT
#include "library/cls_ext_tool_bar.h"

#include "library/classes.h"

namespace quarvik::library {

// Answers the toolbar's name and caption with the same constant text and creates the toolbar
// object, ignoring the library context.
std::string clsExtToolBar::Name() { return "Quarvik2005 Extension Toolbar"; }

std::string clsExtToolBar::Caption() { return "Quarvik2005 Extension Toolbar"; }

host::ComPtr<host::IUnknown> CreateExtToolBar(hand_off::ActionContext&) {
  return MakeComObject<clsExtToolBar>();
}

}  // namespace quarvik::library
