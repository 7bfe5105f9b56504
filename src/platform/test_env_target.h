// SPDX-License-Identifier: MIT
// What TestEnv forwards to: the platform the build is for, with a settings
// store of the test's own (in memory, or a regedit file) instead of the
// machine's.
#ifndef QUARVIK_PLATFORM_TEST_ENV_TARGET_H_
#define QUARVIK_PLATFORM_TEST_ENV_TARGET_H_

#include <memory>
#include <string>

#include "platform/env.h"

namespace quarvik::platform::internal {

// `registry_path` empty: a store in memory only. A store file that cannot
// be read answers 5 to every registry call.
std::unique_ptr<Env> NewTestEnvTarget(const RegionalSettings& regional,
                                      std::string registry_path);

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_TEST_ENV_TARGET_H_
