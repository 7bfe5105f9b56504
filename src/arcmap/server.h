// What the exported entry points do, apart from finding the library's own
// path: registration with HRESULT results, class objects by class
// identifier, and whether the library may be unloaded. No exception leaves
// these functions.
#ifndef QUARVIK_ARCMAP_SERVER_H_
#define QUARVIK_ARCMAP_SERVER_H_

#include <cstdint>
#include <string_view>

#include "arcmap/library.h"

namespace quarvik::arcmap {

int32_t RegisterServer(LibraryContext& library, std::string_view library_path);
int32_t UnregisterServer(LibraryContext& library);
int32_t GetClassObject(LibraryContext& library, const char* clsid,
                       const char* iid, void** object);
int32_t CanUnloadNow();

}  // namespace quarvik::arcmap

#endif  // QUARVIK_ARCMAP_SERVER_H_
