// SPDX-License-Identifier: MIT
#include "map_host/data_source.h"

#include <cpl_conv.h>
#include <cpl_error.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "map_host/connection.h"
#include "map_host/database_filter.h"
#include "map_host/gdal_support.h"
#include "map_host/host_error.h"
#include "platform/text.h"

namespace quarvik::map_host {

FieldList::FieldList(OGRLayer& layer)
    : has_shape_(layer.GetLayerDefn()->GetGeomFieldCount() > 0) {
  const char* fid_column = layer.GetFIDColumn();
  names_.emplace_back(fid_column != nullptr && *fid_column != '\0' ? fid_column
                                                                   : "FID");
  if (has_shape_) {
    const char* geometry_column = layer.GetGeometryColumn();
    names_.emplace_back(geometry_column != nullptr && *geometry_column != '\0'
                            ? geometry_column
                            : "Shape");
  }
  const OGRFeatureDefn* definition = layer.GetLayerDefn();
  for (int i = 0; i < definition->GetFieldCount(); ++i) {
    names_.emplace_back(definition->GetFieldDefn(i)->GetNameRef());
  }
}

int32_t FieldList::FieldCount() const {
  return static_cast<int32_t>(names_.size());
}

std::string FieldList::FieldName(int32_t index) const {
  if (index < 0 || index >= FieldCount()) {
    RaiseHostError(kHostInvalidArgument,
                   "The field index " + std::to_string(index) +
                       " is outside the " + std::to_string(names_.size()) +
                       " fields");
  }
  return names_[index];
}

int32_t FieldList::FindField(std::string_view name) const {
  for (size_t i = 0; i < names_.size(); ++i) {
    if (platform::SameTextIgnoringCase(names_[i], name))
      return static_cast<int32_t>(i);
  }
  return -1;
}

int FieldList::OgrIndex(int32_t index) const {
  const int32_t first_attribute = has_shape_ ? 2 : 1;
  return index < first_attribute ? -1 : index - first_attribute;
}

namespace {

// `path` opened as a GeoPackage without SpatiaLite; nullptr when it is no
// GeoPackage, or one GDAL's GeoPackage driver cannot open (then opened as
// any other data, so that the reason is GDAL's as ever). GDAL loads
// SpatiaLite into every connection (5 M instructions a data set, more than
// the rest of its opening) for SQL that calls its functions, and the map
// host runs none: a filter is OGR's grammar written again by OGR, its own
// queries plain SQL. A SpatiaLite database (OGR's SQLite driver) keeps it.
GDALDataset* OpenGeoPackage(const std::string& path,
                            const std::vector<const char*>& options) {
  const CPLConfigOptionSetter no_spatialite("SPATIALITE_LOAD", "NO", true);
  const char* const drivers[] = {"GPKG", nullptr};
  GDALDataset* dataset =
      GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                        drivers, options.data(), nullptr);
  CPLErrorReset();
  return dataset;
}

// Opens `open_path` (the connection string with its timeout, for a
// database) and its layer `table` (the first when empty), explaining a
// failure in *reason (optional) as DataSource::Open does.
std::optional<LayerHandle> OpenHandle(const std::string& path,
                                      const std::string& open_path,
                                      const std::string& table,
                                      const std::vector<std::string>& options,
                                      std::string* reason) {
  QuietGdalErrors quiet;
  const bool database = IsDatabaseConnection(path);
  std::vector<const char*> option_list;
  for (const std::string& option : options) {
    option_list.push_back(option.c_str());
  }
  option_list.push_back(nullptr);
  const auto why = [&](const std::string& fallback) {
    if (reason == nullptr) return;
    const char* message = CPLGetLastErrorMsg();
    const bool said = message != nullptr && *message != '\0';
    std::string text = !said      ? fallback
                       : database ? fallback + ": " + OneLine(message)
                                  : std::string(message);
    *reason = map_host::WithoutPasswords(
        map_host::WithoutPasswords(std::move(text), open_path), path);
  };
  LayerHandle handle;
  if (!database) handle.dataset.reset(OpenGeoPackage(open_path, option_list));
  if (!handle.dataset) {
    handle.dataset.reset(
        GDALDataset::Open(open_path.c_str(),
                          GDAL_OF_VECTOR | GDAL_OF_READONLY |
                              (reason != nullptr ? GDAL_OF_VERBOSE_ERROR : 0),
                          nullptr, option_list.data(), nullptr));
  }
  if (!handle.dataset) {
    why(database ? std::string(DataSource::kDatabaseNotOpened)
                 : std::string("GDAL cannot open it as vector data"));
    return std::nullopt;
  }
  GDALDataset& dataset = *handle.dataset;
  if (dataset.GetLayerCount() == 0) {
    why("it holds no layer");
    return std::nullopt;
  }
  handle.layer = table.empty() ? dataset.GetLayer(0)
                               : dataset.GetLayerByName(table.c_str());
  if (handle.layer == nullptr) {
    std::string names;
    for (int i = 0; i < dataset.GetLayerCount() && i < 10; ++i) {
      names += (names.empty() ? "" : ", ") +
               std::string(dataset.GetLayer(i)->GetName());
    }
    if (reason != nullptr) {
      *reason = "it has no table \"" + table + "\" (it has " + names +
                (dataset.GetLayerCount() > 10 ? ", ..." : "") + ")";
    }
    return std::nullopt;
  }
  // A driver that opens its own sources when the layer is first asked for
  // (a VRT's) is asked now, while GDAL's messages are kept: a source it
  // cannot open (refused by a guard, missing) makes the layer not valid,
  // with that reason, instead of GDAL's lines on stderr later.
  CPLErrorReset();
  handle.layer->GetLayerDefn();
  if (CPLGetLastErrorType() == CE_Failure ||
      CPLGetLastErrorType() == CE_Fatal) {
    why("its data cannot be read");
    return std::nullopt;
  }
  return handle;
}

}  // namespace

DataSource::DataSource(OGRLayer& first, std::string connection)
    : layer_name_(first.GetName()),
      geometry_type_(first.GetGeomType()),
      random_read_(first.TestCapability(OLCRandomRead) != 0),
      connection_(std::move(connection)),
      fields_(std::make_shared<FieldList>(first)) {
  const char* fid_column = first.GetFIDColumn();
  if (fid_column != nullptr) fid_column_ = fid_column;
  if (!connection_.empty()) id_column_ = fid_column_;
}

std::shared_ptr<DataSource> DataSource::Open(
    const std::string& path, const std::string& table,
    const std::vector<std::string>& open_options, std::string* reason,
    std::shared_ptr<IdleDataSets> idle) {
  EnsureGdalRegistered();
  const bool database = IsDatabaseConnection(path);
  // A dead or unreachable server, or a statement that never ends, must not
  // hold the action.
  if (database && HostCount(path) > kMaxHosts) {
    if (reason != nullptr) {
      *reason = std::string(kDatabaseNotOpened) + ": the connection names " +
                std::to_string(HostCount(path)) + " hosts; at most " +
                std::to_string(kMaxHosts) + " can be tried within " +
                std::to_string(kConnectBudgetSeconds) + " seconds";
    }
    return nullptr;
  }
  const std::string open_path = database ? WithDatabaseBounds(path) : path;
  std::optional<LayerHandle> first =
      OpenHandle(path, open_path, table, open_options, reason);
  if (!first) return nullptr;
  // Further copies open the layer the first one found, by its name.
  const std::string layer_name = first->layer->GetName();
  auto open_another = [path, open_path, layer_name, open_options] {
    std::string why;
    std::optional<LayerHandle> another =
        OpenHandle(path, open_path, layer_name, open_options, &why);
    if (!another) {
      RaiseHostError(kHostFail,
                     "The data could not be opened again for one more "
                     "reader: " +
                         OneLine(why));
    }
    return std::move(*another);
  };
  auto source = std::shared_ptr<DataSource>(
      new DataSource(*first->layer, database ? path : ""));
  source->pool_ = LayerPool::Make(std::move(*first), std::move(open_another),
                                  std::move(idle));
  return source;
}

std::string_view DataSource::driver_name() const {
  const GDALDriver* driver = pool_->driver();
  return driver != nullptr ? driver->GetDescription() : "";
}

std::string DataSource::WithoutPasswords(std::string text) const {
  if (connection_.empty()) return text;
  return map_host::WithoutPasswords(
      map_host::WithoutPasswords(std::move(text),
                                 WithDatabaseBounds(connection_)),
      connection_);
}

std::optional<std::string> DataSource::FilterFor(const std::string& where,
                                                 std::string* error) {
  if (where.empty() || !filters_as_sql()) return where;
  // The engine is handed SQL: only what OGR parsed and wrote again.
  if (where != filter_text_) {
    QuietGdalErrors quiet;
    std::string message;
    const std::optional<std::string> sql = [&] {
      LayerLease lease = Lend();
      return DatabaseFilter(lease.layer(), where, message);
    }();
    if (!sql) {
      if (error != nullptr) *error = WithoutPasswords(OneLine(message));
      return std::nullopt;
    }
    filter_text_ = where;
    filter_sql_ = *sql;
  }
  return filter_sql_;
}

bool DataSource::AcceptsFilter(const std::string& where, std::string* error) {
  const std::optional<std::string> filter = FilterFor(where, error);
  if (!filter) return false;
  LayerLease lease = Lend();
  LayerFilterScope scope(lease.layer());
  return scope.SetWhere(*filter, error);
}

bool DataSource::Extent(OGREnvelope& extent, bool force) const {
  LayerLease lease = Lend();
  QuietGdalErrors quiet;
  return lease.layer().GetExtent(&extent, force ? TRUE : FALSE) ==
             OGRERR_NONE &&
         extent.IsInit();
}

bool DataSource::MapExtent(OGREnvelope& extent) const {
  if (!Extent(extent)) return false;
  if (!systems_ || systems_->InMapSystem()) return true;
  const LayerProjection* projection = systems_->Projection();
  return projection != nullptr && projection->ExtentToMap(extent);
}

int64_t DataSource::FeatureCount() const {
  LayerLease lease = Lend();
  QuietGdalErrors quiet;
  return lease.layer().GetFeatureCount(TRUE);
}

int64_t DataSource::KnownFeatureCount() const {
  if (!known_count_) {
    LayerLease lease = Lend();
    QuietGdalErrors quiet;
    known_count_ = lease.layer().GetFeatureCount(FALSE);
  }
  return *known_count_;
}

OGRFeatureUniquePtr DataSource::Feature(int64_t id) const {
  LayerLease lease = Lend();
  QuietGdalErrors quiet;
  return OGRFeatureUniquePtr(lease.layer().GetFeature(id));
}

platform::Variant TextFieldValue(std::string_view bytes) {
  // Data sets written by the Windows installations carry text in their code
  // page; bytes that are not UTF-8 are read as Windows-1252.
  if (platform::IsValidUtf8(bytes)) return std::string(bytes);
  return platform::Cp1252ToUtf8(bytes);
}

bool TextIsItsOwnValue(std::string_view bytes) {
  // ASCII is tested eight bytes at a time (a value is read for every line
  // of a large save); text that is not UTF-8 takes the way through Value.
  constexpr uint64_t kHighBits = 0x8080808080808080u;
  size_t at = 0;
  for (; at + sizeof(uint64_t) <= bytes.size(); at += sizeof(uint64_t)) {
    uint64_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    if ((word & kHighBits) != 0) return platform::IsValidUtf8(bytes);
  }
  for (; at < bytes.size(); ++at) {
    if (static_cast<unsigned char>(bytes[at]) >= 0x80) {
      return platform::IsValidUtf8(bytes);
    }
  }
  return true;
}

platform::Variant OgrFieldValue(const OGRFeature& feature, int index) {
  if (!feature.IsFieldSetAndNotNull(index)) return platform::Null{};
  const OGRFieldDefn* definition = feature.GetFieldDefnRef(index);
  switch (definition->GetType()) {
    case OFTInteger: {
      const int value = feature.GetFieldAsInteger(index);
      switch (definition->GetSubType()) {
        case OFSTBoolean:
          return value != 0;
        case OFSTInt16:
          return static_cast<int16_t>(value);
        default:
          return static_cast<int32_t>(value);
      }
    }
    case OFTInteger64:
      return static_cast<int64_t>(feature.GetFieldAsInteger64(index));
    case OFTReal:
      return feature.GetFieldAsDouble(index);
    case OFTString:
      return TextFieldValue(feature.GetFieldAsString(index));
    case OFTDate:
    case OFTTime:
    case OFTDateTime: {
      int year = 0, month = 0, day = 0, hour = 0, minute = 0, tz = 0;
      float second = 0;
      feature.GetFieldAsDateTime(index, &year, &month, &day, &hour, &minute,
                                 &second, &tz);
      platform::Date date;
      if (definition->GetType() != OFTTime) {
        date.year = year;
        date.month = month;
        date.day = day;
      }
      date.hour = hour;
      date.minute = minute;
      date.second = static_cast<int>(std::floor(second));
      return date;
    }
    default:
      return platform::ObjectRef{};
  }
}

}  // namespace quarvik::map_host
