// clsExtMenuBar: the top-level menu with the same three items as the
// toolbar; it answers with constants.
#ifndef QUARVIK_ARCMAP_CLS_EXT_MENU_BAR_H_
#define QUARVIK_ARCMAP_CLS_EXT_MENU_BAR_H_

#include <cstdint>
#include <string>

#include "arcmap/com_object.h"
#include "arcmap/interfaces.h"

namespace quarvik::arcmap {

class clsExtMenuBar
    : public ComObject<IMenuDef, IRootLevelMenu, IClsExtMenuBar> {
 public:
  std::string Name() override;
  std::string Caption() override;
  int32_t ItemCount() override;
  void GetItemInfo(int32_t pos, IItemDef& item_def) override;
};

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_CLS_EXT_MENU_BAR_H_
