// SPDX-License-Identifier: MIT
#include "selection/record_line_thread.h"

#include <utility>

namespace quarvik::selection {

// Passes feature blocks from the calling thread to one writing thread through a deque guarded by
// mutex_, with the single condition variable changed_ serving both directions. HandOver appends
// and counts features; Run swaps the whole deque out and writes without holding the lock, so the
// caller can go on filling. A failure travels back through failure_, which also releases a waiting
// HandOver. Finish sets closed_ and joins, after which the failure fields are read without the
// lock.
RecordLineThread::RecordLineThread(const RecordLineWriter& lines,
                                   hand_off::DocumentWriter& writer)
    : lines_(lines),
      writer_(writer),
      thread_([this](const std::stop_token& stop) { Run(stop); }) {}

bool RecordLineThread::HandOver(std::shared_ptr<host::IFeatureBlock> block) {
  bool wake = false;
  {
    std::unique_lock lock(mutex_);
    // The limit is tested before the new block is counted, so one block may overshoot it: with
    // 8191 features waiting, a block of 1000 still goes in and leaves 9191.
    changed_.wait(lock, [this] {
      return failure_ != nullptr || waiting_features_ < kMostFeaturesWaiting;
    });
    if (failure_) return false;
    waiting_features_ += block->FeatureCount();
    waiting_.push_back(std::move(block));
    wake = waiting_features_ >= kFeaturesToWake;
  }
  if (wake) changed_.notify_all();
  return true;
}

void RecordLineThread::Finish() {
  {
    const std::lock_guard lock(mutex_);
    closed_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

const host::IFeature* RecordLineThread::failed_feature() const {
  if (!failed_block_) return nullptr;
  return &failed_block_->Feature(failed_index_);
}

void RecordLineThread::Run(const std::stop_token& stop) {
  for (;;) {
    std::deque<std::shared_ptr<host::IFeatureBlock>> taken;
    {
      std::unique_lock lock(mutex_);
      if (!changed_.wait(lock, stop, [this] {
            return closed_ || waiting_features_ >= kFeaturesToWake;
          })) {
        return;  // stopped: the caller is unwinding
      }
      if (waiting_.empty()) return;  // closed, every block written
      taken.swap(waiting_);
      waiting_features_ = 0;
    }
    changed_.notify_all();  // room for the next blocks
    while (!taken.empty()) {
      const host::IFeatureBlock& block = *taken.front();
      const int32_t count = block.FeatureCount();
      for (int32_t index = 0; index < count; ++index) {
        try {
          lines_.Write(block.Feature(index), writer_);
        } catch (...) {
          {
            const std::lock_guard lock(mutex_);
            failure_ = std::current_exception();
            // Keeps the block alive after taken is destroyed, so that the pointer from
            // failed_feature stays valid.
            failed_block_ = std::move(taken.front());
            failed_index_ = index;
          }
          changed_.notify_all();
          return;  // the blocks after it go unwritten, here
        }
      }
      // Dropped here, on this thread, once its lines are written.
      taken.pop_front();
    }
  }
}

}  // namespace quarvik::selection
