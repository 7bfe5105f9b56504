// SPDX-License-Identifier: MIT
// Two cursors over the same layer of 100,000 points, read one after the
// other against read in turn, a feature each: with a copy of the layer for
// each reader the two cost about the same. Searches of the whole layer and
// cursors over a selection of every feature, on a GeoPackage, a shapefile
// and a FlatGeobuf file.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "bench_folder.h"
#include "host/host.h"
#include "map_host/map_session.h"
#include "point_data.h"

namespace quarvik::bench {
namespace {

constexpr int64_t kPoints = 100000;
const char* const kFormats[] = {"GeoPackage", "Shapefile", "FlatGeobuf"};

struct CursorData {
  BenchFolder folder;
  std::unique_ptr<map_host::MapSession> session;
  std::shared_ptr<host::ILayer> layers[3];

  CursorData() {
    PointDataOptions options;
    options.count = kPoints;
    WritePoints(folder.Sub("points.gpkg"), options);
    options.driver = "ESRI Shapefile";
    WritePoints(folder.Sub("points.shp"), options);
    options.driver = "FlatGeobuf";
    WritePoints(folder.Sub("points.fgb"), options);
    // Every feature selected: ids 1.. in the GeoPackage, 0.. in the others.
    const std::string all_from_one = "[" + Range(1, kPoints) + "]";
    const std::string all_from_zero = "[" + Range(0, kPoints - 1) + "]";
    session = map_host::MapSession::LoadFromText(
        R"json({"maps": [{"extent": [0, 0, 100000, 100000], "layers": [
            {"name": "GeoPackage", "source": "points.gpkg", "selection": )json" +
            all_from_one + R"json(},
            {"name": "Shapefile", "source": "points.shp", "selection": )json" +
            all_from_zero + R"json(},
            {"name": "FlatGeobuf", "source": "points.fgb", "selection": )json" +
            all_from_zero + "}]}]}",
        folder.Sub(""), "bench.json");
    auto map =
        host::QueryHost<host::IMxDocument>(session->Application()->Document())
            ->FocusMap();
    for (int i = 0; i < 3; ++i) {
      layers[i] = map->Layer(i);
    }
  }

  static std::string Range(int64_t first, int64_t last) {
    std::string ids;
    for (int64_t id = first; id <= last; ++id) {
      ids += (id == first ? "" : ",") + std::to_string(id);
    }
    return ids;
  }
};

CursorData& Data() {
  static CursorData data;
  return data;
}

// Two new cursors of `layer`: searches of the whole layer, or cursors over
// its selection.
std::shared_ptr<host::ICursor> Cursor(
    const std::shared_ptr<host::ILayer>& layer, bool selection) {
  if (selection) {
    return host::QueryHost<host::IFeatureSelection>(layer)
        ->SelectionSet()
        ->Search(false);
  }
  return host::QueryHost<host::IFeatureLayer>(layer)->FeatureClass()->Search(
      {}, false);
}

// range(0): the format; range(1): 1 for selection cursors; range(2): 1 to
// read in turn.
void BM_TwoCursors(benchmark::State& state) {
  const auto& layer = Data().layers[state.range(0)];
  const bool selection = state.range(1) != 0;
  const bool in_turn = state.range(2) != 0;
  int64_t read = 0;
  for (auto _ : state) {
    read = 0;
    auto first = Cursor(layer, selection);
    if (in_turn) {
      auto second = Cursor(layer, selection);
      bool more = true;
      while (more) {
        more = false;
        if (first->NextRow()) ++read, more = true;
        if (second->NextRow()) ++read, more = true;
      }
    } else {
      while (first->NextRow()) ++read;
      first.reset();
      auto second = Cursor(layer, selection);
      while (second->NextRow()) ++read;
    }
    benchmark::DoNotOptimize(read);
  }
  state.SetLabel(std::string(kFormats[state.range(0)]) +
                 (selection ? ", selection" : ", search") +
                 (in_turn ? ", in turn" : ", one after the other"));
  state.counters["features"] = static_cast<double>(read);
}

BENCHMARK(BM_TwoCursors)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quarvik::bench

BENCHMARK_MAIN();
