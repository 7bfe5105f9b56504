// SPDX-License-Identifier: MIT
#include "platform/win32/wide_text.h"

#include "platform/win32/windows_lean.h"

namespace quarvik::platform::win32 {
namespace {

// Converts between UTF-8, UTF-16 and the ANSI code page, with UTF-16 as the middle step between
// the two 8-bit forms. ToWide and FromWide do the work by calling the system twice, first to
// measure and then to fill a string of that size. The public functions differ in the code page and
// flags they pass, and in whether a loss is refused or accepted.
std::optional<std::wstring> ToWide(UINT code_page, DWORD flags,
                                   std::string_view text) {
  // The system call fails on a length of zero, which would make empty text look ill-formed.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int needed =
      ::MultiByteToWideChar(code_page, flags, text.data(), size, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  std::wstring wide(static_cast<size_t>(needed), L'\0');
  ::MultiByteToWideChar(code_page, flags, text.data(), size, wide.data(),
                        needed);
  return wide;
}

std::string FromWide(UINT code_page, std::wstring_view wide,
                     BOOL* used_default) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const bool utf8 = code_page == CP_UTF8;
  // For UTF-8 the system requires a null flag pointer and fails otherwise. The explicit length
  // means no terminator is counted.
  const int needed =
      ::WideCharToMultiByte(code_page, 0, wide.data(), size, nullptr, 0,
                            nullptr, utf8 ? nullptr : used_default);
  if (needed <= 0) return {};
  std::string out(static_cast<size_t>(needed), '\0');
  ::WideCharToMultiByte(code_page, 0, wide.data(), size, out.data(), needed,
                        nullptr, utf8 ? nullptr : used_default);
  return out;
}

}  // namespace

std::optional<std::wstring> Utf8ToWide(std::string_view utf8) {
  // With this flag ill-formed input makes the measuring call return 0, which ToWide turns into
  // nullopt.
  return ToWide(CP_UTF8, MB_ERR_INVALID_CHARS, utf8);
}

std::wstring Utf8ToWideLossy(std::string_view utf8) {
  return ToWide(CP_UTF8, 0, utf8).value_or(std::wstring());
}

std::string WideToUtf8(std::wstring_view wide) {
  return FromWide(CP_UTF8, wide, nullptr);
}

std::string AnsiToUtf8(std::string_view ansi) {
  const std::optional<std::wstring> wide = ToWide(CP_ACP, 0, ansi);
  return wide ? WideToUtf8(*wide) : std::string();
}

std::optional<std::string> Utf8ToAnsi(std::string_view utf8) {
  const std::optional<std::wstring> wide = Utf8ToWide(utf8);
  if (!wide) return std::nullopt;
  BOOL used_default = FALSE;
  std::string ansi = FromWide(CP_ACP, *wide, &used_default);
  // The system sets the flag when it had to put in its default character.
  if (used_default) return std::nullopt;
  return ansi;
}

std::string Utf8ToAnsiLossy(std::string_view utf8) {
  BOOL used_default = FALSE;
  return FromWide(CP_ACP, Utf8ToWideLossy(utf8), &used_default);
}

}  // namespace quarvik::platform::win32
