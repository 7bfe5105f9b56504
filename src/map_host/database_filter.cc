// SPDX-License-Identifier: MIT
#include "map_host/database_filter.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <ogr_swq.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quarvik::map_host {
namespace {

// Builds the SQL condition text for attribute filters and for sets of ids. A filter is parsed
// against a list of the layer's field names and types and then written out from the parsed tree,
// so the caller's own text is not what comes back. For ids, IdBatches cuts the runs of a set into
// bounded batches, and IdRunsCondition turns a list of runs into one condition.
swq_field_type SwqType(OGRFieldType type) {
  switch (type) {
    case OFTInteger:
      return SWQ_INTEGER;
    case OFTInteger64:
      return SWQ_INTEGER64;
    case OFTReal:
      return SWQ_FLOAT;
    case OFTString:
      return SWQ_STRING;
    case OFTDate:
      return SWQ_DATE;
    case OFTTime:
      return SWQ_TIME;
    case OFTDateTime:
      return SWQ_TIMESTAMP;
    default:
      return SWQ_OTHER;
  }
}

struct NodeDeleter {
  void operator()(swq_expr_node* node) const { delete node; }
};

}  // namespace

bool HandsFilterToSql(std::string_view driver) {
  static constexpr std::string_view kSqlDrivers[] = {
      "PostgreSQL", "GPKG", "SQLite", "MySQL", "MSSQLSpatial",
      "OCI",        "ODBC", "PGeo",   "HANA",  "DB2ODBC"};
  // The match is exact and case-sensitive: "GPKG" is found, "gpkg" is not.
  for (std::string_view sql : kSqlDrivers) {
    if (driver == sql) return true;
  }
  return false;
}

std::optional<std::string> DatabaseFilter(OGRLayer& layer,
                                          const std::string& filter,
                                          std::string& error) {
  // The names the filter may use: the FID column, then the attributes.
  std::vector<std::string> names;
  std::vector<swq_field_type> types;
  const char* fid_column = layer.GetFIDColumn();
  if (fid_column != nullptr && *fid_column != '\0') {
    names.emplace_back(fid_column);
    types.push_back(SWQ_INTEGER64);
  }
  const OGRFeatureDefn* definition = layer.GetLayerDefn();
  for (int i = 0; i < definition->GetFieldCount(); ++i) {
    const OGRFieldDefn* field = definition->GetFieldDefn(i);
    names.emplace_back(field->GetNameRef());
    types.push_back(SwqType(field->GetType()));
  }
  // `fields` only borrows pointers into these vectors, so they must be complete here and must not
  // grow or go away before Unparse has used the list.
  std::vector<char*> name_pointers;
  for (std::string& name : names) name_pointers.push_back(name.data());
  std::vector<int> table_ids(names.size(), 0);
  std::vector<int> ids(names.size());
  for (size_t i = 0; i < ids.size(); ++i) ids[i] = static_cast<int>(i);
  swq_field_list fields;
  fields.count = static_cast<int>(names.size());
  fields.names = name_pointers.data();
  fields.types = types.data();
  fields.table_ids = table_ids.data();
  fields.ids = ids.data();
  fields.table_count = 0;
  fields.table_defs = nullptr;

  CPLErrorReset();
  swq_expr_node* compiled = nullptr;
  const CPLErr result =
      swq_expr_compile2(filter.c_str(), &fields, TRUE, nullptr, &compiled);
  // Owned before the result is tested, so that the early return frees a tree too.
  std::unique_ptr<swq_expr_node, NodeDeleter> node(compiled);
  if (result != CE_None || !node) {
    error = CPLGetLastErrorMsg();
    return std::nullopt;
  }
  char* text = node->Unparse(&fields, '"');
  std::string sql = text != nullptr ? text : "";
  CPLFree(text);
  return sql;
}

std::string QuotedName(std::string_view column) {
  std::string quoted = "\"";
  for (const char c : column) {
    // The extra quote goes in before the character itself: a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

std::string IdRunsCondition(std::string_view column,
                            const std::vector<IdSet::Run>& runs) {
  const std::string name = QuotedName(column);
  std::string singles;
  std::string condition;
  for (const IdSet::Run& run : runs) {
    if (run.first == run.last) {
      singles += (singles.empty() ? "" : ",") + std::to_string(run.first);
      continue;
    }
    condition += (condition.empty() ? "" : " OR ") + name + " BETWEEN " +
                 std::to_string(run.first) + " AND " + std::to_string(run.last);
  }
  // Runs 3-3, 5-9 and 12-12 on column id give ("id" IN (3,12) OR "id" BETWEEN 5 AND 9).
  if (!singles.empty()) {
    condition = name + " IN (" + singles + ")" +
                (condition.empty() ? "" : " OR " + condition);
  }
  // No runs must select no row, hence a condition that is false for each one. The parentheses keep
  // the OR parts together when the text is combined with AND.
  return condition.empty() ? "1 = 0" : "(" + condition + ")";
}

bool IdBatches::Next(std::vector<IdSet::Run>* runs) {
  runs->clear();
  size_t taken = 0;
  const std::vector<IdSet::Run>& all = ids_.runs();
  while (run_ < all.size() && taken < batch_) {
    const IdSet::Run& run = all[run_];
    const int64_t first = run.first + offset_;
    // Ids left in this run, counted without overflow.
    const uint64_t left =
        static_cast<uint64_t>(run.last) - static_cast<uint64_t>(first) + 1;
    // Takes what is left of the run or of the batch, whichever is smaller. With a batch of 4 and
    // runs 1-6 and 9-9, the first call gives 1-4 and leaves offset_ at 4; the second gives 5-6 and
    // 9-9.
    const uint64_t take = std::min<uint64_t>(left, batch_ - taken);
    const int64_t last =
        static_cast<int64_t>(static_cast<uint64_t>(first) + take - 1);
    runs->push_back({first, last});
    taken += static_cast<size_t>(take);
    if (take == left) {
      ++run_;
      offset_ = 0;
    } else {
      offset_ += static_cast<int64_t>(take);
    }
  }
  return !runs->empty();
}

}  // namespace quarvik::map_host
