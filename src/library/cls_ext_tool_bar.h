// SPDX-License-Identifier: MIT
// clsExtToolBar: the toolbar with the three items; it answers with
// constants.
#ifndef QUARVIK_LIBRARY_CLS_EXT_TOOL_BAR_H_
#define QUARVIK_LIBRARY_CLS_EXT_TOOL_BAR_H_

#include <cstdint>
#include <string>

#include "library/interfaces.h"
#include "library/item_list.h"

namespace quarvik::library {

class clsExtToolBar : public ItemBar<IToolBarDef, IClsExtToolBar> {
 public:
  std::string Name() override;
  std::string Caption() override;
};

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLS_EXT_TOOL_BAR_H_
