// SPDX-License-Identifier: MIT
// The platform's view of the loaded modules and its default instance.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/env.h"
#include "platform/posix/posix_env.h"
#include "support/temp_dir.h"

namespace quarvik::platform {
namespace {

int LocalFunction() { return 1; }

TEST(PlatformModule, PathOfTheModuleHoldingAnAddress) {
  auto env = NewPosixEnv({});
  const std::string path =
      env->ModulePath(reinterpret_cast<const void*>(&LocalFunction));
  // This test program is the module that holds its own function.
  EXPECT_EQ(path, std::filesystem::canonical("/proc/self/exe").string());

  // An address no module holds (a heap block).
  auto block = std::make_unique<int>(0);
  EXPECT_EQ(env->ModulePath(block.get()), "");
}

TEST(PlatformModule, DefaultIsOneInstanceForTheProcess) {
  // A store of the test's own, not the user's.
  quarvik::testing::TempDir dir;
  setenv("QUARVIK2005_REGISTRY", dir.Sub("none.reg").c_str(), 1);
  Env* first = Env::Default();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Env::Default(), first);
  EXPECT_EQ(first->ModulePath(reinterpret_cast<const void*>(&LocalFunction)),
            std::filesystem::canonical("/proc/self/exe").string());
}

}  // namespace
}  // namespace quarvik::platform
