// SPDX-License-Identifier: MIT
// Reading the features of one source for a cursor: those passing a search's
// filters, or those of a list of ids. Each reader reads a copy of the layer
// borrowed for it (DataSource::Lend) with its filters in a LayerFilterScope,
// so readers never disturb each other and never read a feature twice.
#ifndef QUARVIK_MAP_HOST_FEATURE_READER_H_
#define QUARVIK_MAP_HOST_FEATURE_READER_H_

#include <ogr_api.h>
#include <ogrsf_frmts.h>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/host.h"
#include "map_host/area_grid.h"
#include "map_host/data_source.h"
#include "map_host/id_set.h"

namespace quarvik::map_host {

// A relation test of features against one shape: the envelope narrows the
// search through the layer's spatial index, Test decides exactly.
class SpatialTest {
 public:
  // `relation`: 1 the shape intersects the feature, 8 the shape contains the
  // feature's whole geometry. Another code raises the invalid-argument error.
  SpatialTest(std::shared_ptr<host::IGeometry> shape, int32_t relation);

  ~SpatialTest();

  const OGREnvelope& envelope() const { return envelope_; }
  const OGRGeometry& geometry() const { return *geometry_; }
  // Not for use from two threads at once: the test of many points builds a
  // grid of the shape on the way (AreaGrid).
  bool Test(const OGRGeometry* feature_geometry) const;
  // The test of a point feature at (x, y), as Test of that point.
  bool TestPoint(double x, double y) const;

 private:
  struct PreparedDeleter {
    void operator()(OGRPreparedGeometryH prepared) const;
  };
  bool ExactTest(const OGRGeometry& feature_geometry) const;
  // The grid's answer for a point: nullopt where the exact test decides.
  std::optional<bool> GridTest(double x, double y) const;
  // The grid of an areal shape once enough points have been tested for it
  // to pay; nullptr before, and for a shape no grid places points in.
  const AreaGrid* Grid() const;

  std::shared_ptr<host::IGeometry> shape_;  // keeps the OGR geometry alive
  const OGRGeometry* geometry_;
  std::unique_ptr<_OGRPreparedGeometry, PreparedDeleter> prepared_;
  int32_t relation_;
  OGREnvelope envelope_;
  mutable size_t points_tested_ = 0;
  mutable size_t grid_after_ = 0;  // points tested before the grid is built
  mutable size_t grid_cells_ = 0;
  mutable bool grid_settled_ = false;  // built, or never to be
  mutable std::unique_ptr<AreaGrid> grid_;
};

// Whether `box` covers at least half of the extent of `layer`, as far as the
// layer knows its extent without reading its features: a search of such a
// box reads the layer in order rather than through its spatial index.
bool BoxCoversMostOf(OGRLayer& layer, const OGREnvelope& box);

// Reports a long read of `total` selected ids to the progress function of
// the source (DataSource::SetSelectionProgress): 0 at the first feature
// handed out, each further hundredth, 1 at the end.
class ReadProgress {
 public:
  ReadProgress(const DataSource& source, size_t total);
  void Returned();
  void Ended();

 private:
  std::function<void(double)> progress_;  // empty: nothing to report
  size_t total_;
  size_t step_;
  size_t returned_ = 0;
};

// Hands out the features of one source one after the other. They are read
// a chunk at a time, growing from one feature, under one quiet error scope
// per chunk; a failure is raised once the features read before it are out.
class FeatureReader {
 public:
  virtual ~FeatureReader() = default;

  // The next feature, or empty at the end.
  OGRFeatureUniquePtr Next();

 protected:
  // Reports the features handed out to `progress`.
  void SetProgress(std::unique_ptr<ReadProgress> progress) {
    progress_ = std::move(progress);
  }

  // Reads up to `count` more features into `chunk`; false once the source
  // has no more. Runs inside a quiet error scope; raises on a failure.
  virtual bool Fill(std::vector<OGRFeatureUniquePtr>& chunk, size_t count) = 0;

 private:
  OGRFeatureUniquePtr Read();

  static constexpr size_t kMaxChunk = 256;
  std::vector<OGRFeatureUniquePtr> chunk_;
  size_t next_ = 0;
  size_t chunk_size_ = 1;
  bool done_ = false;
  std::exception_ptr failure_;
  std::unique_ptr<ReadProgress> progress_;
};

// The features of `source` passing the attribute filter `where` (none when
// empty; raises when the layer does not accept it) and `test` (none when
// empty; made in the map's coordinate system), in the source's order,
// reading `fields` (the geometry always, where there is a test). nullptr
// when the layer takes no part because its coordinate system cannot be
// reached from the map's (warned).
std::unique_ptr<FeatureReader> MakeFilterReader(
    std::shared_ptr<DataSource> source, std::shared_ptr<const SpatialTest> test,
    const std::string& where, ReadFields fields = ReadFields{});

// The features of `source` whose ids are in `ids`, reading `fields`, looked
// up as MakeIdLookup chooses; ids the source lacks are passed over. Reports
// its progress as the source says (DataSource::SetSelectionProgress).
std::unique_ptr<FeatureReader> MakeIdReader(std::shared_ptr<DataSource> source,
                                            IdList ids, ReadFields fields);

}  // namespace quarvik::map_host

#endif  // QUARVIK_MAP_HOST_FEATURE_READER_H_
