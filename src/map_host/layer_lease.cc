// SPDX-License-Identifier: MIT
#include "map_host/layer_lease.h"

#include <algorithm>
#include <utility>

#include "map_host/gdal_support.h"

namespace quarvik::map_host {

LayerLease::LayerLease(std::shared_ptr<LayerPool> pool,
                       std::unique_ptr<LayerHandle> handle)
    : pool_(std::move(pool)), handle_(std::move(handle)) {}

LayerLease& LayerLease::operator=(LayerLease&& other) noexcept {
  if (this != &other) {
    // The copy held so far goes back first; overwriting `handle_` would close it without the pool
    // lowering its counts.
    Return();
    pool_ = std::move(other.pool_);
    handle_ = std::move(other.handle_);
  }
  return *this;
}

LayerLease::~LayerLease() { Return(); }

// A moved-from lease holds null pointers and returns nothing. The pool reference is dropped last,
// since it may be the one keeping the pool alive.
void LayerLease::Return() {
  if (pool_ && handle_) pool_->Return(std::move(handle_));
  pool_.reset();
}

void IdleDataSets::Idle(LayerPool& pool) {
  // Removing the pool first keeps it in the list at most once, and moves it to the front.
  Busy(pool);
  idle_.push_front(&pool);
  while (idle_.size() > kept_) {
    // With `kept_` at 0 this closes the copies of the very pool just added.
    idle_.back()->CloseIdle();
    idle_.pop_back();
  }
}

void IdleDataSets::Busy(LayerPool& pool) {
  const auto at = std::find(idle_.begin(), idle_.end(), &pool);
  if (at != idle_.end()) idle_.erase(at);
}

std::shared_ptr<LayerPool> LayerPool::Make(
    LayerHandle first, std::function<LayerHandle()> open_another,
    std::shared_ptr<IdleDataSets> idle) {
  // The constructor is private, out of reach of make_shared. Lend needs the pool owned by a
  // shared_ptr, because each lease shares that ownership.
  auto pool = std::shared_ptr<LayerPool>(
      new LayerPool(std::move(first), std::move(open_another), idle));
  if (idle) idle->Idle(*pool);
  return pool;
}

LayerPool::LayerPool(LayerHandle first,
                     std::function<LayerHandle()> open_another,
                     std::shared_ptr<IdleDataSets> idle)
    : open_another_(std::move(open_another)),
      idle_sets_(std::move(idle)),
      driver_(first.dataset->GetDriver()) {
  idle_.push_back(std::make_unique<LayerHandle>(std::move(first)));
}

LayerPool::~LayerPool() {
  // No lease outlives the pool: it is idle, if anywhere.
  if (idle_sets_) idle_sets_->Busy(*this);
}

LayerLease LayerPool::Lend() {
  if (lent_ == 0 && idle_sets_) idle_sets_->Busy(*this);
  if (idle_.empty()) {
    auto handle = std::make_unique<LayerHandle>(open_another_());
    // Counted only after the opening succeeded, so an exception from `open_another_` leaves both
    // counts right.
    ++open_;
    ++lent_;
    return LayerLease(shared_from_this(), std::move(handle));
  }
  std::unique_ptr<LayerHandle> handle = std::move(idle_.back());
  idle_.pop_back();
  ++lent_;
  return LayerLease(shared_from_this(), std::move(handle));
}

void LayerPool::Return(std::unique_ptr<LayerHandle> handle) {
  --lent_;
  {
    // The next reader starts at the first feature.
    QuietGdalErrors quiet;
    handle->layer->ResetReading();
  }
  // With three copies lent, the first two returned are kept; the third finds two idle and is
  // closed, taking `open_` from 3 to 2.
  if (idle_.size() >= kKeptIdle) {
    --open_;
    handle.reset();  // closed here
  } else {
    idle_.push_back(std::move(handle));
  }
  // This comes after the copy is stored or closed, as Idle may call CloseIdle on this same pool.
  if (lent_ == 0 && idle_sets_) idle_sets_->Idle(*this);
}

void LayerPool::CloseIdle() {
  // Subtracted before the clear, while the size is still known. With none lent `open_` drops to 0,
  // and the next Lend opens a copy.
  open_ -= idle_.size();
  idle_.clear();
}

}  // namespace quarvik::map_host
