// SPDX-License-Identifier: MIT
#include <gdal_priv.h>
#include <gdal_utils.h>
#include <gtest/gtest.h>
#include <ogr_spatialref.h>
#include <ogrsf_frmts.h>

#include <filesystem>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "contract_host.h"

namespace quarvik::contract {
namespace {

// ogr2ogr -t_srs SRS TARGET SOURCE.
void Reproject(const std::string& source, const std::string& target,
               const char* srs) {
  GDALDatasetUniquePtr input(
      GDALDataset::Open(source.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY,
                        nullptr, nullptr, nullptr));
  // ASSERT_ macros leave with a plain return, so the helpers that use them have to return void.
  ASSERT_TRUE(input) << source;
  const char* arguments[] = {"-f", "GPKG", "-t_srs", srs, nullptr};
  GDALVectorTranslateOptions* options =
      GDALVectorTranslateOptionsNew(const_cast<char**>(arguments), nullptr);
  ASSERT_NE(options, nullptr);
  GDALDatasetH handle = GDALDataset::ToHandle(input.get());
  int usage_error = 0;
  GDALDatasetH output = GDALVectorTranslate(target.c_str(), nullptr, 1, &handle,
                                            options, &usage_error);
  // The options are freed before the result is checked, because a failed assertion returns at
  // once.
  GDALVectorTranslateOptionsFree(options);
  ASSERT_NE(output, nullptr) << CPLGetLastErrorMsg();
  // Closing the output completes the file, which a following step opens again by its path.
  GDALClose(output);
}

// The first row with a text or number in the field decides the column type: Null followed by an
// int32_t gives OFTInteger. A column with no such value in it becomes text.
OGRFieldType FieldType(const SceneTable& table, size_t field) {
  for (const SceneFeature& feature : table.features) {
    // A row may hold fewer values than the table has fields.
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

// Writes one value through the setter for its kind. A kind with no branch here, such as a Boolean,
// fails the test but does not stop it, so the other fields are still written.
void SetValue(OGRFeature& feature, int field, const platform::Variant& value) {
  if (const auto* text = std::get_if<std::string>(&value)) {
    feature.SetField(field, text->c_str());
  } else if (const auto* v16 = std::get_if<int16_t>(&value)) {
    feature.SetField(field, *v16);
  } else if (const auto* v32 = std::get_if<int32_t>(&value)) {
    feature.SetField(field, *v32);
  } else if (const auto* v64 = std::get_if<int64_t>(&value)) {
    // GIntBig is long long, while int64_t may be long; without the cast the choice between
    // SetField's overloads could be ambiguous.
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
// system `srs_text` (kNoSystem: none).
void WriteTable(const std::string& path, const std::string& name,
                const SceneTable& table, const std::string& srs_text) {
  // Drivers must be registered before GPKG can be looked up. Reproject relies on this too, as
  // WriteStoredTable calls WriteTable first.
  GDALAllRegister();
  std::filesystem::remove(path);
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  ASSERT_NE(driver, nullptr);
  GDALDatasetUniquePtr dataset(
      driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  ASSERT_TRUE(dataset) << path << ": " << CPLGetLastErrorMsg();
  // The first feature decides for the whole layer: more than one vertex makes it a line layer, and
  // an empty table becomes a point layer.
  const bool lines =
      !table.features.empty() && table.features[0].shape.size() > 1;
  OGRSpatialReference srs;
  const bool named = srs_text != kNoSystem;
  if (named) {
    ASSERT_EQ(srs.SetFromUserInput(srs_text.c_str()), OGRERR_NONE) << srs_text;
  }
  CPLStringList options;
  if (!table.id_field.empty())
    options.SetNameValue("FID", table.id_field.c_str());
  // With no name given, the driver uses its own default column names for the id and the geometry.
  if (!table.shape_field.empty()) {
    options.SetNameValue("GEOMETRY_NAME", table.shape_field.c_str());
  }
  OGRLayer* layer =
      dataset->CreateLayer(name.c_str(), named ? &srs : nullptr,
                           lines ? wkbLineString : wkbPoint, options.List());
  ASSERT_NE(layer, nullptr) << CPLGetLastErrorMsg();
  // Fields are created in table order, so a value's position in its row is also its field index
  // below.
  for (size_t i = 0; i < table.fields.size(); ++i) {
    OGRFieldDefn field(table.fields[i].c_str(), FieldType(table, i));
    ASSERT_EQ(layer->CreateField(&field), OGRERR_NONE) << table.fields[i];
  }
  // One transaction around all rows spares a commit for each insert.
  ASSERT_EQ(layer->StartTransaction(), OGRERR_NONE);
  GIntBig id = 0;
  for (const SceneFeature& row : table.features) {
    OGRFeatureUniquePtr feature(
        OGRFeature::CreateFeature(layer->GetLayerDefn()));
    // Ids follow row order from 1, which is what a scene's selection counts on: selection {2} on
    // the wells means W2.
    feature->SetFID(++id);
    OGRGeometry* geometry = nullptr;
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(ShapeWkt(row.shape).c_str(),
                                                nullptr, &geometry),
              OGRERR_NONE);
    // The feature takes ownership of the geometry, so it is not freed here.
    feature->SetGeometryDirectly(geometry);
    // Values beyond the last field are ignored, and fields beyond the last value stay unset.
    for (size_t i = 0; i < row.values.size() && i < table.fields.size(); ++i) {
      SetValue(*feature, static_cast<int>(i), row.values[i]);
    }
    ASSERT_EQ(layer->CreateFeature(feature.get()), OGRERR_NONE);
  }
  ASSERT_EQ(layer->CommitTransaction(), OGRERR_NONE);
}

// `table` as layer `name` of `file`.gpkg in `folder`, its places in
// `srs_text`, taken through the table's stored_through systems first.
void WriteStoredTable(const std::string& folder, const std::string& file,
                      const std::string& name, const SceneTable& table,
                      const std::string& srs_text) {
  const std::string path = folder + "/" + file + ".gpkg";
  if (table.stored_through.empty()) {
    WriteTable(path, name, table, srs_text);
    return;
  }
  // With file "wells_25832" and the systems EPSG:4326 and EPSG:25832, the data goes from
  // wells_25832_given.gpkg to wells_25832_through1.gpkg and ends in wells_25832.gpkg. Only the
  // last step writes to the path the layer will name.
  std::string step = folder + "/" + file + "_given.gpkg";
  WriteTable(step, name, table, srs_text);
  for (size_t i = 0; i < table.stored_through.size(); ++i) {
    const std::string next = i + 1 == table.stored_through.size()
                                 ? path
                                 : folder + "/" + file + "_through" +
                                       std::to_string(i + 1) + ".gpkg";
    std::filesystem::remove(next);
    // No source system is passed, so each step reads it from the file before it. No new layer name
    // is passed either, so the table keeps the name the scene's layer refers to.
    Reproject(step, next, table.stored_through[i].c_str());
    step = next;
  }
}

// What has been written of a scene's tables: each name's system, and how
// many tables without a name there were.
struct Written {
  std::map<std::string, std::string> systems;
  int unnamed = 0;
};

// The places of a table given in the scene are in its own system, else in
// its layer's, else in the scene's working one. A table whose name was
// written before is that data set again.
void WriteTables(const std::string& folder, const std::string& places_srs,
                 std::vector<SceneLayer>& layers, Written& written) {
  for (SceneLayer& layer : layers) {
    // Children share the same record of written tables, so names and the count of unnamed tables
    // hold across the whole layer tree.
    WriteTables(folder, places_srs, layer.children, written);
    // Groups and layers that already name a file have nothing to write.
    if (!layer.data) continue;
    const SceneTable& table = *layer.data;
    const std::string srs = !table.srs.empty()   ? table.srs
                            : !layer.srs.empty() ? layer.srs
                                                 : places_srs;
    // A table without a name is a file of its own, its layer named as the
    // scene's layer is (as a user's data would be: the layer's name is then
    // its table's).
    std::string file = table.name;
    std::string name = table.name;
    if (file.empty()) {
      file = "table" + std::to_string(++written.unnamed);
      name = layer.name.empty() ? file : layer.name;
    }
    // emplace leaves an existing entry alone, so a table used by two layers, as wells_plain is,
    // gets written once. The second use only checks that the system agrees.
    const auto [at, fresh] = written.systems.emplace(file, srs);
    if (fresh) {
      WriteStoredTable(folder, file, name, table, srs);
    } else {
      EXPECT_EQ(at->second, srs)
          << "the table " << file << " is given in two systems";
    }
    layer.source = file + ".gpkg";
    layer.table = name;
    // This comes last because `table` refers into layer.data and dangles once it is reset.
    layer.data.reset();
  }
}

}  // namespace

// Works on a copy, so the caller's scene keeps its tables in memory while the returned one names
// files instead. The data folder has to exist already.
Scene WithTablesWritten(const Scene& scene) {
  Scene written = scene;
  Written tables;
  WriteTables(written.data_folder,
              scene.working_srs.empty() ? scene.srs : scene.working_srs,
              written.layers, tables);
  return written;
}

}  // namespace quarvik::contract
