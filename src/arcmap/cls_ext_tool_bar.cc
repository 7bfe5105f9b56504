#include "arcmap/cls_ext_tool_bar.h"

#include "arcmap/classes.h"
#include "arcmap/item_list.h"

namespace quarvik::arcmap {

std::string clsExtToolBar::Name() { return "Quarvik2005 Extension Toolbar"; }

std::string clsExtToolBar::Caption() { return "Quarvik2005 Extension Toolbar"; }

int32_t clsExtToolBar::ItemCount() {
  return static_cast<int32_t>(kItemList.size());
}

void clsExtToolBar::GetItemInfo(int32_t pos, IItemDef& item_def) {
  FillItemDef(pos, item_def);
}

ComPtr<IUnknown> CreateExtToolBar(LibraryContext&) {
  return MakeComObject<clsExtToolBar>();
}

}  // namespace quarvik::arcmap
