// SPDX-License-Identifier: MIT
// What a settings store file holds, so that a program can refuse a store it
// cannot use before it starts (the store itself reads such a file as empty).
#ifndef QUARVIK_PLATFORM_REGISTRY_FILE_H_
#define QUARVIK_PLATFORM_REGISTRY_FILE_H_

#include <string_view>

namespace quarvik::platform {

enum class StoreFileState {
  kMissing,            // no file: an empty store, created by the first write
  kRegistryExport,     // a regedit export ("REGEDIT4" or Version 5.00)
  kNotRegistryExport,  // a file of another kind: read as empty, never written
  kUnreadable,         // exists but cannot be read (or is a folder)
};

// The state of the store file at a native path.
StoreFileState GetStoreFileState(std::string_view native_path);

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_REGISTRY_FILE_H_
