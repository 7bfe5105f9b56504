// SPDX-License-Identifier: MIT
// Ids looked up one by one through the driver's random read (GetFeature):
// for a few ids of a layer that reads at random.
#include <utility>

#include "map_host/id_lookup.h"

namespace quarvik::map_host {
namespace {

class GetFeatureLookup : public IdLookup {
 public:
  GetFeatureLookup(const DataSource& source, IdList ids,
                   const ReadFields& fields)
      : ids_(std::move(ids)),
        lease_(source.Lend()),
        scope_(lease_.layer(), fields),
        walk_(*ids_) {}

  bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) override {
    while (chunk.size() < count) {
      int64_t id = 0;
      if (!walk_.Next(&id)) return false;
      OGRFeatureUniquePtr feature(lease_.layer().GetFeature(id));
      if (feature) chunk.push_back(std::move(feature));
    }
    return true;
  }

 private:
  IdList ids_;
  LayerLease lease_;
  LayerFilterScope scope_;
  IdSet::Walk walk_;
};

}  // namespace

std::unique_ptr<IdLookup> MakeGetFeatureLookup(const DataSource& source,
                                               IdList ids,
                                               const ReadFields& fields) {
  return std::make_unique<GetFeatureLookup>(source, std::move(ids), fields);
}

}  // namespace quarvik::map_host
