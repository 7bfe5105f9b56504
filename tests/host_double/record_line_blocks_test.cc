// SPDX-License-Identifier: MIT
// The save's record lines written on a second thread, from a host that hands
// out its features in blocks, against the one-thread loop over the same
// features on the same host: for blocks of every size, the same document,
// messages and warnings; for a failure on either thread (a NULL, a
// character the document cannot carry, a failing write, a failing read),
// the same error, nothing started and the previous work file as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "action_suite.h"
#include "cases/scene_cases.h"
#include "host_double.h"
#include "platform/error.h"
#include "selection/frm_insert_selection.h"
#include "support/test_platform.h"

namespace quarvik::testing {
namespace {

constexpr int kFeatures = 6000;
constexpr char kPrevious[] = "the previous work file\r\n";

// Text the lines must carry byte for byte: Danish letters, what XML
// escapes, a character beyond ISO-8859-1, empty text, and whole numbers.
platform::Variant Company(int i) {
  switch (i % 7) {
    case 0:
      return std::string("N\xC3\xB8rre & S\xC3\xB8n");  // Nørre & Søn
    case 1:
      return std::string("<\"\xC3\x86\xC3\x98\xC3\x85\">");
    case 2:
      return std::string("\xE2\x82\xAC ") + std::to_string(i);  // €
    case 3:
      return std::string();
    case 4:
      return int32_t{-i};
    default:
      return "C" + std::to_string(i % 13);
  }
}

struct BlockCase {
  const char* name;
  // Where a value breaks a line (-1: nowhere): a NULL in job, a control
  // character in bor.
  std::vector<int> nulls = {};
  int control_character = -1;
  // The host's read failing at this place of the selection (-1: never).
  int fail_read_at = -1;
  // The nth write of the document failing (0: none): the first five are the
  // lines before the records, the records then go in blocks of 64 KiB.
  int failing_write = 0;
  // What the one-thread loop shows (nothing: the save succeeds).
  const char* message = nullptr;
};

// What a save left.
struct Outcome {
  std::vector<std::string> messages;
  std::vector<std::string> warnings;
  size_t starts = 0;
  std::string work_file;
  std::vector<std::string> work_folder;
};

class RecordLineBlocks
    : public actions::ActionSuite,
      public ::testing::WithParamInterface<std::tuple<BlockCase, int32_t>> {
 protected:
  contract::Scene Scene(const BlockCase& c) {
    std::vector<contract::SceneFeature> features;
    std::vector<int64_t> selection;
    for (int i = 0; i < kFeatures; ++i) {
      platform::Variant job = "J" + std::to_string(i / 100);
      if (std::find(c.nulls.begin(), c.nulls.end(), i) != c.nulls.end()) {
        job = platform::Null{};
      }
      platform::Variant bor =
          i % 3 == 0 ? platform::Variant(int32_t{i}) : "B" + std::to_string(i);
      if (i == c.control_character) bor = std::string("B\x01");
      features.push_back(
          {{{double(i % 1000), double(i / 1000)}}, {Company(i), job, bor}});
      if (i % 97 != 5) selection.push_back(i + 1);  // some left out
    }
    return NewScene(
        {cases::DataLayer("Borings", {"com", "job", "bor"}, std::move(features),
                          std::move(selection))});
  }

  Outcome SaveWith(const BlockCase& c, int32_t block_size) {
    const size_t messages = env_->messages().size();
    const size_t warnings = env_->warnings().size();
    const size_t starts = env_->process_starts().size();
    WriteWorkFile(kPrevious);
    const contract::Scene scene = Scene(c);
    application_ = std::make_shared<DoubleApplication>(
        scene, WindowsPathText(scene.data_folder),
        DoubleReading{.block_size = block_size, .fail_at = c.fail_read_at});
    if (c.failing_write > 0) {
      env_->FailOn(platform::Operation::kAppend, platform::kDiskFull,
                   c.failing_write);
    }
    selection::frmInsertSelection dialog(context_);
    dialog.SetApplication(application_);
    dialog.Show();
    dialog.SetText(selection::kSelectionTextBox, "17");
    dialog.Click(selection::kSaveButton);
    env_->ClearFaults();
    Outcome outcome;
    outcome.messages.assign(env_->messages().begin() + messages,
                            env_->messages().end());
    outcome.warnings.assign(env_->warnings().begin() + warnings,
                            env_->warnings().end());
    outcome.starts = env_->process_starts().size() - starts;
    outcome.work_file = WorkFile();
    outcome.work_folder = WorkFolderEntries();
    application_.reset();
    return outcome;
  }
};

TEST_P(RecordLineBlocks, SaveIsTheOneThreadLoops) {
  const auto& [c, block_size] = GetParam();
  const Outcome one_thread = SaveWith(c, 0);
  const Outcome blocks = SaveWith(c, block_size);

  EXPECT_EQ(blocks.messages, one_thread.messages);
  EXPECT_EQ(blocks.warnings, one_thread.warnings);
  EXPECT_EQ(blocks.starts, one_thread.starts);
  EXPECT_EQ(blocks.work_folder, one_thread.work_folder);
  EXPECT_EQ(blocks.work_file.size(), one_thread.work_file.size());
  EXPECT_TRUE(blocks.work_file == one_thread.work_file)
      << "the documents differ";

  // And the one-thread loop did what the case is about.
  if (c.message != nullptr) {
    EXPECT_EQ(one_thread.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(one_thread.starts, 0u);
    EXPECT_EQ(one_thread.work_file, kPrevious);
    EXPECT_EQ(one_thread.work_folder,
              std::vector<std::string>{"Quarvik2005.shl"});
  } else {
    EXPECT_TRUE(one_thread.messages.empty());
    EXPECT_EQ(one_thread.starts, 1u);
    EXPECT_GT(one_thread.work_file.size(), size_t{64 * 1024 * 4});
  }
  if (!c.nulls.empty() && c.fail_read_at < 0) {
    // The warning counts the features with a NULL in the line's fields.
    ASSERT_EQ(one_thread.warnings.size(), 1u);
    EXPECT_NE(one_thread.warnings[0].find(std::to_string(c.nulls.size())),
              std::string::npos)
        << one_thread.warnings[0];
  }
}

constexpr char kNull[] = "Invalid use of Null";
constexpr char kNotCarried[] = "Invalid procedure call or argument";

const BlockCase kBlockCases[] = {
    {.name = "EveryLineWritten"},
    {.name = "NullMidway", .nulls = {2345, 2346, 5999}, .message = kNull},
    {.name = "NullInTheFirstLine", .nulls = {0}, .message = kNull},
    {.name = "ControlCharacterMidway",
     .control_character = 4321,
     .message = kNotCarried},
    {.name = "WriteFailsMidway", .failing_write = 7, .message = "Disk full"},
    {.name = "ReadFailsMidway", .fail_read_at = 3001, .message = kReadFailure},
    // Whichever comes first in the order of the features is shown.
    {.name = "LineFailsBeforeARead",
     .control_character = 1500,
     .fail_read_at = 1510,
     .message = kNotCarried},
    {.name = "ReadFailsBeforeALine",
     .control_character = 4000,
     .fail_read_at = 10,
     .message = kReadFailure},
};

INSTANTIATE_TEST_SUITE_P(
    Blocks, RecordLineBlocks,
    ::testing::Combine(::testing::ValuesIn(kBlockCases),
                       // One feature, a few, the host's batch, more than
                       // the second thread holds waiting, the whole set.
                       ::testing::Values(1, 2, 3, 7, 1024, 5000, 10000)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "_" +
             std::to_string(std::get<1>(info.param));
    });

}  // namespace
}  // namespace quarvik::testing
