// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cctype>
#include <span>
#include <string_view>

#include "library/classes.h"

namespace quarvik::library {
namespace {

// One line per class.
constexpr ClassInfo kClasses[] = {
    {kProgIdMorvaneExt, kClsidMorvaneExt, &CreateMorvaneExt},
    {kProgIdExtToolBar, kClsidExtToolBar, &CreateExtToolBar},
    {kProgIdExtMenuBar, kClsidExtMenuBar, &CreateExtMenuBar},
    {kProgIdExtSelectByLine, kClsidExtSelectByLine, &CreateExtSelectByLine},
    {kProgIdExtInsertSelection, kClsidExtInsertSelection,
     &CreateExtInsertSelection},
    {kProgIdEnumFeatureClass, kClsidEnumFeatureClass, &CreateEnumFeatureClass},
    {kProgIdExtMorvaneHotlink, kClsidExtMorvaneHotlink,
     &CreateExtMorvaneHotlink},
};

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) {
    return std::tolower(x) == std::tolower(y);
  });
}

}  // namespace

std::span<const ClassInfo> ClassTable() { return kClasses; }

const ClassInfo* FindClassByProgId(std::string_view prog_id) {
  for (const ClassInfo& info : kClasses) {
    if (EqualsIgnoringCase(info.prog_id, prog_id)) return &info;
  }
  return nullptr;
}

const ClassInfo* FindClassByClsid(std::string_view clsid) {
  for (const ClassInfo& info : kClasses) {
    if (EqualsIgnoringCase(info.clsid, clsid)) return &info;
  }
  return nullptr;
}

}  // namespace quarvik::library
