// clsExtToolBar: the toolbar with the three items; it answers with
// constants.
#ifndef QUARVIK_ARCMAP_CLS_EXT_TOOL_BAR_H_
#define QUARVIK_ARCMAP_CLS_EXT_TOOL_BAR_H_

#include <cstdint>
#include <string>

#include "arcmap/interfaces.h"
#include "arcmap/item_list.h"

namespace quarvik::arcmap {

class clsExtToolBar : public ItemBar<IToolBarDef, IClsExtToolBar> {
 public:
  std::string Name() override;
  std::string Caption() override;
};

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_CLS_EXT_TOOL_BAR_H_
