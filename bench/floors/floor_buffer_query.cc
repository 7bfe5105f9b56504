// SPDX-License-Identifier: MIT
// The section floor: one OGR buffer of a line and one spatial-filter query
// with it over the first layer of a data set, every matching feature read.
//   floor_buffer_query DATA WKT_FILE DISTANCE
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: floor_buffer_query DATA WKT_FILE DISTANCE\n");
    return 2;
  }
  GDALAllRegister();
  std::ifstream in(argv[2], std::ios::binary);
  const std::string wkt{std::istreambuf_iterator<char>(in),
                        std::istreambuf_iterator<char>()};
  OGRGeometry* parsed = nullptr;
  if (OGRGeometryFactory::createFromWkt(wkt.c_str(), nullptr, &parsed) !=
      OGRERR_NONE) {
    return 1;
  }
  std::unique_ptr<OGRGeometry> line(parsed);
  std::unique_ptr<OGRGeometry> area(line->Buffer(std::atof(argv[3])));
  if (!area) return 1;
  GDALDatasetUniquePtr dataset(GDALDataset::Open(argv[1], GDAL_OF_VECTOR));
  if (!dataset) return 1;
  OGRLayer* layer = dataset->GetLayer(0);
  layer->SetSpatialFilter(area.get());
  long long found = 0;
  for (auto& feature : *layer) {
    if (feature) ++found;
  }
  std::printf("%lld features in the buffer\n", found);
  return 0;
}
