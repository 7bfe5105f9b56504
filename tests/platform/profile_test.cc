// SPDX-License-Identifier: MIT
// The profile-file reads of the platform the build is for (under Wine: the
// system's own calls), on files in UTF-8, UTF-16 and the ANSI code page.
#include <gtest/gtest.h>

#include <string>

#include "platform/env.h"
#include "platform/text.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::TempDir;
using quarvik::testing::WindowsPathText;

// Longer than the 254 characters the largest read below can return, so the cut shows.
const std::string kLong(300, 'x');

// One text for all encodings. It holds "Name" twice, where the first one counts, a section name
// with blanks inside its brackets, a line without an equals sign, a value with one unmatched
// quote, and numbers with a sign or trailing letters.
std::string ProfileText() {
  return "; settings of the office machine\r\n"
         "[Settings]\r\n"
         "  Name  =  \"Quoted value\"  \r\n"
         "other=plain  \r\n"
         "Half=\"open\r\n"
         "Empty=\r\n"
         "NoEquals\r\n"
         "Num= -42abc\r\n"
         "Plus=+7\r\n"
         "Name=second\r\n"
         "[ Other ]\r\n"
         "Key='single'\r\n"
         "Long=" +
         kLong +
         "\r\n"
         "Letters=æøå\r\n";
}

TEST(PlatformProfile, StringReads) {
  TempDir dir;
  const std::string utf8 =
      WindowsPathText(dir.WriteFile("a.ini", ProfileText()));
  // The \xFF\xFE in front is the byte-order mark of little-endian UTF-16.
  const std::string utf16 = WindowsPathText(
      dir.WriteFile("b.ini", "\xFF\xFE" + Utf8ToUtf16Le(ProfileText())));
  const std::string ansi =
      WindowsPathText(dir.WriteFile("c.ini", Utf8ToCp1252(ProfileText())));
  auto env = quarvik::testing::NewPlatformForTest(dir);
  // A matching pair of quotes around a value is removed, while the single one in "half" stays.
  // "Empty" gives an empty text because the key is there; "NoEquals" counts as missing and gives
  // the fallback.
  const struct {
    const char* section;
    const char* key;
    const char* fallback;
    // Counts the terminating zero: 11 returns 10 characters, 5 cuts "long fallback" to "long", and
    // 0 returns nothing.
    uint32_t size;
    std::string expected;
  } cases[] = {
      {"settings", "NAME", "def", 255, "Quoted value"},
      {"Settings", "other", "def", 255, "plain"},
      {"Settings", "half", "def", 255, "\"open"},
      {"Settings", "Empty", "def", 255, ""},
      {"Settings", "NoEquals", "def", 255, "def"},
      {"OTHER", "key", "def", 255, "single"},
      {"Other", "Long", "def", 255, std::string(254, 'x')},
      {"Other", "Long", "def", 11, std::string(10, 'x')},
      {"Other", "missing", "No Name", 255, "No Name"},
      {"Nowhere", "Name", "No Name  ", 255, "No Name"},
      {"Other", "missing", "long fallback", 5, "long"},
      {"Other", "Long", "def", 0, ""},
  };
  // The UTF-8 file can take part because none of these cases reads the value with letters outside
  // ASCII.
  for (const std::string& file : {utf8, utf16, ansi}) {
    for (const auto& c : cases) {
      EXPECT_EQ(env->GetPrivateProfileString(c.section, c.key, c.fallback,
                                             c.size, file),
                c.expected)
          << file << " [" << c.section << "] " << c.key;
    }
  }
  // Letters of the code page, from a file in UTF-16 or in the code page (a
  // UTF-8 file without its mark is the POSIX platform's own case).
  for (const std::string& file : {utf16, ansi}) {
    // Size 3 leaves room for two characters and the zero. "æø" is four bytes in UTF-8, so the
    // limit is counted in characters of the code page and not in the bytes returned.
    EXPECT_EQ(env->GetPrivateProfileString("Other", "Letters", "def", 3, file),
              "æø")
        << file;
  }
  EXPECT_EQ(
      env->GetPrivateProfileString("Settings", "Name", "def", 255,
                                   WindowsPathText(dir.Sub("missing.ini"))),
      "def");
  // A folder in place of the file gives the fallback too, not an error.
  EXPECT_EQ(env->GetPrivateProfileString("Settings", "Name", "def", 255,
                                         WindowsPathText(dir.path().string())),
            "def");
}

TEST(PlatformProfile, Utf8AfterItsByteOrderMark) {
  TempDir dir;
  // If the mark were taken as part of the first line, the section would not be found and the read
  // would give "def".
  const std::string good = WindowsPathText(dir.WriteFile(
      "good.ini", "\xEF\xBB\xBF[Settings]\r\nName=B\xC3\xB8rge\r\n"));
  auto env = quarvik::testing::NewPlatformForTest(dir);
  EXPECT_EQ(env->GetPrivateProfileString("Settings", "Name", "def", 255, good),
            "B\xC3\xB8rge");
}

TEST(PlatformProfile, WholeNumberReads) {
  TempDir dir;
  const std::string file =
      WindowsPathText(dir.WriteFile("a.ini", ProfileText()));
  auto env = quarvik::testing::NewPlatformForTest(dir);
  // Every case passes 5 as the fallback. Reading stops at the first character that is no digit, so
  // "-42abc" gives -42. A text without a number gives 0, while an empty value, a missing key and a
  // missing section give 5.
  const struct {
    const char* section;
    const char* key;
    int32_t expected;
  } cases[] = {
      {"Settings", "Num", -42}, {"Settings", "Plus", 7},
      {"Settings", "other", 0}, {"Settings", "Empty", 5},
      {"Settings", "gone", 5},  {"Nowhere", "Num", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(env->GetPrivateProfileInt(c.section, c.key, 5, file), c.expected)
        << c.key;
  }
}

}  // namespace
}  // namespace quarvik::platform
