// SPDX-License-Identifier: MIT
// A text field's bytes are its value when they are UTF-8 (ASCII tested a
// word at a time): every position of a byte beyond ASCII is seen.
#include <gtest/gtest.h>

#include <string>

#include "map_host/data_source.h"

namespace quarvik::map_host {
namespace {

TEST(TextIsItsOwnValueTest, EveryPlaceOfAByteBeyondAsciiIsSeen) {
  EXPECT_TRUE(TextIsItsOwnValue(""));
  EXPECT_TRUE(TextIsItsOwnValue("B1"));
  EXPECT_TRUE(TextIsItsOwnValue("a text of more than eight bytes"));
  for (size_t length = 1; length <= 20; ++length) {
    for (size_t at = 0; at < length; ++at) {
      std::string text(length, 'x');
      text[at] = '\xff';  // never UTF-8
      EXPECT_FALSE(TextIsItsOwnValue(text)) << length << " " << at;
      if (at + 1 < length) {
        text[at] = '\xc3';  // U+00E6, UTF-8
        text[at + 1] = '\xa6';
        EXPECT_TRUE(TextIsItsOwnValue(text)) << length << " " << at;
      }
    }
  }
}

}  // namespace
}  // namespace quarvik::map_host
