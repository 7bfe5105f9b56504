// SPDX-License-Identifier: MIT
// Case folding from ICU's character data.
#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include "platform/utf8.h"

namespace quarvik::platform::internal {

namespace {

// ASCII folds to its lower case letters alone, as ICU folds it; names are
// mostly ASCII, and a folder's listing folds every name in it.
constexpr char32_t FoldAscii(char32_t c) {
  return c >= 'A' && c <= 'Z' ? c + 0x20 : c;
}

}  // namespace

char32_t FoldCase(char32_t c) {
  if (c < 0x80) return FoldAscii(c);
  return static_cast<char32_t>(
      u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

void AppendFullFold(char32_t c, std::string* out) {
  if (c < 0x80) {
    out->push_back(static_cast<char>(FoldAscii(c)));
    return;
  }
  UChar in[2] = {};
  int32_t in_length = 0;
  UBool error = false;
  U16_APPEND(in, in_length, 2, static_cast<UChar32>(c), error);
  // A full folding is at most three UTF-16 units long.
  UChar folded[8];
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strFoldCase(folded, 8, in, in_length, U_FOLD_CASE_DEFAULT, &status);
  if (error || U_FAILURE(status) || length <= 0) {
    AppendCodePoint(FoldCase(c), out);
    return;
  }
  for (int32_t i = 0; i < length;) {
    UChar32 unit;
    U16_NEXT(folded, i, length, unit);
    AppendCodePoint(static_cast<char32_t>(unit), out);
  }
}

}  // namespace quarvik::platform::internal
