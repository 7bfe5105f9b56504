// SPDX-License-Identifier: MIT
// Ids of a database table read in one cursor over their range, in key
// order: `SELECT "key" AS "ogc_fid", <fields> FROM "table" WHERE "key"
// BETWEEN first AND last ORDER BY "key"` on the layer's own connection,
// which OGR's driver reads from a server-side cursor a page at a time. The
// ids in the range that are not selected are passed over here. For a dense
// selection this is one query instead of one a batch of ids, no sorting,
// and only the fields read cross the connection.
//
// The SQL is written from integers and quoted names only. Each feature is
// handed out in the table layer's own definition, with the values copied
// from the query's row; a query whose columns OGR does not type as the
// table's (or that the database refuses) leaves the ids to the batches of
// the IN/BETWEEN way, which read the same features.
#include <cpl_error.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "map_host/database_filter.h"
#include "map_host/gdal_support.h"
#include "map_host/host_error.h"
#include "map_host/id_lookup.h"

namespace quarvik::map_host {
namespace {

// The column OGR's driver takes as the id of a query's rows.
constexpr char kQueryIdColumn[] = "ogc_fid";
// More runs of two ids or more than this are not counted by the database.
constexpr size_t kMostCountedRuns = 64;

// The table of `layer_name` as OGR's driver names it ("table", or
// "schema.table" outside the current schema) as a quoted SQL name.
std::string QuotedTable(std::string_view layer_name) {
  const size_t dot = layer_name.find('.');
  if (dot == std::string_view::npos) return QuotedName(layer_name);
  return QuotedName(layer_name.substr(0, dot)) + "." +
         QuotedName(layer_name.substr(dot + 1));
}

// A query's result set, released to its data set on every path.
class ResultSet {
 public:
  ResultSet(GDALDataset& dataset, OGRLayer* layer)
      : dataset_(dataset), layer_(layer) {}
  ~ResultSet() {
    if (layer_ != nullptr) dataset_.ReleaseResultSet(layer_);
  }
  ResultSet(const ResultSet&) = delete;
  ResultSet& operator=(const ResultSet&) = delete;

  OGRLayer* layer() const { return layer_; }

 private:
  GDALDataset& dataset_;
  OGRLayer* layer_;
};

class OrderedRangeLookup : public IdLookup {
 public:
  OrderedRangeLookup(const DataSource& source, IdList ids,
                     const ReadFields& fields)
      : source_(source), ids_(std::move(ids)), fields_(fields) {}

  // The database counts the ids as the batch way does: single ids in IN
  // lists, which it looks up in its index, and runs of ids as BETWEEN
  // conditions, of which many would make it test every row against each.
  // Ids in more runs than that are found by reading their keys in this
  // way's one pass instead (nullopt).
  std::optional<int64_t> Count() override {
    size_t long_runs = 0;
    for (const auto& [first, last] : ids_->runs()) {
      if (last > first && ++long_runs > kMostCountedRuns) return std::nullopt;
    }
    return MakeIdFilterLookup(source_, ids_, ReadFields::IdsOnly())->Count();
  }

  bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) override {
    if (!started_) {
      started_ = true;
      if (!Open()) {
        Close();
        batches_ = MakeIdFilterLookup(source_, ids_, fields_);
      }
    }
    if (batches_) return batches_->Fill(chunk, count);
    if (!result_) return false;
    OGRLayer& rows = *result_->layer();
    while (chunk.size() < count) {
      OGRFeatureUniquePtr row{rows.GetNextFeature()};
      if (!row) {
        if (CPLGetLastErrorType() >= CE_Failure)
          RaiseSelectedNotRead(source_, CPLGetLastErrorMsg());
        Close();
        return false;
      }
      if (ids_->Contains(row->GetFID(), &hint_)) {
        chunk.push_back(TableFeature(*row));
      }
    }
    return true;
  }

 private:
  // Runs the query and maps its columns onto the table's fields; false when
  // the database or the mapping refuses it.
  bool Open() {
    const std::vector<IdSet::Run>& runs = ids_->runs();
    if (runs.empty()) return true;  // nothing to read; result_ stays empty
    lease_.emplace(source_.Lend());
    OGRLayer& table = lease_->layer();
    const OGRFeatureDefn& definition = *table.GetLayerDefn();
    const std::string key = QuotedName(source_.id_column());
    std::string sql = "SELECT " + key + " AS " + QuotedName(kQueryIdColumn);
    std::vector<int> wanted;
    for (int i = 0; i < definition.GetFieldCount(); ++i) {
      if (!fields_.all && !std::binary_search(fields_.attributes.begin(),
                                              fields_.attributes.end(), i)) {
        continue;
      }
      const char* name = definition.GetFieldDefn(i)->GetNameRef();
      if (EQUAL(name, kQueryIdColumn)) return false;
      sql += ", " + QuotedName(name);
      wanted.push_back(i);
    }
    const bool geometry =
        (fields_.all || fields_.geometry) && definition.GetGeomFieldCount() > 0;
    if (definition.GetGeomFieldCount() > 1) return false;
    if (geometry) {
      const char* name = definition.GetGeomFieldDefn(0)->GetNameRef();
      if (name == nullptr || *name == '\0' || EQUAL(name, kQueryIdColumn)) {
        return false;
      }
      sql += ", " + QuotedName(name);
    }
    sql += " FROM " + QuotedTable(table.GetName()) + " WHERE " + key +
           " BETWEEN " + std::to_string(runs.front().first) + " AND " +
           std::to_string(runs.back().last) + " ORDER BY " + key;
    CPLErrorReset();
    result_.emplace(lease_->dataset(), lease_->dataset().ExecuteSQL(
                                           sql.c_str(), nullptr, nullptr));
    OGRLayer* rows = result_->layer();
    if (rows == nullptr || CPLGetLastErrorType() >= CE_Failure) return false;
    // Each column must be the table's field as OGR types it there, so that
    // its values are the ones the table layer gives.
    const OGRFeatureDefn& columns = *rows->GetLayerDefn();
    const char* id_column = rows->GetFIDColumn();
    if (id_column == nullptr || !EQUAL(id_column, kQueryIdColumn)) return false;
    for (const int field : wanted) {
      const OGRFieldDefn& own = *definition.GetFieldDefn(field);
      const int column = columns.GetFieldIndex(own.GetNameRef());
      if (column < 0) return false;
      const OGRFieldDefn& given = *columns.GetFieldDefn(column);
      if (given.GetType() != own.GetType() ||
          given.GetSubType() != own.GetSubType()) {
        return false;
      }
      copies_.emplace_back(column, field);
    }
    if (geometry) {
      if (columns.GetGeomFieldCount() != 1) return false;
      system_ = definition.GetGeomFieldDefn(0)->GetSpatialRef();
    }
    geometry_ = geometry;
    definition_ = table.GetLayerDefn();
    return true;
  }

  // The feature of `row` in the table layer's definition.
  OGRFeatureUniquePtr TableFeature(OGRFeature& row) const {
    OGRFeatureUniquePtr feature{OGRFeature::CreateFeature(definition_)};
    feature->SetFID(row.GetFID());
    for (const auto& [column, field] : copies_) {
      feature->SetField(field, row.GetRawFieldRef(column));
    }
    if (geometry_) {
      if (OGRGeometry* shape = row.StealGeometry(0)) {
        // GDAL before 3.8 takes the (reference-counted) system as mutable.
        shape->assignSpatialReference(
            const_cast<OGRSpatialReference*>(system_));
        feature->SetGeomFieldDirectly(0, shape);
      }
    }
    return feature;
  }

  // The query's rows and the copy of the layer go back.
  void Close() {
    result_.reset();
    lease_.reset();
  }

  const DataSource& source_;
  IdList ids_;
  ReadFields fields_;
  bool started_ = false;
  std::optional<LayerLease> lease_;
  std::optional<ResultSet> result_;          // on lease_
  std::vector<std::pair<int, int>> copies_;  // query column, table field
  bool geometry_ = false;
  const OGRSpatialReference* system_ = nullptr;
  OGRFeatureDefn* definition_ = nullptr;  // the table's, on lease_
  size_t hint_ = 0;
  std::unique_ptr<IdLookup> batches_;  // where the query could not be used
};

}  // namespace

std::unique_ptr<IdLookup> MakeOrderedRangeLookup(const DataSource& source,
                                                 IdList ids,
                                                 const ReadFields& fields) {
  return std::make_unique<OrderedRangeLookup>(source, std::move(ids), fields);
}

}  // namespace quarvik::map_host
