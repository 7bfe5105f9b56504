// SPDX-License-Identifier: MIT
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
#include "library/identifiers.h"
#include "library/server.h"
#include "platform/test_env.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace quarvik::library {
namespace {

// Registers the library's classes and type library in registry store files, then checks what those
// files hold and that unregistering puts them back. StoreCases supplies stores in several
// encodings and layouts, and the parameterised fixture writes one into a temp folder. A TestEnv
// opened on that path does the registering, and later ones on the same path read it back through
// ReadText and KeyExists, so the checks see what reached the file and not what an earlier
// environment remembered. The last two tests run without a prepared store: one has to be created,
// the other cannot be written.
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
  // Asked first without a buffer, the query reports only type and size, and the second call fills
  // a string of that size. A value of another type is treated like a missing one and gives
  // nullopt.
  if (env.RegQueryValueEx(key, name, &type, nullptr, &size) == 0 &&
      type == platform::kRegSz) {
    // The size may count a terminating null, which is trimmed below: the two bytes '0' and null
    // come back as "0" and compare equal to plain text.
    std::string data(size, '\0');
    if (env.RegQueryValueEx(key, name, &type,
                            reinterpret_cast<uint8_t*>(data.data()),
                            &size) == 0) {
      while (!data.empty() && data.back() == '\0') data.pop_back();
      text = data;
    }
  }
  // Reached whether or not the value was found, so an opened key is closed on every path.
  env.RegCloseKey(key);
  return text;
}

// Only opening is tried, so a key without a default value counts as present here, while ReadText
// would give nullopt for it.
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

// The ending also follows the last line. As that line is empty, the text closes with a blank line,
// and one list of lines can serve for both CR LF and bare LF files.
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
  // The exact file content, including any byte order mark, because the tests compare the store
  // byte for byte.
  std::string bytes;
};

void PrintTo(const StoreCase& c, std::ostream* out) { *out << c.label; }

// A store as regedit exports a piece of the classes root: every key with
// its own block, parents included (so TypeLib, Interface and CLSID exist
// before registration and must outlive it), another library's type library
// and interface, values of several types.
const char* const kExportedKeys[][3] = {
    {"HKEY_CLASSES_ROOT\\CLSID", nullptr, nullptr},
    {"HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}",
     "@=\"Other.Class\"", "\"AppID\"=hex(2):25,00,41,00,00,00"},
    {"HKEY_CLASSES_ROOT\\Interface", nullptr, nullptr},
    {"HKEY_CLASSES_ROOT\\Interface\\{22222222-3333-4444-5555-666666666666}",
     "@=\"_Other\"", nullptr},
    {"HKEY_CLASSES_ROOT\\Quarvik2005ArcGIS.clsMorvaneExtOld", "@=\"kept\"",
     nullptr},
    {"HKEY_CLASSES_ROOT\\TypeLib", nullptr, nullptr},
    {"HKEY_CLASSES_ROOT\\TypeLib\\{33333333-4444-5555-6666-777777777777}",
     nullptr, nullptr},
    {"HKEY_CLASSES_ROOT\\TypeLib\\{33333333-4444-5555-6666-777777777777}"
     "\\2.1",
     "@=\"OtherLib\"", "\"Flags\"=dword:00000004"},
};

enum class ExportForm {
  // Windows' regedit, and Wine's (the same bytes, as Wine 8 writes them):
  // UTF-16LE with its mark, CR LF, a blank line after the header and after
  // each block.
  kRegedit,
  // The older REGEDIT4 header, in the ANSI code page.
  kRegedit4,
  // Blocks each preceded by a blank line, the file ending on a value line.
  kEndingOnAValue,
};

// Lays out the same keys in each form; what differs is the header, the encoding and where blank
// lines stand.
std::string RegeditExport(ExportForm form) {
  std::string text = form == ExportForm::kRegedit4
                         ? "REGEDIT4\r\n"
                         : "Windows Registry Editor Version 5.00\r\n";
  if (form != ExportForm::kEndingOnAValue) text += "\r\n";
  for (const auto& key : kExportedKeys) {
    // Putting the blank line before each block instead of after it leaves nothing behind the last
    // value, so the file ends with the "Flags" line and its CR LF. Keys added to such a file have
    // no separating blank line to build on.
    if (form == ExportForm::kEndingOnAValue) text += "\r\n";
    text += std::string("[") + key[0] + "]\r\n";
    // Entries 1 and 2 are value lines and may be null. A key with neither, such as TypeLib,
    // becomes a block of just its bracketed name.
    for (int i = 1; i < 3; ++i) {
      if (key[i] != nullptr) text += std::string(key[i]) + "\r\n";
    }
    if (form != ExportForm::kEndingOnAValue) text += "\r\n";
  }
  // Only the REGEDIT4 form stays in single bytes; the other two are converted to UTF-16LE behind
  // the mark FF FE.
  return form == ExportForm::kRegedit4
             ? text
             : "\xFF\xFE" + platform::Utf8ToUtf16Le(text);
}

std::vector<StoreCase> StoreCases() {
  const std::string utf8 =
      Join(kVersion5Lines, std::size(kVersion5Lines), "\r\n");
  std::string regedit4 = utf8;
  // Only the header at offset 0 is swapped, 36 characters for 8, so the keys and values stay
  // identical to the UTF-8 case.
  regedit4.replace(0,
                   std::string("Windows Registry Editor Version 5.00").size(),
                   "REGEDIT4");
  return {
      {"Utf8Version5", utf8},
      {"Utf16Version5", "\xFF\xFE" + platform::Utf8ToUtf16Le(utf8)},
      {"Regedit4", regedit4},
      {"BareLineFeeds", Join(kVersion5Lines, std::size(kVersion5Lines), "\n")},
      {"RegeditExport", RegeditExport(ExportForm::kRegedit)},
      {"Regedit4Export", RegeditExport(ExportForm::kRegedit4)},
      {"EndingOnAValueLine", RegeditExport(ExportForm::kEndingOnAValue)},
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
  ASSERT_EQ(RegisterTypeLibrary(env, kLibraryPath), 0);

  // A fresh platform reads what reached the file.
  platform::TestEnv reread({}, path);
  for (const ClassInfo& info : ClassTable()) {
    const std::string prog_id(info.prog_id);
    const std::string class_key = "CLSID\\" + std::string(info.clsid);
    // The links must hold in both directions: the prog id leads to the class id, and the class
    // id's ProgID key leads back. A host that starts from a prog id follows the first link and
    // then reads InprocServer32 to find the library.
    EXPECT_EQ(ReadText(reread, prog_id + "\\CLSID"), std::string(info.clsid));
    EXPECT_EQ(ReadText(reread, class_key + "\\InprocServer32"),
              std::string(kLibraryPath));
    EXPECT_EQ(
        ReadText(reread, class_key + "\\InprocServer32", "ThreadingModel"),
        "Apartment");
    EXPECT_EQ(ReadText(reread, class_key + "\\ProgID"), prog_id);
    EXPECT_EQ(ReadText(reread, class_key), prog_id);
    EXPECT_EQ(ReadText(reread, class_key + "\\TypeLib"),
              std::string(kTypeLibId));
    EXPECT_EQ(ReadText(reread, class_key + "\\Version"), "1.0");
  }
  // This neighbour's name begins with a registered prog id, so code that matched keys by prefix
  // would disturb it.
  EXPECT_EQ(ReadText(reread, "Quarvik2005ArcGIS.clsMorvaneExtOld"), "kept");

  const std::string lib = "TypeLib\\" + std::string(kTypeLibId) + "\\1.0";
  EXPECT_EQ(ReadText(reread, lib), "Quarvik2005ArcGIS");
  EXPECT_EQ(ReadText(reread, lib + "\\409\\win32"), std::string(kLibraryPath));
  EXPECT_EQ(ReadText(reread, lib + "\\FLAGS"), "0");
  // The expected folder is the library path up to its last slash, with the space in it kept.
  EXPECT_EQ(ReadText(reread, lib + "\\HELPDIR"), "/opt/quarvik 2005/lib");
  // Each class has one interface of its own, so the two tables must be equally long; a class added
  // to only one of them stops the test here.
  ASSERT_EQ(std::size(kOwnInterfaces), ClassTable().size());
  for (const OwnInterface& own : kOwnInterfaces) {
    const std::string key = "Interface\\" + std::string(own.iid);
    EXPECT_EQ(ReadText(reread, key), std::string(own.name));
    EXPECT_EQ(ReadText(reread, key + "\\ProxyStubClsid32"),
              "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(ReadText(reread, key + "\\ProxyStubClsid"),
              "{00020424-0000-0000-C000-000000000046}");
    EXPECT_EQ(ReadText(reread, key + "\\TypeLib"), std::string(kTypeLibId));
    EXPECT_EQ(ReadText(reread, key + "\\TypeLib", "Version"), "1.0");
  }
}

TEST_P(RegistrationTest, UnregisterGivesBackTheStoreByteForByte) {
  const std::string path = WriteStore();
  // Has to be read before any registration, as it is the reference for the final comparison.
  const std::string before = testing::TempDir::ReadFile(path);
  {
    platform::TestEnv env({}, path);
    // Each stage has its own block and its own TestEnv, so unregistering cannot lean on anything
    // the registering environment held in memory and must work from the file.
    hand_off::ActionContext library{&env, {}};
    ASSERT_EQ(RegisterServer(library, kLibraryPath), kSOk);
    // Registering again changes nothing that unregistering cannot undo.
    ASSERT_EQ(RegisterServer(library, kLibraryPath), kSOk);
  }
  // Without this check a registration that wrote nothing would pass the final comparison.
  ASSERT_NE(testing::TempDir::ReadFile(path), before);
  {
    // In between, the type library's keys are in the store.
    platform::TestEnv env({}, path);
    EXPECT_EQ(ReadText(env, "TypeLib\\" + std::string(kTypeLibId) + "\\1.0"),
              "Quarvik2005ArcGIS");
    EXPECT_EQ(ReadText(env, "Interface\\" + std::string(kIidClsExtToolBar)),
              "_clsExtToolBar");
    EXPECT_EQ(
        ReadText(env, "CLSID\\" + std::string(kClsidExtToolBar) + "\\TypeLib"),
        std::string(kTypeLibId));
  }
  {
    platform::TestEnv env({}, path);
    hand_off::ActionContext library{&env, {}};
    ASSERT_EQ(UnregisterServer(library), kSOk);
    EXPECT_FALSE(KeyExists(env, std::string(kProgIdMorvaneExt)));
    EXPECT_FALSE(KeyExists(env, "TypeLib\\" + std::string(kTypeLibId)));
    // Removing the library's own keys must spare both the neighbour with the longer name and the
    // other class under the shared CLSID key.
    EXPECT_TRUE(KeyExists(env, "Quarvik2005ArcGIS.clsMorvaneExtOld"));
    EXPECT_TRUE(
        KeyExists(env, "CLSID\\{11111111-2222-3333-4444-555555555555}"));
  }
  // Comparing bytes also covers encoding, line ends, blank lines and key order, which reading
  // values back would not show.
  EXPECT_EQ(testing::TempDir::ReadFile(path), before);
}

TEST_P(RegistrationTest, UnregisterWithoutRegistrationLeavesTheStore) {
  const std::string path = WriteStore();
  const std::string before = testing::TempDir::ReadFile(path);
  platform::TestEnv env({}, path);
  hand_off::ActionContext library{&env, {}};
  // Finding nothing to remove counts as success, and the file must not come back rewritten in
  // another encoding or layout.
  EXPECT_EQ(UnregisterServer(library), kSOk);
  EXPECT_EQ(testing::TempDir::ReadFile(path), before);
}

// Seven stores times three parameterised tests give 21 runs, each with its own fixture and so its
// own temp folder member.
INSTANTIATE_TEST_SUITE_P(Stores, RegistrationTest,
                         ::testing::ValuesIn(StoreCases()),
                         [](const auto& info) {
                           return std::string(info.param.label);
                         });

TEST(RegistrationServerTest, MissingStoreIsCreatedAndEmptiedAgain) {
  testing::TempDir temp;
  // The test writes nothing at this path beforehand, so registering has to bring the store into
  // being.
  const std::string path = temp.Sub("new/store.reg");
  platform::TestEnv env({}, path);
  hand_off::ActionContext library{&env, {}};
  ASSERT_EQ(RegisterServer(library, kLibraryPath), kSOk);
  // Confirms that registration took effect, so that the missing keys checked later mean removal.
  // There was no original file here, so keys are looked up instead of comparing bytes.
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
  // The upper half of such an HRESULT marks a failure of the Win32 facility and the lower 16 bits
  // carry the status: status 5 would give 0x80070005. Masking the lower half leaves the particular
  // status open, as it may depend on how the write fails.
  EXPECT_EQ(static_cast<uint32_t>(result) & 0xFFFF0000u, 0x80070000u)
      << "a Win32 status as HRESULT";
  // The failed save must not have replaced or altered the file standing in the folder's place.
  EXPECT_EQ(testing::TempDir::ReadFile(temp.Sub("blocker")), "not a folder");
}

}  // namespace
}  // namespace quarvik::library
