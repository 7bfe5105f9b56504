// SPDX-License-Identifier: MIT
// Writes large point layers through OGR: the data of the benchmarks.
#ifndef QUARVIK_BENCH_POINT_DATA_H_
#define QUARVIK_BENCH_POINT_DATA_H_

#include <cstdint>
#include <string>

namespace quarvik::bench {

struct PointDataOptions {
  std::string driver = "GPKG";  // any OGR driver that writes points
  std::string layer = "borings";
  int64_t count = 100000;
  uint64_t seed = 2005;
  // The points are spread evenly at random over this extent.
  double xmin = 0, ymin = 0, xmax = 100000, ymax = 100000;
  // Build the layer's spatial index (shapefiles: a .qix file; GeoPackage
  // builds its own always).
  bool spatial_index = true;
};

// Writes `options.count` points with the fields id (integer), bor, com, job
// (text) and depth (real) to a new data set at `path`; the same options give
// the same data. Throws std::runtime_error on failure.
void WritePoints(const std::string& path, const PointDataOptions& options);

}  // namespace quarvik::bench

#endif  // QUARVIK_BENCH_POINT_DATA_H_
