// SPDX-License-Identifier: MIT
// A TestEnv that counts the registry keys opened and closed and the value
// queries made, and can make the nth query raise: how the settings readers'
// tests see that every key opened is closed, also when the store fails.
#ifndef QUARVIK_TESTS_SUPPORT_COUNTING_REGISTRY_ENV_H_
#define QUARVIK_TESTS_SUPPORT_COUNTING_REGISTRY_ENV_H_

#include <cstdint>
#include <string_view>

#include "platform/error.h"
#include "platform/test_env.h"

namespace quarvik::testing {

class CountingRegistryEnv : public platform::TestEnv {
 public:
  using TestEnv::TestEnv;

  int32_t RegOpenKeyEx(platform::RegKey root, std::string_view sub_key,
                       platform::RegKey* result) override {
    const int32_t status = TestEnv::RegOpenKeyEx(root, sub_key, result);
    if (status == platform::kErrorSuccess) ++opened;
    return status;
  }
  int32_t RegQueryValueEx(platform::RegKey key, std::string_view value_name,
                          uint32_t* type, uint8_t* data,
                          uint32_t* size) override {
    if (++queries == raise_on_query) {
      throw platform::RuntimeError::FromCatalogue(platform::kDeviceIoError);
    }
    return TestEnv::RegQueryValueEx(key, value_name, type, data, size);
  }
  int32_t RegCloseKey(platform::RegKey key) override {
    ++closed;
    return TestEnv::RegCloseKey(key);
  }

  int opened = 0;
  int closed = 0;
  int queries = 0;
  // The query (1-based) that raises 57; 0: none.
  int raise_on_query = 0;
};

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_SUPPORT_COUNTING_REGISTRY_ENV_H_
