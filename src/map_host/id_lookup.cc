// SPDX-License-Identifier: MIT
#include "map_host/id_lookup.h"

#include <cpl_conv.h>

#include <algorithm>
#include <utility>

#include "map_host/gdal_support.h"
#include "map_host/host_error.h"

namespace quarvik::map_host {
namespace {

// More ids than one batch of the IN/BETWEEN way reads (a single query
// either way), and at least one selected id in every kRangePerId keys of
// their range. Measured on 10^6 rows (single ids and runs of 100): one id
// in 4 took the range 0.4 to 0.8 of the batches' time, one in 8 about the
// same, one in 16 1.3 to 1.8 times.
constexpr size_t kFewestRangeIds = 20000;
constexpr uint64_t kRangePerId = 8;

}  // namespace

bool DenseInDatabase(const IdSet& ids) {
  if (ids.size() <= kFewestRangeIds) return false;
  const int64_t first = ids.runs().front().first;
  const int64_t last = ids.runs().back().last;
  const uint64_t range =
      static_cast<uint64_t>(last) - static_cast<uint64_t>(first);
  return range / kRangePerId < ids.size();
}

IdLookupWay ChooseIdLookup(const DataSource& source, const IdSet& ids) {
  // A database looks its own keys up: a dense selection in one ordered
  // read of its range, other ids a batch a query.
  if (source.ids_in_database()) {
    // The GDAL configuration option QUARVIK_ID_RANGE=NO keeps to batches,
    // =ALWAYS reads any selection in its range (to compare the two).
    const char* choice = CPLGetConfigOption("QUARVIK_ID_RANGE", "YES");
    const bool range = EQUAL(choice, "ALWAYS") ||
                       (CPLTestBool(choice) && DenseInDatabase(ids));
    return range ? IdLookupWay::kOrderedRange : IdLookupWay::kIdFilter;
  }
  // A GeoPackage counts ranges of ids through its primary key.
  if (source.driver_name() == "GPKG" && !source.fid_column().empty()) {
    return IdLookupWay::kPrimaryKey;
  }
  return FewIdsToFetch(source, ids.size()) ? IdLookupWay::kGetFeature
                                           : IdLookupWay::kRuns;
}

bool FewIdsToFetch(const DataSource& source, size_t id_count) {
  if (source.ids_in_database() || !source.random_read()) {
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
    case IdLookupWay::kOrderedRange:
      return MakeOrderedRangeLookup(source, std::move(ids), fields);
    case IdLookupWay::kPrimaryKey:
      return MakePrimaryKeyLookup(source, std::move(ids), fields);
    case IdLookupWay::kRuns:
      break;
  }
  return MakeRunsLookup(source, std::move(ids), fields);
}

void RaiseSelectedNotRead(const DataSource& source, std::string_view message) {
  RaiseHostError(kHostFail, source.WithoutPasswords(
                                "The selected features could not be read: " +
                                OneLine(message)));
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
