// SPDX-License-Identifier: MIT
// The message box as the Win32 platform shows it, end to end: the locator
// finds no install root in the registry, the box appears, a helper finds
// its window, reads its text and presses OK, and the action goes on.
#include "platform/win32/windows_lean.h"
//
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "hand_off/install.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/win32_env.h"
#include "support/wait.h"

namespace quarvik::hand_off {
namespace {

struct SeenBox {
  std::string caption;
  std::string text;
  bool has_cancel = false;
};

// Waits for a dialog window of this process, reads it and presses OK.
SeenBox DismissMessageBox() {
  using namespace std::chrono_literals;
  const auto give_up = std::chrono::steady_clock::now() + testing::kPatience;
  while (std::chrono::steady_clock::now() < give_up) {
    HWND box = nullptr;
    while ((box = ::FindWindowExW(nullptr, box, L"#32770", nullptr)) !=
           nullptr) {
      DWORD process = 0;
      ::GetWindowThreadProcessId(box, &process);
      if (process == ::GetCurrentProcessId()) break;
    }
    if (box != nullptr) {
      SeenBox seen;
      wchar_t buffer[1024] = {};
      ::GetWindowTextW(box, buffer, 1024);
      seen.caption = platform::win32::WideToUtf8(buffer);
      buffer[0] = L'\0';
      ::GetDlgItemTextW(box, 0xFFFF, buffer, 1024);  // the box's text
      seen.text = platform::win32::WideToUtf8(buffer);
      seen.has_cancel = ::GetDlgItem(box, IDCANCEL) != nullptr &&
                        ::IsWindowVisible(::GetDlgItem(box, IDCANCEL));
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      return seen;
    }
    std::this_thread::sleep_for(20ms);
  }
  // A box nobody can press would hold the test until it is killed.
  std::fprintf(stderr, "no message box appeared\n");
  std::_Exit(3);
}

TEST(HandOffMessageBox, MissingInstallRootIsShownInABoxAndOkEndsIt) {
  HKEY key = nullptr;
  ASSERT_NE(::RegOpenKeyExW(HKEY_CURRENT_USER, L"SOFTWARE\\QUARVIK2005", 0,
                            KEY_QUERY_VALUE, &key),
            ERROR_SUCCESS)
      << "the prefix has an install root; this test needs none";
  auto env = platform::NewWin32Env();
  InstallLocation location;
  SeenBox seen;
  std::thread helper([&seen] { seen = DismissMessageBox(); });
  EXPECT_FALSE(FindInstallPath(*env, location));
  helper.join();
  EXPECT_EQ(seen.text,
            "Could not find path to Morvane in Registry - program aborted.");
  EXPECT_FALSE(seen.caption.empty());  // the system's own caption
  EXPECT_FALSE(seen.has_cancel);       // OK only
  EXPECT_TRUE(location.install_root.empty());
}

}  // namespace
}  // namespace quarvik::hand_off
