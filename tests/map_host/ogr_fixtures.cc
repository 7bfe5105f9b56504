// SPDX-License-Identifier: MIT
#include "ogr_fixtures.h"

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <memory>
#include <utility>

namespace quarvik::testing {

// Writes real GDAL data sets to disk for tests to open. Each function registers the drivers
// itself, then goes from driver to data set to content, and fields must exist before a feature is
// made from the layer's definition. The ASSERT macros only return from the function they stand in,
// so a caller runs on after a failure unless it checks for one. The data set's unique pointer
// closes it on return, which flushes it, so the file is complete only then.
void WriteLayer(const std::string& path, const std::string& driver_name,
                const std::string& layer_name, OGRwkbGeometryType type,
                const std::vector<FieldSpec>& fields,
                const std::vector<FeatureSpec>& features,
                bool add_to_existing) {
  GDALAllRegister();
  GDALDatasetUniquePtr dataset;
  if (add_to_existing) {
    // An existing data set picks its own driver on opening, so the driver name plays no part here.
    dataset.reset(GDALDataset::Open(path.c_str(),
                                    GDAL_OF_VECTOR | GDAL_OF_UPDATE, nullptr,
                                    nullptr, nullptr));
  } else {
    GDALDriver* driver =
        GetGDALDriverManager()->GetDriverByName(driver_name.c_str());
    ASSERT_NE(driver, nullptr) << driver_name;
    dataset.reset(driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  }
  ASSERT_TRUE(dataset) << path << ": " << CPLGetLastErrorMsg();
  OGRLayer* layer =
      dataset->CreateLayer(layer_name.c_str(), nullptr, type, nullptr);
  ASSERT_NE(layer, nullptr) << CPLGetLastErrorMsg();
  for (const auto& field : fields) {
    OGRFieldDefn definition(field.name.c_str(), field.type);
    ASSERT_EQ(layer->CreateField(&definition), OGRERR_NONE);
  }
  for (const auto& spec : features) {
    OGRFeatureUniquePtr feature(
        OGRFeature::CreateFeature(layer->GetLayerDefn()));
    if (!spec.wkt.empty()) {
      OGRGeometry* geometry = nullptr;
      ASSERT_EQ(OGRGeometryFactory::createFromWkt(spec.wkt.c_str(), nullptr,
                                                  &geometry),
                OGRERR_NONE)
          << spec.wkt;
      // The feature takes ownership of the geometry, so it must not be freed here.
      feature->SetGeometryDirectly(geometry);
    }
    // Values pair with fields by position; a field beyond the last value stays unset, which OGR
    // keeps apart from null.
    for (size_t i = 0; i < spec.values.size(); ++i) {
      if (spec.values[i]) {
        feature->SetField(static_cast<int>(i), spec.values[i]->c_str());
      } else {
        feature->SetFieldNull(static_cast<int>(i));
      }
    }
    ASSERT_EQ(layer->CreateFeature(feature.get()), OGRERR_NONE)
        << CPLGetLastErrorMsg();
  }
}

void WriteRaster(const std::string& path) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GTiff");
  ASSERT_NE(driver, nullptr);
  GDALDatasetUniquePtr dataset(
      driver->Create(path.c_str(), 4, 4, 1, GDT_Byte, nullptr));
  ASSERT_TRUE(dataset);
  // Origin (0, 4) with pixels 1 wide and -1 high, so row 4, column 4 ends at x = 0 + 4, y = 4 - 4:
  // the raster covers 0 to 4 both ways, north up.
  double transform[6] = {0, 1, 0, 4, 0, -1};
  dataset->SetGeoTransform(transform);
}

void WritePoints(const std::string& path, const std::string& name,
                 const std::string& srs,
                 const std::vector<std::pair<double, double>>& points) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  ASSERT_NE(driver, nullptr);
  GDALDatasetUniquePtr dataset(
      driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(dataset) << CPLGetLastErrorMsg();
  OGRSpatialReference reference;
  if (!srs.empty()) {
    ASSERT_EQ(reference.SetFromUserInput(srs.c_str()), OGRERR_NONE);
  }
  // A null reference gives a layer without a coordinate system, where an empty object would still
  // be passed on as one.
  OGRLayer* layer = dataset->CreateLayer(
      name.c_str(), srs.empty() ? nullptr : &reference, wkbPoint, nullptr);
  ASSERT_NE(layer, nullptr) << CPLGetLastErrorMsg();
  // One transaction: thousands of points are written in moments.
  ASSERT_EQ(dataset->StartTransaction(), OGRERR_NONE);
  for (const auto& [x, y] : points) {
    OGRFeatureUniquePtr feature(
        OGRFeature::CreateFeature(layer->GetLayerDefn()));
    OGRPoint point(x, y);
    // SetGeometry clones the point, so a local one will do.
    feature->SetGeometry(&point);
    ASSERT_EQ(layer->CreateFeature(feature.get()), OGRERR_NONE);
  }
  ASSERT_EQ(dataset->CommitTransaction(), OGRERR_NONE);
}

}  // namespace quarvik::testing
