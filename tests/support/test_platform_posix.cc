// SPDX-License-Identifier: MIT
#include <stdlib.h>

#include "platform/posix/posix_env.h"
#include "support/test_platform.h"

namespace quarvik::testing {

// Gives the platform tests a POSIX environment whose settings file lies inside the test's own
// folder.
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

void UseOwnSettingsStore(const TempDir& dir) {
  // The final 1 replaces a value already set. setenv copies the text, so the temporary string may
  // go afterwards.
  setenv("QUARVIK2005_REGISTRY", dir.Sub("none.reg").c_str(), 1);
}

}  // namespace quarvik::testing
