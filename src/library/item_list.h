// SPDX-License-Identifier: MIT
// The items of the toolbar and the menu, by position: the programmatic
// identifiers handed to the host. No item starts a group, none has a
// subtype. ItemBar gives a bar class its item count and item lookup.
#ifndef QUARVIK_LIBRARY_ITEM_LIST_H_
#define QUARVIK_LIBRARY_ITEM_LIST_H_

#include <array>
#include <cstdint>
#include <string_view>

#include "host/host.h"
#include "library/classes.h"
#include "library/com_object.h"

namespace quarvik::library {

inline constexpr std::array<std::string_view, 3> kItemList = {
    kProgIdExtSelectByLine,
    kProgIdExtInsertSelection,
    kProgIdExtMorvaneHotlink,
};

// Sets the identifier of `item_def` to the item at `pos`; a position outside
// the list leaves `item_def` untouched. A refusal by `item_def` raises.
inline void FillItemDef(int32_t pos, host::IItemDef& item_def) {
  if (pos < 0 || pos >= static_cast<int32_t>(kItemList.size())) return;
  item_def.SetId(kItemList[static_cast<size_t>(pos)]);
}

// A bar (toolbar or menu) that lists the item list; `BarInterface` is the
// host's bar definition interface, which names ItemCount and GetItemInfo.
template <class BarInterface, class... Others>
class ItemBar : public ComObject<BarInterface, Others...> {
 public:
  int32_t ItemCount() override {
    return static_cast<int32_t>(kItemList.size());
  }
  void GetItemInfo(int32_t pos, host::IItemDef& item_def) override {
    FillItemDef(pos, item_def);
  }
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_ITEM_LIST_H_
