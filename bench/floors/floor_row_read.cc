// SPDX-License-Identifier: MIT
// The save-selection floor: OGR's own row reading of the three fields a
// record line carries (com, job, bor) over every feature of a layer, read
// the way a plain OGR program reads them.
//   floor_row_read DATA [--write OUT]
// With --write each feature's line goes to OUT as well, built directly from
// the three values with no escaping or encoding: the floor of the whole
// export including its output.
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 2 && !(argc == 4 && std::strcmp(argv[2], "--write") == 0)) {
    std::fprintf(stderr, "usage: floor_row_read DATA [--write OUT]\n");
    return 2;
  }
  GDALAllRegister();
  GDALDatasetUniquePtr dataset(GDALDataset::Open(argv[1], GDAL_OF_VECTOR));
  if (!dataset) return 1;
  OGRLayer* layer = dataset->GetLayer(0);
  const OGRFeatureDefn* definition = layer->GetLayerDefn();
  const int com = definition->GetFieldIndex("com");
  const int job = definition->GetFieldIndex("job");
  const int bor = definition->GetFieldIndex("bor");
  if (com < 0 || job < 0 || bor < 0) return 1;
  std::FILE* out = argc == 4 ? std::fopen(argv[3], "wb") : nullptr;
  if (argc == 4 && out == nullptr) return 1;
  size_t bytes = 0;
  std::string line;
  for (auto& feature : *layer) {
    const char* c = feature->GetFieldAsString(com);
    const char* j = feature->GetFieldAsString(job);
    const char* b = feature->GetFieldAsString(bor);
    bytes += std::strlen(c) + std::strlen(j) + std::strlen(b);
    if (out != nullptr) {
      line.assign(" <SelectedItems SelectionId=\"900\" com=\"");
      line.append(c).append("\" job=\"").append(j).append("\" bor=\"");
      line.append(b).append("\"/>\r\n");
      std::fwrite(line.data(), 1, line.size(), out);
    }
  }
  if (out != nullptr && std::fclose(out) != 0) return 1;
  std::printf("%zu bytes of values\n", bytes);
  return 0;
}
