// SPDX-License-Identifier: MIT
// One table of reading cases for the GDAL host, run on every driver it
// reads: the same points written by OGR into the driver's data set, read
// through the host while other readers interleave (two cursors on one
// layer, a search during a selection cursor, counts and single features
// during a cursor, a hotlink on a feature with selections elsewhere), and
// compared with a plain OGR loop over the same data.
#ifndef QUARVIK_TESTS_READING_READING_TABLE_H_
#define QUARVIK_TESTS_READING_READING_TABLE_H_

#include <gtest/gtest.h>
#include <ogr_core.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "map_host/map_session.h"
#include "platform/value.h"
#include "support/install_sandbox.h"

namespace quarvik::testing {

// Where a driver's copy of a data set is.
struct DataPlace {
  std::string source;  // a path or a connection string
  std::string table;   // the layer's name in it
};

// A driver under test: `copy` writes the GeoPackage at `package` (layer
// `layer`) into the driver's format in `folder` and says where it went.
struct ReadingDriver {
  std::string name;
  std::function<DataPlace(const std::string& package, const std::string& layer,
                          const std::string& folder)>
      copy;
};

// One feature as plain OGR reads it.
struct PlainFeature {
  int64_t id = 0;
  std::vector<platform::Variant> values;  // by OGR field index
  std::string bor;                        // the field "bor"
  std::string wkt;
  double x = 0;
  double y = 0;
};

class ReadingTableTest : public ::testing::TestWithParam<ReadingDriver> {
 protected:
  void SetUp() override;

  // The map: "L" on the points with many ids selected, "F" on the same data
  // with three selected, "O" on another data set with some selected; all of
  // them with the parameter folder as their workspace.
  void LoadMap();

  // The features of `place` read by a plain OGR loop, in the layer's order,
  // through the spatial filter `box` when one is given.
  static std::vector<PlainFeature> PlainRead(const DataPlace& place,
                                             const OGREnvelope* box = nullptr);

  // The features of `reference` whose ids are in `ids`, in order.
  static std::vector<PlainFeature> Only(
      const std::vector<PlainFeature>& reference,
      const std::vector<int64_t>& ids);

  std::shared_ptr<host::IFeatureLayer> Layer(int index) const;
  std::shared_ptr<host::ISelectionSet> Selection(int index) const;

  InstallSandbox sandbox_;
  TempDir& dir_ = sandbox_.temp();
  DataPlace points_;
  DataPlace others_;
  std::vector<PlainFeature> plain_points_;
  std::vector<PlainFeature> plain_others_;
  std::vector<int64_t> many_;   // the ids "L" selects
  std::vector<int64_t> three_;  // those "F" selects
  std::vector<int64_t> some_;   // those "O" selects
  std::unique_ptr<map_host::MapSession> session_;
  std::shared_ptr<host::IMap> map_;
};

// Copies the layer `layer` of the GeoPackage `package` into the database
// of `connection` (PostgreSQL) as the table `layer`, replacing it, with the
// same ids as its primary key "fid" and its geometry "geom".
void CopyIntoDatabase(const std::string& package, const std::string& connection,
                      const std::string& layer);

// The file drivers: GeoPackage, GeoJSON, FlatGeobuf, shapefile, CSV.
std::vector<ReadingDriver> FileDrivers();

// A test name made of the driver's name.
std::string DriverName(const ::testing::TestParamInfo<ReadingDriver>& info);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_READING_READING_TABLE_H_
