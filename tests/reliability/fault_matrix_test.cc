// SPDX-License-Identifier: MIT
// The fault matrix: every platform operation and every host call each action
// makes fails in turn, one per run. Afterwards exactly one message was
// shown, nothing is left in the Work folder, and either the previous
// document is in place and nothing was started, or (a failure once the
// document was in place: starting the activator, or a host call after the
// hand-off) the new complete document is; and the next run, without the
// fault, hands off the same document a run that never failed gives.
#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "action_world.h"
#include "faulty_host.h"
#include "platform/error.h"
#include "platform/test_env.h"

namespace quarvik::testing {
namespace {

using platform::Operation;

struct NamedOperation {
  Operation op;
  const char* name;
};

constexpr NamedOperation kOperations[] = {
    {Operation::kFindEntry, "find entry"},
    {Operation::kDeleteFile, "delete"},
    {Operation::kNewWritableFile, "create"},
    {Operation::kNewTemporaryFile, "create temporary"},
    {Operation::kAppend, "write"},
    {Operation::kCloseFile, "close"},
    {Operation::kRenameFile, "rename"},
    {Operation::kNewLineReader, "open for reading"},
    {Operation::kReadLine, "read line"},
    {Operation::kStartProcess, "process start"},
};

// How one run with a fault ended.
enum class Ending {
  kPreviousKept,         // the previous document, nothing started
  kNewDocumentInPlace,   // the new document in full, not started
  kNewDocumentStarted,   // the new document in full, started
  kHandedOffWhatWasRead  // the hotlink's request with a setting missing
};

class FaultMatrixTest : public ::testing::TestWithParam<Action> {
 protected:
  void SetUp() override {
    // The run that never fails: its document and the calls it makes.
    world_.WritePrevious();
    platform::TestEnv env;
    world_.Run(GetParam(), env, faults_, 0);
    ASSERT_EQ(env.process_starts().size(), 1u) << Messages(env);
    ASSERT_TRUE(env.messages().empty()) << Messages(env);
    reference_ = world_.WorkFileBytes();
    ASSERT_NE(reference_, ActionWorld::kPreviousDocument);
    for (const NamedOperation& named : kOperations) {
      counts_[named.op] = env.calls(named.op);
    }
    // The host calls of the action itself (the map's load is not counted).
    host_calls_ = faults_->calls();
  }

  static std::string Messages(const platform::TestEnv& env) {
    std::string all;
    for (const std::string& m : env.messages()) all += "[" + m + "] ";
    return all;
  }

  // The checks after a run with one fault; returns how it ended.
  Ending CheckFailedRun(const platform::TestEnv& env) const {
    EXPECT_EQ(env.messages().size(), 1u) << Messages(env);
    EXPECT_TRUE(world_.Leftovers().empty());
    const std::string bytes = world_.WorkFileBytes();
    const bool started = !env.process_starts().empty();
    EXPECT_LE(env.process_starts().size(), 1u);
    if (bytes == ActionWorld::kPreviousDocument) {
      EXPECT_FALSE(started);
      return Ending::kPreviousKept;
    }
    EXPECT_TRUE(bytes.ends_with("\r\n</Kalvex>\r\n")) << bytes;
    if (bytes != reference_) {
      EXPECT_TRUE(started);
      return Ending::kHandedOffWhatWasRead;
    }
    return started ? Ending::kNewDocumentStarted : Ending::kNewDocumentInPlace;
  }

  // The next run without a fault hands off the reference document.
  void CheckNextRunSucceeds() const {
    world_.WritePrevious();
    platform::TestEnv env;
    world_.Run(GetParam(), env, faults_, 0);
    EXPECT_EQ(env.process_starts().size(), 1u) << Messages(env);
    EXPECT_TRUE(env.messages().empty()) << Messages(env);
    EXPECT_EQ(world_.WorkFileBytes(), reference_);
  }

  ActionWorld world_;
  std::shared_ptr<HostFaults> faults_ = std::make_shared<HostFaults>();
  std::string reference_;
  std::map<Operation, int> counts_;
  int host_calls_ = 0;
};

TEST_P(FaultMatrixTest, EachPlatformOperationFailsInTurn) {
  std::map<Ending, int> endings;
  for (const NamedOperation& named : kOperations) {
    for (int nth = 1; nth <= counts_[named.op]; ++nth) {
      SCOPED_TRACE(std::string(named.name) + " #" + std::to_string(nth));
      world_.WritePrevious();
      platform::TestEnv env;
      env.FailOn(named.op, platform::kDeviceIoError, nth);
      world_.Run(GetParam(), env, faults_, 0);
      const Ending ending = CheckFailedRun(env);
      ++endings[ending];
      // Starting the activator begins with the test that its program is
      // there, the last existence test of every action.
      const bool start =
          named.op == Operation::kStartProcess ||
          (named.op == Operation::kFindEntry && nth == counts_[named.op]);
      const bool hotlink_read = GetParam() == Action::kHotlink &&
                                (named.op == Operation::kNewLineReader ||
                                 named.op == Operation::kReadLine ||
                                 named.op == Operation::kFindEntry);
      if (start) {
        EXPECT_EQ(ending, Ending::kNewDocumentInPlace);
      } else if (hotlink_read) {
        // The hotlink reads its settings for the request after the filter
        // without checking the outcome: a failed read is shown and the
        // request written with what was read (all of it when the read
        // failed after the key's last line).
        EXPECT_NE(ending, Ending::kNewDocumentInPlace);
      } else {
        EXPECT_EQ(ending, Ending::kPreviousKept);
      }
      CheckNextRunSucceeds();
    }
  }
  // Every action writes, closes, renames and starts.
  EXPECT_GT(counts_[Operation::kAppend], 2);
  EXPECT_EQ(counts_[Operation::kRenameFile], 1);
  EXPECT_EQ(counts_[Operation::kStartProcess], 1);
  int total = 0;
  for (const auto& [ending, n] : endings) total += n;
  std::cout << ActionName(GetParam()) << " platform faults: " << total
            << " previous kept " << endings[Ending::kPreviousKept]
            << ", new document not started "
            << endings[Ending::kNewDocumentInPlace]
            << ", request with what was read "
            << endings[Ending::kHandedOffWhatWasRead] +
                   endings[Ending::kNewDocumentStarted]
            << " (of which complete " << endings[Ending::kNewDocumentStarted]
            << ")" << std::endl;
}

TEST_P(FaultMatrixTest, EachHostCallFailsInTurn) {
  ASSERT_GT(host_calls_, 5);
  std::map<Ending, int> endings;
  for (int nth = 1; nth <= host_calls_; ++nth) {
    world_.WritePrevious();
    platform::TestEnv env;
    world_.Run(GetParam(), env, faults_, nth);
    SCOPED_TRACE("host call #" + std::to_string(nth) + " " +
                 (static_cast<size_t>(nth) <= faults_->names().size()
                      ? faults_->names()[nth - 1]
                      : std::string("?")));
    const Ending ending = CheckFailedRun(env);
    // A host call that fails after the hand-off (the status bar, a redraw)
    // finds the new document in place and the activator started.
    EXPECT_TRUE(ending == Ending::kPreviousKept ||
                ending == Ending::kNewDocumentStarted);
    ++endings[ending];
    CheckNextRunSucceeds();
  }
  std::cout << ActionName(GetParam()) << " host faults: " << host_calls_
            << " previous kept " << endings[Ending::kPreviousKept]
            << ", after the hand-off " << endings[Ending::kNewDocumentStarted]
            << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Actions, FaultMatrixTest,
                         ::testing::Values(Action::kHotlink, Action::kSection,
                                           Action::kSelection),
                         [](const ::testing::TestParamInfo<Action>& info) {
                           return ActionName(info.param);
                         });

}  // namespace
}  // namespace quarvik::testing
