// SPDX-License-Identifier: MIT
// One OGR data set opened for one map layer, the field list the host shows
// for it, and field values as platform variants.
#ifndef QUARVIK_MAP_HOST_DATA_SOURCE_H_
#define QUARVIK_MAP_HOST_DATA_SOURCE_H_

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/host.h"
#include "map_host/id_set.h"
#include "map_host/projection.h"
#include "platform/value.h"

namespace quarvik::map_host {

// The field list of a table or feature class: the object-id field at 0, the
// shape field at 1 (feature classes only), then the attribute fields.
class FieldList : public host::IFields {
 public:
  explicit FieldList(OGRLayer& layer);

  int32_t FieldCount() const override;
  std::string FieldName(int32_t index) const override;
  int32_t FindField(std::string_view name) const override;

  bool has_shape() const { return has_shape_; }
  // The OGR attribute index of host field `index`; -1 for the object id and
  // the shape.
  int OgrIndex(int32_t index) const;

 private:
  std::vector<std::string> names_;
  bool has_shape_;
};

// What a reader reads of each feature: every field and the geometry, or
// only the listed attributes (OGR indexes, sorted) and maybe the geometry.
struct ReadFields {
  bool all = true;
  std::vector<int> attributes;
  bool geometry = true;
  bool operator==(const ReadFields&) const = default;
};

// An opened data set and the one layer of it the map layer shows. The
// layer's sequential reading is shared: whoever reads it claims it first and
// repositions when someone else moved it in between.
//
// A database connection (PG:...) is opened with a connect timeout, and its
// filters run in the database: attribute filters as SQL conditions written
// by OGR from the parsed filter, ids as an IN list on the primary key.
class DataSource {
 public:
  // How the reason begins when the database itself could not be opened (as
  // opposed to a table missing in it).
  static constexpr std::string_view kDatabaseNotOpened =
      "the database cannot be opened";

  // Opens `path` with GDAL's open options `open_options` ("NAME=VALUE")
  // and its layer `table` (the first layer when empty); nullptr when either
  // cannot be opened, with *reason (optional) saying why in GDAL's words
  // (one line, passwords hidden).
  static std::shared_ptr<DataSource> Open(
      const std::string& path, const std::string& table,
      const std::vector<std::string>& open_options = {},
      std::string* reason = nullptr);

  OGRLayer& layer() const { return *layer_; }
  // Whether the layer is a database's (a PG: connection): its filters run
  // there as SQL.
  bool in_database() const { return !connection_.empty(); }
  // Whether ids are looked up by the database (a connection whose layer has
  // a primary key) rather than by reading the layer.
  bool ids_in_database() const { return !id_column_.empty(); }
  // `text` (a message) with the connection's passwords hidden.
  std::string WithoutPasswords(std::string text) const;

  // Sets the attribute filter `where` (none when empty) on the layer, as
  // the database's SQL for a connection; false, with GDAL's message in
  // `error`, when it is not a filter the layer accepts.
  bool SetAttributeFilter(const std::string& where, std::string* error);
  const std::shared_ptr<const FieldList>& fields() const { return fields_; }
  // Whether `id_count` ids are better fetched one by one than found in one
  // pass over the layer.
  bool FetchIdsOneByOne(size_t id_count) const;

  // Makes `reader` the current reader; true when another reader (or nobody)
  // held the layer, so `reader` has to reposition it.
  bool Claim(const void* reader);
  // `reader` is done; the next reader repositions.
  void Release(const void* reader);

  // Reading a selection of more than `min_features` features reports the
  // share read so far (0 to 1) to `progress`; an empty function reports
  // nothing.
  void SetSelectionProgress(int64_t min_features,
                            std::function<void(double)> progress) {
    progress_min_features_ = min_features;
    progress_ = std::move(progress);
  }
  int64_t progress_min_features() const { return progress_min_features_; }
  const std::function<void(double)>& progress() const { return progress_; }
  // Makes the layer read `fields` from here on (OGR's ignored fields),
  // unless it already does.
  void UseReadFields(const ReadFields& fields);

  // The extent of all features; false when the layer has none. Without
  // `force` only what the source knows without reading its features.
  bool Extent(OGREnvelope& extent, bool force = true);
  // The extent in the map's coordinate system; false when the layer has
  // none or it cannot be transformed.
  bool MapExtent(OGREnvelope& extent);

  // The coordinate systems of a feature layer's data and its map; nullptr
  // for a table, or data taken to be in the map's system.
  const std::shared_ptr<const LayerSystems>& systems() const {
    return systems_;
  }
  void SetSystems(std::shared_ptr<const LayerSystems> systems) {
    systems_ = std::move(systems);
  }
  // The number of all features (no filter).
  int64_t FeatureCount();

  // How many of `ids` (sorted) the layer holds, where the source can tell
  // without reading its features; nullopt where it cannot.
  std::optional<int64_t> CountExisting(const IdSet& ids);

  // The ids of `ids` (sorted) that the layer holds, in the same order.
  IdSet ExistingIds(const IdSet& ids);

  // The features of the ids in `runs` (rising, no more than kIdBatch ids
  // together; IdBatches cuts them) that the layer holds, in id order, from
  // one query of the database. Only for ids_in_database(); a failure of the
  // database raises.
  std::vector<OGRFeatureUniquePtr> FetchIds(
      const std::vector<IdSet::Run>& runs);
  static constexpr size_t kIdBatch = 20000;

 private:
  DataSource(GDALDatasetUniquePtr dataset, OGRLayer* layer,
             std::string connection);
  // CountExisting for ids_in_database(): counted by the database.
  std::optional<int64_t> CountInDatabase(const IdSet& ids);
  // Reads every feature the layer's filters pass; raises when the database
  // fails.
  std::vector<OGRFeatureUniquePtr> ReadAll(const std::string& what);

  GDALDatasetUniquePtr dataset_;
  OGRLayer* layer_;
  // The connection string as given (empty for a file), for hiding its
  // passwords in messages.
  std::string connection_;
  std::string id_column_;
  // The last filter set on a connection's layer and its SQL.
  std::string filter_text_;
  std::string filter_sql_;
  std::shared_ptr<const FieldList> fields_;
  bool random_read_;
  const void* reader_ = nullptr;
  int64_t progress_min_features_ = 0;
  std::function<void(double)> progress_;
  ReadFields read_fields_;
  std::shared_ptr<const LayerSystems> systems_;
};

// The value of OGR attribute `index` of `feature`: null for an unset or null
// field, dates as Date, 16-, 32- and 64-bit integers at their width.
platform::Variant OgrFieldValue(const OGRFeature& feature, int index);

// The value of a text field holding `bytes`: UTF-8 as it is, any other
// bytes read as Windows-1252.
platform::Variant TextFieldValue(std::string_view bytes);

// True when the text field value `bytes` is its value-to-text unchanged
// (IRow::TextValue).
bool TextIsItsOwnValue(std::string_view bytes);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_DATA_SOURCE_H_
