// SPDX-License-Identifier: MIT
// The POSIX platform's own file cases: what only a POSIX file system holds
// (names differing in case, FIFOs, devices) and its message output.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/error.h"
#include "platform/error_of.h"
#include "platform/posix/posix_env.h"
#include "support/temp_dir.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::ErrorOf;
using quarvik::testing::TempDir;

// Windows-style path text of a native path.
std::string Win(std::string native) {
  for (char& c : native) {
    if (c == '/') c = '\\';
  }
  return native;
}

std::vector<std::string> ReadAllLines(Env& env, const std::string& path) {
  std::vector<std::string> lines;
  auto reader = env.NewLineReader(path);
  std::string line;
  while (reader->ReadLine(&line)) lines.push_back(line);
  EXPECT_FALSE(reader->ReadLine(&line));  // stays at the end
  reader->Close();
  return lines;
}

class PosixPlatformFiles : public ::testing::Test {
 protected:
  TempDir dir_;
  std::unique_ptr<Env> env_ = NewPosixEnv({});
};

// Where a POSIX folder holds several names differing only in letter case
// (which Windows cannot hold), the exact one is taken, else the first in
// sorted order; national letters fold as on Windows. The shared platform
// test covers the rest of the rule.
TEST_F(PosixPlatformFiles, OfSeveralNamesDifferingInCaseTheExactOrTheFirst) {
  dir_.WriteFile("Data/Twice.lqp", "exact");
  dir_.WriteFile("Data/TWICE.lqp", "upper");
  dir_.WriteFile("Data/twice.LQP", "other");
  dir_.WriteFile("Data/N\xC3\xB8rre.lqp", "national");
  const std::string root = Win(dir_.path().string());
  const struct {
    std::string path;
    std::string contents;  // "" : not found
  } cases[] = {
      {root + "\\Data\\Twice.lqp", "exact"},
      {root + "\\Data\\TWICE.lqp", "upper"},
      {root + "\\Data\\twice.lqp", "upper"},  // TWICE < Twice < twice
      {root + "\\data\\TwIcE.LqP", "upper"},
      {root + "\\Data\\N\xC3\x98RRE.lqp", "national"},
      {root + "\\Data\\Twice.lqp\\below", ""},
  };
  for (const auto& c : cases) {
    const std::optional<EntryInfo> entry = env_->FindEntry(c.path);
    ASSERT_EQ(entry.has_value(), !c.contents.empty()) << c.path;
    if (!entry) continue;
    EXPECT_EQ(ReadAllLines(*env_, c.path), std::vector<std::string>{c.contents})
        << c.path;
  }
  env_->DeleteFile(root + "\\DATA\\n\xC3\xB8RRE.LQP");
  EXPECT_FALSE(std::filesystem::exists(dir_.Sub("Data/N\xC3\xB8rre.lqp")));
}

// A folder is read once while it stays unchanged, and a change is seen at
// once: names added, removed or renamed in another letter case after the
// folder's listing was kept (the folder settled first, so it is kept), by
// the platform's operations and by a resolver, which keep their own.
TEST_F(PosixPlatformFiles, AKeptFolderListingFollowsEveryChange) {
  for (int i = 0; i < 50; ++i) {
    dir_.WriteFile("Data/LAYER" + std::to_string(i) + ".LQP", "x");
  }
  dir_.WriteFile(
      "Data/Stra\xC3\x9F"
      "e.lqp",
      "full folding");
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const std::string data = Win(dir_.path().string()) + "\\Data\\";
  NativePathResolver resolver;
  const auto found = [&](const std::string& name) {
    const bool by_env = env_->FindEntry(data + name).has_value();
    const std::string resolved = resolver.Resolve(data + name);
    EXPECT_EQ(by_env, std::filesystem::exists(resolved)) << name;
    return by_env ? resolved.substr(resolved.rfind('/') + 1) : std::string();
  };
  for (int i = 0; i < 50; ++i) {
    EXPECT_EQ(found("Layer" + std::to_string(i) + ".lqp"),
              "LAYER" + std::to_string(i) + ".LQP");
  }
  EXPECT_EQ(found("STRASSE.LQP"),
            "Stra\xC3\x9F"
            "e.lqp");
  EXPECT_EQ(found("new.lqp"), "");

  dir_.WriteFile("Data/NEW.LQP", "added");
  EXPECT_EQ(found("new.lqp"), "NEW.LQP");
  std::filesystem::remove(dir_.Sub("Data/LAYER7.LQP"));
  EXPECT_EQ(found("layer7.lqp"), "");
  std::filesystem::rename(dir_.Sub("Data/LAYER8.LQP"),
                          dir_.Sub("Data/Layer8.Lqp"));
  EXPECT_EQ(found("LAYER8.LQP"), "Layer8.Lqp");
  // Another name in the same case-folded class that sorts first is taken.
  dir_.WriteFile("Data/LAYER9.LQp", "sorts first");
  EXPECT_EQ(found("layer9.lqp"), "LAYER9.LQP");
  dir_.WriteFile("Data/LAYER9.LQ", "other name");
  EXPECT_EQ(found("layer9.lq"), "LAYER9.LQ");
}

// Only regular files are read: a FIFO would block the reader for ever.
// Neither is even opened (an open of a FIFO lets a writer waiting on it
// through; the kernel notes every open of the FIFO).
TEST_F(PosixPlatformFiles, FifoAndDeviceAreNotRead) {
  const std::string root = Win(dir_.path().string());
  ASSERT_EQ(::mkfifo(dir_.Sub("fifo").c_str(), 0600), 0);
  const int opens = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(opens, 0);
  ASSERT_GE(::inotify_add_watch(opens, dir_.Sub("fifo").c_str(), IN_OPEN), 0);
  EXPECT_EQ(ErrorOf([&] { env_->NewLineReader(root + "\\fifo"); }), 75);
  EXPECT_EQ(ErrorOf([&] { env_->NewLineReader("\\dev\\zero"); }), 75);
  alignas(inotify_event) char events[1024];
  EXPECT_LT(::read(opens, events, sizeof events), 0) << "the FIFO was opened";
  ::close(opens);
}

TEST_F(PosixPlatformFiles, FullDiskReportedByAppendOrClose) {
  if (!env_->FindEntry("/dev/full")) GTEST_SKIP() << "no /dev/full";
  auto file = env_->NewWritableFile("/dev/full");
  const int32_t number = ErrorOf([&] {
    file->Append(std::string(100, 'x'));
    file->Close();
  });
  EXPECT_EQ(number, 61);
  EXPECT_EQ(ErrorOf([&] { file->Append("x"); }), 52);  // closed
}

// A closed temporary file still held is deleted at once (on Windows its
// name would stay until the handle goes).
TEST_F(PosixPlatformFiles, HeldTemporaryFileDeletedAtOnce) {
  std::string path;
  auto file = env_->NewTemporaryFile(Win(dir_.path().string()), &path);
  file->Close();
  env_->DeleteFile(path);
  EXPECT_FALSE(env_->FindEntry(path));
}

// Under a temporary name, only a regular file is a leftover: a link (to a
// file holding what a writer writes), a FIFO or a socket stays, and the FIFO
// is never opened for reading in a way that blocks.
TEST_F(PosixPlatformFiles, LeftoverCleanUpTakesOnlyRegularFiles) {
  const std::string start = "<?xml?>\r\n";
  dir_.WriteFile("elsewhere.txt", start);
  std::filesystem::create_symlink(dir_.Sub("elsewhere.txt"),
                                  dir_.Sub(".quarvik-Link01"));
  ASSERT_EQ(::mkfifo(dir_.Sub(".quarvik-Fifo01").c_str(), 0600), 0);
  EXPECT_EQ(
      env_->RemoveLeftoverTemporaryFiles(Win(dir_.path().string()), start), 0);
  EXPECT_TRUE(std::filesystem::is_symlink(dir_.Sub(".quarvik-Link01")));
  EXPECT_TRUE(std::filesystem::is_fifo(dir_.Sub(".quarvik-Fifo01")));
  EXPECT_EQ(TempDir::ReadFile(dir_.Sub("elsewhere.txt")), start);
}

TEST(PlatformMessages, CallbacksAndDefaultOutput) {
  std::vector<std::string> shown;
  std::vector<bool> busy;
  PosixEnvOptions options;
  options.message_box = [&](std::string_view t) { shown.emplace_back(t); };
  options.busy_pointer = [&](bool b) { busy.push_back(b); };
  auto env = NewPosixEnv(options);
  env->ShowMessage("Please select a layer.");
  env->SetBusyPointer(true);
  env->SetBusyPointer(false);
  EXPECT_EQ(shown, std::vector<std::string>{"Please select a layer."});
  EXPECT_EQ(busy, (std::vector<bool>{true, false}));

  auto plain = NewPosixEnv({});
  ::testing::internal::CaptureStdout();
  plain->ShowMessage("A Map must be active.");
  plain->SetBusyPointer(true);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "message: A Map must be active.\n");
}

}  // namespace
}  // namespace quarvik::platform
