// SPDX-License-Identifier: MIT
// Attribute filters for a layer whose driver hands its filter to the
// database as SQL (PostgreSQL): the filter is parsed with OGR's own
// expression grammar and written out again by OGR, so that only what that
// grammar can say (comparisons, LIKE, IN, BETWEEN, IS NULL, arithmetic on
// the layer's fields and constants) reaches the database, with every name
// and text quoted by OGR. Id conditions are written from integers.
#ifndef QUARVIK_MAP_HOST_DATABASE_FILTER_H_
#define QUARVIK_MAP_HOST_DATABASE_FILTER_H_

#include <ogrsf_frmts.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "map_host/id_set.h"

namespace quarvik::map_host {

// Whether OGR's driver `driver` (its short name) hands an attribute filter
// to an SQL engine as written rather than evaluating it itself: SQLite's
// (GeoPackage, SQLite and SpatiaLite) and the database drivers'.
bool HandsFilterToSql(std::string_view driver);

// `filter`, an OGR attribute filter over the fields of `layer` (its FID
// column included), as the SQL condition the database is given; nullopt
// with `error` set when OGR does not accept it.
std::optional<std::string> DatabaseFilter(OGRLayer& layer,
                                          const std::string& filter,
                                          std::string& error);

// `column` quoted as an SQL name: "name", with inner quotes doubled.
std::string QuotedName(std::string_view column);

// The condition on `column` for the ids of `runs`: single ids in one
// `"column" IN (...)`, longer runs as `"column" BETWEEN first AND last`,
// joined by OR.
std::string IdRunsCondition(std::string_view column,
                            const std::vector<IdSet::Run>& runs);

// The ids of a set in batches of at most `batch` ids, each given as runs;
// a long run is cut across batches. `ids` must outlive it.
class IdBatches {
 public:
  IdBatches(const IdSet& ids, size_t batch) : ids_(ids), batch_(batch) {}
  // The next batch; false after the last.
  bool Next(std::vector<IdSet::Run>* runs);

 private:
  const IdSet& ids_;
  size_t batch_;
  size_t run_ = 0;
  int64_t offset_ = 0;  // ids of run_ already handed out
};

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_DATABASE_FILTER_H_
