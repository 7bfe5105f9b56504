// SPDX-License-Identifier: MIT
#include "platform/text.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvik::platform {
namespace {

TEST(PlatformLatin1, SingleBytesAndReferences) {
  const struct {
    std::string utf8;
    std::string latin1;
  } cases[] = {
      {"abc", "abc"},
      {"æøåÆØÅ", "\xE6\xF8\xE5\xC6\xD8\xC5"},
      {"ÿ", "\xFF"},
      {"5 €", "5 &#8364;"},
      {"Œuvre", "&#338;uvre"},
      {"𝄞", "&#119070;"},
      {std::string("a\0b", 3), std::string("a\0b", 3)},
      // Bytes that are not UTF-8 pass through one for one.
      {"\xC3", "\xC3"},
      {"x\xFFy", "x\xFFy"},
      {"\xE2\x82", "\xE2\x82"},
      {"\xED\xA0\x80", "\xED\xA0\x80"},  // an encoded surrogate
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToLatin1(c.utf8), c.latin1) << c.utf8;
  }
}

TEST(PlatformCp1252, RoundTripOfEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string utf8 = Cp1252ToUtf8(all);
  EXPECT_EQ(Utf8ToCp1252(utf8), all);
  EXPECT_EQ(Cp1252ToUtf8("\x80\x8A\x9F\xE6"), "€ŠŸæ");
  EXPECT_EQ(Cp1252ToUtf8("\x81"), "\xC2\x81");
  EXPECT_EQ(Utf8ToCp1252("€ ✓ æ"), "\x80 ? \xE6");
  EXPECT_EQ(Utf8ToCp1252("a\xC3"), "a?");
}

TEST(PlatformCp1252, UpperCaseMapping) {
  const struct {
    const char* in;
    const char* out;
  } cases[] = {
      {"abcxyz", "ABCXYZ"},
      {"æøå", "ÆØÅ"},
      {"šœžÿ", "ŠŒŽŸ"},
      {"àéîõüþ", "ÀÉÎÕÜÞ"},
      {"÷ßµ", "÷ßµ"},  // no upper case in the code page
      {"'form' = \"1\"", "'FORM' = \"1\""},
      {"ĳ ǆ", "ĳ ǆ"},  // outside the code page: unchanged
      {"a\xFF"
       "b",
       "A\xFF"
       "B"},  // invalid UTF-8 kept, no crash
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UpperCaseCp1252(c.in), c.out) << c.in;
  }
}

TEST(PlatformUtf16Le, BothDirections) {
  EXPECT_EQ(Utf8ToUtf16Le("Aæ€"), std::string("A\0\xE6\0\xAC\x20", 6));
  EXPECT_EQ(Utf8ToUtf16Le("𝄞"), "\x34\xD8\x1E\xDD");
  EXPECT_EQ(Utf16LeToUtf8(std::string("A\0\xE6\0\xAC\x20", 6)), "Aæ€");
  EXPECT_EQ(Utf16LeToUtf8("\x34\xD8\x1E\xDD"), "𝄞");
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x34\xD8"
                                      "A\0",
                                      4)),
            "\uFFFDA");
  EXPECT_EQ(Utf16LeToUtf8(std::string("\x1E\xDD", 2)), "\uFFFD");
  EXPECT_EQ(Utf8ToUtf16Le("\xFF"), "\xFD\xFF");
  EXPECT_EQ(Utf16LeToUtf8(""), "");
}

TEST(PlatformTextFile, EncodingFoundAndKeptOnTheWayBack) {
  const struct {
    std::string bytes;
    TextFileEncoding encoding;
    std::string text;
  } cases[] = {
      {"\xFF\xFE" + std::string("[\0\xE6\0]\0", 6), TextFileEncoding::kUtf16Le,
       "[æ]"},
      {"\xEF\xBB\xBF[æ]", TextFileEncoding::kUtf8Bom, "[æ]"},
      {"[æ]", TextFileEncoding::kUtf8, "[æ]"},
      {"", TextFileEncoding::kUtf8, ""},
      {"[\xE6]", TextFileEncoding::kCp1252, "[æ]"},
      // Too short for a byte-order mark: one Windows-1252 letter.
      {"\xEF", TextFileEncoding::kCp1252, "ï"},
  };
  for (const auto& c : cases) {
    TextFileEncoding encoding = TextFileEncoding::kUtf8;
    EXPECT_EQ(DecodeTextFile(c.bytes, &encoding), c.text) << c.bytes;
    EXPECT_EQ(encoding, c.encoding) << c.bytes;
    EXPECT_EQ(EncodeTextFile(c.text, c.encoding), c.bytes) << c.bytes;
  }
}

TEST(PlatformCaseFold, NamesMatchWithoutCase) {
  EXPECT_EQ(CaseFoldUtf8("SOFTWARE\\Quarvik2005"),
            CaseFoldUtf8("software\\QUARVIK2005"));
  EXPECT_EQ(CaseFoldUtf8("ÆØÅ"), CaseFoldUtf8("æøå"));
  EXPECT_NE(CaseFoldUtf8("Path"), CaseFoldUtf8("Paths"));
}

}  // namespace
}  // namespace quarvik::platform
