// SPDX-License-Identifier: MIT
#include "map_host/id_lookup.h"

#include <algorithm>
#include <utility>

#include "map_host/gdal_support.h"

namespace quarvik::map_host {

IdLookupWay ChooseIdLookup(const DataSource& source, const IdSet& ids) {
  // A database looks its own keys up, a batch of ids a query.
  if (source.ids_in_database()) return IdLookupWay::kIdFilter;
  // A GeoPackage counts ranges of ids through its primary key.
  const char* fid_column = source.schema().GetFIDColumn();
  if (source.driver_name() == "GPKG" && fid_column != nullptr &&
      *fid_column != '\0') {
    return IdLookupWay::kPrimaryKey;
  }
  return FewIdsToFetch(source, ids.size()) ? IdLookupWay::kGetFeature
                                           : IdLookupWay::kRuns;
}

bool FewIdsToFetch(const DataSource& source, size_t id_count) {
  if (source.ids_in_database() ||
      source.schema().TestCapability(OLCRandomRead) == 0) {
    return false;
  }
  const int64_t total = source.KnownFeatureCount();
  if (total < 0) return id_count <= 1000;
  return static_cast<int64_t>(id_count) * 8 < total;
}

std::unique_ptr<IdLookup> MakeIdLookup(const DataSource& source, IdList ids,
                                       const ReadFields& fields) {
  const IdLookupWay way = ChooseIdLookup(source, *ids);
  return MakeIdLookup(way, source, std::move(ids), fields);
}

std::unique_ptr<IdLookup> MakeIdLookup(IdLookupWay way,
                                       const DataSource& source, IdList ids,
                                       const ReadFields& fields) {
  switch (way) {
    case IdLookupWay::kGetFeature:
      return MakeGetFeatureLookup(source, std::move(ids), fields);
    case IdLookupWay::kIdFilter:
      return MakeIdFilterLookup(source, std::move(ids), fields);
    case IdLookupWay::kPrimaryKey:
      return MakePrimaryKeyLookup(source, std::move(ids), fields);
    case IdLookupWay::kRuns:
      break;
  }
  return MakeRunsLookup(source, std::move(ids), fields);
}

std::optional<int64_t> CountExistingIds(const DataSource& source,
                                        const IdList& ids) {
  if (ids->empty()) return 0;
  return MakeIdLookup(source, ids, ReadFields::IdsOnly())->Count();
}

IdSet ExistingIds(const DataSource& source, const IdList& ids) {
  if (ids->empty()) return IdSet();
  auto lookup = MakeIdLookup(source, ids, ReadFields::IdsOnly());
  std::vector<int64_t> found;
  std::vector<OGRFeatureUniquePtr> chunk;
  bool more = true;
  while (more) {
    chunk.clear();
    {
      QuietGdalErrors quiet;
      more = lookup->Fill(chunk, 4096);
    }
    for (const auto& feature : chunk) found.push_back(feature->GetFID());
  }
  // A pass gives the layer's order, which need not be the ids' order.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  return IdSet(found);
}

}  // namespace quarvik::map_host
