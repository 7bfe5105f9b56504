// SPDX-License-Identifier: MIT
// The file operations of the platform interface, for the platform the build
// is for: the POSIX platform here, the Win32 platform cross-built and run
// under Wine. Paths are the system's Windows-style texts.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/env.h"
#include "platform/error.h"
#include "platform/error_of.h"
#include "support/temp_dir.h"
#include "support/test_platform.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::ErrorOf;
using quarvik::testing::TempDir;

// Runs the platform's file operations against a real temporary folder. A test prepares files and
// checks the results through TempDir, which works on native paths, and acts through Env, mostly
// with Windows-style texts made by Win, so that the two sides check each other. Failures are
// compared as error numbers through ErrorOf, which gives 0 for a call that raised nothing. Each
// test gets its own folder and platform from the fixture, so no test depends on another's files.
std::string Win(std::string native) {
  return quarvik::testing::WindowsPathText(std::move(native));
}

// A file that cannot be opened raises from here, so callers pass only readable ones. Lines come
// back without their ends.
std::vector<std::string> ReadAllLines(Env& env, const std::string& path) {
  std::vector<std::string> lines;
  auto reader = env.NewLineReader(path);
  std::string line;
  while (reader->ReadLine(&line)) lines.push_back(line);
  EXPECT_FALSE(reader->ReadLine(&line));  // stays at the end
  reader->Close();
  return lines;
}

class PlatformFiles : public ::testing::Test {
 protected:
  // Must stay declared before env_: it is used to make the platform, and members go in reverse
  // order, so the platform is gone before its folder.
  TempDir dir_;
  std::unique_ptr<Env> env_ = quarvik::testing::NewPlatformForTest(dir_);
};

TEST_F(PlatformFiles, LineEnds) {
  // 65535 bytes put the CR at byte 65536, the last of a 64 KiB chunk. Whether an LF belongs to it
  // shows only in the next chunk: in "\r\nz" it is swallowed, in "\rz" the z must be kept.
  const std::string boundary(64 * 1024 - 1, 'x');  // CR last in a read chunk
  // Longer than four 64 KiB chunks, so one line has to be pieced together from several.
  const std::string huge(300000, 'y');
  // CR or CRLF ends a line, while an LF alone is ordinary text. In "a\r\r\nb" the first CR ends
  // "a", the CRLF then ends an empty line, and "b" is left. An end at the very end of the file
  // starts no further line.
  const struct {
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\nb\r\nc", {"a\nb", "c"}},
      {"no end", {"no end"}},
      {"\r\n\r\n", {"", ""}},
      {"a\r\r\nb", {"a", "", "b"}},
      {"\n", {"\n"}},
      {boundary + "\r\nz", {boundary, "z"}},
      {boundary + "\rz", {boundary, "z"}},
      {huge + "\r\n" + huge, {huge, huge}},
  };
  // Gives each case a file of its own. It is raised before the check, so a failure message counts
  // cases from 1: file f0 is reported as 1.
  int n = 0;
  for (const auto& c : cases) {
    const std::string path = dir_.WriteFile("f" + std::to_string(n++), c.bytes);
    EXPECT_EQ(ReadAllLines(*env_, Win(path)), c.lines) << n;
  }
}

TEST_F(PlatformFiles, FindEntryWithWindowsPathTexts) {
  dir_.WriteFile("Work/Quarvik2005.shl", "x");
  dir_.WriteFile("Work/.hidden", "x");
  const std::string root = Win(dir_.path().string());
  // A trailing backslash is accepted on a folder, and a leading dot makes an entry hidden. A path
  // through a missing folder or beneath a file is simply not found, as is the empty path; none of
  // these raises.
  const struct {
    std::string path;
    bool found;
    bool folder;
    bool hidden;
  } cases[] = {
      {root + "\\Work", true, true, false},
      {root + "\\Work\\", true, true, false},
      {root + "\\Work\\Quarvik2005.shl", true, false, false},
      {root + "\\Work\\.hidden", true, false, true},
      {root + "\\Work\\missing", false, false, false},
      {root + "\\Nowhere\\file", false, false, false},
      {root + "\\Work\\Quarvik2005.shl\\below", false, false, false},
      {"", false, false, false},
  };
  for (const auto& c : cases) {
    const std::optional<EntryInfo> entry = env_->FindEntry(c.path);
    ASSERT_EQ(entry.has_value(), c.found) << c.path;
    if (!entry) continue;
    EXPECT_EQ(entry->is_folder, c.folder) << c.path;
    EXPECT_EQ(entry->hidden, c.hidden) << c.path;
    EXPECT_FALSE(entry->system) << c.path;
  }
  // The explicit length keeps the NUL inside the string; built from the literal alone it would end
  // at "a".
  EXPECT_EQ(ErrorOf([&] { env_->FindEntry(std::string("a\0b", 3)); }), 52);
}

TEST_F(PlatformFiles, ErrorsCarryCatalogueNumbers) {
  const std::string root = Win(dir_.path().string());
  dir_.WriteFile("file", "x");
  std::string temp_path;
  // The calls run later, in order, on one folder that holds only "file". Each must fail without
  // changing it: the last rename needs "file" to be there still, and "Work" must never come to
  // exist. A missing name in an existing folder gives 53; a missing folder, or a file in a
  // folder's place, gives 76.
  const struct {
    const char* what;
    std::function<void()> call;
    int32_t number;
  } cases[] = {
      {"write in missing folder",
       [&] { env_->NewWritableFile(root + "\\Work\\a.shl"); }, 76},
      {"write beneath a file",
       [&] { env_->NewWritableFile(root + "\\file\\a.shl"); }, 76},
      {"read missing file", [&] { env_->NewLineReader(root + "\\none"); }, 53},
      {"read in missing folder",
       [&] { env_->NewLineReader(root + "\\Work\\none"); }, 76},
      {"read a folder", [&] { env_->NewLineReader(root); }, 75},
      {"delete missing file", [&] { env_->DeleteFile(root + "\\none"); }, 53},
      {"delete a folder", [&] { env_->DeleteFile(root); }, 53},
      {"temporary file in missing folder",
       [&] { env_->NewTemporaryFile(root + "\\Work", &temp_path); }, 76},
      {"rename missing file",
       [&] { env_->RenameFile(root + "\\none", root + "\\other"); }, 53},
      {"rename into missing folder",
       [&] { env_->RenameFile(root + "\\file", root + "\\Work\\f"); }, 76},
      {"NUL in a path", [&] { env_->NewWritableFile(std::string("a\0b", 3)); },
       52},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf(c.call), c.number) << c.what;
  }
}

TEST_F(PlatformFiles, HiddenTemporaryFileRenamedOverTarget) {
  const std::string work = Win(dir_.Sub("Work"));
  const std::string target = dir_.WriteFile("Work/Quarvik2005.shl", "old");
  std::string first;
  std::string second;
  auto a = env_->NewTemporaryFile(work, &first);
  // The trailing backslash must not be doubled: the checks below expect exactly one before the
  // temporary name.
  auto b = env_->NewTemporaryFile(work + "\\", &second);
  EXPECT_NE(first, second);
  // Searching backwards from position 0 can match only at the start, so this is a "begins with"
  // test.
  EXPECT_EQ(first.rfind(work + "\\.quarvik-", 0), 0u) << first;
  EXPECT_EQ(second.rfind(work + "\\.quarvik-", 0), 0u) << second;
  const std::optional<EntryInfo> entry = env_->FindEntry(first);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->hidden);
  a->Append("new ");
  a->Append("document\r\n");
  a->Close();
  b->Close();
  b.reset();  // as a writer drops a file it gives up before deleting it
  // The target already holds "old", so the rename must replace an existing file, not refuse.
  env_->RenameFile(first, Win(target));
  EXPECT_EQ(TempDir::ReadFile(target), "new document\r\n");
  EXPECT_FALSE(env_->FindEntry(first));
  env_->DeleteFile(second);
  EXPECT_FALSE(env_->FindEntry(second));
  // A new file is readable and writable as the user's files are.
  const auto permissions = std::filesystem::status(target).permissions();
  EXPECT_NE(permissions & std::filesystem::perms::owner_write,
            std::filesystem::perms::none);
}

// Only a file under a temporary name that no open temporary file (of this
// process or another) holds, and that holds nothing or the beginning of what
// a writer writes, is removed. Anything else under such a name (a file of
// Morvane's, one a user saved there) stays, whatever it holds.
TEST_F(PlatformFiles, LeftoverTemporaryFilesRemovedOnlyWhenEvidentlyOurs) {
  const std::string folder = Win(dir_.path().string());
  const std::string start = "<?xml version=\"1.0\"?>\r\n<Doc>\r\n";
  std::string held_path;
  auto held = env_->NewTemporaryFile(folder, &held_path);
  // By name and content this file would qualify as a leftover; only its being held keeps it from
  // removal.
  held->Append(start);
  // Bytes qualify when they and the start agree over the shorter of the two: "<?xml ver" is cut
  // off early, Left04 runs on past the start. Mine02 differs in one version digit, Mine05 lacks
  // the first byte, and a single NUL is not the same as nothing.
  const struct {
    const char* name;
    std::string bytes;
    bool removed;
  } cases[] = {
      {".quarvik-Left01", "", true},
      {".quarvik-Left02", "<?xml ver", true},
      {".quarvik-Left03", start, true},
      {".quarvik-Left04", start + " <Item a=\"1\"/>\r\n <It", true},
      {".quarvik-Mine01", "Morvane's own notes", false},
      {".quarvik-Mine02", "<?xml version=\"1.1\"?>\r\n<Doc>\r\n", false},
      {".quarvik-Mine03", "{\"maps\": []}", false},
      {".quarvik-Mine04", std::string(1, '\0'), false},
      {".quarvik-Mine05", start.substr(1), false},
      {".quarvik-left2", start, false},      // not a name it makes
      {".quarvik-store-abcdef", "", false},  // nor this
      {".Quarvik-Left05", "", false},        // nor in another case
      {"Quarvik2005.shl", start, false},
  };
  for (const auto& c : cases) dir_.WriteFile(c.name, c.bytes);
  // A folder under a well-formed temporary name, which must be neither removed nor counted.
  std::filesystem::create_directories(dir_.Sub(".quarvik-Fold01"));

  // Four are the Left01 to Left04 cases; the held file is not among them.
  EXPECT_EQ(env_->RemoveLeftoverTemporaryFiles(folder, start), 4);
  for (const auto& c : cases) {
    EXPECT_EQ(std::filesystem::exists(dir_.Sub(c.name)), !c.removed) << c.name;
    if (!c.removed) {
      EXPECT_EQ(TempDir::ReadFile(dir_.Sub(c.name)), c.bytes) << c.name;
    }
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir_.Sub(".quarvik-Fold01")));
  // Closed, the file is still held until it goes; then it is a leftover.
  held->Close();
  EXPECT_EQ(env_->RemoveLeftoverTemporaryFiles(folder, start), 0);
  held.reset();
  EXPECT_EQ(env_->RemoveLeftoverTemporaryFiles(folder, start), 1);
  // A missing folder counts as nothing to remove, where making a temporary file in one raises 76.
  EXPECT_EQ(env_->RemoveLeftoverTemporaryFiles(folder + "\\none", start), 0);
}

TEST_F(PlatformFiles, WritableFileTruncatesAndKeepsLargeWrites) {
  const std::string path = dir_.WriteFile("out.shl", "previous content");
  auto file = env_->NewWritableFile(Win(path));
  std::string expected;
  // Some 600,000 bytes in pieces of about 30, then 200,000 in one append: small and large writes
  // must both arrive whole and in order.
  for (int i = 0; i < 20000; ++i) {
    const std::string line =
        " <SelectedItems bor=\"" + std::to_string(i) + "\"/>\r\n";
    file->Append(line);
    expected += line;
  }
  const std::string big(200000, 'z');
  file->Append(big);
  expected += big;
  file->Close();
  file->Close();  // a second close does nothing
  EXPECT_EQ(TempDir::ReadFile(path), expected);
}

TEST_F(PlatformFiles, DestructorWritesWhatWasAppended) {
  const std::string path = dir_.Sub("partial.shl");
  {
    // No Close here: leaving the block destroys the file, and that alone must write out the text.
    // The read has to wait until after the block.
    auto file = env_->NewWritableFile(path);
    file->Append("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n");
  }
  EXPECT_EQ(TempDir::ReadFile(path),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n");
}

}  // namespace
}  // namespace quarvik::platform
