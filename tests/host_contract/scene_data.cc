// SPDX-License-Identifier: MIT
#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <string>
#include <vector>

#include "contract_host.h"

namespace quarvik::contract {
namespace {

struct Row {
  const char* wkt;
  std::vector<std::string> values;
};

void WriteGpkg(const std::string& path, const char* layer_name,
               const std::vector<OGRFieldDefn*>& fields,
               const std::vector<Row>& rows) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  ASSERT_NE(driver, nullptr);
  GDALDatasetUniquePtr dataset(
      driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(dataset) << path << ": " << CPLGetLastErrorMsg();
  OGRSpatialReference srs;
  srs.importFromEPSG(25832);
  OGRLayer* layer = dataset->CreateLayer(layer_name, &srs, wkbPoint, nullptr);
  ASSERT_NE(layer, nullptr) << CPLGetLastErrorMsg();
  for (OGRFieldDefn* field : fields) {
    ASSERT_EQ(layer->CreateField(field), OGRERR_NONE);
  }
  for (const Row& row : rows) {
    OGRFeatureUniquePtr feature(
        OGRFeature::CreateFeature(layer->GetLayerDefn()));
    OGRGeometry* geometry = nullptr;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(row.wkt, nullptr, &geometry),
              OGRERR_NONE);
    feature->SetGeometryDirectly(geometry);
    for (size_t i = 0; i < row.values.size(); ++i) {
      feature->SetField(static_cast<int>(i), row.values[i].c_str());
    }
    ASSERT_EQ(layer->CreateFeature(feature.get()), OGRERR_NONE);
  }
}

}  // namespace

void WriteSceneData(const std::string& folder) {
  OGRFieldDefn bor("bor", OFTString);
  OGRFieldDefn depth("depth", OFTInteger);
  WriteGpkg(folder + "/borings.gpkg", "borings", {&bor, &depth},
            {{"POINT (10 10)", {"B1", "5"}},
             {"POINT (20 10)", {"B2", "15"}},
             {"POINT (30 10)", {"B3", "25"}},
             {"POINT (40 10)", {"B4", "35"}},
             {"POINT (20 30)", {"B5", "45"}}});
  OGRFieldDefn plantid("plantid", OFTInteger);
  OGRFieldDefn name("name", OFTString);
  OGRFieldDefn national("BORINGSNR_ÆØÅ", OFTString);
  OGRFieldDefn street("Straße", OFTString);
  WriteGpkg(folder + "/works.gpkg", "works",
            {&plantid, &name, &national, &street},
            {{"POINT (60 20)", {"101", "North", "N1", "Nordvej"}},
             {"POINT (70 20)", {"102", "South", "S1", "Sydvej"}}});
}

}  // namespace quarvik::contract
