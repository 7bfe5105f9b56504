// SPDX-License-Identifier: MIT
// The platform on Windows: files and processes through the wide-character
// calls, the registry itself as the settings store, the system's profile
// calls, its message box and busy pointer, and the user's regional settings
// from the system's locale data.
#ifndef QUARVIK_PLATFORM_WIN32_WIN32_ENV_H_
#define QUARVIK_PLATFORM_WIN32_WIN32_ENV_H_

#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/env.h"

namespace quarvik::platform {

struct Win32EnvOptions {
  // Unset: the settings of the user's default locale.
  std::optional<RegionalSettings> regional;
  // Where message boxes go. Unset: MessageBoxW with an OK button only.
  std::function<void(std::string_view)> message_box;
  // Where warnings go. Unset: the debugger's output (OutputDebugStringW), as
  // "Warning: TEXT".
  std::function<void(std::string_view)> warning;
};

std::unique_ptr<Env> NewWin32Env(Win32EnvOptions options = {});

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_WIN32_WIN32_ENV_H_
