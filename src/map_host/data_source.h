// SPDX-License-Identifier: MIT
// One OGR data set opened for one map layer, the copies of it its readers
// borrow, the field list the host shows for it, and field values as
// platform variants.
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
#include "map_host/database_filter.h"
#include "map_host/id_set.h"
#include "map_host/layer_filter_scope.h"
#include "map_host/layer_lease.h"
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

// An opened data set and the one layer of it the map layer shows. Each
// reader borrows a copy of the layer of its own (Lend); the copy first
// opened is also the one whose definition the host shows.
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
  // With `idle` (the map's), its copies are closed while nobody reads them
  // and other data sets of the map were read since.
  static std::shared_ptr<DataSource> Open(
      const std::string& path, const std::string& table,
      const std::vector<std::string>& open_options = {},
      std::string* reason = nullptr,
      std::shared_ptr<IdleDataSets> idle = nullptr);

  // What the layer's definition says, as it was when first opened.
  const std::string& layer_name() const { return layer_name_; }
  // The layer's FID column; empty when it names none.
  const std::string& fid_column() const { return fid_column_; }
  OGRwkbGeometryType geometry_type() const { return geometry_type_; }
  // Whether the layer reads a feature by its id faster than by reading.
  bool random_read() const { return random_read_; }
  // The short name of the layer's driver ("GPKG", "PostgreSQL", ...).
  std::string_view driver_name() const;
  // A copy of the layer that nobody else reads while the lease lives:
  // an idle one, else one opened now (a host error where it cannot be).
  LayerLease Lend() const { return pool_->Lend(); }
  // How many copies of the layer are open.
  size_t open_copies() const { return pool_->open_count(); }

  // Whether the layer is a database's (a PG: connection): its filters run
  // there as SQL.
  bool in_database() const { return !connection_.empty(); }
  // Whether ids are looked up by the database (a connection whose layer has
  // a primary key) rather than by reading the layer.
  bool ids_in_database() const { return !id_column_.empty(); }
  // The database's primary key column; empty unless ids_in_database().
  const std::string& id_column() const { return id_column_; }
  // `text` (a message) with the connection's passwords hidden.
  std::string WithoutPasswords(std::string text) const;

  // Whether the driver hands an attribute filter to an SQL engine as it is
  // (a database connection, GeoPackage, SQLite and SpatiaLite, ...).
  bool filters_as_sql() const {
    return in_database() || HandsFilterToSql(driver_name());
  }
  // The attribute filter `where` as the layer's driver is given it (for a
  // driver that filters as SQL, the SQL OGR writes from the parsed filter,
  // so that no subquery, common table expression, second statement or
  // comment reaches the engine); nullopt, with
  // GDAL's message in `error`, when it is not a filter OGR can parse.
  std::optional<std::string> FilterFor(const std::string& where,
                                       std::string* error);
  // Whether the layer accepts the attribute filter `where`; false, with
  // GDAL's message in `error`, when it does not.
  bool AcceptsFilter(const std::string& where, std::string* error);
  const std::shared_ptr<const FieldList>& fields() const { return fields_; }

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

  // The extent of all features; false when the layer has none. Without
  // `force` only what the source knows without reading its features.
  bool Extent(OGREnvelope& extent, bool force = true) const;
  // The extent in the map's coordinate system; false when the layer has
  // none or it cannot be transformed.
  bool MapExtent(OGREnvelope& extent) const;

  // The coordinate systems of a feature layer's data and its map; nullptr
  // for a table, or data taken to be in the map's system.
  const std::shared_ptr<const LayerSystems>& systems() const {
    return systems_;
  }
  void SetSystems(std::shared_ptr<const LayerSystems> systems) {
    systems_ = std::move(systems);
  }
  // The number of all features (no filter).
  int64_t FeatureCount() const;
  // The number of features where the layer knows it without counting them
  // (asked once); -1 where it does not.
  int64_t KnownFeatureCount() const;
  // The feature `id` with every field; empty when the layer has none.
  OGRFeatureUniquePtr Feature(int64_t id) const;

 private:
  DataSource(OGRLayer& first, std::string connection);

  std::shared_ptr<LayerPool> pool_;
  std::string layer_name_;
  std::string fid_column_;
  OGRwkbGeometryType geometry_type_;
  bool random_read_;
  // The connection string as given (empty for a file), for hiding its
  // passwords in messages.
  std::string connection_;
  std::string id_column_;
  // The last filter translated for a connection and its SQL.
  std::string filter_text_;
  std::string filter_sql_;
  std::shared_ptr<const FieldList> fields_;
  int64_t progress_min_features_ = 0;
  std::function<void(double)> progress_;
  std::shared_ptr<const LayerSystems> systems_;
  mutable std::optional<int64_t> known_count_;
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
