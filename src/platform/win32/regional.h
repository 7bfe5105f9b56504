// SPDX-License-Identifier: MIT
// Regional settings from the system's locale data.
#ifndef QUARVIK_PLATFORM_WIN32_REGIONAL_H_
#define QUARVIK_PLATFORM_WIN32_REGIONAL_H_

#include <string>
#include <string_view>

#include "platform/value.h"

namespace quarvik::platform::win32 {

// The settings of the user's default locale.
RegionalSettings UserRegionalSettings();
// The settings of a Windows locale name ("da-DK").
RegionalSettings RegionalSettingsOf(const wchar_t* locale);
// A Windows date or time picture ("d.M.yyyy", "HH:mm:ss", "h:mm:ss tt") as a
// pattern of RegionalSettings ("d.M.yyyy", "HH:mm:ss", "h:mm:ss a").
std::string PatternFromWindowsPicture(std::wstring_view picture);
std::wstring Utf8ToWideOrEmpty(std::string_view utf8);

}  // namespace quarvik::platform::win32

#endif  // QUARVIK_PLATFORM_WIN32_REGIONAL_H_
