// SPDX-License-Identifier: MIT
// Case folding from ICU's character data.
#include <unicode/uchar.h>

#include "platform/utf8.h"

namespace quarvik::platform::internal {

char32_t FoldCase(char32_t c) {
  return static_cast<char32_t>(
      u_foldCase(static_cast<UChar32>(c), U_FOLD_CASE_DEFAULT));
}

}  // namespace quarvik::platform::internal
