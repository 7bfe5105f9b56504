// SPDX-License-Identifier: MIT
// The registry calls of an Env answered from a settings store of its own (a
// regedit export file, or memory only) rather than the machine's registry:
// RegistryFileEnv<Base> owns the RegistryStore and overrides the six registry
// calls of Base, which provides everything else. Used by the POSIX platform
// and by the Win32 test target.
#ifndef QUARVIK_PLATFORM_REGISTRY_FILE_ENV_H_
#define QUARVIK_PLATFORM_REGISTRY_FILE_ENV_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "platform/env.h"
#include "platform/registry_store.h"
#include "platform/store_file.h"

namespace quarvik::platform::internal {

template <typename Base>
class RegistryFileEnv : public Base {
 public:
  // `registry_path` empty: a store in memory only. `base_args` construct
  // Base.
  template <typename... BaseArgs>
  explicit RegistryFileEnv(std::string registry_path, BaseArgs&&... base_args)
      : Base(std::forward<BaseArgs>(base_args)...),
        store_(std::move(registry_path)) {}

  // The state of the store file as last read.
  StoreFileState store_state() { return store_.state(); }

  int32_t RegOpenKeyEx(RegKey root, std::string_view sub_key,
                       RegKey* result) override {
    return store_.Open(root, sub_key, result);
  }
  int32_t RegQueryValueEx(RegKey key, std::string_view value_name,
                          uint32_t* type, uint8_t* data,
                          uint32_t* size) override {
    return store_.Query(key, value_name, type, data, size);
  }
  int32_t RegCloseKey(RegKey key) override { return store_.Close(key); }
  int32_t RegCreateKeyEx(RegKey root, std::string_view sub_key,
                         RegKey* result) override {
    return store_.Create(root, sub_key, result);
  }
  int32_t RegSetValueEx(RegKey key, std::string_view value_name, uint32_t type,
                        std::string_view data) override {
    return store_.Set(key, value_name, type, data);
  }
  int32_t RegDeleteTree(RegKey root, std::string_view sub_key) override {
    return store_.DeleteTree(root, sub_key);
  }

 private:
  RegistryStore store_;
};

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_REGISTRY_FILE_ENV_H_
