// SPDX-License-Identifier: MIT
#include "map_host/data_source.h"

#include <cpl_error.h>

#include <algorithm>
#include <cmath>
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

DataSource::DataSource(GDALDatasetUniquePtr dataset, OGRLayer* layer,
                       std::string connection)
    : dataset_(std::move(dataset)),
      layer_(layer),
      connection_(std::move(connection)),
      fields_(std::make_shared<FieldList>(*layer)),
      random_read_(layer->TestCapability(OLCRandomRead) != 0) {
  const char* fid_column = layer_->GetFIDColumn();
  if (!connection_.empty() && fid_column != nullptr && *fid_column != '\0') {
    id_column_ = fid_column;
  }
}

std::shared_ptr<DataSource> DataSource::Open(
    const std::string& path, const std::string& table,
    const std::vector<std::string>& open_options, std::string* reason) {
  EnsureGdalRegistered();
  QuietGdalErrors quiet;
  const bool database = IsDatabaseConnection(path);
  // A dead or unreachable server must not hold the action.
  const std::string open_path = database ? WithConnectTimeout(path) : path;
  std::vector<const char*> options;
  for (const std::string& option : open_options) {
    options.push_back(option.c_str());
  }
  options.push_back(nullptr);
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
  GDALDatasetUniquePtr dataset(
      GDALDataset::Open(open_path.c_str(),
                        GDAL_OF_VECTOR | GDAL_OF_READONLY |
                            (reason != nullptr ? GDAL_OF_VERBOSE_ERROR : 0),
                        nullptr, options.data(), nullptr));
  if (!dataset) {
    why(database ? std::string(kDatabaseNotOpened)
                 : std::string("GDAL cannot open it as vector data"));
    return nullptr;
  }
  if (dataset->GetLayerCount() == 0) {
    why("it holds no layer");
    return nullptr;
  }
  OGRLayer* layer = table.empty() ? dataset->GetLayer(0)
                                  : dataset->GetLayerByName(table.c_str());
  if (layer == nullptr) {
    std::string names;
    for (int i = 0; i < dataset->GetLayerCount() && i < 10; ++i) {
      names += (names.empty() ? "" : ", ") +
               std::string(dataset->GetLayer(i)->GetName());
    }
    if (reason != nullptr) {
      *reason = "it has no table \"" + table + "\" (it has " + names +
                (dataset->GetLayerCount() > 10 ? ", ..." : "") + ")";
    }
    return nullptr;
  }
  return std::shared_ptr<DataSource>(
      new DataSource(std::move(dataset), layer, database ? path : ""));
}

std::string DataSource::WithoutPasswords(std::string text) const {
  if (connection_.empty()) return text;
  return map_host::WithoutPasswords(
      map_host::WithoutPasswords(std::move(text),
                                 WithConnectTimeout(connection_)),
      connection_);
}

bool DataSource::SetAttributeFilter(const std::string& where,
                                    std::string* error) {
  QuietGdalErrors quiet;
  if (where.empty()) {
    layer_->SetAttributeFilter(nullptr);
    return true;
  }
  if (!connection_.empty()) {
    // The database is handed SQL: only what OGR parsed and wrote again.
    if (where != filter_text_) {
      std::string message;
      const std::optional<std::string> sql =
          DatabaseFilter(*layer_, where, message);
      if (!sql) {
        if (error != nullptr) *error = WithoutPasswords(OneLine(message));
        return false;
      }
      filter_text_ = where;
      filter_sql_ = *sql;
    }
    layer_->SetAttributeFilter(filter_sql_.c_str());
    return true;
  }
  if (layer_->SetAttributeFilter(where.c_str()) != OGRERR_NONE) {
    if (error != nullptr) *error = OneLine(CPLGetLastErrorMsg());
    return false;
  }
  return true;
}

bool DataSource::FetchIdsOneByOne(size_t id_count) const {
  if (!random_read_ || ids_in_database()) return false;
  const GIntBig total = layer_->GetFeatureCount(FALSE);
  if (total < 0) return id_count <= 1000;
  return static_cast<GIntBig>(id_count) * 8 < total;
}

bool DataSource::Claim(const void* reader) {
  if (reader_ == reader) return false;
  reader_ = reader;
  return true;
}

void DataSource::Release(const void* reader) {
  if (reader_ == reader) reader_ = nullptr;
}

void DataSource::UseReadFields(const ReadFields& fields) {
  if (fields == read_fields_) return;
  std::vector<const char*> ignored;
  if (!fields.all) {
    const OGRFeatureDefn* definition = layer_->GetLayerDefn();
    for (int i = 0; i < definition->GetFieldCount(); ++i) {
      if (!std::binary_search(fields.attributes.begin(),
                              fields.attributes.end(), i)) {
        ignored.push_back(definition->GetFieldDefn(i)->GetNameRef());
      }
    }
    if (!fields.geometry) ignored.push_back("OGR_GEOMETRY");
    ignored.push_back("OGR_STYLE");
  }
  ignored.push_back(nullptr);
  QuietGdalErrors quiet;
  layer_->SetIgnoredFields(fields.all ? nullptr : ignored.data());
  read_fields_ = fields;
}

bool DataSource::Extent(OGREnvelope& extent, bool force) {
  QuietGdalErrors quiet;
  layer_->SetSpatialFilter(nullptr);
  layer_->SetAttributeFilter(nullptr);
  reader_ = nullptr;
  return layer_->GetExtent(&extent, force ? TRUE : FALSE) == OGRERR_NONE &&
         extent.IsInit();
}

bool DataSource::MapExtent(OGREnvelope& extent) {
  if (!Extent(extent)) return false;
  if (!systems_ || systems_->InMapSystem()) return true;
  const LayerProjection* projection = systems_->Projection();
  return projection != nullptr && projection->ExtentToMap(extent);
}

int64_t DataSource::FeatureCount() {
  QuietGdalErrors quiet;
  layer_->SetSpatialFilter(nullptr);
  layer_->SetAttributeFilter(nullptr);
  reader_ = nullptr;
  return layer_->GetFeatureCount(TRUE);
}

namespace {

// `name` as an SQL identifier in double quotes.
std::string QuotedIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (const char c : name) {
    quoted += c;
    if (c == '"') quoted += '"';
  }
  quoted += '"';
  return quoted;
}

}  // namespace

std::optional<int64_t> DataSource::CountExisting(const IdSet& ids) {
  if (ids.empty()) return 0;
  if (ids_in_database()) return CountInDatabase(ids);
  // A GeoPackage counts the ids of a range through its primary key; a
  // selection is mostly a few ranges of ids.
  constexpr size_t kMostRanges = 64;
  const GDALDriver* driver = dataset_->GetDriver();
  const char* fid_column = layer_->GetFIDColumn();
  if (driver == nullptr ||
      std::string_view(driver->GetDescription()) != "GPKG" ||
      fid_column == nullptr || *fid_column == '\0') {
    return std::nullopt;
  }
  if (ids.runs().size() > kMostRanges) return std::nullopt;
  const std::string table = QuotedIdentifier(layer_->GetName());
  const std::string fid = QuotedIdentifier(fid_column);
  QuietGdalErrors quiet;
  bool failed = false;
  const auto query = [&](const std::string& sql) -> std::optional<int64_t> {
    OGRLayer* result = dataset_->ExecuteSQL(sql.c_str(), nullptr, nullptr);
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
    dataset_->ReleaseResultSet(result);
    return value;
  };
  // A range covering every id of the layer holds all its features.
  const auto low = query("SELECT MIN(" + fid + ") FROM " + table);
  const auto high = query("SELECT MAX(" + fid + ") FROM " + table);
  if (failed) return std::nullopt;
  if (!low || !high) return 0;  // an empty layer
  int64_t count = 0;
  for (const auto& [first, last] : ids.runs()) {
    if (first <= *low && last >= *high) {
      // The layer's own count, kept by the GeoPackage.
      layer_->SetSpatialFilter(nullptr);
      layer_->SetAttributeFilter(nullptr);
      reader_ = nullptr;
      const GIntBig all = layer_->GetFeatureCount(TRUE);
      if (all < 0) return std::nullopt;
      count += all;
      continue;
    }
    const auto some =
        query("SELECT COUNT(*) FROM " + table + " WHERE " + fid + " BETWEEN " +
              std::to_string(first) + " AND " + std::to_string(last));
    if (!some) return std::nullopt;
    count += *some;
  }
  return count;
}

std::optional<int64_t> DataSource::CountInDatabase(const IdSet& ids) {
  // The database counts: a run of ids of any length is one condition.
  constexpr size_t kRunsPerQuery = 1000;
  QuietGdalErrors quiet;
  reader_ = nullptr;
  layer_->SetSpatialFilter(nullptr);
  int64_t count = 0;
  const std::vector<IdSet::Run>& runs = ids.runs();
  for (size_t at = 0; at < runs.size(); at += kRunsPerQuery) {
    const std::vector<IdSet::Run> some(
        runs.begin() + static_cast<std::ptrdiff_t>(at),
        runs.begin() + static_cast<std::ptrdiff_t>(
                           std::min(runs.size(), at + kRunsPerQuery)));
    const std::string condition = IdRunsCondition(id_column_, some);
    layer_->SetAttributeFilter(condition.c_str());
    const GIntBig found = layer_->GetFeatureCount(TRUE);
    if (found < 0 || CPLGetLastErrorType() >= CE_Failure) {
      layer_->SetAttributeFilter(nullptr);
      return std::nullopt;
    }
    count += found;
  }
  layer_->SetAttributeFilter(nullptr);
  return count;
}

IdSet DataSource::ExistingIds(const IdSet& ids) {
  IdSet existing;
  if (ids.empty()) return existing;
  // Only the ids are wanted: no attribute or geometry is read.
  ReadFields nothing;
  nothing.all = false;
  nothing.geometry = false;
  UseReadFields(nothing);
  QuietGdalErrors quiet;

  if (ids_in_database()) {
    layer_->SetSpatialFilter(nullptr);
    IdBatches batches(ids, kIdBatch);
    std::vector<IdSet::Run> runs;
    while (batches.Next(&runs)) {
      const std::string condition = IdRunsCondition(id_column_, runs);
      layer_->SetAttributeFilter(condition.c_str());
      std::vector<OGRFeatureUniquePtr> features;
      try {
        features = ReadAll("The selected ids could not be looked up");
      } catch (...) {
        layer_->SetAttributeFilter(nullptr);
        reader_ = nullptr;
        throw;
      }
      // Each batch's ids lie above the last one's.
      std::vector<int64_t> found;
      for (const auto& feature : features) found.push_back(feature->GetFID());
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      for (const int64_t id : found) existing.Append(id);
    }
    layer_->SetAttributeFilter(nullptr);
  } else if (FetchIdsOneByOne(ids.size())) {
    IdSet::Walk walk(ids);
    int64_t id = 0;
    while (walk.Next(&id)) {
      OGRFeatureUniquePtr feature(layer_->GetFeature(id));
      if (feature) existing.Append(id);
    }
  } else {
    layer_->SetSpatialFilter(nullptr);
    layer_->SetAttributeFilter(nullptr);
    layer_->ResetReading();
    std::vector<int64_t> found;
    size_t hint = 0;
    while (OGRFeatureUniquePtr feature{layer_->GetNextFeature()}) {
      if (ids.Contains(feature->GetFID(), &hint)) {
        found.push_back(feature->GetFID());
      }
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    existing = IdSet(found);
  }
  reader_ = nullptr;
  return existing;
}

platform::Variant TextFieldValue(std::string_view bytes) {
  // Data sets written by the Windows installations carry text in their code
  // page; bytes that are not UTF-8 are read as Windows-1252.
  if (platform::IsValidUtf8(bytes)) return std::string(bytes);
  return platform::Cp1252ToUtf8(bytes);
}

bool TextIsItsOwnValue(std::string_view bytes) {
  // Text that is not UTF-8 takes the way through Value.
  for (const char c : bytes) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return platform::IsValidUtf8(bytes);
    }
  }
  return true;
}

std::vector<OGRFeatureUniquePtr> DataSource::FetchIds(
    const std::vector<IdSet::Run>& runs) {
  std::vector<OGRFeatureUniquePtr> features;
  if (runs.empty()) return features;
  QuietGdalErrors quiet;
  reader_ = nullptr;  // whoever read the layer before repositions
  layer_->SetSpatialFilter(nullptr);
  const std::string condition = IdRunsCondition(id_column_, runs);
  layer_->SetAttributeFilter(condition.c_str());
  try {
    features = ReadAll("The selected features could not be read");
  } catch (...) {
    layer_->SetAttributeFilter(nullptr);
    throw;
  }
  layer_->SetAttributeFilter(nullptr);
  // The database answers in an order of its own.
  std::sort(features.begin(), features.end(),
            [](const OGRFeatureUniquePtr& a, const OGRFeatureUniquePtr& b) {
              return a->GetFID() < b->GetFID();
            });
  return features;
}

std::vector<OGRFeatureUniquePtr> DataSource::ReadAll(const std::string& what) {
  std::vector<OGRFeatureUniquePtr> features;
  CPLErrorReset();
  layer_->ResetReading();
  while (OGRFeatureUniquePtr feature{layer_->GetNextFeature()}) {
    features.push_back(std::move(feature));
  }
  if (CPLGetLastErrorType() >= CE_Failure) {
    RaiseHostError(kHostFail, WithoutPasswords(what + ": " +
                                               OneLine(CPLGetLastErrorMsg())));
  }
  return features;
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
