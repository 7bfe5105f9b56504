// SPDX-License-Identifier: MIT
// Reading settings from the store and from profile files.
#include "hand_off/settings.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/install_sandbox.h"
#include "platform/error.h"
#include "platform/test_env.h"
#include "support/counting_registry_env.h"
#include "support/temp_dir.h"

namespace quarvik::hand_off {
namespace {

using platform::Variant;

// Text values as regedit writes them under REGEDIT4 (ANSI bytes): with and
// without their terminating zero, empty; numbers of 2, 4 and 8 bytes.
constexpr char kStoreBody[] =
    "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
    "\"Path\"=\"C:\\\\Morvane\"\r\n"
    "\"Whole\"=hex(1):41,42,43,00\r\n"
    "\"NoZero\"=hex(1):41,42,43\r\n"
    "\"Empty\"=hex(1):\r\n"
    "\"Number\"=dword:00000100\r\n"
    "\"Minus\"=dword:ffffffff\r\n"
    "\"Word\"=hex:01,00\r\n"
    "\"HighWord\"=hex:00,01\r\n"
    "\"WordZero\"=hex:00,00\r\n"
    "\"Wide\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\MachineOnly]\r\n"
    "\"Path\"=\"lm\"\r\n";

// Handed to ReadSetting as the default and expected back in the cases where nothing usable is
// read. No value in the stores or profile files of these tests holds this text, so a result equal
// to it shows that the default was handed back and not something read.
const Variant kDefault = std::string("No Name");

// One row of the table below. Status and value are separate expectations because they vary
// independently: a default can come back with status 0 (no bytes, an unknown letter) as well as
// with an error status. The label becomes part of the test's name, so it has to be unique and made
// of letters, digits or underscores.
struct ReadCase {
  const char* label;
  const char* store;
  const char* key;
  const char* value_name;
  const char* letter;
  int32_t status;
  Variant value;
};

// GoogleTest finds this through argument-dependent lookup. Without it a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.label; }

class HandOffReadSettingTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(HandOffReadSettingTest, ReadsValueOrKeepsDefaultAndClosesKey) {
  const ReadCase& c = GetParam();
  testing::TempDir temp;
  // kStoreBody starts at its first key with no signature line, so it passes through RegistryExport
  // before it becomes a store file.
  const std::string store_file =
      temp.WriteFile("store.reg", testing::RegistryExport(kStoreBody));
  // The folder is declared before the environment and so is destroyed after it, which keeps the
  // store file in place for as long as the environment exists.
  testing::CountingRegistryEnv env({}, store_file);
  Variant value;
  EXPECT_EQ(ReadSetting(env, c.store, c.key, c.value_name, c.letter, kDefault,
                        &value),
            c.status);
  // The variable starts out default-constructed, so a match with kDefault proves that ReadSetting
  // assigns its output on error paths too.
  EXPECT_EQ(value, c.value);
  // The counts are compared with each other and not with 1, because an unrecognised store opens no
  // key at all.
  EXPECT_EQ(env.opened, env.closed) << "an opened key stays open";
}

// Numbers in the store are little-endian or hexadecimal: dword:00000100 is 0x100, so 256, and
// ffffffff read as a signed 32-bit number is -1. Letter B wants two bytes and tests both: 00,01 is
// 0x0100 and therefore true, which a look at the first byte alone would miss. Data wider than the
// letter allows, four bytes for B or eight for D, gives 234 and the default. MachineOnly exists
// under one root, so the pair of machine cases shows that the store name picks the root.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandOffReadSettingTest,
    ::testing::Values(
        ReadCase{"Text", "HKCU", "SOFTWARE\\QUARVIK2005", "Path", "S", 0,
                 std::string("C:\\Morvane")},
        ReadCase{"NamesInAnyCase", "hkcu", "software\\Quarvik2005", "PATH", "s",
                 0, std::string("C:\\Morvane")},
        ReadCase{"MixedCaseStore", "HkCu", "SOFTWARE\\QUARVIK2005", "Path", "S",
                 0, std::string("C:\\Morvane")},
        ReadCase{"TextWithZero", "HKCU", "SOFTWARE\\QUARVIK2005", "Whole", "S",
                 0, std::string("ABC")},
        ReadCase{"TextWithoutZeroKeepsLastLetter", "HKCU",
                 "SOFTWARE\\QUARVIK2005", "NoZero", "S", 0, std::string("ABC")},
        ReadCase{"NoBytesKeepsDefault", "HKCU", "SOFTWARE\\QUARVIK2005",
                 "Empty", "S", 0, kDefault},
        ReadCase{"Dword", "HKCU", "SOFTWARE\\QUARVIK2005", "Number", "D", 0,
                 int32_t{256}},
        ReadCase{"DwordLowerCase", "HKCU", "SOFTWARE\\QUARVIK2005", "Number",
                 "d", 0, int32_t{256}},
        ReadCase{"DwordSigned", "HKCU", "SOFTWARE\\QUARVIK2005", "Minus", "D",
                 0, int32_t{-1}},
        ReadCase{"FourBytesAsTruthValue", "HKCU", "SOFTWARE\\QUARVIK2005",
                 "Number", "B", 234, kDefault},
        ReadCase{"EightBytesAsNumber", "HKCU", "SOFTWARE\\QUARVIK2005", "Wide",
                 "D", 234, kDefault},
        ReadCase{"TruthValueTrue", "HKCU", "SOFTWARE\\QUARVIK2005", "Word", "B",
                 0, true},
        ReadCase{"TruthValueHighByte", "HKCU", "SOFTWARE\\QUARVIK2005",
                 "HighWord", "b", 0, true},
        ReadCase{"TruthValueFalse", "HKCU", "SOFTWARE\\QUARVIK2005", "WordZero",
                 "B", 0, false},
        ReadCase{"MissingValue", "HKCU", "SOFTWARE\\QUARVIK2005", "Nothing",
                 "S", 2, kDefault},
        ReadCase{"MissingKey", "HKCU", "SOFTWARE\\NOTHING", "Path", "S", 2,
                 kDefault},
        ReadCase{"MachineKeyNotUnderUser", "HKCU", "SOFTWARE\\MachineOnly",
                 "Path", "S", 2, kDefault},
        ReadCase{"MachineKey", "HKLM", "SOFTWARE\\MachineOnly", "Path", "S", 0,
                 std::string("lm")},
        ReadCase{"OtherLetterReadsNothing", "HKCU", "SOFTWARE\\QUARVIK2005",
                 "Path", "X", 0, kDefault},
        ReadCase{"UnrecognisedStore", "HKXX", "SOFTWARE\\QUARVIK2005", "Path",
                 "S", 99, kDefault},
        ReadCase{"EmptyStore", "", "SOFTWARE\\QUARVIK2005", "Path", "S", 99,
                 kDefault}),
    [](const auto& info) { return std::string(info.param.label); });

// Both values hold the five characters C, :, \, M and U+00E5, ten bytes in all, and Zero adds a
// two-byte terminator. They must read alike: dropping the last character without looking at it
// would turn Path into "C:\M".
TEST(HandOffReadSettingTest, TextWithoutZeroUnderVersion5KeepsLastLetter) {
  // Version 5.00 exports hold text as UTF-16LE.
  testing::TempDir temp;
  const std::string store_file =
      temp.WriteFile("store.reg",
                     "Windows Registry Editor Version 5.00\r\n\r\n"
                     "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
                     "\"Path\"=hex(1):43,00,3a,00,5c,00,4d,00,e5,00\r\n"
                     "\"Zero\"=hex(1):43,00,3a,00,5c,00,4d,00,e5,00,00,00\r\n");
  platform::TestEnv env({}, store_file);
  for (const char* name : {"Path", "Zero"}) {
    Variant value;
    EXPECT_EQ(ReadSetting(env, "HKCU", "SOFTWARE\\QUARVIK2005", name, "S",
                          kDefault, &value),
              0);
    // The store's bytes e5,00 are U+00E5, expected here as the UTF-8 pair C3 A5, so text leaves
    // ReadSetting as UTF-8 whatever form the export used.
    EXPECT_EQ(value, Variant(std::string("C:\\M\xC3\xA5"))) << name;
  }
}

// The long name of a root key is not a store name, although the export file uses it. Both counters
// at zero show that the name is rejected before a key is opened or a profile file is read.
TEST(HandOffReadSettingTest, UnrecognisedStoreCallsNothing) {
  platform::TestEnv env;
  Variant value;
  EXPECT_EQ(ReadSetting(env, "HKEY_CURRENT_USER", "SOFTWARE", "Path", "S",
                        kDefault, &value),
            kUnrecognisedStore);
  EXPECT_EQ(value, kDefault);
  EXPECT_EQ(env.registry_opens(), 0);
  EXPECT_EQ(env.profile_reads(), 0);
}

TEST(HandOffReadSettingTest, ErrorDuringQueryClosesKeyAndGivesLastAnswer) {
  testing::TempDir temp;
  const std::string store_file =
      temp.WriteFile("store.reg", testing::RegistryExport(kStoreBody));
  testing::CountingRegistryEnv env({}, store_file);
  // Reading text takes two queries, one for the size and one for the bytes. Raising on the second
  // leaves the answer of the size query as the status, so the caller gets kErrorMoreData and no
  // exception.
  env.raise_on_query = 2;  // the read after the size query
  Variant value;
  EXPECT_EQ(ReadSetting(env, "HKCU", "SOFTWARE\\QUARVIK2005", "Path", "S",
                        kDefault, &value),
            platform::kErrorMoreData);
  EXPECT_EQ(value, kDefault);
  // Exact counts matter here: comparing opened with closed would also pass if the key had not been
  // opened before the failure.
  EXPECT_EQ(env.opened, 1);
  EXPECT_EQ(env.closed, 1);
}

struct HiveCase {
  const char* name;
  int32_t root;
};

// The whole name must match with only its case ignored: a prefix (HKC), a leading blank or the
// long form gives 0. Windows numbers its root keys from 0x80000000 upwards, which are negative as
// int32_t (0x80000001 becomes -2147483647), so 0 is free to mean that the name is no store.
TEST(HandOffParseHiveNameTest, StoreNamesInAnyCase) {
  const HiveCase cases[] = {
      {"HKCU", static_cast<int32_t>(platform::kHkeyCurrentUser)},
      {"hkcu", static_cast<int32_t>(platform::kHkeyCurrentUser)},
      {"HKLM", static_cast<int32_t>(platform::kHkeyLocalMachine)},
      {"hKlM", static_cast<int32_t>(platform::kHkeyLocalMachine)},
      {"HKU", static_cast<int32_t>(platform::kHkeyUsers)},
      {"hku", static_cast<int32_t>(platform::kHkeyUsers)},
      {"HKDD", static_cast<int32_t>(platform::kHkeyDynData)},
      {"HKCC", static_cast<int32_t>(platform::kHkeyCurrentConfig)},
      {"Hkcr", static_cast<int32_t>(platform::kHkeyClassesRoot)},
      {"HKEY_CURRENT_USER", 0},
      {"HKC", 0},
      {" HKCU", 0},
      {"", 0},
  };
  platform::TestEnv env;
  for (const HiveCase& c : cases) {
    EXPECT_EQ(ParseHiveName(env, c.name), c.root) << c.name;
  }
}

// A name that is no root key is tried as a path. An ordinary file gives kProfileFile, while a
// leading dot makes a file hidden and gives 0, as do a folder and a missing file.
TEST(HandOffParseHiveNameTest, OnlyAVisibleFileIsAProfileFile) {
  testing::TempDir temp;
  const std::string file = temp.WriteFile("settings.ini", "[a]\r\nb=c\r\n");
  const std::string hidden = temp.WriteFile(".settings.ini", "[a]\r\n");
  const struct {
    // A std::string and not a char pointer, because one name carries a zero byte at index 3. A
    // pointer would cut its eight bytes down to "bad".
    std::string name;
    int32_t root;
  } cases[] = {
      {file, kProfileFile},
      {hidden, 0},
      {temp.path().string(), 0},  // a folder
      {temp.Sub("missing.ini"), 0},
      {std::string("bad\0name", 8), 0},  // rejected by the file system
  };
  platform::TestEnv env;
  for (const auto& c : cases) {
    EXPECT_EQ(ParseHiveName(env, c.name), c.root) << c.name;
  }
}

TEST(HandOffReadSettingTest, ProfileFileBranch) {
  testing::TempDir temp;
  // Longer than the 254 characters expected back, so the Long case shows where a profile value is
  // cut.
  const std::string long_value(300, 'x');
  // Path is written with blanks around the equals sign and with quotes. The expected text has
  // neither, so both are stripped on reading.
  const std::string file = temp.WriteFile(
      "morvane.ini", "[Morvane]\r\nPath = \"C:\\Morvane\"\r\nLong=" +
                         long_value + "\r\nCount=7\r\n");
  // With letter S the default passes through text, so a missing entry with default 42 gives the
  // string "42" and not a number. With D the file's 7 is ignored in favour of the default 3, still
  // with status 0. Section and entry names match in any case.
  const struct {
    const char* section;
    const char* entry;
    const char* letter;
    Variant default_value;
    Variant value;
  } cases[] = {
      {"Morvane", "Path", "S", kDefault, std::string("C:\\Morvane")},
      {"MORVANE", "path", "s", kDefault, std::string("C:\\Morvane")},
      {"Morvane", "Long", "S", kDefault, std::string(254, 'x')},
      {"Morvane", "Missing", "S", kDefault, kDefault},
      {"Morvane", "Missing", "S", int32_t{42}, std::string("42")},
      {"Other", "Path", "S", kDefault, kDefault},
      // Any other letter reads the number and hands back the default.
      {"Morvane", "Count", "D", int32_t{3}, int32_t{3}},
  };
  platform::TestEnv env;
  // Counts along with the loop: each case must cost exactly one profile read, including those that
  // end with the default.
  int reads = 0;
  for (const auto& c : cases) {
    Variant value;
    EXPECT_EQ(ReadSetting(env, file, c.section, c.entry, c.letter,
                          c.default_value, &value),
              0)
        << c.entry;
    EXPECT_EQ(value, c.value) << c.section << "/" << c.entry;
    EXPECT_EQ(env.profile_reads(), ++reads);
  }
  EXPECT_EQ(env.registry_opens(), 0);
}

// A profile read needs its default as text. Null has no text form, so the call ends before the
// file is read, with the same status as an unknown store and with the Null handed back unchanged.
TEST(HandOffReadSettingTest, ProfileDefaultThatCannotBeTextGives99) {
  testing::TempDir temp;
  const std::string file = temp.WriteFile("morvane.ini", "[Morvane]\r\n");
  platform::TestEnv env;
  Variant value;
  EXPECT_EQ(
      ReadSetting(env, file, "Morvane", "Path", "S", platform::Null{}, &value),
      kUnrecognisedStore);
  EXPECT_EQ(value, Variant(platform::Null{}));
  EXPECT_EQ(env.profile_reads(), 0);
}

}  // namespace
}  // namespace quarvik::hand_off
