// Self-registration into the store's classes root, and its removal, on
// store files in a temp folder.
#include "library/registration.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "library/classes.h"
#include "library/entry_points.h"
#include "library/server.h"
#include "platform/test_env.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace quarvik::library {
namespace {

constexpr std::string_view kLibraryPath =
    "/opt/quarvik 2005/lib/libQuarvik2005ArcGIS.so";

// The default value (or `name`) of a classes-root key as text, or nullopt.
std::optional<std::string> ReadText(platform::Env& env,
                                    const std::string& sub_key,
                                    std::string_view name = "") {
  platform::RegKey key = 0;
  if (env.RegOpenKeyEx(platform::kHkeyClassesRoot, sub_key, &key) != 0) {
    return std::nullopt;
  }
  uint32_t type = 0;
  uint32_t size = 0;
  std::optional<std::string> text;
  if (env.RegQueryValueEx(key, name, &type, nullptr, &size) == 0 &&
      type == platform::kRegSz) {
    std::string data(size, '\0');
    if (env.RegQueryValueEx(key, name, &type,
                            reinterpret_cast<uint8_t*>(data.data()),
                            &size) == 0) {
      while (!data.empty() && data.back() == '\0') data.pop_back();
      text = data;
    }
  }
  env.RegCloseKey(key);
  return text;
}

bool KeyExists(platform::Env& env, const std::string& sub_key) {
  platform::RegKey key = 0;
  if (env.RegOpenKeyEx(platform::kHkeyClassesRoot, sub_key, &key) != 0) {
    return false;
  }
  env.RegCloseKey(key);
  return true;
}

// Store files as other programs leave them: each holds neighbours that
// registration must not touch, one of them a key whose name begins with a
// prog id of the library.
const char* const kVersion5Lines[] = {
    "Windows Registry Editor Version 5.00",
    "",
    "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]",
    "\"Path\"=\"C:\\\\Program Files\\\\Quarvik2005\"",
    "",
    "[HKEY_CLASSES_ROOT\\Quarvik2005ArcGIS.clsMorvaneExtOld]",
    "@=\"kept\"",
    "",
    "[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}]",
    "@=\"Other.Class\"",
    "",
};

std::string Join(const char* const* lines, size_t count, std::string_view end) {
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    text += lines[i];
    text += end;
  }
  return text;
}

struct StoreCase {
  const char* label;
  std::string bytes;
};

std::vector<StoreCase> StoreCases() {
  const std::string utf8 =
      Join(kVersion5Lines, std::size(kVersion5Lines), "\r\n");
  std::string regedit4 = utf8;
  regedit4.replace(0,
                   std::string("Windows Registry Editor Version 5.00").size(),
                   "REGEDIT4");
  return {
      {"Utf8Version5", utf8},
      {"Utf16Version5", "\xFF\xFE" + platform::Utf8ToUtf16Le(utf8)},
      {"Regedit4", regedit4},
      {"BareLineFeeds", Join(kVersion5Lines, std::size(kVersion5Lines), "\n")},
  };
}

class RegistrationTest : public ::testing::TestWithParam<StoreCase> {
 protected:
  std::string WriteStore() {
    return temp_.WriteFile("store.reg", GetParam().bytes);
  }
  testing::TempDir temp_;
};

TEST_P(RegistrationTest, WritesEachProgIdAndClassIdAndReadsBack) {
  const std::string path = WriteStore();
  platform::TestEnv env({}, path);
  ASSERT_EQ(RegisterClasses(env, ClassTable(), kLibraryPath), 0);

  // A fresh platform reads what reached the file.
  platform::TestEnv reread({}, path);
  for (const ClassInfo& info : ClassTable()) {
    const std::string prog_id(info.prog_id);
    const std::string class_key = "CLSID\\" + std::string(info.clsid);
    EXPECT_EQ(ReadText(reread, prog_id + "\\CLSID"), std::string(info.clsid));
    EXPECT_EQ(ReadText(reread, class_key + "\\InprocServer32"),
              std::string(kLibraryPath));
    EXPECT_EQ(
        ReadText(reread, class_key + "\\InprocServer32", "ThreadingModel"),
        "Apartment");
    EXPECT_EQ(ReadText(reread, class_key + "\\ProgID"), prog_id);
    EXPECT_EQ(ReadText(reread, class_key), prog_id);
  }
  EXPECT_EQ(ReadText(reread, "Quarvik2005ArcGIS.clsMorvaneExtOld"), "kept");
}

TEST_P(RegistrationTest, UnregisterGivesBackTheStoreByteForByte) {
  const std::string path = WriteStore();
  const std::string before = testing::TempDir::ReadFile(path);
  {
    platform::TestEnv env({}, path);
    ASSERT_EQ(RegisterClasses(env, ClassTable(), kLibraryPath), 0);
    // Registering again changes nothing that unregistering cannot undo.
    ASSERT_EQ(RegisterClasses(env, ClassTable(), kLibraryPath), 0);
  }
  ASSERT_NE(testing::TempDir::ReadFile(path), before);
  {
    platform::TestEnv env({}, path);
    ASSERT_EQ(UnregisterClasses(env, ClassTable()), 0);
    EXPECT_FALSE(KeyExists(env, std::string(kProgIdMorvaneExt)));
    EXPECT_TRUE(KeyExists(env, "Quarvik2005ArcGIS.clsMorvaneExtOld"));
    EXPECT_TRUE(
        KeyExists(env, "CLSID\\{11111111-2222-3333-4444-555555555555}"));
  }
  EXPECT_EQ(testing::TempDir::ReadFile(path), before);
}

TEST_P(RegistrationTest, UnregisterWithoutRegistrationLeavesTheStore) {
  const std::string path = WriteStore();
  const std::string before = testing::TempDir::ReadFile(path);
  platform::TestEnv env({}, path);
  EXPECT_EQ(UnregisterClasses(env, ClassTable()), 0);
  EXPECT_EQ(testing::TempDir::ReadFile(path), before);
}

INSTANTIATE_TEST_SUITE_P(Stores, RegistrationTest,
                         ::testing::ValuesIn(StoreCases()),
                         [](const auto& info) {
                           return std::string(info.param.label);
                         });

TEST(RegistrationServerTest, MissingStoreIsCreatedAndEmptiedAgain) {
  testing::TempDir temp;
  const std::string path = temp.Sub("new/store.reg");
  platform::TestEnv env({}, path);
  hand_off::ActionContext library{&env, {}};
  ASSERT_EQ(RegisterServer(library, kLibraryPath), kSOk);
  ASSERT_EQ(ReadText(env, std::string(kProgIdExtMenuBar) + "\\CLSID"),
            std::string(kClsidExtMenuBar));
  ASSERT_EQ(UnregisterServer(library), kSOk);
  platform::TestEnv reread({}, path);
  for (const ClassInfo& info : ClassTable()) {
    EXPECT_FALSE(KeyExists(reread, std::string(info.prog_id)));
    EXPECT_FALSE(KeyExists(reread, "CLSID\\" + std::string(info.clsid)));
  }
}

TEST(RegistrationServerTest, StoreThatCannotBeWrittenFailsWithItsStatus) {
  testing::TempDir temp;
  // The store's folder is a plain file: nothing can be saved under it.
  temp.WriteFile("blocker", "not a folder");
  const std::string path = temp.Sub("blocker/store.reg");
  platform::TestEnv env({}, path);
  hand_off::ActionContext library{&env, {}};
  const int32_t result = RegisterServer(library, kLibraryPath);
  EXPECT_NE(result, kSOk);
  EXPECT_EQ(static_cast<uint32_t>(result) & 0xFFFF0000u, 0x80070000u)
      << "a Win32 status as HRESULT";
  EXPECT_EQ(testing::TempDir::ReadFile(temp.Sub("blocker")), "not a folder");
}

}  // namespace
}  // namespace quarvik::library
