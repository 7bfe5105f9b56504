// clsExtMenuBar: the top-level menu with the same three items as the
// toolbar; it answers with constants.
#ifndef QUARVIK_ARCMAP_CLS_EXT_MENU_BAR_H_
#define QUARVIK_ARCMAP_CLS_EXT_MENU_BAR_H_

#include <cstdint>
#include <string>

#include "arcmap/interfaces.h"
#include "arcmap/item_list.h"

namespace quarvik::arcmap {

class clsExtMenuBar : public ItemBar<IMenuDef, IRootLevelMenu, IClsExtMenuBar> {
 public:
  std::string Name() override;
  std::string Caption() override;
};

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_CLS_EXT_MENU_BAR_H_
