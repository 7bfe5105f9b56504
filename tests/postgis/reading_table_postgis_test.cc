// SPDX-License-Identifier: MIT
// The reading table (tests/reading) on PostGIS: the points copied into a
// table of a real server, its primary key the GeoPackage's ids; once with
// selections read a batch of ids a query, once in one ordered cursor.
#include <cpl_conv.h>

#include <memory>
#include <string>
#include <utility>

#include "postgis/postgis_server.h"
#include "reading/reading_table.h"

namespace quarvik::testing {
namespace {

// One server for the program's cases, stopped when the program ends.
PostgisServer& Server() {
  static PostgisServer server;
  return server;
}

// `name` reads selections the way QUARVIK_ID_RANGE says: its default
// (batches of ids for these few), or "ALWAYS" one ordered cursor over
// their range of keys.
ReadingDriver Postgis(std::string name, const char* id_range) {
  return {std::move(name),
          [id_range](const std::string& package, const std::string& layer,
                     const std::string& /*folder*/) {
            EXPECT_TRUE(Server().ok()) << Server().failure();
            CPLSetConfigOption("QUARVIK_ID_RANGE", id_range);
            const std::string connection = Server().Connection();
            CopyIntoDatabase(package, connection, layer);
            return DataPlace{connection, layer};
          }};
}

INSTANTIATE_TEST_SUITE_P(Database, ReadingTableTest,
                         ::testing::Values(Postgis("PostGIS", nullptr),
                                           Postgis("PostGISOrderedRange",
                                                   "ALWAYS")),
                         DriverName);

}  // namespace
}  // namespace quarvik::testing
