// SPDX-License-Identifier: MIT
// Ids found in one pass over the layer, keeping the features whose ids lie
// in the set's runs of consecutive ids: for many ids, or a layer that does
// not read at random.
#include <cpl_error.h>

#include <utility>

#include "map_host/gdal_support.h"
#include "map_host/host_error.h"
#include "map_host/id_lookup.h"

namespace quarvik::map_host {
namespace {

class RunsLookup : public IdLookup {
 public:
  RunsLookup(const DataSource& source, IdList ids, const ReadFields& fields)
      : source_(source),
        ids_(std::move(ids)),
        lease_(source.Lend()),
        scope_(lease_.layer(), fields) {}

  bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) override {
    while (chunk.size() < count) {
      OGRFeatureUniquePtr feature{lease_.layer().GetNextFeature()};
      if (!feature) {
        if (CPLGetLastErrorType() >= CE_Failure) {
          RaiseSelectedNotRead(source_, CPLGetLastErrorMsg());
        }
        return false;
      }
      // The ids come in the layer's order, mostly rising.
      if (ids_->Contains(feature->GetFID(), &hint_)) {
        chunk.push_back(std::move(feature));
      }
    }
    return true;
  }

 private:
  const DataSource& source_;
  IdList ids_;
  LayerLease lease_;
  LayerFilterScope scope_;
  size_t hint_ = 0;
};

}  // namespace

std::unique_ptr<IdLookup> MakeRunsLookup(const DataSource& source, IdList ids,
                                         const ReadFields& fields) {
  return std::make_unique<RunsLookup>(source, std::move(ids), fields);
}

}  // namespace quarvik::map_host
