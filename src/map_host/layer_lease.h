// SPDX-License-Identifier: MIT
// The reading state of one reader of a map layer: a copy of the layer's data
// set opened for it, lent by the data source's pool while the reader reads.
// No two readers share a layer at the same time, so none disturbs another
// and none has to find its place again.
#ifndef QUARVIK_MAP_HOST_LAYER_LEASE_H_
#define QUARVIK_MAP_HOST_LAYER_LEASE_H_

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

namespace quarvik::map_host {

// An opened data set and the one layer of it a map layer shows.
struct LayerHandle {
  GDALDatasetUniquePtr dataset;
  OGRLayer* layer = nullptr;
};

class LayerPool;

// The pools of one map that nobody reads now, the most recently read
// first. Only the first `kept` keep their copies open; the copies of the
// others are closed, and opened again when the pool next lends one. So an
// action that reads the layers of a map in turn holds a few data sets open
// at a time, not every one it has read, as a program opening each in turn
// would. The pools of one map, one thread at a time.
class IdleDataSets {
 public:
  explicit IdleDataSets(size_t kept) : kept_(kept) {}
  IdleDataSets(const IdleDataSets&) = delete;
  IdleDataSets& operator=(const IdleDataSets&) = delete;

  // `pool` lends nothing now; closes the copies of the pools beyond `kept`.
  void Idle(LayerPool& pool);
  // `pool` lends a copy, or is destroyed.
  void Busy(LayerPool& pool);

 private:
  size_t kept_;
  std::deque<LayerPool*> idle_;
};

// A layer nobody else reads while the lease lives. It is plain when lent
// (no filter, every field read, reading from the start) and goes back to
// the pool when the lease ends; LayerFilterScope sets and undoes its
// filters.
class LayerLease {
 public:
  LayerLease(LayerLease&& other) noexcept = default;
  LayerLease& operator=(LayerLease&& other) noexcept;
  ~LayerLease();

  OGRLayer& layer() const { return *handle_->layer; }
  GDALDataset& dataset() const { return *handle_->dataset; }

 private:
  friend class LayerPool;
  LayerLease(std::shared_ptr<LayerPool> pool,
             std::unique_ptr<LayerHandle> handle);
  void Return();

  std::shared_ptr<LayerPool> pool_;
  std::unique_ptr<LayerHandle> handle_;
};

// The copies of one data set opened for its readers: the one opened first,
// and another opened whenever every copy is lent. A few are kept for the
// next readers; the others are closed when returned. With `idle` (the
// map's IdleDataSets), every copy may be closed while none is lent, and
// one is opened again at the next lending. One thread at a time.
class LayerPool : public std::enable_shared_from_this<LayerPool> {
 public:
  // `first` is the copy already opened; `open_another` opens one more and
  // raises a host error where it cannot.
  static std::shared_ptr<LayerPool> Make(
      LayerHandle first, std::function<LayerHandle()> open_another,
      std::shared_ptr<IdleDataSets> idle = nullptr);
  ~LayerPool();
  LayerPool(const LayerPool&) = delete;
  LayerPool& operator=(const LayerPool&) = delete;

  GDALDriver* driver() const { return driver_; }

  // A copy nobody reads now: an idle one, else one opened now.
  LayerLease Lend();

  // How many copies are open (lent or idle).
  size_t open_count() const { return open_; }

 private:
  friend class LayerLease;
  friend class IdleDataSets;
  LayerPool(LayerHandle first, std::function<LayerHandle()> open_another,
            std::shared_ptr<IdleDataSets> idle);
  void Return(std::unique_ptr<LayerHandle> handle);
  // Closes the idle copies (none is lent).
  void CloseIdle();

  // Copies kept idle for the next readers; more are closed when returned.
  static constexpr size_t kKeptIdle = 2;

  std::vector<std::unique_ptr<LayerHandle>> idle_;
  std::function<LayerHandle()> open_another_;
  std::shared_ptr<IdleDataSets> idle_sets_;
  GDALDriver* driver_;
  size_t open_ = 1;
  size_t lent_ = 0;
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_LAYER_LEASE_H_
