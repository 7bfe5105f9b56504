// SPDX-License-Identifier: MIT
#include "map_host/feature_reader.h"

#include <cpl_error.h>

#include <algorithm>
#include <optional>
#include <utility>

#include "map_host/gdal_support.h"
#include "map_host/geometry.h"
#include "map_host/host_error.h"
#include "map_host/id_lookup.h"

namespace quarvik::map_host {
namespace {

// The features passing an attribute filter and a spatial test, read through
// OGR's filters so that an index is used.
class FilterReader : public FeatureReader {
 public:
  FilterReader(std::shared_ptr<DataSource> source,
               std::shared_ptr<const SpatialTest> test,
               const std::string& where, ReadFields fields)
      : source_(std::move(source)),
        test_(std::move(test)),
        lease_(source_->Lend()) {
    if (test_) {
      fields.geometry = true;
      box_ = test_->envelope();
      PlaceInLayer();
    }
    if (left_out_) {
      lease_.reset();
      return;
    }
    // Where the features in the box are most of the layer, reading it in
    // order costs less than fetching them through the spatial index; a
    // database filters by its own index whatever the share.
    const OGREnvelope* box = test_ ? &box_ : nullptr;
    if (box != nullptr && !source_->in_database() &&
        BoxCoversMostOf(lease_->layer(), *box)) {
      box = nullptr;
    }
    scope_.emplace(lease_->layer(), fields, box);
    std::string error;
    const std::optional<std::string> filter = source_->FilterFor(where, &error);
    if (!filter || !scope_->SetWhere(*filter, &error)) {
      RaiseHostError(kHostFail, "The attribute condition \"" + where +
                                    "\" could not be applied" +
                                    (error.empty() ? "" : ": " + error));
    }
  }

 protected:
  bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) override {
    if (!lease_) return false;
    OGRLayer& layer = lease_->layer();
    while (chunk.size() < count) {
      OGRFeatureUniquePtr feature{layer.GetNextFeature()};
      if (!feature) {
        if (CPLGetLastErrorType() >= CE_Failure) {
          RaiseHostError(kHostFail, source_->WithoutPasswords(
                                        "The features could not be read: " +
                                        OneLine(CPLGetLastErrorMsg())));
        }
        // Done: the copy goes back for the next reader.
        scope_.reset();
        lease_.reset();
        return false;
      }
      if (!test_ || Passes(*feature)) chunk.push_back(std::move(feature));
    }
    return true;
  }

 public:
  // Whether the layer takes no part: its coordinate system cannot be
  // reached from the map's.
  bool left_out() const { return left_out_; }

 private:
  // Where the data are in a system of their own, the search box is the
  // envelope of the shape taken into it (a little wider, as the shape's
  // edges bend between its points), and the test is made in the map's.
  void PlaceInLayer() {
    const auto& systems = source_->systems();
    if (!systems || systems->InMapSystem()) return;
    projection_ = systems->Projection();
    if (projection_ == nullptr) {
      left_out_ = true;  // warned when the systems were resolved
      return;
    }
    const auto shape = projection_->ToLayer(test_->geometry());
    if (!shape) {
      systems->WarnLeftOut("a search");
      left_out_ = true;
      return;
    }
    shape->getEnvelope(&box_);
    const double margin =
        kBoxMargin * std::max(box_.MaxX - box_.MinX, box_.MaxY - box_.MinY);
    box_.MinX -= margin;
    box_.MinY -= margin;
    box_.MaxX += margin;
    box_.MaxY += margin;
  }

  // The spatial test of `feature`, in the map's system.
  bool Passes(const OGRFeature& feature) const {
    const OGRGeometry* geometry = feature.GetGeometryRef();
    if (projection_ == nullptr || geometry == nullptr) {
      return test_->Test(geometry);
    }
    std::unique_ptr<OGRGeometry> in_map(geometry->clone());
    return projection_->ToMap(*in_map) && test_->Test(in_map.get());
  }

  static constexpr double kBoxMargin = 0.005;
  OGREnvelope box_;  // the search box, in the layer's system
  const LayerProjection* projection_ = nullptr;
  bool left_out_ = false;

  std::shared_ptr<DataSource> source_;
  std::shared_ptr<const SpatialTest> test_;
  std::optional<LayerLease> lease_;
  std::optional<LayerFilterScope> scope_;  // on lease_
};

// The features of a list of ids, the way MakeIdLookup chooses.
class IdReader : public FeatureReader {
 public:
  IdReader(std::shared_ptr<DataSource> source, IdList ids, ReadFields fields)
      : source_(std::move(source)),
        lookup_(MakeIdLookup(*source_, ids, fields)) {
    SetProgress(std::make_unique<ReadProgress>(*source_, ids->size()));
  }

 protected:
  bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) override {
    if (!lookup_) return false;
    if (lookup_->Fill(chunk, count)) return true;
    lookup_.reset();  // its copy of the layer goes back
    return false;
  }

 private:
  std::shared_ptr<DataSource> source_;
  std::unique_ptr<IdLookup> lookup_;  // reads *source_
};

}  // namespace

bool BoxCoversMostOf(OGRLayer& layer, const OGREnvelope& box) {
  QuietGdalErrors quiet;
  OGREnvelope extent;
  if (layer.GetExtent(&extent, FALSE) != OGRERR_NONE || !extent.IsInit()) {
    return false;
  }
  const double area = (extent.MaxX - extent.MinX) * (extent.MaxY - extent.MinY);
  if (!(area > 0)) return false;
  const double width =
      std::min(box.MaxX, extent.MaxX) - std::max(box.MinX, extent.MinX);
  const double height =
      std::min(box.MaxY, extent.MaxY) - std::max(box.MinY, extent.MinY);
  return width > 0 && height > 0 && width * height >= 0.5 * area;
}

OGRFeatureUniquePtr FeatureReader::Next() {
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

OGRFeatureUniquePtr FeatureReader::Read() {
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

std::unique_ptr<FeatureReader> MakeFilterReader(
    std::shared_ptr<DataSource> source, std::shared_ptr<const SpatialTest> test,
    const std::string& where, ReadFields fields) {
  auto reader = std::make_unique<FilterReader>(
      std::move(source), std::move(test), where, std::move(fields));
  if (reader->left_out()) return nullptr;
  return reader;
}

std::unique_ptr<FeatureReader> MakeIdReader(std::shared_ptr<DataSource> source,
                                            IdList ids, ReadFields fields) {
  return std::make_unique<IdReader>(std::move(source), std::move(ids),
                                    std::move(fields));
}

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

SpatialTest::~SpatialTest() = default;

bool SpatialTest::Test(const OGRGeometry* feature_geometry) const {
  if (feature_geometry == nullptr || feature_geometry->IsEmpty() ||
      geometry_->IsEmpty()) {
    return false;
  }
  if (wkbFlatten(feature_geometry->getGeometryType()) == wkbPoint) {
    const OGRPoint& point = *feature_geometry->toPoint();
    if (const auto inside = GridTest(point.getX(), point.getY())) {
      return *inside;
    }
  }
  return ExactTest(*feature_geometry);
}

bool SpatialTest::TestPoint(double x, double y) const {
  if (geometry_->IsEmpty()) return false;
  if (const auto inside = GridTest(x, y)) return *inside;
  const OGRPoint point(x, y);
  return ExactTest(point);
}

std::optional<bool> SpatialTest::GridTest(double x, double y) const {
  const AreaGrid* grid = Grid();
  if (grid == nullptr) return std::nullopt;
  switch (grid->Locate(x, y)) {
    case AreaGrid::Place::kInside:
      return true;
    case AreaGrid::Place::kOutside:
      return false;
    case AreaGrid::Place::kNearBoundary:
      break;
  }
  return std::nullopt;
}

const AreaGrid* SpatialTest::Grid() const {
  if (grid_settled_) return grid_.get();
  if (points_tested_ == 0) {
    // A grid of about 16 cells a boundary vertex (a byte each), built once
    // the points tested are a quarter as many as the vertices and more
    // than a thousand, where it saves more exact tests than it costs; a
    // small search never builds one.
    const size_t vertices = AreaGrid::BoundaryVertices(*geometry_);
    if (vertices == 0) {
      grid_settled_ = true;
      return nullptr;
    }
    grid_cells_ = std::clamp<size_t>(16 * vertices, 4096, size_t{1} << 20);
    grid_after_ = 1024 + vertices / 4;
  }
  if (++points_tested_ < grid_after_) return nullptr;
  grid_settled_ = true;
  grid_ = AreaGrid::Make(*geometry_, grid_cells_, [this](double x, double y) {
    const OGRPoint point(x, y);
    return ExactTest(point);
  });
  return grid_.get();
}

bool SpatialTest::ExactTest(const OGRGeometry& feature_geometry) const {
  auto* handle =
      OGRGeometry::ToHandle(const_cast<OGRGeometry*>(&feature_geometry));
  if (relation_ == host::kSpatialRelContains) {
    return prepared_ ? OGRPreparedGeometryContains(prepared_.get(), handle)
                     : geometry_->Contains(&feature_geometry);
  }
  return prepared_ ? OGRPreparedGeometryIntersects(prepared_.get(), handle)
                   : geometry_->Intersects(&feature_geometry);
}

}  // namespace quarvik::map_host
