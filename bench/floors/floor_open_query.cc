// SPDX-License-Identifier: MIT
// The hotlink floor: open each of the given data sets and run one spatial
// query on its first layer, a circle of radius R around (X, Y), taking the
// first feature it gives, as a plain OGR program would.
//   floor_open_query X Y R DATA...
// With no data set it measures the start-up alone: GDAL's drivers
// registered and the circle built.
#include <gdal_priv.h>
#include <ogr_geometry.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: floor_open_query X Y R DATA...\n");
    return 2;
  }
  GDALAllRegister();
  const OGRPoint centre(std::atof(argv[1]), std::atof(argv[2]));
  std::unique_ptr<OGRGeometry> circle(centre.Buffer(std::atof(argv[3])));
  int found = 0;
  for (int i = 4; i < argc; ++i) {
    GDALDatasetUniquePtr dataset(GDALDataset::Open(argv[i], GDAL_OF_VECTOR));
    if (!dataset) return 1;
    OGRLayer* layer = dataset->GetLayer(0);
    layer->SetSpatialFilter(circle.get());
    OGRFeatureUniquePtr feature(layer->GetNextFeature());
    if (feature) ++found;
  }
  std::printf("%d of %d layers found a feature\n", found, argc - 4);
  return 0;
}
