// SPDX-License-Identifier: MIT
#include "map_host/feature_class.h"

#include <cpl_conv.h>
#include <cpl_string.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <string_view>
#include <utility>

#include "map_host/arrow_cursor.h"
#include "map_host/arrow_search.h"
#include "map_host/database_filter.h"
#include "map_host/gdal_support.h"
#include "map_host/geometry.h"
#include "map_host/host_error.h"
#include "map_host/id_lookup.h"

namespace quarvik::map_host {
namespace {

// What the rows of one search carry: the field list and, for a search of
// some fields only, which positions were read.
struct RowLayout {
  std::shared_ptr<const FieldList> fields;
  std::vector<bool> read;  // by position; empty: every field was read
  // The data's coordinate systems: shapes are handed out in the map's.
  std::shared_ptr<const LayerSystems> systems;

  void RequireRead(int32_t index) const {
    if (!read.empty() && index > 0 && index < fields->FieldCount() &&
        !read[index]) {
      RaiseHostError(kHostInvalidArgument, "The field " +
                                               fields->FieldName(index) +
                                               " was not read by this search");
    }
  }
};

platform::Variant RowValue(const OGRFeature& feature, const RowLayout& layout,
                           int32_t index) {
  const FieldList& fields = *layout.fields;
  if (index < 0 || index >= fields.FieldCount()) {
    RaiseHostError(kHostInvalidArgument,
                   "The field index " + std::to_string(index) +
                       " is outside the " +
                       std::to_string(fields.FieldCount()) + " fields");
  }
  if (index == 0) {
    const int64_t id = feature.GetFID();
    if (id >= std::numeric_limits<int32_t>::min() &&
        id <= std::numeric_limits<int32_t>::max()) {
      return static_cast<int32_t>(id);
    }
    return id;
  }
  layout.RequireRead(index);
  const int ogr_index = fields.OgrIndex(index);
  if (ogr_index < 0) return platform::ObjectRef{};  // the shape
  return OgrFieldValue(feature, ogr_index);
}

// One feature of a source as a host row (`Row` = IRow) or feature
// (`Row` = IFeature): its fields and values.
template <class Row>
class OgrRow : public Row {
 public:
  OgrRow(OGRFeatureUniquePtr feature, std::shared_ptr<const RowLayout> layout)
      : feature_(std::move(feature)), layout_(std::move(layout)) {}

  std::shared_ptr<host::IFields> Fields() const override {
    return std::const_pointer_cast<FieldList>(layout_->fields);
  }
  platform::Variant Value(int32_t index) const override {
    return RowValue(*feature_, *layout_, index);
  }
  bool TextValue(int32_t index, std::string_view* text) const override {
    const int ogr_index = layout_->fields->OgrIndex(index);
    if (ogr_index < 0 || ogr_index >= feature_->GetFieldCount()) return false;
    if (!layout_->read.empty() && !layout_->read[index]) return false;
    const OGRFieldDefn* definition = feature_->GetFieldDefnRef(ogr_index);
    if (definition->GetType() != OFTString ||
        !feature_->IsFieldSetAndNotNull(ogr_index)) {
      return false;
    }
    const std::string_view bytes = feature_->GetFieldAsString(ogr_index);
    if (!TextIsItsOwnValue(bytes)) return false;
    *text = bytes;
    return true;
  }

  // Takes `feature` in place of the one held (a row nobody else holds).
  void Refill(OGRFeatureUniquePtr feature) { feature_ = std::move(feature); }

 protected:
  const OGRFeature& feature() const { return *feature_; }
  const RowLayout& layout() const { return *layout_; }

 private:
  OGRFeatureUniquePtr feature_;
  std::shared_ptr<const RowLayout> layout_;
};

using HostRow = OgrRow<host::IRow>;

class HostFeature : public OgrRow<host::IFeature> {
 public:
  using OgrRow::OgrRow;

  // Empty for a feature without geometry.
  std::shared_ptr<host::IGeometry> Shape() const override {
    layout().RequireRead(1);
    const OGRGeometry* geometry = feature().GetGeometryRef();
    if (geometry == nullptr) return nullptr;
    std::unique_ptr<OGRGeometry> shape(geometry->clone());
    const auto& systems = layout().systems;
    if (systems && !systems->InMapSystem()) {
      const LayerProjection* projection = systems->Projection();
      if (projection == nullptr || !projection->ToMap(*shape)) {
        RaiseHostError(kHostFail,
                       "The shape cannot be taken into the map's coordinate "
                       "system");
      }
    }
    return MakeHostGeometry(std::move(shape));
  }
};

// The next row of `reader` as a `Row`: the row handed out last is filled
// again when its caller has let go of it, else a new one is made. Either
// way a row handed out stays as it was while anyone holds it.
template <class Row>
std::shared_ptr<Row> NextRowOf(FeatureReader& reader,
                               const std::shared_ptr<const RowLayout>& layout,
                               std::shared_ptr<Row>& last) {
  OGRFeatureUniquePtr feature = reader.Next();
  if (!feature) {
    last.reset();
    return nullptr;
  }
  if (last && last.use_count() == 1) {
    last->Refill(std::move(feature));
  } else {
    last = std::make_shared<Row>(std::move(feature), layout);
  }
  return last;
}

class FeatureCursor : public host::IFeatureCursor {
 public:
  // An empty `reader` gives an empty cursor.
  FeatureCursor(std::unique_ptr<FeatureReader> reader,
                std::shared_ptr<const RowLayout> layout)
      : reader_(std::move(reader)), layout_(std::move(layout)) {}

  std::shared_ptr<host::IFeature> NextFeature() override {
    if (!reader_) return nullptr;
    return NextRowOf(*reader_, layout_, last_);
  }
  std::shared_ptr<host::IRow> NextRow() override { return NextFeature(); }

 private:
  std::unique_ptr<FeatureReader> reader_;
  std::shared_ptr<const RowLayout> layout_;
  std::shared_ptr<HostFeature> last_;
};

class RowCursor : public host::ICursor {
 public:
  RowCursor(std::unique_ptr<FeatureReader> reader,
            std::shared_ptr<const RowLayout> layout)
      : reader_(std::move(reader)), layout_(std::move(layout)) {}

  std::shared_ptr<host::IRow> NextRow() override {
    return NextRowOf(*reader_, layout_, last_);
  }

 private:
  std::unique_ptr<FeatureReader> reader_;
  std::shared_ptr<const RowLayout> layout_;
  std::shared_ptr<HostRow> last_;
};

// What a search of `sub_fields` (field-list positions) reads: the object
// id always, the listed fields, nothing else; marks them read in `layout`.
// A position outside the list raises the invalid-argument error.
ReadFields OnlyTheseFields(const std::vector<int32_t>& sub_fields,
                           RowLayout& layout) {
  const FieldList& fields = *layout.fields;
  ReadFields read;
  read.all = false;
  read.geometry = false;
  layout.read.assign(static_cast<size_t>(fields.FieldCount()), false);
  layout.read[0] = true;
  for (const int32_t index : sub_fields) {
    if (index < 0 || index >= fields.FieldCount()) {
      RaiseHostError(kHostInvalidArgument,
                     "The field index " + std::to_string(index) +
                         " is outside the " +
                         std::to_string(fields.FieldCount()) + " fields");
    }
    layout.read[index] = true;
    const int ogr_index = fields.OgrIndex(index);
    if (ogr_index >= 0) {
      read.attributes.push_back(ogr_index);
    } else if (index == 1 && fields.has_shape()) {
      read.geometry = true;
    }
  }
  std::sort(read.attributes.begin(), read.attributes.end());
  read.attributes.erase(
      std::unique(read.attributes.begin(), read.attributes.end()),
      read.attributes.end());
  return read;
}

std::shared_ptr<const RowLayout> WholeRows(const DataSource& source) {
  auto layout = std::make_shared<RowLayout>();
  layout->fields = source.fields();
  layout->systems = source.systems();
  return layout;
}

}  // namespace

std::shared_ptr<host::ICursor> MakeIdCursor(
    std::shared_ptr<DataSource> source, IdList ids,
    const std::vector<int32_t>* sub_fields) {
  auto fields = source->fields();
  auto layout = std::make_shared<RowLayout>();
  layout->fields = fields;
  layout->systems = source->systems();
  ReadFields read;
  if (sub_fields != nullptr) read = OnlyTheseFields(*sub_fields, *layout);
  // Batches of columns where they give the same values; the option
  // QUARVIK_ARROW=NO (a GDAL configuration option) keeps to rows.
  // A database answers a batch of ids by itself: no stream over the layer.
  if (sub_fields != nullptr && !source->ids_in_database() &&
      CPLTestBool(CPLGetConfigOption("QUARVIK_ARROW", "YES"))) {
    if (auto arrow = MakeArrowIdCursor(source, ids, read, layout->read)) {
      return arrow;
    }
  }
  auto reader =
      MakeIdReader(std::move(source), std::move(ids), std::move(read));
  if (fields->has_shape()) {
    return std::make_shared<FeatureCursor>(std::move(reader),
                                           std::move(layout));
  }
  return std::make_shared<RowCursor>(std::move(reader), std::move(layout));
}

std::optional<std::vector<int64_t>> FindIds(
    const std::shared_ptr<DataSource>& source,
    std::shared_ptr<const SpatialTest> test, const std::string& where,
    bool just_one) {
  // Only the ids are wanted, and the geometry for the test; an attribute
  // condition may need every field where the source cannot evaluate it
  // itself.
  ReadFields fields;
  if (where.empty()) {
    fields.all = false;
    fields.geometry = test != nullptr;
    // A shape over most of the layer tests every feature: only ids and
    // geometries, in batches, where the layer streams them.
    if (test && !just_one) {
      if (auto ids = FindIdsInStream(source, *test)) return ids;
    }
  }
  auto reader =
      MakeFilterReader(source, std::move(test), where, std::move(fields));
  if (!reader) return std::nullopt;
  std::vector<int64_t> ids;
  while (OGRFeatureUniquePtr feature = reader->Next()) {
    ids.push_back(feature->GetFID());
    if (just_one) break;
  }
  return ids;
}

FeatureClass::FeatureClass(std::shared_ptr<DataSource> source,
                           std::string workspace)
    : source_(std::move(source)), workspace_(std::move(workspace)) {}

std::string FeatureClass::ShapeFieldName() const {
  return source_->fields()->FieldName(1);
}

std::shared_ptr<host::IFields> FeatureClass::Fields() const {
  return std::const_pointer_cast<FieldList>(source_->fields());
}

std::string FeatureClass::WorkspacePathName() const { return workspace_; }

std::string FeatureClass::DatasetName() const { return source_->layer_name(); }

std::shared_ptr<host::IFeatureCursor> FeatureClass::Search(
    const host::SpatialFilter& filter, bool /*recycling*/) {
  // Every feature is an object of its own, which a recycling search may
  // hand out too.
  std::shared_ptr<const SpatialTest> test;
  if (filter.geometry) {
    if (!filter.geometry_field.empty() &&
        source_->fields()->FindField(filter.geometry_field) != 1) {
      RaiseHostError(kHostInvalidArgument,
                     "The feature class has no geometry field named \"" +
                         filter.geometry_field + "\"");
    }
    test = std::make_shared<SpatialTest>(filter.geometry, filter.spatial_rel);
  }
  auto reader = MakeFilterReader(source_, std::move(test), filter.where_clause);
  // A layer its coordinate system keeps out gives an empty cursor.
  return std::make_shared<FeatureCursor>(std::move(reader),
                                         WholeRows(*source_));
}

SelectionState::SelectionState(IdList ids, bool verified)
    : ids_(std::move(ids)), verified_(verified) {}

int64_t SelectionState::Count(const DataSource& source) {
  if (verified_) return static_cast<int64_t>(ids_->size());
  if (count_ < 0) {
    if (auto count = CountExistingIds(source, ids_)) {
      count_ = *count;
    } else {
      VerifiedIds(source);
      return static_cast<int64_t>(ids_->size());
    }
  }
  if (count_ == static_cast<int64_t>(ids_->size())) verified_ = true;
  return count_;
}

const IdList& SelectionState::VerifiedIds(const DataSource& source) {
  if (!verified_ && count_ != static_cast<int64_t>(ids_->size())) {
    ids_ = std::make_shared<const IdSet>(ExistingIds(source, ids_));
  }
  verified_ = true;
  count_ = -1;
  return ids_;
}

void SelectionState::Replace(IdList ids) {
  ids_ = std::move(ids);
  verified_ = true;
  count_ = -1;
}

SelectionSet::SelectionSet(std::shared_ptr<DataSource> source,
                           std::shared_ptr<SelectionState> state)
    : source_(std::move(source)), state_(std::move(state)) {}

int32_t SelectionSet::Count() const {
  if (!source_) return 0;
  const int64_t count = state_->Count(*source_);
  return static_cast<int32_t>(
      std::min<int64_t>(count, std::numeric_limits<int32_t>::max()));
}

std::shared_ptr<host::ICursor> SelectionSet::Search(bool /*recycling*/) {
  if (!source_) return std::make_shared<FeatureCursor>(nullptr, nullptr);
  return MakeIdCursor(source_, state_->ids(), nullptr);
}

std::shared_ptr<host::ICursor> SelectionSet::SearchSubFields(
    bool /*recycling*/, const std::vector<int32_t>& sub_fields) {
  if (!source_) return std::make_shared<FeatureCursor>(nullptr, nullptr);
  return MakeIdCursor(source_, state_->ids(), &sub_fields);
}

}  // namespace quarvik::map_host
