// SPDX-License-Identifier: MIT
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <filesystem>
#include <string>
#include <variant>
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

OGRFieldType FieldType(const SceneTable& table, size_t field) {
  for (const SceneFeature& feature : table.features) {
    if (field >= feature.values.size()) continue;
    const platform::Variant& value = feature.values[field];
    if (std::holds_alternative<std::string>(value)) return OFTString;
    if (std::holds_alternative<int16_t>(value) ||
        std::holds_alternative<int32_t>(value)) {
      return OFTInteger;
    }
    if (std::holds_alternative<int64_t>(value)) return OFTInteger64;
    if (std::holds_alternative<double>(value)) return OFTReal;
  }
  return OFTString;
}

void SetValue(OGRFeature& feature, int field, const platform::Variant& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    feature.SetField(field, text->c_str());
  } else if (const auto* v16 = std::get_if<int16_t>(&value)) {
    feature.SetField(field, *v16);
  } else if (const auto* v32 = std::get_if<int32_t>(&value)) {
    feature.SetField(field, *v32);
  } else if (const auto* v64 = std::get_if<int64_t>(&value)) {
    feature.SetField(field, static_cast<GIntBig>(*v64));
  } else if (const auto* real = std::get_if<double>(&value)) {
    feature.SetField(field, *real);
  } else if (std::holds_alternative<platform::Null>(value)) {
    feature.SetFieldNull(field);
  } else {
    ADD_FAILURE() << "a value of variant index " << value.index()
                  << " cannot be written";
  }
}

// `table` as layer `name` of a new GeoPackage at `path`, in the coordinate
// system `srs_text`.
void WriteTable(const std::string& path, const std::string& name,
                const SceneTable& table, const std::string& srs_text) {
  GDALAllRegister();
  std::filesystem::remove(path);
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  ASSERT_NE(driver, nullptr);
  GDALDatasetUniquePtr dataset(
      driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(dataset) << path << ": " << CPLGetLastErrorMsg();
  const bool lines =
      !table.features.empty() && table.features[0].shape.size() > 1;
  OGRSpatialReference srs;
  ASSERT_EQ(srs.SetFromUserInput(srs_text.c_str()), OGRERR_NONE) << srs_text;
  OGRLayer* layer = dataset->CreateLayer(
      name.c_str(), &srs, lines ? wkbLineString : wkbPoint, nullptr);
  ASSERT_NE(layer, nullptr) << CPLGetLastErrorMsg();
  for (size_t i = 0; i < table.fields.size(); ++i) {
    OGRFieldDefn field(table.fields[i].c_str(), FieldType(table, i));
    ASSERT_EQ(layer->CreateField(&field), OGRERR_NONE) << table.fields[i];
  }
  ASSERT_EQ(layer->StartTransaction(), OGRERR_NONE);
  GIntBig id = 0;
  for (const SceneFeature& row : table.features) {
    OGRFeatureUniquePtr feature(
        OGRFeature::CreateFeature(layer->GetLayerDefn()));
    feature->SetFID(++id);
    OGRGeometry* geometry = nullptr;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(ShapeWkt(row.shape).c_str(),
                                                nullptr, &geometry),
              OGRERR_NONE);
    feature->SetGeometryDirectly(geometry);
    for (size_t i = 0; i < row.values.size() && i < table.fields.size(); ++i) {
      SetValue(*feature, static_cast<int>(i), row.values[i]);
    }
    ASSERT_EQ(layer->CreateFeature(feature.get()), OGRERR_NONE);
  }
  ASSERT_EQ(layer->CommitTransaction(), OGRERR_NONE);
}

// The places of a table given in the scene are in the layer's system, else
// in the scene's working one.
void WriteTables(const std::string& folder, const std::string& places_srs,
                 std::vector<SceneLayer>& layers, int& count) {
  for (SceneLayer& layer : layers) {
    WriteTables(folder, places_srs, layer.children, count);
    if (!layer.data) continue;
    // A file each, its table named as the layer is (as a user's data
    // would be: the layer's name is then its table's).
    const std::string file = "table" + std::to_string(++count);
    const std::string table = layer.name.empty() ? file : layer.name;
    WriteTable(folder + "/" + file + ".gpkg", table, *layer.data,
               layer.srs.empty() ? places_srs : layer.srs);
    layer.source = file + ".gpkg";
    layer.table = table;
    layer.data.reset();
  }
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

Scene WithTablesWritten(const Scene& scene) {
  Scene written = scene;
  int count = 0;
  WriteTables(written.data_folder,
              scene.working_srs.empty() ? scene.srs : scene.working_srs,
              written.layers, count);
  return written;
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
