// SPDX-License-Identifier: MIT
// The README cannot drift from the program: every `sh` block of it is run,
// in order, as one script from a checkout whose build is this one, with a
// fresh home folder; the script must succeed, and each hand-off it makes must
// reach the sample receiver and be accepted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "program_run.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;

// The blocks fenced as ```sh, in order.
std::vector<std::string> ShellBlocks(const std::string& markdown) {
  std::vector<std::string> blocks;
  const std::string open = "\n```sh\n";
  for (size_t at = markdown.find(open); at != std::string::npos;
       at = markdown.find(open, at)) {
    const size_t begin = at + open.size();
    const size_t end = markdown.find("\n```\n", begin - 1);
    if (end == std::string::npos) break;
    blocks.push_back(markdown.substr(begin, end + 1 - begin));
    at = end;
  }
  return blocks;
}

size_t Count(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos;
       at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

TEST(ReadmeTest, EveryShellBlockRunsAsShown) {
  const std::string readme = TempDir::ReadFile(QUARVIK_SOURCE_DIR "/README.md");
  const std::vector<std::string> blocks = ShellBlocks(readme);
  ASSERT_GE(blocks.size(), 10u);
  std::string script;
  for (const std::string& block : blocks) script += block;

  TempDir dir;
  fs::create_directories(dir.path() / "home");
  fs::create_directories(dir.path() / "checkout");
  fs::create_directory_symlink(QUARVIK_BUILD_DIR,
                               dir.path() / "checkout" / "build");
  const ProgramResult run =
      RunProgram("/bin/bash", {"-euo", "pipefail", "-c", script},
                 CleanEnvironment(dir.Sub("home")), dir.Sub("checkout"));
  ASSERT_EQ(run.exit_status, 0) << run.out << "\n" << run.err;
  EXPECT_THAT(run.err, Not(HasSubstr("Warning:")));
  EXPECT_THAT(run.err, Not(HasSubstr("unknown command")));
  EXPECT_THAT(run.out, HasSubstr("quarvik2005 1.0.0"));
  EXPECT_THAT(run.out,
              HasSubstr("status: Found something in layer 'Locations'"));

  // Each hand-off reached the receiver, which accepted it.
  const size_t handed_off =
      Count(run.out, "handed off: ") + Count(run.out, "\"handedOff\":true");
  EXPECT_GE(handed_off, 6u);
  const std::string log_path = dir.Sub("home/Morvane/Received/receiver.log");
  std::string log;
  WaitUntil([&] {
    log = TempDir::ReadFile(log_path);
    return Count(log, "request ") >= handed_off && log.ends_with("\n\n");
  });
  EXPECT_EQ(Count(log, "request "), handed_off) << log;
  EXPECT_EQ(Count(log, "  accepted\n"), handed_off) << log;
  // Each saved selection carries records: the borings' company, job and
  // boring, never an empty line.
  size_t selections = 0;
  for (const auto& entry :
       fs::directory_iterator(dir.path() / "home/Morvane/Received")) {
    if (!entry.path().filename().string().ends_with("-F7.xml")) continue;
    ++selections;
    const std::string sent = TempDir::ReadFile(entry.path().string());
    EXPECT_THAT(sent, HasSubstr("job=\"J-17\" bor=\"B-20")) << sent;
    EXPECT_THAT(sent, Not(HasSubstr("\r\n\r\n"))) << sent;
  }
  EXPECT_GE(selections, 1u);
  // The manual page came with the program.
  EXPECT_TRUE(
      fs::exists(dir.path() / "home/.local/share/man/man1/quarvik2005.1"));
}

}  // namespace
}  // namespace quarvik::testing
