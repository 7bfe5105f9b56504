// SPDX-License-Identifier: MIT
// Starting a program through the platform interface, for the platform the
// build is for (the Win32 platform cross-built and run under Wine): what
// cannot be started comes back as a catalogue error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/error_of.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::ErrorOf;
using quarvik::testing::TempDir;
using quarvik::testing::WindowsPathText;

int32_t StartError(Env& env, const std::string& program) {
  return ErrorOf([&] { env.StartProcess(WindowsPathText(program), "F6"); });
}

TEST(PlatformProcess, StartFailuresComeBackAsErrors) {
  TempDir dir;
  auto env = quarvik::testing::NewPlatformForTest(dir);
  // A file under a program's name that is no program: text, not executable.
  const std::string plain =
      dir.WriteFile("bin/Tondrake.Exe", "not a program\r\n");
  std::filesystem::permissions(plain, std::filesystem::perms::owner_read |
                                          std::filesystem::perms::owner_write |
                                          std::filesystem::perms::group_read |
                                          std::filesystem::perms::others_read);
  EXPECT_EQ(StartError(*env, dir.Sub("bin/Missing.Exe")), 53);
  EXPECT_EQ(StartError(*env, dir.Sub("Nowhere/Missing.Exe")), 53);
  EXPECT_EQ(StartError(*env, plain), 70);
  EXPECT_EQ(StartError(*env, dir.Sub("bin")), 70);
}

}  // namespace
}  // namespace quarvik::platform
