// SPDX-License-Identifier: MIT
// Case folding from the system's own lower-case mapping (the invariant
// locale's), so names match as the registry and profile calls match them.
#include "platform/utf8.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::platform::internal {

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
  wchar_t in[2];
  int length = 1;
  if (c >= 0x10000) {
    in[0] = static_cast<wchar_t>(0xD800 + ((c - 0x10000) >> 10));
    in[1] = static_cast<wchar_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    length = 2;
  } else {
    in[0] = static_cast<wchar_t>(c);
  }
  wchar_t out[4] = {};
  const int got = ::LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_LOWERCASE, in,
                                  length, out, 4, nullptr, nullptr, 0);
  if (got == 1 && (out[0] < 0xD800 || out[0] > 0xDFFF)) return out[0];
  if (got == 2 && out[0] >= 0xD800 && out[0] <= 0xDBFF && out[1] >= 0xDC00 &&
      out[1] <= 0xDFFF) {
    return 0x10000 + ((static_cast<char32_t>(out[0]) - 0xD800) << 10) +
           (static_cast<char32_t>(out[1]) - 0xDC00);
  }
  return c;
}

// The system has no full folding; each character folds alone.
void AppendFullFold(char32_t c, std::string* out) {
  AppendCodePoint(FoldCase(c), out);
}

}  // namespace quarvik::platform::internal
