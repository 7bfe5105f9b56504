// SPDX-License-Identifier: MIT
#include "map_host/layer_lease.h"

#include <utility>

#include "map_host/gdal_support.h"

namespace quarvik::map_host {

LayerLease::LayerLease(std::shared_ptr<LayerPool> pool,
                       std::unique_ptr<LayerHandle> handle)
    : pool_(std::move(pool)), handle_(std::move(handle)) {}

LayerLease& LayerLease::operator=(LayerLease&& other) noexcept {
  if (this != &other) {
    Return();
    pool_ = std::move(other.pool_);
    handle_ = std::move(other.handle_);
  }
  return *this;
}

LayerLease::~LayerLease() { Return(); }

void LayerLease::Return() {
  if (pool_ && handle_) pool_->Return(std::move(handle_));
  pool_.reset();
}

std::shared_ptr<LayerPool> LayerPool::Make(
    LayerHandle first, std::function<LayerHandle()> open_another) {
  return std::shared_ptr<LayerPool>(
      new LayerPool(std::move(first), std::move(open_another)));
}

LayerPool::LayerPool(LayerHandle first,
                     std::function<LayerHandle()> open_another)
    : open_another_(std::move(open_another)),
      schema_(first.layer),
      driver_(first.dataset->GetDriver()) {
  idle_.push_back(std::make_unique<LayerHandle>(std::move(first)));
}

LayerLease LayerPool::Lend() {
  if (idle_.empty()) {
    auto handle = std::make_unique<LayerHandle>(open_another_());
    ++open_;
    return LayerLease(shared_from_this(), std::move(handle));
  }
  std::unique_ptr<LayerHandle> handle = std::move(idle_.back());
  idle_.pop_back();
  return LayerLease(shared_from_this(), std::move(handle));
}

void LayerPool::Return(std::unique_ptr<LayerHandle> handle) {
  {
    // The next reader starts at the first feature.
    QuietGdalErrors quiet;
    handle->layer->ResetReading();
  }
  if (handle->layer != schema_ && idle_.size() >= kKeptIdle) {
    --open_;
    return;  // closed here
  }
  idle_.push_back(std::move(handle));
}

}  // namespace quarvik::map_host
