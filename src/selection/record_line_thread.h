// SPDX-License-Identifier: MIT
// RecordLineThread: writes the record lines of blocks of features
// (host::IFeatureBlock) on a thread of its own, so that the host reads the
// next block while the lines of those before it are written.
//
// From construction to Finish the thread is the document writer's only
// user. Blocks are written in the order handed over and dropped on the
// thread once written. The thread is woken for some thousands of features
// at a time, not for every block, and a few thousand at most wait, so a
// save holds a few blocks whatever its size. The first line that fails ends the
// thread: no line after it is written, no block is taken any more, and the
// failure is kept as the line raised it, with its feature, for the caller to
// raise as the one-thread loop does.
#ifndef QUARVIK_SELECTION_RECORD_LINE_THREAD_H_
#define QUARVIK_SELECTION_RECORD_LINE_THREAD_H_

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include "hand_off/command_document.h"
#include "host/host.h"
#include "selection/record_line.h"

namespace quarvik::selection {

class RecordLineThread {
 public:
  // Starts the thread. `lines` and `writer` must outlive this object.
  RecordLineThread(const RecordLineWriter& lines,
                   hand_off::DocumentWriter& writer);
  // Without Finish (the caller is unwinding): the thread ends after the
  // block it is writing, the blocks waiting are dropped unwritten.
  ~RecordLineThread() = default;
  RecordLineThread(const RecordLineThread&) = delete;
  RecordLineThread& operator=(const RecordLineThread&) = delete;

  // Hands `block` over, waiting while the most features wait. False once a
  // line has failed: the block is dropped and no more are taken.
  bool HandOver(std::shared_ptr<host::IFeatureBlock> block);

  // Writes the blocks handed over (up to a failing line) and ends the
  // thread. Called once.
  void Finish();

  // After Finish: what the failing line raised, or empty when every line
  // was written, and the feature whose line failed (valid while this object
  // lives).
  std::exception_ptr failure() const { return failure_; }
  const host::IFeature* failed_feature() const;

 private:
  // The thread takes the waiting blocks once they hold this many features
  // (or at Finish), and no more are handed over while twice as many wait:
  // fewer wake-ups of the thread, and still little memory.
  static constexpr int64_t kFeaturesToWake = 4096;
  static constexpr int64_t kMostFeaturesWaiting = 2 * kFeaturesToWake;

  void Run(const std::stop_token& stop);

  const RecordLineWriter& lines_;
  hand_off::DocumentWriter& writer_;
  std::mutex mutex_;
  std::condition_variable_any changed_;
  // Guarded by mutex_ while the thread runs:
  std::deque<std::shared_ptr<host::IFeatureBlock>> waiting_;
  int64_t waiting_features_ = 0;
  bool closed_ = false;
  std::exception_ptr failure_;
  std::shared_ptr<host::IFeatureBlock> failed_block_;
  int32_t failed_index_ = -1;
  // Last, so that it is started once the rest is set and joined before the
  // rest goes.
  std::jthread thread_;
};

}  // namespace quarvik::selection

#endif  // QUARVIK_SELECTION_RECORD_LINE_THREAD_H_
