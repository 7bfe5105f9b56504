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
#include "map_host/database_filter.h"
#include "map_host/gdal_support.h"
#include "map_host/geometry.h"
#include "map_host/host_error.h"

namespace quarvik::map_host {
namespace {

// Hands out the features of one source one after the other. They are read
// a chunk at a time, growing from one feature, under one quiet error scope
// per chunk; a failure is raised once the features read before it are out.
class FeatureReader {
 public:
  virtual ~FeatureReader() = default;

  // The next feature, or empty at the end.
  OGRFeatureUniquePtr Next() {
    OGRFeatureUniquePtr feature = Read();
    if (progress_) {
      if (feature) {
        progress_->Returned();
      } else {
        progress_->Ended();
      }
    }
    return feature;
  }

 protected:
  // Reports the features handed out to `progress`.
  void SetProgress(std::unique_ptr<ReadProgress> progress) {
    progress_ = std::move(progress);
  }

  // Reads up to `count` more features into `chunk`; false once the source
  // has no more. Runs inside a quiet error scope; raises on a failure.
  virtual bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) = 0;

 private:
  OGRFeatureUniquePtr Read() {
    if (next_ == chunk_.size()) {
      chunk_.clear();
      next_ = 0;
      if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
      if (done_) return nullptr;
      {
        QuietGdalErrors quiet;
        try {
          done_ = !Fill(chunk_, chunk_size_);
        } catch (...) {
          failure_ = std::current_exception();
          done_ = true;
        }
      }
      chunk_size_ = std::min(chunk_size_ * 2, kMaxChunk);
      if (chunk_.empty()) return Read();
    }
    return std::move(chunk_[next_++]);
  }

  static constexpr size_t kMaxChunk = 256;
  std::vector<OGRFeatureUniquePtr> chunk_;
  size_t next_ = 0;
  size_t chunk_size_ = 1;
  bool done_ = false;
  std::exception_ptr failure_;
  std::unique_ptr<ReadProgress> progress_;
};

// The features passing an attribute filter and a spatial test, in the
// source's order, read through OGR's filters so that an index is used.
class FilterReader : public FeatureReader {
 public:
  // An empty `test` takes every feature the attribute filter passes.
  // `fields`: what is read of each feature (the geometry always, where
  // there is a test).
  FilterReader(std::shared_ptr<DataSource> source,
               std::shared_ptr<const SpatialTest> test, std::string where,
               ReadFields fields = ReadFields{})
      : source_(std::move(source)),
        test_(std::move(test)),
        where_(std::move(where)),
        fields_(std::move(fields)) {
    if (test_) fields_.geometry = true;
    // A database filters by its own index whatever the share of the layer.
    if (test_ && !source_->in_database()) {
      sequential_ = CoversMostOfTheLayer(test_->envelope());
    }
    source_->Claim(this);
    Position();
  }
  ~FilterReader() override { source_->Release(this); }

 protected:
  bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) override {
    if (source_->Claim(this)) Position();
    OGRLayer& layer = source_->layer();
    while (chunk.size() < count) {
      OGRFeatureUniquePtr feature{layer.GetNextFeature()};
      if (!feature) {
        if (CPLGetLastErrorType() >= CE_Failure) {
          RaiseHostError(kHostFail, source_->WithoutPasswords(
                                        "The features could not be read: " +
                                        OneLine(CPLGetLastErrorMsg())));
        }
        return false;
      }
      ++raw_read_;
      if (!test_ || test_->Test(feature->GetGeometryRef())) {
        chunk.push_back(std::move(feature));
      }
    }
    return true;
  }

 private:
  // Sets this reader's filters on the shared layer and moves it to where
  // this reader stopped.
  void Position() {
    QuietGdalErrors quiet;
    source_->UseReadFields(fields_);
    OGRLayer& layer = source_->layer();
    if (test_ && sequential_) {
      // The features in the box are most of the layer: reading it in order
      // costs less than fetching them through the spatial index.
      layer.SetSpatialFilter(nullptr);
    } else if (test_) {
      const OGREnvelope& box = test_->envelope();
      layer.SetSpatialFilterRect(box.MinX, box.MinY, box.MaxX, box.MaxY);
    } else {
      layer.SetSpatialFilter(nullptr);
    }
    std::string error;
    if (!source_->SetAttributeFilter(where_, &error)) {
      source_->Release(this);
      RaiseHostError(kHostFail, "The attribute condition \"" + where_ +
                                    "\" could not be applied" +
                                    (error.empty() ? "" : ": " + error));
    }
    layer.ResetReading();
    for (int64_t i = 0; i < raw_read_; ++i) {
      OGRFeatureUniquePtr skipped(layer.GetNextFeature());
      if (!skipped) break;
    }
  }

  // Whether `box` covers at least half of the layer's extent, as far as the
  // layer knows its extent without reading its features.
  bool CoversMostOfTheLayer(const OGREnvelope& box) const {
    QuietGdalErrors quiet;
    OGRLayer& layer = source_->layer();
    OGREnvelope extent;
    if (layer.GetExtent(&extent, FALSE) != OGRERR_NONE || !extent.IsInit()) {
      return false;
    }
    const double area =
        (extent.MaxX - extent.MinX) * (extent.MaxY - extent.MinY);
    if (!(area > 0)) return false;
    const double width =
        std::min(box.MaxX, extent.MaxX) - std::max(box.MinX, extent.MinX);
    const double height =
        std::min(box.MaxY, extent.MaxY) - std::max(box.MinY, extent.MinY);
    return width > 0 && height > 0 && width * height >= 0.5 * area;
  }

  std::shared_ptr<DataSource> source_;
  std::shared_ptr<const SpatialTest> test_;
  std::string where_;
  ReadFields fields_;
  bool sequential_ = false;
  int64_t raw_read_ = 0;
};

// The features of a list of ids: asked of the database a batch of ids at a
// time where it looks them up; else fetched one by one where the source
// reads at random, else found in one pass over the source. Ids the source
// lacks are passed over.
class IdReader : public FeatureReader {
 public:
  IdReader(std::shared_ptr<DataSource> source, IdList ids, ReadFields fields)
      : source_(std::move(source)),
        ids_(std::move(ids)),
        fields_(std::move(fields)),
        one_by_one_(source_->FetchIdsOneByOne(ids_->size())) {
    SetProgress(std::make_unique<ReadProgress>(*source_, ids_->size()));
  }
  ~IdReader() override { source_->Release(this); }

 protected:
  bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) override {
    if (source_->ids_in_database()) return FillFromDatabase(chunk, count);
    OGRLayer& layer = source_->layer();
    if (one_by_one_) {
      if (source_->Claim(this)) source_->UseReadFields(fields_);
      while (chunk.size() < count) {
        int64_t id = 0;
        if (!walk_.Next(&id)) return false;
        OGRFeatureUniquePtr feature(layer.GetFeature(id));
        if (feature) chunk.push_back(std::move(feature));
      }
      return true;
    }
    if (source_->Claim(this)) {
      source_->UseReadFields(fields_);
      layer.SetSpatialFilter(nullptr);
      layer.SetAttributeFilter(nullptr);
      layer.ResetReading();
      for (int64_t i = 0; i < raw_read_; ++i) {
        OGRFeatureUniquePtr skipped(layer.GetNextFeature());
        if (!skipped) break;
      }
    }
    while (chunk.size() < count) {
      OGRFeatureUniquePtr feature{layer.GetNextFeature()};
      if (!feature) return false;
      ++raw_read_;
      // The ids come in the source's order, mostly rising.
      if (ids_->Contains(feature->GetFID(), &hint_)) {
        chunk.push_back(std::move(feature));
      }
    }
    return true;
  }

  // One query of the database for each batch of ids, its answer handed out
  // a chunk at a time.
  bool FillFromDatabase(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) {
    while (chunk.size() < count) {
      if (batch_next_ == batch_.size()) {
        std::vector<IdSet::Run> runs;
        if (!batches_.Next(&runs)) return false;
        source_->UseReadFields(fields_);
        batch_ = source_->FetchIds(runs);
        batch_next_ = 0;
        continue;
      }
      chunk.push_back(std::move(batch_[batch_next_++]));
    }
    return true;
  }

  std::shared_ptr<DataSource> source_;
  IdList ids_;
  ReadFields fields_;
  IdBatches batches_{*ids_, DataSource::kIdBatch};
  std::vector<OGRFeatureUniquePtr> batch_;
  size_t batch_next_ = 0;
  bool one_by_one_;
  IdSet::Walk walk_{*ids_};
  size_t hint_ = 0;
  int64_t raw_read_ = 0;
};

// What the rows of one search carry: the field list and, for a search of
// some fields only, which positions were read.
struct RowLayout {
  std::shared_ptr<const FieldList> fields;
  std::vector<bool> read;  // by position; empty: every field was read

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
    return MakeHostGeometry(std::unique_ptr<OGRGeometry>(geometry->clone()));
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

std::shared_ptr<const RowLayout> WholeRows(
    std::shared_ptr<const FieldList> fields) {
  auto layout = std::make_shared<RowLayout>();
  layout->fields = std::move(fields);
  return layout;
}

}  // namespace

ReadProgress::ReadProgress(const DataSource& source, size_t total)
    : total_(total), step_(std::max<size_t>(1, total / 100)) {
  if (source.progress() &&
      static_cast<int64_t>(total) > source.progress_min_features()) {
    progress_ = source.progress();
  }
}

void ReadProgress::Returned() {
  if (progress_ && returned_++ % step_ == 0) {
    progress_(static_cast<double>(returned_ - 1) / static_cast<double>(total_));
  }
}

void ReadProgress::Ended() {
  if (!progress_) return;
  progress_(1.0);
  progress_ = nullptr;
}

void SpatialTest::PreparedDeleter::operator()(
    OGRPreparedGeometryH prepared) const {
  OGRDestroyPreparedGeometry(prepared);
}

SpatialTest::SpatialTest(std::shared_ptr<host::IGeometry> shape,
                         int32_t relation)
    : shape_(std::move(shape)),
      geometry_(&RequireOgrGeometry(shape_, "search shape")),
      relation_(relation) {
  if (relation_ != host::kSpatialRelIntersects &&
      relation_ != host::kSpatialRelContains) {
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

std::shared_ptr<host::ICursor> MakeIdCursor(
    std::shared_ptr<DataSource> source, IdList ids,
    const std::vector<int32_t>* sub_fields) {
  auto fields = source->fields();
  auto layout = std::make_shared<RowLayout>();
  layout->fields = fields;
  ReadFields read;
  if (sub_fields != nullptr) {
    // The object id always, the listed fields, nothing else.
    read.all = false;
    read.geometry = false;
    layout->read.assign(static_cast<size_t>(fields->FieldCount()), false);
    layout->read[0] = true;
    for (const int32_t index : *sub_fields) {
      if (index < 0 || index >= fields->FieldCount()) {
        RaiseHostError(kHostInvalidArgument,
                       "The field index " + std::to_string(index) +
                           " is outside the " +
                           std::to_string(fields->FieldCount()) + " fields");
      }
      layout->read[index] = true;
      const int ogr_index = fields->OgrIndex(index);
      if (ogr_index >= 0) {
        read.attributes.push_back(ogr_index);
      } else if (index == 1 && fields->has_shape()) {
        read.geometry = true;
      }
    }
    std::sort(read.attributes.begin(), read.attributes.end());
    read.attributes.erase(
        std::unique(read.attributes.begin(), read.attributes.end()),
        read.attributes.end());
  }
  // Batches of columns where they give the same values; the option
  // QUARVIK_ARROW=NO (a GDAL configuration option) keeps to rows.
  // A database answers a batch of ids by itself: no stream over the layer.
  if (sub_fields != nullptr && !source->ids_in_database() &&
      CPLTestBool(CPLGetConfigOption("QUARVIK_ARROW", "YES"))) {
    if (auto arrow = MakeArrowIdCursor(source, ids, read, layout->read)) {
      return arrow;
    }
  }
  auto reader = std::make_unique<IdReader>(std::move(source), std::move(ids),
                                           std::move(read));
  if (fields->has_shape()) {
    return std::make_shared<FeatureCursor>(std::move(reader),
                                           std::move(layout));
  }
  return std::make_shared<RowCursor>(std::move(reader), std::move(layout));
}

std::vector<int64_t> FindIds(const std::shared_ptr<DataSource>& source,
                             std::shared_ptr<const SpatialTest> test,
                             const std::string& where, bool just_one) {
  // Only the ids are wanted, and the geometry for the test; an attribute
  // condition may need every field where the source cannot evaluate it
  // itself.
  ReadFields fields;
  if (where.empty()) {
    fields.all = false;
    fields.geometry = test != nullptr;
  }
  FilterReader reader(source, std::move(test), where, std::move(fields));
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
  return std::make_shared<FeatureCursor>(std::move(reader),
                                         WholeRows(source_->fields()));
}

SelectionState::SelectionState(IdList ids, bool verified)
    : ids_(std::move(ids)), verified_(verified) {}

int64_t SelectionState::Count(DataSource& source) {
  if (verified_) return static_cast<int64_t>(ids_->size());
  if (count_ < 0) {
    if (auto count = source.CountExisting(*ids_)) {
      count_ = *count;
    } else {
      VerifiedIds(source);
      return static_cast<int64_t>(ids_->size());
    }
  }
  if (count_ == static_cast<int64_t>(ids_->size())) verified_ = true;
  return count_;
}

const IdList& SelectionState::VerifiedIds(DataSource& source) {
  if (!verified_ && count_ != static_cast<int64_t>(ids_->size())) {
    ids_ = std::make_shared<const IdSet>(source.ExistingIds(*ids_));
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
