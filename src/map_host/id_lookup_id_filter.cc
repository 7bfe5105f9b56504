// SPDX-License-Identifier: MIT
// Ids looked up by the database: a batch of ids at a time as one condition
// on its primary key (`"pk" IN (...) OR "pk" BETWEEN a AND b`), counted or
// read by the database through its index.
#include <cpl_error.h>

#include <algorithm>
#include <utility>

#include "map_host/database_filter.h"
#include "map_host/gdal_support.h"
#include "map_host/host_error.h"
#include "map_host/id_lookup.h"

namespace quarvik::map_host {
namespace {

// Ids a query reads: the database holds one batch of features at a time.
constexpr size_t kIdBatch = 20000;
// Runs a count query takes: a run of any length is one condition.
constexpr size_t kRunsPerCount = 1000;

class IdFilterLookup : public IdLookup {
 public:
  IdFilterLookup(const DataSource& source, IdList ids, const ReadFields& fields)
      : source_(source),
        ids_(std::move(ids)),
        lease_(source.Lend()),
        scope_(lease_.layer(), fields),
        batches_(*ids_, kIdBatch) {}

  std::optional<int64_t> Count() override {
    QuietGdalErrors quiet;
    int64_t count = 0;
    const std::vector<IdSet::Run>& runs = ids_->runs();
    for (size_t at = 0; at < runs.size(); at += kRunsPerCount) {
      const std::vector<IdSet::Run> some(
          runs.begin() + static_cast<std::ptrdiff_t>(at),
          runs.begin() + static_cast<std::ptrdiff_t>(
                             std::min(runs.size(), at + kRunsPerCount)));
      if (!scope_.SetWhere(IdRunsCondition(source_.id_column(), some))) {
        return std::nullopt;
      }
      const GIntBig found = lease_.layer().GetFeatureCount(TRUE);
      if (found < 0 || CPLGetLastErrorType() >= CE_Failure) {
        return std::nullopt;
      }
      count += found;
    }
    return count;
  }

  bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) override {
    while (chunk.size() < count) {
      if (next_ == batch_.size()) {
        std::vector<IdSet::Run> runs;
        if (!batches_.Next(&runs)) return false;
        ReadBatch(runs);
        continue;
      }
      chunk.push_back(std::move(batch_[next_++]));
    }
    return true;
  }

 private:
  // Reads the features of `runs` into batch_, in id order.
  void ReadBatch(const std::vector<IdSet::Run>& runs) {
    batch_.clear();
    next_ = 0;
    CPLErrorReset();
    std::string error;
    if (!scope_.SetWhere(IdRunsCondition(source_.id_column(), runs), &error)) {
      RaiseSelectedNotRead(source_, error);
    }
    OGRLayer& layer = lease_.layer();
    layer.ResetReading();
    while (OGRFeatureUniquePtr feature{layer.GetNextFeature()}) {
      batch_.push_back(std::move(feature));
    }
    if (CPLGetLastErrorType() >= CE_Failure)
      RaiseSelectedNotRead(source_, CPLGetLastErrorMsg());
    // The database answers in an order of its own.
    std::sort(batch_.begin(), batch_.end(),
              [](const OGRFeatureUniquePtr& a, const OGRFeatureUniquePtr& b) {
                return a->GetFID() < b->GetFID();
              });
  }

  const DataSource& source_;
  IdList ids_;
  LayerLease lease_;
  LayerFilterScope scope_;
  IdBatches batches_;
  std::vector<OGRFeatureUniquePtr> batch_;
  size_t next_ = 0;
};

}  // namespace

std::unique_ptr<IdLookup> MakeIdFilterLookup(const DataSource& source,
                                             IdList ids,
                                             const ReadFields& fields) {
  return std::make_unique<IdFilterLookup>(source, std::move(ids), fields);
}

}  // namespace quarvik::map_host
