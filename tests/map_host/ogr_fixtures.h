// SPDX-License-Identifier: MIT
// Small data sets written through OGR for the map host's tests.
#ifndef QUARVIK_TESTS_MAP_HOST_OGR_FIXTURES_H_
#define QUARVIK_TESTS_MAP_HOST_OGR_FIXTURES_H_

#include <ogr_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quarvik::testing {

struct FieldSpec {
  std::string name;
  OGRFieldType type = OFTString;
};

struct FeatureSpec {
  std::string wkt;  // empty: no geometry
  // One value per field, as text OGR converts; nullopt writes a null.
  std::vector<std::optional<std::string>> values;
};

// Writes one layer named `layer` into the data set at `path` with the OGR
// driver `driver` ("GeoJSON", "ESRI Shapefile", "GPKG", "CSV"), creating the
// data set (or adding to it when `add_to_existing`). Fails the test on error.
void WriteLayer(const std::string& path, const std::string& driver,
                const std::string& layer, OGRwkbGeometryType type,
                const std::vector<FieldSpec>& fields,
                const std::vector<FeatureSpec>& features,
                bool add_to_existing = false);

// Writes a point layer `name` at `path` (GPKG) in `srs` ("" for none), one
// feature a point, fids from 1.
void WritePoints(const std::string& path, const std::string& name,
                 const std::string& srs,
                 const std::vector<std::pair<double, double>>& points);

// Writes a small single-band GeoTIFF.
void WriteRaster(const std::string& path);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_MAP_HOST_OGR_FIXTURES_H_
