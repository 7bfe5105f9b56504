// SPDX-License-Identifier: MIT
#include <gdal_priv.h>
#include <gdal_utils.h>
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
               const std::vector<Row>& rows,
               const char* srs_text = "EPSG:25832") {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  ASSERT_NE(driver, nullptr);
  GDALDatasetUniquePtr dataset(
      driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(dataset) << path << ": " << CPLGetLastErrorMsg();
  OGRSpatialReference srs;
  if (srs_text != nullptr) {
    ASSERT_EQ(srs.SetFromUserInput(srs_text), OGRERR_NONE) << srs_text;
  }
  OGRLayer* layer = dataset->CreateLayer(
      layer_name, srs_text != nullptr ? &srs : nullptr, wkbPoint, nullptr);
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

// ogr2ogr -t_srs SRS TARGET SOURCE.
void Reproject(const std::string& source, const std::string& target,
               const char* srs) {
  GDALDatasetUniquePtr input(
      GDALDataset::Open(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                        nullptr, nullptr, nullptr));
  ASSERT_TRUE(input) << source;
  const char* arguments[] = {"-f", "GPKG", "-t_srs", srs, nullptr};
  GDALVectorTranslateOptions* options =
      GDALVectorTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
  ASSERT_NE(options, nullptr);
  GDALDatasetH handle = GDALDataset::ToHandle(input.get());
  int usage_error = 0;
  GDALDatasetH output = GDALVectorTranslate(target.c_str(), nullptr, 1, &handle,
                                            options, &usage_error);
  GDALVectorTranslateOptionsFree(options);
  ASSERT_NE(output, nullptr) << CPLGetLastErrorMsg();
  GDALClose(output);
}

}  // namespace

void WriteCrsSceneData(const std::string& folder) {
  OGRFieldDefn name("name", OFTString);
  const std::vector<Row> wells = {
      {"POINT (553000 6204000)", {"W1"}}, {"POINT (553060 6204000)", {"W2"}},
      {"POINT (553150 6204030)", {"W3"}}, {"POINT (553300 6204000)", {"W4"}},
      {"POINT (553150 6204140)", {"W5"}}, {"POINT (553150 6204095)", {"W6"}}};
  const std::string source = folder + "/wells_source.gpkg";
  WriteGpkg(source, "wells", {&name}, wells);
  Reproject(source, folder + "/wells_4326.gpkg", "EPSG:4326");
  Reproject(folder + "/wells_4326.gpkg", folder + "/wells_25832.gpkg",
            "EPSG:25832");
  WriteGpkg(folder + "/wells_plain.gpkg", "wells", {&name}, wells, nullptr);
  WriteGpkg(folder + "/wells_local.gpkg", "wells", {&name}, wells,
            "LOCAL_CS[\"site grid\",UNIT[\"metre\",1]]");
}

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
