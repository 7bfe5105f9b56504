// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/posix_env.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::TempDir;

const std::string kLong(300, 'x');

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
  const std::string utf8 = dir.WriteFile("a.ini", ProfileText());
  const std::string utf16 =
      dir.WriteFile("b.ini", "\xFF\xFE" + Utf8ToUtf16Le(ProfileText()));
  const std::string ansi = dir.WriteFile("c.ini", Utf8ToCp1252(ProfileText()));
  auto env = NewPosixEnv({});
  const struct {
    const char* section;
    const char* key;
    const char* fallback;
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
      {"Other", "Letters", "def", 3, "æø"},
      {"Other", "missing", "No Name", 255, "No Name"},
      {"Nowhere", "Name", "No Name  ", 255, "No Name"},
      {"Other", "missing", "long fallback", 5, "long"},
      {"Other", "Long", "def", 0, ""},
  };
  for (const std::string& file : {utf8, utf16, ansi}) {
    for (const auto& c : cases) {
      EXPECT_EQ(env->GetPrivateProfileString(c.section, c.key, c.fallback,
                                             c.size, file),
                c.expected)
          << file << " [" << c.section << "] " << c.key;
    }
  }
  EXPECT_EQ(env->GetPrivateProfileString("Settings", "Name", "def", 255,
                                         dir.Sub("missing.ini")),
            "def");
  EXPECT_EQ(env->GetPrivateProfileString("Settings", "Name", "def", 255,
                                         dir.path().string()),
            "def");
}

// Found by fuzzing: a file that opens with UTF-8's byte-order mark and then
// breaks it handed out text that was not UTF-8.
TEST(PlatformProfile, ByteOrderMarkBeforeBytesNotUtf8ReadsAsCodePage) {
  TempDir dir;
  const std::string file = dir.WriteFile(
      "bom.ini", "\xEF\xBB\xBF[Settings]\r\nName=B\xF8rge\xFF\r\n");
  auto env = NewPosixEnv({});
  EXPECT_EQ(env->GetPrivateProfileString("Settings", "Name", "def", 255, file),
            "B\xC3\xB8rge\xC3\xBF");
  const std::string good = dir.WriteFile(
      "good.ini", "\xEF\xBB\xBF[Settings]\r\nName=B\xC3\xB8rge\r\n");
  EXPECT_EQ(env->GetPrivateProfileString("Settings", "Name", "def", 255, good),
            "B\xC3\xB8rge");
}

TEST(PlatformProfile, WholeNumberReads) {
  TempDir dir;
  const std::string file = dir.WriteFile("a.ini", ProfileText());
  auto env = NewPosixEnv({});
  const struct {
    const char* section;
    const char* key;
    int32_t expected;
  } cases[] = {
      {"Settings", "Num", -42}, {"Settings", "Plus", 7},
      {"Settings", "other", 5}, {"Settings", "Empty", 5},
      {"Settings", "gone", 5},  {"Nowhere", "Num", 5},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(env->GetPrivateProfileInt(c.section, c.key, 5, file), c.expected)
        << c.key;
  }
}

}  // namespace
}  // namespace quarvik::platform
