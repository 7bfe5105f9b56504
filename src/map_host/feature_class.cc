#include "map_host/feature_class.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "map_host/gdal_support.h"
#include "map_host/geometry.h"
#include "map_host/host_error.h"

namespace quarvik::map_host {
namespace {

// Hands out the features of one source one after the other.
class FeatureReader {
 public:
  virtual ~FeatureReader() = default;
  // The next feature, or empty at the end.
  virtual OGRFeatureUniquePtr Next() = 0;
};

// The features passing an attribute filter and a spatial test, in the
// source's order, read through OGR's filters so that an index is used.
class FilterReader : public FeatureReader {
 public:
  // An empty `test` takes every feature the attribute filter passes.
  FilterReader(std::shared_ptr<DataSource> source,
               std::shared_ptr<const SpatialTest> test, std::string where)
      : source_(std::move(source)),
        test_(std::move(test)),
        where_(std::move(where)) {
    source_->Claim(this);
    Position();
  }
  ~FilterReader() override { source_->Release(this); }

  OGRFeatureUniquePtr Next() override {
    if (done_) return nullptr;
    if (source_->Claim(this)) Position();
    QuietGdalErrors quiet;
    OGRLayer& layer = source_->layer();
    while (OGRFeatureUniquePtr feature{layer.GetNextFeature()}) {
      ++raw_read_;
      if (!test_ || test_->Test(feature->GetGeometryRef())) return feature;
    }
    if (CPLGetLastErrorType() >= CE_Failure) {
      RaiseGdalError("The features could not be read");
    }
    done_ = true;
    return nullptr;
  }

 private:
  // Sets this reader's filters on the shared layer and moves it to where
  // this reader stopped.
  void Position() {
    QuietGdalErrors quiet;
    OGRLayer& layer = source_->layer();
    if (test_) {
      const OGREnvelope& box = test_->envelope();
      layer.SetSpatialFilterRect(box.MinX, box.MinY, box.MaxX, box.MaxY);
    } else {
      layer.SetSpatialFilter(nullptr);
    }
    if (layer.SetAttributeFilter(where_.empty() ? nullptr : where_.c_str()) !=
        OGRERR_NONE) {
      source_->Release(this);
      RaiseGdalError("The attribute condition \"" + where_ +
                     "\" could not be applied");
    }
    layer.ResetReading();
    for (int64_t i = 0; i < raw_read_; ++i) {
      OGRFeatureUniquePtr skipped(layer.GetNextFeature());
      if (!skipped) break;
    }
  }

  std::shared_ptr<DataSource> source_;
  std::shared_ptr<const SpatialTest> test_;
  std::string where_;
  int64_t raw_read_ = 0;
  bool done_ = false;
};

// The features of a list of ids: fetched one by one where the source reads
// at random, else found in one pass over the source.
class IdReader : public FeatureReader {
 public:
  IdReader(std::shared_ptr<DataSource> source, IdList ids)
      : source_(std::move(source)),
        ids_(std::move(ids)),
        one_by_one_(source_->FetchIdsOneByOne(ids_->size())),
        report_(source_->progress() && static_cast<int64_t>(ids_->size()) >
                                           source_->progress_min_features()) {}
  ~IdReader() override { source_->Release(this); }

  OGRFeatureUniquePtr Next() override {
    OGRFeatureUniquePtr feature = Read();
    if (report_) Report(feature != nullptr);
    return feature;
  }

 private:
  // Reports each further hundredth of the ids read, and the end.
  void Report(bool more) {
    if (!more) {
      source_->progress()(1.0);
      report_ = false;
      return;
    }
    const size_t step = std::max<size_t>(1, ids_->size() / 100);
    if (returned_++ % step == 0) {
      source_->progress()(static_cast<double>(returned_ - 1) /
                          static_cast<double>(ids_->size()));
    }
  }

  OGRFeatureUniquePtr Read() {
    QuietGdalErrors quiet;
    OGRLayer& layer = source_->layer();
    if (one_by_one_) {
      while (next_ < ids_->size()) {
        source_->Claim(this);
        OGRFeatureUniquePtr feature(layer.GetFeature((*ids_)[next_++]));
        if (feature) return feature;
      }
      return nullptr;
    }
    if (done_) return nullptr;
    if (source_->Claim(this)) {
      layer.SetSpatialFilter(nullptr);
      layer.SetAttributeFilter(nullptr);
      layer.ResetReading();
      for (int64_t i = 0; i < raw_read_; ++i) {
        OGRFeatureUniquePtr skipped(layer.GetNextFeature());
        if (!skipped) break;
      }
    }
    while (OGRFeatureUniquePtr feature{layer.GetNextFeature()}) {
      ++raw_read_;
      if (std::binary_search(ids_->begin(), ids_->end(), feature->GetFID())) {
        return feature;
      }
    }
    done_ = true;
    return nullptr;
  }

  std::shared_ptr<DataSource> source_;
  IdList ids_;
  bool one_by_one_;
  bool report_;
  size_t returned_ = 0;
  size_t next_ = 0;
  int64_t raw_read_ = 0;
  bool done_ = false;
};

platform::Variant RowValue(const OGRFeature& feature, const FieldList& fields,
                           int32_t index) {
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
  const int ogr_index = fields.OgrIndex(index);
  if (ogr_index < 0) return platform::ObjectRef{};  // the shape
  return OgrFieldValue(feature, ogr_index);
}

// One feature of a source as a host row (`Row` = IRow) or feature
// (`Row` = IFeature): its fields and values.
template <class Row>
class OgrRow : public Row {
 public:
  OgrRow(OGRFeatureUniquePtr feature, std::shared_ptr<const FieldList> fields)
      : feature_(std::move(feature)), fields_(std::move(fields)) {}

  std::shared_ptr<host::IFields> Fields() const override {
    return std::const_pointer_cast<FieldList>(fields_);
  }
  platform::Variant Value(int32_t index) const override {
    return RowValue(*feature_, *fields_, index);
  }

 protected:
  const OGRFeature& feature() const { return *feature_; }

 private:
  OGRFeatureUniquePtr feature_;
  std::shared_ptr<const FieldList> fields_;
};

using HostRow = OgrRow<host::IRow>;

class HostFeature : public OgrRow<host::IFeature> {
 public:
  using OgrRow::OgrRow;

  // Empty for a feature without geometry.
  std::shared_ptr<host::IGeometry> Shape() const override {
    const OGRGeometry* geometry = feature().GetGeometryRef();
    if (geometry == nullptr) return nullptr;
    return MakeHostGeometry(std::unique_ptr<OGRGeometry>(geometry->clone()));
  }
};

class FeatureCursor : public host::IFeatureCursor {
 public:
  // An empty `reader` gives an empty cursor.
  FeatureCursor(std::unique_ptr<FeatureReader> reader,
                std::shared_ptr<const FieldList> fields)
      : reader_(std::move(reader)), fields_(std::move(fields)) {}

  std::shared_ptr<host::IFeature> NextFeature() override {
    if (!reader_) return nullptr;
    OGRFeatureUniquePtr feature = reader_->Next();
    if (!feature) return nullptr;
    return std::make_shared<HostFeature>(std::move(feature), fields_);
  }
  std::shared_ptr<host::IRow> NextRow() override { return NextFeature(); }

 private:
  std::unique_ptr<FeatureReader> reader_;
  std::shared_ptr<const FieldList> fields_;
};

class RowCursor : public host::ICursor {
 public:
  RowCursor(std::unique_ptr<FeatureReader> reader,
            std::shared_ptr<const FieldList> fields)
      : reader_(std::move(reader)), fields_(std::move(fields)) {}

  std::shared_ptr<host::IRow> NextRow() override {
    OGRFeatureUniquePtr feature = reader_->Next();
    if (!feature) return nullptr;
    return std::make_shared<HostRow>(std::move(feature), fields_);
  }

 private:
  std::unique_ptr<FeatureReader> reader_;
  std::shared_ptr<const FieldList> fields_;
};

}  // namespace

void SpatialTest::PreparedDeleter::operator()(
    OGRPreparedGeometryH prepared) const {
  OGRDestroyPreparedGeometry(prepared);
}

SpatialTest::SpatialTest(std::shared_ptr<host::IGeometry> shape,
                         int32_t relation)
    : shape_(std::move(shape)),
      geometry_(&RequireOgrGeometry(shape_, "search shape")),
      relation_(relation) {
  if (relation_ != 1 && relation_ != host::kSpatialRelContains) {
    RaiseHostError(kHostInvalidArgument, "The spatial relation " +
                                             std::to_string(relation_) +
                                             " is not supported");
  }
  geometry_->getEnvelope(&envelope_);
  if (!geometry_->IsEmpty()) {
    QuietGdalErrors quiet;
    prepared_.reset(OGRCreatePreparedGeometry(
        OGRGeometry::ToHandle(const_cast<OGRGeometry*>(geometry_))));
  }
}

bool SpatialTest::Test(const OGRGeometry* feature_geometry) const {
  if (feature_geometry == nullptr || feature_geometry->IsEmpty() ||
      geometry_->IsEmpty()) {
    return false;
  }
  auto* handle =
      OGRGeometry::ToHandle(const_cast<OGRGeometry*>(feature_geometry));
  if (relation_ == host::kSpatialRelContains) {
    return prepared_ ? OGRPreparedGeometryContains(prepared_.get(), handle)
                     : geometry_->Contains(feature_geometry);
  }
  return prepared_ ? OGRPreparedGeometryIntersects(prepared_.get(), handle)
                   : geometry_->Intersects(feature_geometry);
}

std::shared_ptr<host::ICursor> MakeIdCursor(std::shared_ptr<DataSource> source,
                                            IdList ids) {
  auto fields = source->fields();
  auto reader = std::make_unique<IdReader>(std::move(source), std::move(ids));
  if (fields->has_shape()) {
    return std::make_shared<FeatureCursor>(std::move(reader),
                                           std::move(fields));
  }
  return std::make_shared<RowCursor>(std::move(reader), std::move(fields));
}

std::vector<int64_t> FindIds(const std::shared_ptr<DataSource>& source,
                             std::shared_ptr<const SpatialTest> test,
                             const std::string& where, bool just_one) {
  FilterReader reader(source, std::move(test), where);
  std::vector<int64_t> ids;
  while (OGRFeatureUniquePtr feature = reader.Next()) {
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
  auto reader = std::make_unique<FilterReader>(source_, std::move(test),
                                               filter.where_clause);
  return std::make_shared<FeatureCursor>(std::move(reader), source_->fields());
}

SelectionSet::SelectionSet(std::shared_ptr<DataSource> source,
                           std::shared_ptr<SelectionState> state)
    : source_(std::move(source)), state_(std::move(state)) {}

int32_t SelectionSet::Count() const {
  if (!source_) return 0;
  const size_t count = state_->ids->size();
  return static_cast<int32_t>(std::min<size_t>(
      count, static_cast<size_t>(std::numeric_limits<int32_t>::max())));
}

std::shared_ptr<host::ICursor> SelectionSet::Search(bool /*recycling*/) {
  if (!source_) return std::make_shared<FeatureCursor>(nullptr, nullptr);
  return MakeIdCursor(source_, state_->ids);
}

}  // namespace quarvik::map_host
