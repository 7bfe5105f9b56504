// SPDX-License-Identifier: MIT
// Ids of a GeoPackage layer, counted through SQL on its primary key: a
// selection is mostly a few ranges of ids, each counted by the index, and a
// range covering every id is the layer's own count. The features are read
// as for any layer that reads at random: one by one for a few ids, else in
// one pass.
#include <utility>

#include "map_host/database_filter.h"
#include "map_host/gdal_support.h"
#include "map_host/id_lookup.h"

namespace quarvik::map_host {
namespace {

// More ranges than this are not worth a query each.
constexpr size_t kMostRanges = 64;

class PrimaryKeyLookup : public IdLookup {
 public:
  PrimaryKeyLookup(const DataSource& source, IdList ids,
                   const ReadFields& fields)
      : source_(source), ids_(std::move(ids)), fields_(fields) {}

  std::optional<int64_t> Count() override {
    if (ids_->runs().size() > kMostRanges) return std::nullopt;
    LayerLease lease = source_.Lend();
    QuietGdalErrors quiet;
    OGRLayer& layer = lease.layer();
    const std::string table = QuotedName(layer.GetName());
    const std::string fid = QuotedName(layer.GetFIDColumn());
    bool failed = false;
    const auto query = [&](const std::string& sql) -> std::optional<int64_t> {
      OGRLayer* result =
          lease.dataset().ExecuteSQL(sql.c_str(), nullptr, nullptr);
      if (result == nullptr) {
        failed = true;
        return std::nullopt;
      }
      std::optional<int64_t> value;
      if (OGRFeatureUniquePtr row{result->GetNextFeature()}) {
        if (row->GetFieldCount() > 0 && row->IsFieldSetAndNotNull(0)) {
          value = row->GetFieldAsInteger64(0);
        }
      }
      lease.dataset().ReleaseResultSet(result);
      return value;
    };
    // A range covering every id of the layer holds all its features.
    const auto low = query("SELECT MIN(" + fid + ") FROM " + table);
    const auto high = query("SELECT MAX(" + fid + ") FROM " + table);
    if (failed) return std::nullopt;
    if (!low || !high) return 0;  // an empty layer
    int64_t count = 0;
    for (const auto& [first, last] : ids_->runs()) {
      if (first <= *low && last >= *high) {
        // The layer's own count, kept by the GeoPackage.
        const GIntBig all = layer.GetFeatureCount(TRUE);
        if (all < 0) return std::nullopt;
        count += all;
        continue;
      }
      const auto some = query("SELECT COUNT(*) FROM " + table + " WHERE " +
                              fid + " BETWEEN " + std::to_string(first) +
                              " AND " + std::to_string(last));
      if (!some) return std::nullopt;
      count += *some;
    }
    return count;
  }

  bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) override {
    if (!reader_) {
      reader_ = FewIdsToFetch(source_, ids_->size())
                    ? MakeGetFeatureLookup(source_, ids_, fields_)
                    : MakeRunsLookup(source_, ids_, fields_);
    }
    return reader_->Fill(chunk, count);
  }

 private:
  const DataSource& source_;
  IdList ids_;
  ReadFields fields_;
  std::unique_ptr<IdLookup> reader_;  // once reading
};

}  // namespace

std::unique_ptr<IdLookup> MakePrimaryKeyLookup(const DataSource& source,
                                               IdList ids,
                                               const ReadFields& fields) {
  return std::make_unique<PrimaryKeyLookup>(source, std::move(ids), fields);
}

}  // namespace quarvik::map_host
