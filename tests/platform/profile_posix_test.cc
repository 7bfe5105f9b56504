// SPDX-License-Identifier: MIT
// The POSIX platform's own reading of profile files the system's calls read
// otherwise: UTF-8 without its byte-order mark, and a broken UTF-8 file.
#include <gtest/gtest.h>

#include <string>

#include "platform/posix/posix_env.h"
#include "support/temp_dir.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::TempDir;

TEST(PosixPlatformProfile, Utf8WithoutItsMarkReadsAsUtf8) {
  TempDir dir;
  const std::string file = dir.WriteFile("a.ini", "[Other]\r\nLetters=æøå\r\n");
  auto env = NewPosixEnv({});
  EXPECT_EQ(env->GetPrivateProfileString("Other", "Letters", "def", 3, file),
            "æø");
  EXPECT_EQ(env->GetPrivateProfileString("Other", "Letters", "def", 255, file),
            "æøå");
}

// Found by fuzzing: a file that opens with UTF-8's byte-order mark and then
// breaks it handed out text that was not UTF-8.
TEST(PosixPlatformProfile, ByteOrderMarkBeforeBytesNotUtf8ReadsAsCodePage) {
  TempDir dir;
  const std::string file = dir.WriteFile(
      "bom.ini", "\xEF\xBB\xBF[Settings]\r\nName=B\xF8rge\xFF\r\n");
  auto env = NewPosixEnv({});
  EXPECT_EQ(env->GetPrivateProfileString("Settings", "Name", "def", 255, file),
            "B\xC3\xB8rge\xC3\xBF");
}

}  // namespace
}  // namespace quarvik::platform
