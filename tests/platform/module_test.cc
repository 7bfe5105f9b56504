// SPDX-License-Identifier: MIT
// The platform's view of the loaded modules and its default instance.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/env.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace quarvik::platform {
namespace {

int LocalFunction() { return 1; }

// This test program's own path, as the build names it.
std::string ThisProgram() {
  return quarvik::testing::WindowsPathText(QUARVIK_THIS_PROGRAM);
}

// A path as the platform gives it, compared in the same path text.
std::string Normal(const std::string& path) {
  return quarvik::testing::WindowsPathText(path);
}

TEST(PlatformModule, PathOfTheModuleHoldingAnAddress) {
  quarvik::testing::TempDir dir;
  auto env = quarvik::testing::NewPlatformForTest(dir);
  const std::string path =
      env->ModulePath(reinterpret_cast<const void*>(&LocalFunction));
  // This test program is the module that holds its own function.
  EXPECT_EQ(Normal(path), ThisProgram());

  // An address no module holds (a heap block).
  auto block = std::make_unique<int>(0);
  EXPECT_EQ(env->ModulePath(block.get()), "");
}

TEST(PlatformModule, DefaultIsOneInstanceForTheProcess) {
  // A store of the test's own, not the user's (the POSIX platform's store).
  quarvik::testing::TempDir dir;
  quarvik::testing::UseOwnSettingsStore(dir);
  Env* first = Env::Default();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Env::Default(), first);
  EXPECT_EQ(
      Normal(first->ModulePath(reinterpret_cast<const void*>(&LocalFunction))),
      ThisProgram());
}

}  // namespace
}  // namespace quarvik::platform
