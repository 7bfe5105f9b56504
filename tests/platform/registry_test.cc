// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/error.h"
#ifndef _WIN32
#include "platform/posix/posix_env.h"
#endif
#include "platform/registry_file.h"
#include "platform/test_env.h"
#include "platform/text.h"
#include "support/temp_dir.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::TempDir;

// Puts the little-endian byte-order mark in front of the converted text. Used for the stores the
// tests read and for the bytes a written store is compared with.
std::string Utf16File(const std::string& utf8) {
  return "\xFF\xFE" + Utf8ToUtf16Le(utf8);
}

struct Answer {
  int32_t status = -1;
  uint32_t type = 0;
  // Stays empty when the open fails, the value is missing or the value has no bytes.
  std::string data;
};

// Opens the key, reads the value in two steps as the settings reader does
// (the size first, then the bytes) and closes the key.
Answer Read(Env& env, RegKey root, std::string_view key,
            std::string_view name) {
  Answer answer;
  RegKey handle = 0;
  answer.status = env.RegOpenKeyEx(root, key, &handle);
  if (answer.status != kErrorSuccess) return answer;
  uint32_t size = 0;
  // The probe gives the query a real address with a size of 0. A null pointer would make it
  // succeed with the size alone, so the "more data" branch below would not run and the bytes would
  // not be fetched.
  uint8_t probe = 0;
  answer.status =
      env.RegQueryValueEx(handle, name, &answer.type, &probe, &size);
  // A value of no bytes already succeeds in the first step, so there is nothing more to fetch.
  if (answer.status == kErrorMoreData) {
    std::string buffer(size, '\0');
    answer.status =
        env.RegQueryValueEx(handle, name, &answer.type,
                            reinterpret_cast<uint8_t*>(buffer.data()), &size);
    buffer.resize(size);
    answer.data = buffer;
  }
  EXPECT_EQ(env.RegCloseKey(handle), kErrorSuccess);
  return answer;
}

// In this version hex(1) and hex(2) list text as UTF-16, two bytes a character: 43,00,3a,00 is
// "C:" without a zero. A backslash at the end of a line continues the value on the next one. The
// "Gone" key is added and then removed by the section that starts with a minus.
const char kVersion5Text[] =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; exported from the office machine\r\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
    "\"Path\"=\"C:\\\\Quarvik 2005\\\\\"\r\n"
    "@=\"Quarvik \\\"suite\\\"\"\r\n"
    "\"Count\"=dword:00000100\r\n"
    "\"Bytes\"=hex:01,02,\\\r\n"
    "  03,04\r\n"
    "\"NoZero\"=hex(1):43,00,3a,00\r\n"
    "\"Expand\"=hex(2):25,00,41,00,25,00,00,00\r\n"
    "\"Broken\"=nonsense\r\n"
    "\"Letters\"=\"\xC3\x86r\xC3\xB8\"\r\n"
    "\r\n"
    "[HKEY_NOWHERE\\SOFTWARE\\QUARVIK2005]\r\n"
    "\"Bad\"=\"root\"\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\r\n"
    "\"x\"=\"1\"\r\n"
    "\r\n"
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\r\n"
    "\r\n";

// The older format: lines end in LF, the text is in the ANSI code page, and hex(1) has one byte
// per character, so 41,42 is "AB".
const char kRegedit4Text[] =
    "REGEDIT4\n"
    "\n"
    "[HKEY_CURRENT_USER\\Software\\Quarvik2005]\n"
    "\"Path\"=\"C:\\\\\xC6r\xF8\"\n"  // Windows-1252 bytes
    "\"NoZero\"=hex(1):41,42\n"
    "\n";

struct ParseCase {
  // Names the case in failure messages.
  const char* what;
  std::string file;
  RegKey root;
  const char* key;
  const char* name;
  int32_t status;
  uint32_t type;
  std::string data;
};

TEST(PlatformRegistryStore, ParseCases) {
  const std::string v5 = kVersion5Text;
  const std::string utf16 = Utf16File(v5);
  const std::string r4 = kRegedit4Text;
  const RegKey hkcu = kHkeyCurrentUser;
  // The length is given because the text ends in a zero that a plain literal would drop: 16
  // characters and the zero make 17.
  const std::string path_text("C:\\Quarvik 2005\\\0", 17);
  // The malformed "Broken" line is skipped alone, and "Letters" after it is still read. Count's
  // 0x100 comes back as the bytes 0, 1, 0, 0. The file without a header line and the binary file
  // hold no keys, so they give 2 and not an error of their own.
  const ParseCase cases[] = {
      {"UTF-16 text", utf16, hkcu, "SOFTWARE\\QUARVIK2005", "Path", 0, kRegSz,
       path_text},
      {"UTF-8 text", v5, hkcu, "SOFTWARE\\QUARVIK2005", "Path", 0, kRegSz,
       path_text},
      {"names without case", utf16, hkcu, "software\\Quarvik2005", "PATH", 0,
       kRegSz, path_text},
      {"default value", utf16, hkcu, "SOFTWARE\\QUARVIK2005", "", 0, kRegSz,
       std::string("Quarvik \"suite\"\0", 16)},
      {"dword", utf16, hkcu, "SOFTWARE\\QUARVIK2005", "count", 0, kRegDword,
       std::string("\0\1\0\0", 4)},
      {"continued hex", utf16, hkcu, "SOFTWARE\\QUARVIK2005", "Bytes", 0,
       kRegBinary, "\1\2\3\4"},
      {"text without zero", utf16, hkcu, "SOFTWARE\\QUARVIK2005", "NoZero", 0,
       kRegSz, "C:"},
      {"expand text", utf16, hkcu, "SOFTWARE\\QUARVIK2005", "Expand", 0,
       kRegExpandSz, std::string("%A%\0", 4)},
      {"letters", utf16, hkcu, "SOFTWARE\\QUARVIK2005", "Letters", 0, kRegSz,
       std::string("Ærø\0", 6)},
      {"malformed line skipped", utf16, hkcu, "SOFTWARE\\QUARVIK2005", "Broken",
       2, 0, ""},
      {"missing value", utf16, hkcu, "SOFTWARE\\QUARVIK2005", "Other", 2, 0,
       ""},
      {"missing key", utf16, hkcu, "SOFTWARE\\Other", "Path", 2, 0, ""},
      {"machine key is not the user's", utf16, kHkeyLocalMachine,
       "SOFTWARE\\QUARVIK2005", "Path", 2, 0, ""},
      {"deleted key", utf16, kHkeyLocalMachine, "SOFTWARE\\Gone", "x", 2, 0,
       ""},
      {"parent key exists", utf16, hkcu, "Software", "Path", 2, 0, ""},
      {"ANSI text", r4, hkcu, "SOFTWARE\\QUARVIK2005", "Path", 0, kRegSz,
       std::string("C:\\Ærø\0", 9)},
      {"ANSI without zero", r4, hkcu, "SOFTWARE\\QUARVIK2005", "NoZero", 0,
       kRegSz, "AB"},
      {"not an export",
       "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
       "\"Path\"=\"C:\\\\\"\r\n",
       hkcu, "SOFTWARE\\QUARVIK2005", "Path", 2, 0, ""},
      {"binary file",
       std::string("\x7F"
                   "ELF\0\0\x01",
                   7),
       hkcu, "SOFTWARE", "", 2, 0, ""},
  };
  TempDir dir;
  for (const ParseCase& c : cases) {
    // Each case overwrites the same file and reads it through a new environment, so nothing is
    // carried over from the case before.
    const std::string path = dir.WriteFile("store.reg", c.file);
    TestEnv env({}, path);
    const Answer answer = Read(env, c.root, c.key, c.name);
    EXPECT_EQ(answer.status, c.status) << c.what;
    // A failed read has no type or data worth comparing.
    if (c.status == 0) {
      EXPECT_EQ(answer.type, c.type) << c.what;
      EXPECT_EQ(answer.data, c.data) << c.what;
    }
  }
}

TEST(PlatformRegistryStore, SizesHandlesAndStates) {
  TempDir dir;
  const std::string path = dir.WriteFile("store.reg", Utf16File(kVersion5Text));
  auto env = std::make_unique<TestEnv>(RegionalSettings{}, path);
  RegKey key = 0;
  ASSERT_EQ(env->RegOpenKeyEx(kHkeyCurrentUser, "SOFTWARE\\QUARVIK2005", &key),
            0);
  uint32_t size = 0;
  uint32_t type = 0;
  EXPECT_EQ(env->RegQueryValueEx(key, "Path", &type, nullptr, &size), 0);
  EXPECT_EQ(size, 17u);
  uint8_t small[4] = {};
  // Set again before the call, as the previous one left 17 in it; the call would otherwise be told
  // of 17 bytes in an array of 4.
  size = sizeof small;
  EXPECT_EQ(env->RegQueryValueEx(key, "Path", &type, small, &size),
            kErrorMoreData);
  // On "more data" the size is what the whole value needs, so the caller can allocate it and ask
  // again.
  EXPECT_EQ(size, 17u);
  uint8_t two[2] = {};
  size = sizeof two;
  EXPECT_EQ(env->RegQueryValueEx(key, "Count", &type, two, &size),
            kErrorMoreData);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(env->RegCloseKey(key), 0);
  // A closed handle is no longer valid: closing it again and reading through it both fail.
  EXPECT_EQ(env->RegCloseKey(key), kErrorInvalidHandle);
  EXPECT_EQ(env->RegQueryValueEx(key, "Path", &type, nullptr, &size),
            kErrorInvalidHandle);
  // A number that no open call gave out is refused before any key is looked up.
  EXPECT_EQ(env->RegOpenKeyEx(0x1234, "x", &key), kErrorInvalidHandle);
  // A key opened below an open key.
  RegKey software = 0;
  // The file has no section for "Software" itself; the key exists as the parent of the one listed.
  ASSERT_EQ(env->RegOpenKeyEx(kHkeyCurrentUser, "Software", &software), 0);
  // The name is relative to the open key and in another letter case than in the file.
  ASSERT_EQ(env->RegOpenKeyEx(software, "quarvik2005", &key), 0);
  EXPECT_EQ(env->RegQueryValueEx(key, "Path", &type, nullptr, &size), 0);
  env->RegCloseKey(key);
  env->RegCloseKey(software);

  EXPECT_EQ(GetStoreFileState(path), StoreFileState::kRegistryExport);
  EXPECT_EQ(GetStoreFileState(dir.Sub("none.reg")), StoreFileState::kMissing);
  EXPECT_EQ(GetStoreFileState(dir.WriteFile("x.reg", "hello\r\n")),
            StoreFileState::kNotRegistryExport);
  // A folder exists but cannot be read as a file, which is kept apart from a missing file and from
  // one of another kind.
  EXPECT_EQ(GetStoreFileState(dir.path().string()),
            StoreFileState::kUnreadable);
}

TEST(PlatformRegistryStore, UnreadableAndForeignStores) {
  TempDir dir;
  // A folder where the store file should be cannot be read.
  TestEnv unreadable({}, dir.path().string());
  RegKey key = 0;
  // "Access denied" and not "not found", so that a store that cannot be read is not taken for an
  // empty one.
  EXPECT_EQ(unreadable.RegOpenKeyEx(kHkeyCurrentUser, "SOFTWARE", &key),
            kErrorAccessDenied);
  EXPECT_EQ(unreadable.RegCreateKeyEx(kHkeyClassesRoot, "X", &key),
            kErrorAccessDenied);
#ifndef _WIN32
  try {
    NewPosixEnv({dir.path().string(), {}, {}, {}, {}});
    // Reached only when the constructor did not throw; without this line the test would pass in
    // that case.
    ADD_FAILURE() << "an unreadable store was accepted";
  } catch (const RuntimeError& e) {
    EXPECT_EQ(e.number(), kPermissionDenied);
  }
#endif
  // A file of another kind is never overwritten.
  const std::string foreign = dir.WriteFile("notes.txt", "my notes\n");
  TestEnv env({}, foreign);
  EXPECT_EQ(env.RegCreateKeyEx(kHkeyClassesRoot, "X", &key),
            kErrorAccessDenied);
  // The refused create must also leave the file's bytes as they were.
  EXPECT_EQ(TempDir::ReadFile(foreign), "my notes\n");
}

// The keys self-registration adds, then removes again.
void Register(Env& env) {
  RegKey key = 0;
  // Creates the parent key in the same call; Unregister later deletes from that parent, which
  // takes CLSID with it.
  ASSERT_EQ(env.RegCreateKeyEx(kHkeyClassesRoot,
                               "Quarvik2005ArcGIS.clsMorvaneExt\\CLSID", &key),
            0);
  // The lengths in this function count the terminating zero: 27 characters of the identifier and
  // one zero make 28.
  ASSERT_EQ(env.RegSetValueEx(key, "", kRegSz,
                              std::string("{6A3B0D1E-0000-4000-8000-1}\0", 28)),
            0);
  env.RegCloseKey(key);
  ASSERT_EQ(env.RegCreateKeyEx(
                kHkeyClassesRoot,
                "CLSID\\{6A3B0D1E-0000-4000-8000-1}\\InprocServer32", &key),
            0);
  ASSERT_EQ(env.RegSetValueEx(key, "", kRegSz,
                              std::string("/opt/quarvik/libQuarvik2005ArcGIS."
                                          "so\0",
                                          37)),
            0);
  ASSERT_EQ(env.RegSetValueEx(key, "ThreadingModel", kRegSz,
                              std::string("Apartment\0", 10)),
            0);
  ASSERT_EQ(env.RegSetValueEx(key, "Bin", kRegBinary, std::string(100, '\x5A')),
            0);
  // Setting a value again replaces it where it stands.
  ASSERT_EQ(env.RegSetValueEx(key, "threadingmodel", kRegSz,
                              std::string("Both\0", 5)),
            0);
  env.RegCloseKey(key);
}

void Unregister(Env& env) {
  EXPECT_EQ(
      env.RegDeleteTree(kHkeyClassesRoot, "Quarvik2005ArcGIS.clsMorvaneExt"),
      0);
  EXPECT_EQ(
      env.RegDeleteTree(kHkeyClassesRoot, "CLSID\\{6A3B0D1E-0000-4000-8000-1}"),
      0);
  // Deleting the same tree again must report it missing, which shows that the call before really
  // removed it.
  EXPECT_EQ(
      env.RegDeleteTree(kHkeyClassesRoot, "CLSID\\{6A3B0D1E-0000-4000-8000-1}"),
      kErrorFileNotFound);
}

// The store must keep whatever it does not change: comments, malformed lines, unknown roots,
// encoding, line endings and a missing line end at the end of the file. Register followed by
// Unregister therefore has to restore the file byte for byte.
TEST(PlatformRegistryStore, AddThenDeleteGivesBackTheOriginalBytes) {
  const struct {
    const char* what;
    std::string original;
    // True deletes through a second environment that knows the changes from the file alone; false
    // deletes through the one that made them.
    bool fresh_env_for_delete;
  } cases[] = {
      {"Version 5.00 in UTF-16LE", Utf16File(kVersion5Text), true},
      {"Version 5.00 in UTF-8 with BOM",
       "\xEF\xBB\xBF" + std::string(kVersion5Text), true},
      {"REGEDIT4 in Windows-1252, LF", kRegedit4Text, true},
      {"ending on a value line",
       "Windows Registry Editor Version "
       "5.00\r\n\r\n[HKEY_CLASSES_ROOT\\.shp]\r\n"
       "@=\"shape\"\r\n",
       true},
      {"no blank line at the end",
       "Windows Registry Editor Version "
       "5.00\r\n\r\n[HKEY_CLASSES_ROOT\\.shp]\r\n"
       "@=\"shape\"",
       false},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string path = dir.WriteFile("store.reg", c.original);
    {
      TestEnv env({}, path);
      Register(env);
      // Without this check the final comparison would also pass if Register had written nothing.
      EXPECT_NE(TempDir::ReadFile(path), c.original) << c.what;
      if (!c.fresh_env_for_delete) Unregister(env);
    }
    if (c.fresh_env_for_delete) {
      // Another session reads what the first one wrote.
      TestEnv env({}, path);
      const Answer model =
          Read(env, kHkeyClassesRoot,
               "CLSID\\{6A3B0D1E-0000-4000-8000-1}\\InprocServer32",
               "ThreadingModel");
      EXPECT_EQ(model.status, 0) << c.what;
      // "Both" shows that the second setting replaced "Apartment" in the file as well.
      EXPECT_EQ(model.data, std::string("Both\0", 5)) << c.what;
      const Answer bin =
          Read(env, kHkeyClassesRoot,
               "CLSID\\{6A3B0D1E-0000-4000-8000-1}\\InprocServer32", "Bin");
      // All 100 bytes must come back from the file, however the long value was laid out there.
      EXPECT_EQ(bin.data, std::string(100, '\x5A')) << c.what;
      Unregister(env);
    }
    EXPECT_EQ(TempDir::ReadFile(path), c.original) << c.what;
  }
}

TEST(PlatformRegistryStore, NewStoreIsVersion5Utf16WithCrLf) {
  TempDir dir;
  // The folders in this path do not exist yet, so the first write has to create them with the
  // file.
  const std::string path = dir.Sub("config/quarvik2005/registry.reg");
  auto env = std::make_unique<TestEnv>(RegionalSettings{}, path);
  RegKey key = 0;
  ASSERT_EQ(
      env->RegCreateKeyEx(kHkeyCurrentUser, "SOFTWARE\\QUARVIK2005", &key), 0);
  // The zero is added separately, as the constructor from a literal would stop at one inside it.
  ASSERT_EQ(env->RegSetValueEx(key, "Path", kRegSz,
                               std::string("C:\\Mørvane \"x\"") + '\0'),
            0);
  ASSERT_EQ(env->RegSetValueEx(key, "Bare", kRegSz, "AB"), 0);
  ASSERT_EQ(
      env->RegSetValueEx(key, "Flag", kRegDword, std::string("\x0a\0\0\0", 4)),
      0);
  env->RegCloseKey(key);
  // "Path" ends in a zero and is written in quotes. "Bare" has none, which the quoted form could
  // not show, so it is written as hex(1) with two bytes a character. The bytes 0a 00 00 00 are the
  // number 10, written as 0000000a.
  EXPECT_EQ(TempDir::ReadFile(path),
            Utf16File("Windows Registry Editor Version 5.00\r\n"
                      "\r\n"
                      "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
                      "\"Path\"=\"C:\\\\Mørvane \\\"x\\\"\"\r\n"
                      "\"Bare\"=hex(1):41,00,42,00\r\n"
                      "\"Flag\"=dword:0000000a\r\n"
                      "\r\n"));
  // A text stored without its zero is handed out without it.
  EXPECT_EQ(Read(*env, kHkeyCurrentUser, "SOFTWARE\\QUARVIK2005", "Bare").data,
            "AB");
}

TEST(PlatformRegistryStore, ChangedFileIsReadAgain) {
  TempDir dir;
  const std::string path = dir.Sub("store.reg");
  TestEnv env({}, path);
  // The file does not exist yet; a missing store reads as an empty one, without an error of its
  // own.
  EXPECT_EQ(Read(env, kHkeyCurrentUser, "SOFTWARE\\QUARVIK2005", "Path").status,
            kErrorFileNotFound);
  // Written past the environment, which has already answered from the missing store.
  dir.WriteFile("store.reg",
                "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
                "\"Path\"=\"/opt/q\"\r\n\r\n");
  // The same environment must notice the new file instead of repeating its first answer. The six
  // characters come back with a zero added, 7 bytes in all.
  EXPECT_EQ(Read(env, kHkeyCurrentUser, "SOFTWARE\\QUARVIK2005", "Path").data,
            std::string("/opt/q\0", 7));
}

}  // namespace
}  // namespace quarvik::platform
