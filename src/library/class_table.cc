// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cctype>
#include <span>
#include <string_view>

#include "library/classes.h"
#include "platform/text.h"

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

}  // namespace

// The span looks into kClasses itself, which has static storage, so it stays valid without anyone
// owning it.
std::span<const ClassInfo> ClassTable() { return kClasses; }

// Scans the table from the top and returns the address of the matching entry, not a copy. The
// caller must not free it, and were two entries to share an identifier, the earlier one would win.
const ClassInfo* FindClassByProgId(std::string_view prog_id) {
  for (const ClassInfo& info : kClasses) {
    if (platform::SameTextIgnoringCase(info.prog_id, prog_id)) return &info;
  }
  return nullptr;
}

const ClassInfo* FindClassByClsid(std::string_view clsid) {
  for (const ClassInfo& info : kClasses) {
    if (platform::SameTextIgnoringCase(info.clsid, clsid)) return &info;
  }
  // An identifier outside the table is an ordinary outcome, answered with null, so callers test
  // the pointer before using it.
  return nullptr;
}

}  // namespace quarvik::library
