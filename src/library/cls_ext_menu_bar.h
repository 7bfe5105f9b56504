// SPDX-License-Identifier: MIT
// clsExtMenuBar: the top-level menu with the same three items as the
// toolbar; it answers with constants.
#ifndef QUARVIK_LIBRARY_CLS_EXT_MENU_BAR_H_
#define QUARVIK_LIBRARY_CLS_EXT_MENU_BAR_H_

#include <cstdint>
#include <string>

#include "library/interfaces.h"
#include "library/item_list.h"

namespace quarvik::library {

class clsExtMenuBar : public ItemBar<IMenuDef, IRootLevelMenu, IClsExtMenuBar> {
 public:
  std::string Name() override;
  std::string Caption() override;
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLS_EXT_MENU_BAR_H_
