// SPDX-License-Identifier: MIT
// What the exported entry points do, apart from finding the library's own
// path: registration with HRESULT results, class objects by class
// identifier, and whether the library may be unloaded. No exception leaves
// these functions.
#ifndef QUARVIK_LIBRARY_SERVER_H_
#define QUARVIK_LIBRARY_SERVER_H_

#include <cstdint>
#include <string_view>

#include "library/library.h"

namespace quarvik::library {

int32_t RegisterServer(hand_off::ActionContext& library,
                       std::string_view library_path);
int32_t UnregisterServer(hand_off::ActionContext& library);
int32_t GetClassObject(hand_off::ActionContext& library, const char* clsid,
                       const char* iid, void** object);
int32_t CanUnloadNow();

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_SERVER_H_
