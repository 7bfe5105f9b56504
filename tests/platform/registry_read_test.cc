// SPDX-License-Identifier: MIT
// The one registry read: each step's status kept, the key always closed,
// and a store that raises answered, not passed on.
#include "platform/registry_read.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/error.h"
#include "platform/test_env.h"
#include "support/counting_registry_env.h"
#include "support/temp_dir.h"

namespace quarvik::platform {
namespace {

// The doubled backslash in the file stands for one, so "Text" reads as C:\Morvane. In this format
// hex(1) lists one byte per character: 41,42 is "AB" with no terminating zero.
constexpr char kStore[] =
    "REGEDIT4\r\n\r\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\Quarvik]\r\n"
    "\"Text\"=\"C:\\\\Morvane\"\r\n"
    "\"NoZero\"=hex(1):41,42\r\n"
    "\"Empty\"=hex(1):\r\n"
    "\"Number\"=dword:00000102\r\n\r\n";

class RegistryReadTest : public ::testing::Test {
 protected:
  RegistryValue Read(std::string_view key, std::string_view name) {
    return ReadRegistryValue(env_, kHkeyCurrentUser, key, name);
  }
  // Declared before env_, because the store file is written into this folder while env_ is being
  // built.
  testing::TempDir temp_;
  testing::CountingRegistryEnv env_{{}, temp_.WriteFile("store.reg", kStore)};
};

TEST_F(RegistryReadTest, EachOutcomeWithTheStepThatGaveIt) {
  struct Case {
    const char* key;
    const char* name;
    int32_t status;
    RegistryStep step;
    // No text at all differs from an empty one: "Number" is read with success but is not a text,
    // while "Empty" is a text of length 0.
    std::optional<std::string> text;
  };
  // The failed step tells the two missing cases apart: a missing value passes the open and fails
  // at the size query, a missing key fails at the open itself. Both have the same status.
  const Case cases[] = {
      {"SOFTWARE\\Quarvik", "Text", 0, RegistryStep::kNone, "C:\\Morvane"},
      {"SOFTWARE\\Quarvik", "NoZero", 0, RegistryStep::kNone, "AB"},
      {"SOFTWARE\\Quarvik", "Empty", 0, RegistryStep::kNone, ""},
      {"SOFTWARE\\Quarvik", "Number", 0, RegistryStep::kNone, std::nullopt},
      {"SOFTWARE\\Quarvik", "Missing", kErrorFileNotFound, RegistryStep::kSize,
       std::nullopt},
      {"SOFTWARE\\Nothing", "Text", kErrorFileNotFound, RegistryStep::kOpen,
       std::nullopt},
  };
  for (const Case& c : cases) {
    const RegistryValue value = Read(c.key, c.name);
    EXPECT_EQ(value.status, c.status) << c.name;
    EXPECT_EQ(value.failed_step, c.step) << c.name;
    EXPECT_EQ(value.Text(), c.text) << c.name;
    EXPECT_FALSE(value.raised);
  }
  // Compared after all cases, so it includes the missing value, where the read stops with its key
  // already open.
  EXPECT_EQ(env_.opened, env_.closed) << "every key opened is closed";
  // Bytes as stored: a text without its zero is whole; a number's four
  // bytes little-endian.
  EXPECT_EQ(Read("SOFTWARE\\Quarvik", "NoZero").Bytes(), "AB");
  // 0x00000102 stored with the lowest byte first is 2, 1, 0, 0.
  EXPECT_EQ(Read("SOFTWARE\\Quarvik", "Number").bytes,
            (std::vector<uint8_t>{2, 1, 0, 0}));
  EXPECT_TRUE(Read("SOFTWARE\\Quarvik", "Empty").bytes.empty());
}

TEST_F(RegistryReadTest, AStoreThatRaisesGivesTheLastAnswerAndClosesTheKey) {
  env_.raise_on_query = 2;  // the read after the size query
  const RegistryValue value = Read("SOFTWARE\\Quarvik", "Text");
  EXPECT_TRUE(value.raised);
  EXPECT_FALSE(value.ok());
  // The size query answered "more data" and the second query raised before it could answer, so the
  // first status is the one kept.
  EXPECT_EQ(value.status, kErrorMoreData);
  EXPECT_TRUE(value.bytes.empty());
  // The fixture is built anew for each test, so these counts cover this one read alone.
  EXPECT_EQ(env_.opened, 1);
  EXPECT_EQ(env_.closed, 1);
}

}  // namespace
}  // namespace quarvik::platform
