// SPDX-License-Identifier: MIT
#include "platform/test_env_target.h"

#include <utility>

#include "platform/env_wrapper.h"
#include "platform/registry_store.h"
#include "platform/win32/win32_env.h"

namespace quarvik::platform::internal {
namespace {

// The Win32 platform with its registry calls on a store of the test's own.
class StoreBackedEnv : public EnvWrapper {
 public:
  StoreBackedEnv(std::unique_ptr<Env> base, std::string registry_path)
      : EnvWrapper(std::move(base)), store_(std::move(registry_path)) {}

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

}  // namespace

std::unique_ptr<Env> NewTestEnvTarget(const RegionalSettings& regional,
                                      std::string registry_path) {
  Win32EnvOptions options;
  options.regional = regional;
  return std::make_unique<StoreBackedEnv>(NewWin32Env(std::move(options)),
                                          std::move(registry_path));
}

}  // namespace quarvik::platform::internal
