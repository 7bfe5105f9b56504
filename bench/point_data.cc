// SPDX-License-Identifier: MIT
#include "point_data.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <cstdio>
#include <random>
#include <stdexcept>

namespace quarvik::bench {
namespace {

// Creates a data set with one point layer and five fields, fills it from a seeded generator and,
// for a shapefile, finishes with a spatial index. Steps that are checked end in Fail, which throws
// with the path, the step and GDAL's last error text. The data set and the reused feature are held
// by owning pointers, so both are released when an exception leaves WritePoints.
[[noreturn]] void Fail(const std::string& path, const std::string& what) {
  throw std::runtime_error(path + ": " + what + ": " + CPLGetLastErrorMsg());
}

}  // namespace

void WritePoints(const std::string& path, const PointDataOptions& options) {
  // Drivers can be looked up by name only once they are registered; repeated calls do no harm.
  GDALAllRegister();
  GDALDriver* driver =
      GetGDALDriverManager()->GetDriverByName(options.driver.c_str());
  if (driver == nullptr) Fail(path, "no OGR driver " + options.driver);
  // No width, height or bands: this is how GDAL creates a data set that holds vector layers.
  GDALDatasetUniquePtr dataset(
      driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr));
  if (!dataset) Fail(path, "cannot be created");
  OGRLayer* layer =
      dataset->CreateLayer(options.layer.c_str(), nullptr, wkbPoint, nullptr);
  if (layer == nullptr) Fail(path, "the layer cannot be created");
  // The order matters, because the loop below sets the fields by index, 0 for id to 4 for depth.
  const struct {
    const char* name;
    OGRFieldType type;
  } fields[] = {{"id", OFTInteger},
                {"bor", OFTString},
                {"com", OFTString},
                {"job", OFTString},
                {"depth", OFTReal}};
  for (const auto& field : fields) {
    OGRFieldDefn definition(field.name, field.type);
    if (layer->CreateField(&definition) != OGRERR_NONE) {
      Fail(path, std::string("field ") + field.name);
    }
  }

  // One generator feeds depth, x and y in that order for each point, so reordering the draws
  // changes the data a seed gives.
  std::mt19937_64 random(options.seed);
  std::uniform_real_distribution<double> x(options.xmin, options.xmax);
  std::uniform_real_distribution<double> y(options.ymin, options.ymax);
  std::uniform_real_distribution<double> depth(1, 200);
  const bool transactions = dataset->TestCapability(ODsCTransactions);
  if (transactions) dataset->StartTransaction();
  OGRFeatureUniquePtr feature(OGRFeature::CreateFeature(layer->GetLayerDefn()));
  char text[32];
  for (int64_t i = 0; i < options.count; ++i) {
    // CreateFeature stores the new id in the feature; without this reset the next point would ask
    // for the id of the last one.
    feature->SetFID(OGRNullFID);
    feature->SetField(0, static_cast<int>(i));
    // For i = 1234 the texts are B0001234, C2 (1234 % 7) and J1 (1234 / 1000).
    std::snprintf(text, sizeof text, "B%07lld", static_cast<long long>(i));
    feature->SetField(1, text);
    std::snprintf(text, sizeof text, "C%lld", static_cast<long long>(i % 7));
    feature->SetField(2, text);
    std::snprintf(text, sizeof text, "J%lld", static_cast<long long>(i / 1000));
    feature->SetField(3, text);
    feature->SetField(4, depth(random));
    const double px = x(random);
    const double py = y(random);
    // The feature takes ownership of the point and frees the one from the round before.
    feature->SetGeometryDirectly(new OGRPoint(px, py));
    if (layer->CreateFeature(feature.get()) != OGRERR_NONE) {
      Fail(path, "feature " + std::to_string(i));
    }
    if (transactions && (i + 1) % 100000 == 0) {
      dataset->CommitTransaction();
      dataset->StartTransaction();
    }
  }
  if (transactions) dataset->CommitTransaction();
  if (options.spatial_index && options.driver == "ESRI Shapefile") {
    // A shapefile's layer takes the name of its file.
    const std::string sql =
        std::string("CREATE SPATIAL INDEX ON ") + layer->GetName();
    dataset->ExecuteSQL(sql.c_str(), nullptr, nullptr);
  }
}

}  // namespace quarvik::bench
