// SPDX-License-Identifier: MIT
#include "platform/test_env_target.h"

#include "platform/posix/posix_env.h"
#include "platform/posix/posix_io.h"

namespace quarvik::platform::internal {

// Builds a PosixEnv on the given registry path and regional settings without the construction
// check, so an unreadable store file surfaces in the registry calls instead.
std::unique_ptr<Env> NewTestEnvTarget(const RegionalSettings& regional,
                                      std::string registry_path) {
  PosixEnvOptions options;
  options.registry_path = std::move(registry_path);
  options.regional = regional;
  return NewPosixEnvUnchecked(std::move(options));
}

}  // namespace quarvik::platform::internal
