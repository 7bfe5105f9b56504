// SPDX-License-Identifier: MIT
// The platform double over the platform the build is for (under Wine: the
// Win32 platform with a store of its own).
#include "platform/test_env.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/error.h"
#include "platform/error_of.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::ErrorOf;
using quarvik::testing::TempDir;

// Faults are set with FailOn(operation, error, n, sticky). ErrorOf turns each call into a number,
// 0 when nothing was thrown, so a vector of four results shows exactly which append failed.
TEST(PlatformTestEnv, NthCallFailsOnceOrSticky) {
  TempDir dir;
  TestEnv env;
  // The file is opened by a backslash path and read back below by a slash path; both must reach
  // the same file.
  const std::string path = dir.Sub("Work\\a.shl");
  std::filesystem::create_directory(dir.path() / "Work");
  auto file = env.NewWritableFile(path);
  // The second append from here fails with 61, and the fault is then spent, so appends three and
  // four succeed.
  env.FailOn(Operation::kAppend, 61, 2);
  std::vector<int32_t> once;
  for (int i = 0; i < 4; ++i) {
    once.push_back(ErrorOf([&] { file->Append("line\r\n"); }));
  }
  EXPECT_EQ(once, (std::vector<int32_t>{0, 61, 0, 0}));

  // The count starts anew with this call. Four appends have already been made, yet the next one
  // still succeeds and the one after it fails. Being sticky, the fault then holds until
  // ClearFaults.
  env.FailOn(Operation::kAppend, 57, 2, /*sticky=*/true);
  std::vector<int32_t> sticky;
  for (int i = 0; i < 4; ++i) {
    sticky.push_back(ErrorOf([&] { file->Append("line\r\n"); }));
  }
  EXPECT_EQ(sticky, (std::vector<int32_t>{0, 57, 57, 57}));
  env.ClearFaults();
  EXPECT_EQ(ErrorOf([&] { file->Append("end\r\n"); }), 0);
  file->Close();
  // Failed appends wrote nothing.
  EXPECT_EQ(TempDir::ReadFile(dir.Sub("Work/a.shl")),
            "line\r\nline\r\nline\r\nline\r\nend\r\n");
  // Failed calls count too: 4 + 4 + 1 = 9 appends, though only five of them reached the file.
  EXPECT_EQ(env.calls(Operation::kAppend), 9);
  EXPECT_EQ(env.calls(Operation::kNewWritableFile), 1);
}

// The rows share one directory and run in order. The file that the rename moves exists only
// because the kNewWritableFile row created it, so reordering them would break the pass in which
// calls must succeed.
TEST(PlatformTestEnv, PathFilterAndEveryOperation) {
  TempDir dir;
  TestEnv env;
  const std::string root = dir.path().string();
  dir.WriteFile("Work/Quarvik2005.shl", "old");
  dir.WriteFile("Work/d.shl", "x");
  dir.WriteFile("params/Borings.lqp", "DB=x\r\n");
  const struct {
    Operation op;
    std::function<void()> call;
  } cases[] = {
      {Operation::kFindEntry,
       [&] { env.FindEntry(root + "\\Work\\Quarvik2005.shl"); }},
      {Operation::kNewWritableFile,
       [&] { env.NewWritableFile(root + "\\Work\\b.shl"); }},
      {Operation::kNewTemporaryFile,
       [&] {
         std::string p;
         env.NewTemporaryFile(root + "\\Work", &p);
       }},
      {Operation::kRenameFile,
       [&] { env.RenameFile(root + "\\Work\\b.shl", root + "\\Work\\e.shl"); }},
      {Operation::kDeleteFile, [&] { env.DeleteFile(root + "\\Work\\d.shl"); }},
      {Operation::kNewLineReader,
       [&] { env.NewLineReader(root + "\\Work\\Quarvik2005.shl"); }},
      {Operation::kReadLine,
       [&] {
         std::string line;
         // Opening the reader is another operation and goes through, so the error must come from
         // ReadLine. It takes no path itself: the filter is held against the path the reader was
         // opened with. The close case works the same way.
         env.NewLineReader(root + "\\Work\\Quarvik2005.shl")->ReadLine(&line);
       }},
      {Operation::kCloseFile,
       [&] { env.NewWritableFile(root + "\\Work\\c.shl")->Close(); }},
      {Operation::kStartProcess,
       [&] { env.StartProcess(root + "\\Work\\Tondrake.Exe", "F7"); }},
  };
  for (const auto& c : cases) {
    // With n = 1 and sticky set, the first matching call fails, and it would go on failing in the
    // second half of the loop if ClearFaults did not come between.
    env.FailOn(c.op, 70, 1, /*sticky=*/true, "Work");
    EXPECT_EQ(ErrorOf(c.call), 70) << static_cast<int>(c.op);
    env.ClearFaults();
    // A filter the path does not hold lets the call through.
    env.FailOn(c.op, 70, 1, true, "params");
    EXPECT_EQ(ErrorOf(c.call), 0) << static_cast<int>(c.op);
    env.ClearFaults();
  }
  // The failed start was not recorded; the one let through was.
  ASSERT_EQ(env.process_starts().size(), 1u);
  EXPECT_EQ(env.process_starts()[0].argument, "F7");
  // The count takes in both attempts, while process_starts holds just the successful one. No
  // Tondrake.Exe exists here: without set_run_processes a start is recorded, not carried out.
  EXPECT_EQ(env.calls(Operation::kStartProcess), 2);
}

TEST(PlatformTestEnv, RecordsMessagesBusyPointerAndReads) {
  TempDir dir;
  TestEnv env;
  env.ShowMessage("Could not find program Tondrake: x");
  env.SetBusyPointer(true);
  EXPECT_TRUE(env.busy());
  env.SetBusyPointer(false);
  EXPECT_FALSE(env.busy());
  EXPECT_EQ(env.messages(),
            std::vector<std::string>{"Could not find program Tondrake: x"});
  EXPECT_EQ(env.busy_pointer_calls(), (std::vector<bool>{true, false}));

  RegKey key = 0;
  // A new TestEnv has an empty registry store, so the key is not found. The failed open still
  // counts in registry_opens below.
  EXPECT_EQ(env.RegOpenKeyEx(kHkeyCurrentUser, "SOFTWARE\\QUARVIK2005", &key),
            kErrorFileNotFound);
  const std::string ini = dir.WriteFile("a.ini", "[s]\r\nk=v\r\n");
  EXPECT_EQ(env.GetPrivateProfileString("s", "k", "", 255, ini), "v");
  // The key exists, so the default 3 is not used.
  EXPECT_EQ(env.GetPrivateProfileInt("s", "k", 3, ini), 0);  // not a number
  EXPECT_EQ(env.registry_opens(), 1);
  EXPECT_EQ(env.profile_reads(), 2);

  RegionalSettings comma;
  comma.decimal_separator = ",";
  env.set_regional(comma);
  EXPECT_EQ(env.Regional().decimal_separator, ",");
}

TEST(PlatformTestEnv, InMemoryStoreAndRealProcessStart) {
  TestEnv env;
  RegKey key = 0;
  ASSERT_EQ(env.RegCreateKeyEx(kHkeyCurrentUser, "SOFTWARE\\QUARVIK2005", &key),
            kErrorSuccess);
  // The explicit length 5 keeps the closing NUL in the data: four characters and the terminator.
  // The query below must return the same five bytes.
  ASSERT_EQ(env.RegSetValueEx(key, "Path", kRegSz, std::string("C:\\Q\0", 5)),
            kErrorSuccess);
  ASSERT_EQ(env.RegCloseKey(key), kErrorSuccess);
  // Key names match without regard to case, and so do value names: "Path" is read back as "PATH".
  ASSERT_EQ(env.RegOpenKeyEx(kHkeyCurrentUser, "software\\quarvik2005", &key),
            kErrorSuccess);
  uint8_t buffer[16] = {};
  // Goes in as the capacity of the buffer, 16, and comes out as the number of bytes stored, 5.
  uint32_t size = sizeof buffer;
  uint32_t type = 0;
  EXPECT_EQ(env.RegQueryValueEx(key, "PATH", &type, buffer, &size),
            kErrorSuccess);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size),
            std::string("C:\\Q\0", 5));
  EXPECT_EQ(env.RegCloseKey(key), kErrorSuccess);

  TempDir dir;
  // From here on StartProcess launches the program. A missing one gives 53 and leaves no record.
  env.set_run_processes(true);
  EXPECT_EQ(ErrorOf([&] { env.StartProcess(dir.Sub("bin\\none.exe"), "F6"); }),
            53);
  EXPECT_TRUE(env.process_starts().empty());
  // The program reports what it received in received.txt beside itself.
  std::filesystem::create_directories(dir.path() / "bin");
  std::filesystem::copy_file(QUARVIK_ARGUMENT_ECHO,
                             dir.path() / "bin" / "Tondrake.Exe");
  env.StartProcess(dir.Sub("bin\\Tondrake.Exe"), "Kalvex");
  ASSERT_EQ(env.process_starts().size(), 1u);
  // The started program runs on its own, so its file may not be complete yet when StartProcess
  // returns; hence the wait.
  EXPECT_EQ(quarvik::testing::WaitForWholeFile(dir.Sub("bin/received.txt")),
            "1\n[Kalvex]\n");
}

}  // namespace
}  // namespace quarvik::platform
