// SPDX-License-Identifier: MIT
#include "support/wait.h"

#include <filesystem>
#include <system_error>
#include <thread>

#include "support/temp_dir.h"

namespace quarvik::testing {

// Polls a condition every 20 milliseconds against a steady clock, which changes to the system time
// do not disturb. The condition is asked before the deadline is checked, so it runs at least once
// even with zero patience.
bool WaitUntil(const std::function<bool()>& ready,
               std::chrono::milliseconds patience) {
  const auto give_up = std::chrono::steady_clock::now() + patience;
  for (;;) {
    if (ready()) return true;
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string WaitForWholeFile(const std::string& path) {
  const std::filesystem::path file(std::u8string(
      reinterpret_cast<const char8_t*>(path.data()), path.size()));
  WaitUntil([&] {
    std::error_code error;
    // An error while looking counts as not there yet, and the wait goes on.
    return std::filesystem::exists(file, error);
  });
  return TempDir::ReadFile(path);
}

}  // namespace quarvik::testing
