// SPDX-License-Identifier: MIT
// The public classes of the library: their class identifiers, how each is
// created, and the table the entry points and self-registration walk.
//
// A class joins the library by its identifiers in identifiers.h, one
// declaration below and one line in class_table.cc.
#ifndef QUARVIK_LIBRARY_CLASSES_H_
#define QUARVIK_LIBRARY_CLASSES_H_

#include <span>
#include <string_view>

#include "host/component.h"
#include "library/identifiers.h"
#include "library/library.h"

namespace quarvik::library {

// Creators, one per class (each returns a new object with one reference).
host::ComPtr<host::IUnknown> CreateMorvaneExt(hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateExtToolBar(hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateExtMenuBar(hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateExtInsertSelection(
    hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateExtSelectByLine(
    hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateEnumFeatureClass(
    hand_off::ActionContext& library);
host::ComPtr<host::IUnknown> CreateExtMorvaneHotlink(
    hand_off::ActionContext& library);

// Every class the library offers, in registration order.
std::span<const ClassInfo> ClassTable();

// The class of that programmatic identifier or class identifier (letter case
// ignored, as the store matches names), or nullptr.
const ClassInfo* FindClassByProgId(std::string_view prog_id);
const ClassInfo* FindClassByClsid(std::string_view clsid);

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_CLASSES_H_
