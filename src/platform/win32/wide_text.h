// SPDX-License-Identifier: MIT
// Text at the edge of the Win32 calls: the system's UTF-8 as UTF-16 for the
// wide-character calls, and as the ANSI code page for the 8-bit ones.
#ifndef QUARVIK_PLATFORM_WIN32_WIDE_TEXT_H_
#define QUARVIK_PLATFORM_WIN32_WIDE_TEXT_H_

#include <optional>
#include <string>
#include <string_view>

namespace quarvik::platform::win32 {

// nullopt when `utf8` is not well-formed UTF-8 (no file may be named by a
// guess).
std::optional<std::wstring> Utf8ToWide(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
// Ill-formed bytes become U+FFFD (for texts that are only shown).
std::wstring Utf8ToWideLossy(std::string_view utf8);
std::string WideToUtf8(std::wstring_view wide);

// The bytes of the ANSI code page as UTF-8.
std::string AnsiToUtf8(std::string_view ansi);
// UTF-8 in the ANSI code page; nullopt when a character has no place in it
// or the text is not UTF-8 (a name turned into '?' would name another key).
std::optional<std::string> Utf8ToAnsi(std::string_view utf8);
// As Utf8ToAnsi, but a character without a place becomes '?' (for texts
// that name nothing, such as a fallback value).
std::string Utf8ToAnsiLossy(std::string_view utf8);

}  // namespace quarvik::platform::win32

#endif  // QUARVIK_PLATFORM_WIN32_WIDE_TEXT_H_
