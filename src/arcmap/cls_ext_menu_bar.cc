#include "arcmap/cls_ext_menu_bar.h"

#include "arcmap/classes.h"
#include "arcmap/item_list.h"

namespace quarvik::arcmap {

std::string clsExtMenuBar::Name() { return "Quarvik2005 Extension Menubar"; }

std::string clsExtMenuBar::Caption() { return "Quarvik2005"; }

int32_t clsExtMenuBar::ItemCount() {
  return static_cast<int32_t>(kItemList.size());
}

void clsExtMenuBar::GetItemInfo(int32_t pos, IItemDef& item_def) {
  FillItemDef(pos, item_def);
}

ComPtr<IUnknown> CreateExtMenuBar(LibraryContext&) {
  return MakeComObject<clsExtMenuBar>();
}

}  // namespace quarvik::arcmap
