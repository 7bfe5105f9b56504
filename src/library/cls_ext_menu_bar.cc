// SPDX-License-Identifier: MIT
#include "library/cls_ext_menu_bar.h"

#include "library/classes.h"

namespace quarvik::library {

// Answers the menu's name and caption with constants and creates the menu object, which takes
// nothing from the library context.
std::string clsExtMenuBar::Name() { return "Quarvik2005 Extension Menubar"; }

std::string clsExtMenuBar::Caption() { return "Quarvik2005"; }

host::ComPtr<host::IUnknown> CreateExtMenuBar(hand_off::ActionContext&) {
  return MakeComObject<clsExtMenuBar>();
}

}  // namespace quarvik::library
