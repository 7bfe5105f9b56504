// SPDX-License-Identifier: MIT
// The platform the build is for, as the platform tests use it: the POSIX
// platform with a settings store in the test's folder, or the Win32
// platform on the real registry. Path texts of the test's files in the
// system's Windows style.
#ifndef QUARVIK_TESTS_SUPPORT_TEST_PLATFORM_H_
#define QUARVIK_TESTS_SUPPORT_TEST_PLATFORM_H_

#include <memory>
#include <string>

#include "platform/env.h"
#include "support/temp_dir.h"

namespace quarvik::testing {

std::unique_ptr<platform::Env> NewPlatformForTest(const TempDir& dir);

// `path` with each slash turned into a backslash.
std::string WindowsPathText(std::string path);

// Marks a file hidden or system as the platform knows the marks; false where
// the platform has no such mark for an existing name (POSIX: only a name
// beginning with a dot is hidden).
bool MarkFile(const std::string& path, bool hidden, bool system);

// Makes Env::Default() of this process keep its settings in `dir` where the
// platform's store is a file (POSIX); the Win32 platform's store is the
// registry of the test run's own Wine prefix.
void UseOwnSettingsStore(const TempDir& dir);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_SUPPORT_TEST_PLATFORM_H_
