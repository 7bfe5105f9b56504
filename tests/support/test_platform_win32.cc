// SPDX-License-Identifier: MIT
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_env.h"
#include "platform/win32/windows_lean.h"
#include "support/test_platform.h"

namespace quarvik::testing {

// Gives the platform tests the Win32 environment and sets real file attributes; the folder
// arguments go unused here.
std::unique_ptr<platform::Env> NewPlatformForTest(const TempDir&) {
  return platform::NewWin32Env();
}

std::string WindowsPathText(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

bool MarkFile(const std::string& path, bool hidden, bool system) {
  const auto wide = platform::win32::Utf8ToWide(path);
  if (!wide) return false;
  DWORD attributes = FILE_ATTRIBUTE_ARCHIVE;
  if (hidden) attributes |= FILE_ATTRIBUTE_HIDDEN;
  if (system) attributes |= FILE_ATTRIBUTE_SYSTEM;
  // The call replaces the whole set of attributes, so passing false for a mark clears it if the
  // file had it.
  return ::SetFileAttributesW(wide->c_str(), attributes) != 0;
}

void UseOwnSettingsStore(const TempDir&) {}

}  // namespace quarvik::testing
