// SPDX-License-Identifier: MIT
#include "platform/test_env_target.h"

#include <utility>

#include "platform/env_wrapper.h"
#include "platform/registry_file_env.h"
#include "platform/win32/win32_env.h"

namespace quarvik::platform::internal {

std::unique_ptr<Env> NewTestEnvTarget(const RegionalSettings& regional,
                                      std::string registry_path) {
  Win32EnvOptions options;
  options.regional = regional;
  // The Win32 platform with its registry calls on a store of the test's own.
  return std::make_unique<RegistryFileEnv<EnvWrapper>>(
      std::move(registry_path), NewWin32Env(std::move(options)));
}

}  // namespace quarvik::platform::internal
