// SPDX-License-Identifier: MIT
// One spatial search of the map host on a layer of 100,000 points, against a
// full scan of the same layer with the same exact test: the search reads only
// what the layer's spatial index gives for the circle's envelope.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_folder.h"
#include "host/host.h"
#include "map_host/feature_class.h"
#include "map_host/geometry.h"
#include "map_host/map_session.h"
#include "point_data.h"

namespace quarvik::bench {
namespace {

// Counts the points inside one circle in two ways and reports the count as `found`, so that the
// times can be compared on equal work. The layers, the session and the circle are built once, by
// the first call of Data(), before the timed loop starts, and both benchmarks share them. The
// benchmark argument is an index that must mean the same layer in the map's JSON, in `classes` and
// in kFormats.
constexpr int64_t kPoints = 100000;
// The circle covers about 3.14 million of the extent's 10,000 million square units, a share of
// 0.000314.
constexpr double kRadius = 1000;  // about 31 points of 100,000
const char* const kFormats[] = {"GeoPackage", "Shapefile with .qix"};

// Members are destroyed in reverse order, so the classes and the session go before the folder
// their files lie in.
struct SearchData {
  BenchFolder folder;
  std::unique_ptr<map_host::MapSession> session;
  std::shared_ptr<host::IFeatureClass> classes[2];
  std::shared_ptr<host::IGeometry> circle;

  SearchData() {
    PointDataOptions options;
    options.count = kPoints;
    WritePoints(folder.Sub("points.gpkg"), options);
    // Only the driver changes between the two calls; the same seed and extent put the same points
    // in both files.
    options.driver = "ESRI Shapefile";
    WritePoints(folder.Sub("points.shp"), options);
    session = map_host::MapSession::LoadFromText(
        R"json({"device": {"width": 1000, "height": 1000},
          "maps": [{"extent": [0, 0, 100000, 100000], "layers": [
            {"name": "GeoPackage", "source": "points.gpkg"},
            {"name": "Shapefile", "source": "points.shp"}]}]})json",
        folder.Sub(""), "bench.json");
    auto application = session->Application();
    auto map =
        host::QueryHost<host::IMxDocument>(application->Document())->FocusMap();
    for (int i = 0; i < 2; ++i) {
      classes[i] =
          host::QueryHost<host::IFeatureLayer>(map->Layer(i))->FeatureClass();
    }
    // Pixel (500, 500) is the middle of the 1000 by 1000 device and falls at about (50000, 50000)
    // on the map, so the whole circle lies within the data.
    circle = application->DisplayTransformation()->ToMapPoint(500, 500)->Buffer(
        kRadius);
  }
};

SearchData& Data() {
  static SearchData data;
  return data;
}

void BM_SpatialSearch(benchmark::State& state) {
  auto& data = Data();
  auto& feature_class = data.classes[state.range(0)];
  host::SpatialFilter filter;
  filter.geometry = data.circle;
  filter.geometry_field = feature_class->ShapeFieldName();
  filter.spatial_rel = host::kSpatialRelContains;
  int64_t found = 0;
  for (auto _ : state) {
    // Reset in each iteration, so the counter shows the result of one search and not a sum.
    found = 0;
    auto cursor = feature_class->Search(filter, false);
    while (auto feature = cursor->NextFeature()) ++found;
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(kFormats[state.range(0)]);
  state.counters["found"] = static_cast<double>(found);
}

void BM_FullScan(benchmark::State& state) {
  auto& data = Data();
  auto& feature_class = data.classes[state.range(0)];
  // Built once outside the timed loop, so the scan pays for reading and testing features but not
  // for preparing the test.
  const map_host::SpatialTest test(data.circle, host::kSpatialRelContains);
  int64_t found = 0;
  for (auto _ : state) {
    found = 0;
    auto cursor = feature_class->Search({}, false);
    while (auto feature = cursor->NextFeature()) {
      auto shape = feature->Shape();
      if (test.Test(map_host::OgrGeometryOf(*shape))) ++found;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetLabel(kFormats[state.range(0)]);
  state.counters["found"] = static_cast<double>(found);
}

BENCHMARK(BM_SpatialSearch)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FullScan)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvik::bench

BENCHMARK_MAIN();
