// SPDX-License-Identifier: MIT
// Finding the features of a set of ids on a layer. Each way is one class of
// its own file; MakeIdLookup picks the way from the layer's driver and
// capabilities, in one place. Every way reads a copy of the layer borrowed
// for it, so looking ids up never disturbs another reader.
#ifndef QUARVIK_MAP_HOST_ID_LOOKUP_H_
#define QUARVIK_MAP_HOST_ID_LOOKUP_H_

#include <ogrsf_frmts.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "map_host/data_source.h"
#include "map_host/id_set.h"
#include "map_host/layer_filter_scope.h"

namespace quarvik::map_host {

// One lookup of the ids of one set.
class IdLookup {
 public:
  virtual ~IdLookup() = default;

  // How many of the ids the layer holds, where this way can tell without
  // reading the features; nullopt where it cannot.
  virtual std::optional<int64_t> Count() { return std::nullopt; }

  // Reads up to `count` more of the ids' features into `chunk`, each once,
  // in rising id order or in the layer's own order; false once there are
  // no more. Ids the layer lacks are passed over. Raises a host error when
  // the data fail.
  virtual bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) = 0;
};

// The ways, one file each.
enum class IdLookupWay {
  kGetFeature,    // the driver fetches each id (few ids of a random-read layer)
  kIdFilter,      // the database is given IN/BETWEEN conditions on its key
  kOrderedRange,  // a database reads the ids' range in key order, once
  kPrimaryKey,    // a GeoPackage: SQL on its primary key
  kRuns,          // one pass over the layer, keeping the ids of the runs
};

// The way the ids of `ids` (sorted) are looked up on `source`.
IdLookupWay ChooseIdLookup(const DataSource& source, const IdSet& ids);

// Whether the ids of a database table's `ids` (sorted) are better read in
// one ordered pass over their range of keys than a batch of ids a query.
bool DenseInDatabase(const IdSet& ids);

// Whether `id_count` ids of `source` are better fetched one by one
// (GetFeature) than found in one pass over the layer.
bool FewIdsToFetch(const DataSource& source, size_t id_count);

// A lookup of `ids` on `source`, reading `fields` of each feature, the way
// ChooseIdLookup (or `way`) says. `source` and `ids` outlive it.
std::unique_ptr<IdLookup> MakeIdLookup(const DataSource& source, IdList ids,
                                       const ReadFields& fields);
std::unique_ptr<IdLookup> MakeIdLookup(IdLookupWay way,
                                       const DataSource& source, IdList ids,
                                       const ReadFields& fields);

// How many of `ids` (sorted) the layer holds, where the way of looking them
// up can tell without reading their features; nullopt where it cannot.
std::optional<int64_t> CountExistingIds(const DataSource& source,
                                        const IdList& ids);

// The ids of `ids` (sorted) that the layer holds, in the same order.
IdSet ExistingIds(const DataSource& source, const IdList& ids);

// Raises the host error of a way whose reading of the data failed with
// GDAL's `message` (passwords hidden).
[[noreturn]] void RaiseSelectedNotRead(const DataSource& source,
                                       std::string_view message);

// The ways' own makers (id_lookup_*.cc).
std::unique_ptr<IdLookup> MakeGetFeatureLookup(const DataSource& source,
                                               IdList ids,
                                               const ReadFields& fields);
std::unique_ptr<IdLookup> MakeIdFilterLookup(const DataSource& source,
                                             IdList ids,
                                             const ReadFields& fields);
std::unique_ptr<IdLookup> MakeOrderedRangeLookup(const DataSource& source,
                                                 IdList ids,
                                                 const ReadFields& fields);
std::unique_ptr<IdLookup> MakePrimaryKeyLookup(const DataSource& source,
                                               IdList ids,
                                               const ReadFields& fields);
std::unique_ptr<IdLookup> MakeRunsLookup(const DataSource& source, IdList ids,
                                         const ReadFields& fields);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_ID_LOOKUP_H_
