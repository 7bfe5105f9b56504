// SPDX-License-Identifier: MIT
// The platform the build is for, through the platform interface: the same
// tests for the POSIX platform and, cross-built and run under Wine, the
// Win32 platform on the real registry and file system.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/error_of.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"
#include "support/wait.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::ErrorOf;
using quarvik::testing::TempDir;
using quarvik::testing::WindowsPathText;

// A key of the current user's that no other test uses.
std::string UniqueKey() {
  // Two random draws joined by a dash make a clash with another run's key unlikely, which matters
  // where the registry is the user's real one and outlives the test program.
  std::random_device seed;
  return "Software\\QuarvikPlatformTest\\" + std::to_string(seed()) + "-" +
         std::to_string(seed());
}

class PlatformEnv : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so a broken test still removes its key. The check for an
  // empty name matters: without it a test that made no key would ask to delete below the current
  // user's root itself.
  void TearDown() override {
    if (!key_.empty()) env_->RegDeleteTree(kHkeyCurrentUser, key_);
  }

  // Creates the test's key with `values`: name, type, bytes.
  struct Value {
    std::string name;
    uint32_t type;
    // Raw bytes as stored; a text has its terminating zero here only if the test puts one in.
    std::string data;
  };
  // Returns void because the ASSERT macros need it. A failure in here ends this method but not the
  // test body that called it.
  void CreateKey(const std::vector<Value>& values) {
    // Recorded before the key is created, so that TearDown also cleans up when a later step here
    // fails.
    key_ = UniqueKey();
    RegKey key = 0;
    ASSERT_EQ(env_->RegCreateKeyEx(kHkeyCurrentUser, key_, &key), 0);
    for (const Value& v : values) {
      ASSERT_EQ(env_->RegSetValueEx(key, v.name, v.type, v.data), 0) << v.name;
    }
    ASSERT_EQ(env_->RegCloseKey(key), 0);
  }

  // Declared before env_, whose initializer uses it. Members are destroyed in reverse order, so
  // the platform goes before the folder it was built on.
  TempDir dir_;
  std::unique_ptr<Env> env_ = quarvik::testing::NewPlatformForTest(dir_);
  // Empty until CreateKey runs; this is how TearDown tells whether there is a key to delete.
  std::string key_;
};

// What one query gave back. The -1 matches none of the expected statuses, so an answer that was
// not filled in cannot pass for a real one.
struct Answer {
  int32_t status = -1;
  // The size as the call left it: the bytes needed when the buffer was too small, the bytes stored
  // on success.
  uint32_t size = 0;
  std::string bytes;
};

// One query of `name` with a buffer of `buffer_size` bytes (data null when
// `null_data`), on a key opened for querying only.
Answer Query(Env& env, const std::string& key, const std::string& name,
             uint32_t buffer_size, bool null_data = false) {
  Answer answer;
  RegKey handle = 0;
  answer.status = env.RegOpenKeyEx(kHkeyCurrentUser, key, &handle);
  // With the key not opened there is no handle to close, and the size stays 0.
  if (answer.status != 0) return answer;
  // Filled with \xCC so that bytes the call did not write stand out. If it claimed 6 bytes for the
  // 5 of "hello", the sixth would show as \xCC instead of passing for a zero.
  std::string buffer(buffer_size + 1, '\xCC');
  uint32_t type = 0;
  // Goes in as the room in the buffer and comes out as the size of the value.
  answer.size = buffer_size;
  answer.status = env.RegQueryValueEx(
      handle, name, &type,
      null_data ? nullptr : reinterpret_cast<uint8_t*>(buffer.data()),
      &answer.size);
  // A query with null data can succeed with a size but no bytes, so nothing is copied for it.
  if (answer.status == 0 && !null_data) {
    answer.bytes = buffer.substr(0, answer.size);
  }
  EXPECT_EQ(env.RegCloseKey(handle), 0);
  return answer;
}

TEST_F(PlatformEnv, RegistryAnswersAsTheSettingsReaderSeesThem) {
  // Little-endian, so these four bytes are the number 0x12345678.
  const std::string dword("\x78\x56\x34\x12", 4);
  CreateKey({{"Text", kRegSz, std::string("hello\0", 6)},
             {"NoZero", kRegSz, "hello"},
             {"Letters", kRegSz, std::string("\xC3\x86r\xC3\xB8\0", 6)},
             {"Number", kRegDword, dword},
             {"Empty", kRegSz, ""}});
  // Status 234 is Windows' "more data" and 2 its "not found". "Text" needs 6 bytes with its zero,
  // so a buffer of 5 fails and one of 6 is enough. "Letters" takes 2 + 1 + 2 bytes in UTF-8 and a
  // zero, again 6. "Empty" fits even a buffer of 0 and succeeds at once.
  const struct {
    std::string name;
    uint32_t buffer;
    bool null_data;
    int32_t status;
    // For the missing value this is the 64 that was passed in: a value not found leaves the size
    // untouched.
    uint32_t size;
    std::string bytes;
  } cases[] = {
      // The size first with an empty buffer, then the bytes.
      {"Text", 0, false, 234, 6, ""},
      {"Text", 0, true, 0, 6, ""},
      {"Text", 5, false, 234, 6, ""},
      {"Text", 6, false, 0, 6, std::string("hello\0", 6)},
      {"Text", 64, false, 0, 6, std::string("hello\0", 6)},
      // A text stored without its terminating zero comes without one.
      {"NoZero", 0, false, 234, 5, ""},
      {"NoZero", 5, false, 0, 5, "hello"},
      // Letters of the code page come back as UTF-8, measured as UTF-8.
      {"Letters", 0, false, 234, 6, ""},
      {"Letters", 6, false, 0, 6, std::string("\xC3\x86r\xC3\xB8\0", 6)},
      {"Number", 2, false, 234, 4, ""},
      {"Number", 4, false, 0, 4, dword},
      {"Empty", 0, false, 0, 0, ""},
      {"Missing", 64, false, 2, 64, ""},
  };
  for (const auto& c : cases) {
    const Answer answer = Query(*env_, key_, c.name, c.buffer, c.null_data);
    EXPECT_EQ(answer.status, c.status) << c.name << " " << c.buffer;
    EXPECT_EQ(answer.size, c.size) << c.name << " " << c.buffer;
    EXPECT_EQ(answer.bytes, c.bytes) << c.name << " " << c.buffer;
  }
  // A missing key, also below a missing parent; names ignore letter case.
  EXPECT_EQ(Query(*env_, key_ + "\\Nothing", "Text", 0).status, 2);
  // Neither A nor B exists here; a missing parent gives the same status as a missing key.
  EXPECT_EQ(Query(*env_, key_ + "\\A\\B", "Text", 0).status, 2);
  EXPECT_EQ(Query(*env_, key_, "TEXT", 6).status, 0);
}

TEST_F(PlatformEnv, KeyOpenedForQueryingRefusesWrites) {
  CreateKey({{"Text", kRegSz, std::string("x\0", 2)}});
  RegKey handle = 0;
  ASSERT_EQ(env_->RegOpenKeyEx(kHkeyCurrentUser, key_, &handle), 0);
  // Status 5 is Windows' "access denied": the handle comes from RegOpenKeyEx, while CreateKey
  // writes through one from RegCreateKeyEx.
  EXPECT_EQ(env_->RegSetValueEx(handle, "Text", kRegSz, "y"), 5);
  EXPECT_EQ(env_->RegCloseKey(handle), 0);
  // Reads the value back to show that the refused write changed nothing: still "x" with its zero,
  // two bytes, and not the single byte "y".
  EXPECT_EQ(Query(*env_, key_, "Text", 2).bytes, std::string("x\0", 2));
}

TEST_F(PlatformEnv, DeleteTreeRemovesTheKeyWithItsSubkeys) {
  CreateKey({});
  RegKey sub = 0;
  // Names two levels at once, so the missing "Sub" in the middle has to be created along with
  // "Deeper".
  ASSERT_EQ(
      env_->RegCreateKeyEx(kHkeyCurrentUser, key_ + "\\Sub\\Deeper", &sub), 0);
  // An empty value name stands for the key's default value. The tree then holds data as well as
  // bare keys when it is deleted.
  ASSERT_EQ(env_->RegSetValueEx(sub, "", kRegSz, std::string("v\0", 2)), 0);
  ASSERT_EQ(env_->RegCloseKey(sub), 0);
  EXPECT_EQ(env_->RegDeleteTree(kHkeyCurrentUser, key_), 0);
  RegKey gone = 0;
  EXPECT_EQ(env_->RegOpenKeyEx(kHkeyCurrentUser, key_, &gone), 2);
  // Deleting a tree that is already gone answers 2, as opening it does, and not success.
  EXPECT_EQ(env_->RegDeleteTree(kHkeyCurrentUser, key_), 2);
  // The tree is gone, so TearDown has nothing left to delete.
  key_.clear();
}

TEST_F(PlatformEnv, ProfileReadsCutAt254Characters) {
  // "Long" is far over the limit and "Exact" just one over it: of its 255 letters a read with size
  // 255 returns 254, as one place goes to the terminating zero.
  const std::string file = WindowsPathText(dir_.WriteFile(
      "settings.ini", "[Settings]\r\nLong=" + std::string(300, 'x') +
                          "\r\nExact=" + std::string(255, 'y') +
                          "\r\nShort=  value  \r\nNumber=42\r\n"));
  EXPECT_EQ(env_->GetPrivateProfileString("Settings", "Long", "", 255, file),
            std::string(254, 'x'));
  // Section and key are given in another letter case than in the file and must still match.
  EXPECT_EQ(env_->GetPrivateProfileString("settings", "EXACT", "", 255, file),
            std::string(254, 'y'));
  // The blanks on both sides of the value in the file are dropped.
  EXPECT_EQ(env_->GetPrivateProfileString("Settings", "Short", "", 255, file),
            "value");
  EXPECT_EQ(env_->GetPrivateProfileString("Settings", "Missing", "the default",
                                          255, file),
            "the default");
  // The default is cut to the same length as a value from the file: 300 letters go in and 254 come
  // out.
  EXPECT_EQ(env_->GetPrivateProfileString("Settings", "Missing",
                                          std::string(300, 'd'), 255, file),
            std::string(254, 'd'));
  EXPECT_EQ(env_->GetPrivateProfileInt("Settings", "Number", 0, file), 42);
  EXPECT_EQ(env_->GetPrivateProfileInt("Settings", "Missing", 7, file), 7);
  const std::string missing = WindowsPathText(dir_.Sub("missing.ini"));
  // With no file at all the default is returned without an error, and its trailing blanks are
  // dropped.
  EXPECT_EQ(env_->GetPrivateProfileString("Settings", "Long", "fallback  ", 255,
                                          missing),
            "fallback");
}

TEST_F(PlatformEnv, ListingsShowHiddenAndSystemMarks) {
  const std::string plain = dir_.WriteFile("plain.txt", "x");
  const std::string dotted = dir_.WriteFile(".dotted", "x");
  std::filesystem::create_directories(dir_.path() / "Folder With Blanks");
  // The last two rows name the same folder, once with a slash at the end; both forms must find it.
  const struct {
    std::string path;
    bool is_folder;
    bool hidden;
  } cases[] = {
      {plain, false, false},
      {dotted, false, true},  // a dot name is hidden on both platforms
      {dir_.Sub("Folder With Blanks"), true, false},
      {dir_.Sub("Folder With Blanks") + "/", true, false},
  };
  for (const auto& c : cases) {
    const auto entry = env_->FindEntry(WindowsPathText(c.path));
    // Must stop the test on failure, as the next lines look into the optional.
    ASSERT_TRUE(entry.has_value()) << c.path;
    EXPECT_EQ(entry->is_folder, c.is_folder) << c.path;
    EXPECT_EQ(entry->hidden, c.hidden) << c.path;
  }
  EXPECT_FALSE(env_->FindEntry(WindowsPathText(dir_.Sub("none.txt"))));
  // A missing parent folder also gives an empty result and not an error.
  EXPECT_FALSE(env_->FindEntry(WindowsPathText(dir_.Sub("no/none.txt"))));
  // The explicit length 3 keeps the zero inside the name; a plain literal would end at "a". Such a
  // name raises an error instead of being looked up as "a".
  EXPECT_EQ(ErrorOf([&] { env_->FindEntry(std::string("a\0b", 3)); }), 52);

  // Where the platform has the marks, they show as the listing gives them.
  const std::string marked = dir_.WriteFile("marked.txt", "x");
  const std::string system = dir_.WriteFile("system.txt", "x");
  // MarkFile returns false where a mark cannot be set, and the block is then skipped. The flags
  // are hidden first, then system.
  if (quarvik::testing::MarkFile(marked, true, false) &&
      quarvik::testing::MarkFile(system, false, true)) {
    const auto hidden_entry = env_->FindEntry(WindowsPathText(marked));
    ASSERT_TRUE(hidden_entry);
    EXPECT_TRUE(hidden_entry->hidden);
    EXPECT_FALSE(hidden_entry->system);
    const auto system_entry = env_->FindEntry(WindowsPathText(system));
    ASSERT_TRUE(system_entry);
    EXPECT_TRUE(system_entry->system);
  }
}

TEST_F(PlatformEnv, WorkFileReplacedInOneStep) {
  const std::string folder = WindowsPathText(dir_.Sub("Work"));
  std::filesystem::create_directories(dir_.path() / "Work");
  const std::string work = folder + "\\Quarvik2005.shl";
  {
    // The block ends the old file's writer before the replacement starts; Windows can refuse to
    // rename over a file that is still open.
    auto file = env_->NewWritableFile(work);
    file->Append("old document");
    file->Close();
  }
  std::string temporary;
  // The temporary file is made in the target's own folder, so the later rename stays within one
  // file system, which a rename in one step needs.
  auto file = env_->NewTemporaryFile(folder, &temporary);
  // rfind with position 0 tests whether the text starts with the folder.
  EXPECT_EQ(temporary.rfind(folder + "\\", 0), 0u) << temporary;
  file->Append("new document");
  file->Close();
  const auto entry = env_->FindEntry(temporary);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->hidden);  // never taken for a document while written

  // The target already exists here, so the rename has to replace it and not fail.
  env_->RenameFile(temporary, work);
  EXPECT_EQ(TempDir::ReadFile(dir_.Sub("Work/Quarvik2005.shl")),
            "new document");
  const auto renamed = env_->FindEntry(work);
  ASSERT_TRUE(renamed);
  EXPECT_FALSE(renamed->hidden);  // an ordinary file under its own name
  EXPECT_FALSE(env_->FindEntry(temporary));
  std::vector<std::string> names;
  for (const auto& e :
       std::filesystem::directory_iterator(dir_.path() / "Work")) {
    names.push_back(e.path().filename().string());
  }
  // Comparing the whole list shows that neither the temporary file nor a second document is left
  // in the folder.
  EXPECT_EQ(names, std::vector<std::string>{"Quarvik2005.shl"});

  // The source was moved away above, so it is the missing file that gives 53. Below, the source
  // exists but the target's folder does not, which gives 76.
  EXPECT_EQ(ErrorOf([&] { env_->RenameFile(temporary, work); }), 53);
  EXPECT_EQ(ErrorOf([&] {
              env_->RenameFile(work, folder + "\\missing\\Quarvik2005.shl");
            }),
            76);
}

TEST_F(PlatformEnv, FilesWrittenAndReadBackLineByLine) {
  const std::string path =
      WindowsPathText(dir_.Sub("")) + "\\\xC3\x86r\xC3\xB8 lines.txt";
  {
    auto file = env_->NewWritableFile(path);
    // Covers three line endings: CR LF and a lone CR end a line, while a lone LF stays inside it.
    // The CR LF at the very end does not add an empty fourth line.
    file->Append("first\r\nsecond\rthird\nstill third\r\n");
    file->Close();
  }
  auto reader = env_->NewLineReader(path);
  std::vector<std::string> lines;
  std::string line;
  while (reader->ReadLine(&line)) lines.push_back(line);
  // Closed before the file is deleted, since Windows can refuse to delete a file that is open.
  reader->Close();
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second",
                                             "third\nstill third"}));
  env_->DeleteFile(path);
  EXPECT_FALSE(env_->FindEntry(path));
  EXPECT_EQ(ErrorOf([&] { env_->DeleteFile(path); }), 53);
  EXPECT_EQ(ErrorOf([&] { env_->NewLineReader(path); }), 53);
  // Creating a file in a missing folder gives 76, unlike the 53 for a file that is itself missing.
  EXPECT_EQ(ErrorOf([&] {
              env_->NewWritableFile(WindowsPathText(dir_.Sub("no/x.txt")));
            }),
            76);
}

// As on Windows, a file is found without regard to letter case: a layer
// parameter file written in lower case for the layer Borings, an install
// root typed in another case; a file created in a folder found that way
// keeps the name it was given.
TEST_F(PlatformEnv, FilesAreFoundWithoutRegardToLetterCase) {
  dir_.WriteFile("Data/borings.lqp", "SQLDetail=\"x\"\r\n");
  std::filesystem::create_directories(dir_.path() / "Install" / "Work");
  const std::string root = WindowsPathText(dir_.Sub(""));
  // The first path differs from the disk in the file name alone, the second in the folder's name
  // too.
  for (const std::string& path :
       {root + "\\Data\\Borings.lqp", root + "\\DATA\\BORINGS.LQP"}) {
    const auto entry = env_->FindEntry(path);
    ASSERT_TRUE(entry.has_value()) << path;
    EXPECT_FALSE(entry->is_folder);
    auto reader = env_->NewLineReader(path);
    std::string line;
    ASSERT_TRUE(reader->ReadLine(&line));
    EXPECT_EQ(line, "SQLDetail=\"x\"");
    reader->Close();
  }
  const auto install = env_->FindEntry(root + "\\INSTALL");
  ASSERT_TRUE(install.has_value());
  EXPECT_TRUE(install->is_folder);
  {
    auto file =
        env_->NewWritableFile(root + "\\install\\WORK\\Quarvik2005.shl");
    file->Append("document");
    file->Close();
  }
  // Read through the folder names as first created. Had the writer made a new "install" or "WORK"
  // beside them, the document would be missing here on a file system that tells case apart.
  EXPECT_EQ(TempDir::ReadFile(dir_.Sub("Install/Work/Quarvik2005.shl")),
            "document");
  std::vector<std::string> names;
  for (const auto& e :
       std::filesystem::directory_iterator(dir_.path() / "Install" / "Work")) {
    names.push_back(e.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"Quarvik2005.shl"});
  EXPECT_FALSE(env_->FindEntry(root + "\\Data\\Nothing.lqp"));
}

TEST_F(PlatformEnv, ExactlyOneArgumentReachesAProgramUnderBlanks) {
  const std::filesystem::path bin =
      dir_.path() / "Quarvik 2005" / "bin with blanks";
  std::filesystem::create_directories(bin);
  const std::filesystem::path program = bin / "Tondrake.Exe";
  // The helper program is copied so that both its folder and its parent have blanks in their
  // names, which a badly quoted command line would split.
  std::filesystem::copy_file(QUARVIK_ARGUMENT_ECHO, program);
  const std::string program_text =
      WindowsPathText(dir_.Sub("Quarvik 2005/bin with blanks/Tondrake.Exe"));
  const std::string report_path =
      dir_.Sub("Quarvik 2005/bin with blanks/received.txt");

  // Each entry must arrive as one argument: the empty one, blanks and tabs, quotes, backslashes
  // before a quote or at the end, characters a shell would act on, and letters outside ASCII.
  const std::string arguments[] = {
      "Kalvex",
      "F6",
      "F7",
      "two words",
      "",
      "  blanks around  ",
      "tab\there",
      "\"quoted\"",
      "half\"quote",
      "trailing backslash\\",
      "C:\\some dir\\",
      "back\\\\\"slash",
      "\\\\server\\share",
      "a&b|c>d<e^f",
      "%PATH% $HOME `x` *",
      "\xC3\x86r\xC3\xB8 \xE2\x82\xAC",
  };
  for (const std::string& argument : arguments) {
    // Removes the report of the previous round; otherwise the wait below could return that one
    // before the new program has written its own.
    std::filesystem::remove(report_path);
    env_->StartProcess(program_text, argument);
    // The report is the argument count and then the argument in brackets, so outer blanks stay
    // visible. The empty argument must give "1\n[]\n", not a count of 0.
    EXPECT_EQ(quarvik::testing::WaitForWholeFile(report_path),
              "1\n[" + argument + "]\n")
        << argument;
  }
  EXPECT_EQ(ErrorOf([&] {
              env_->StartProcess(WindowsPathText(dir_.Sub("Missing.Exe")),
                                 "F6");
            }),
            53);
}

}  // namespace
}  // namespace quarvik::platform
