// SPDX-License-Identifier: MIT
#include "platform/posix/posix_env.h"
#include "support/test_platform.h"

namespace quarvik::testing {

std::unique_ptr<platform::Env> NewPlatformForTest(const TempDir& dir) {
  platform::PosixEnvOptions options;
  options.registry_path = dir.Sub("registry.reg");
  return platform::NewPosixEnv(options);
}

std::string WindowsPathText(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

bool MarkFile(const std::string&, bool, bool) { return false; }

}  // namespace quarvik::testing
