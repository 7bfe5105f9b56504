// SPDX-License-Identifier: MIT
// The reading table (tests/reading) on PostGIS: the points copied into a
// table of a real server, its primary key the GeoPackage's ids.
#include <memory>
#include <string>

#include "postgis/postgis_server.h"
#include "reading/reading_table.h"

namespace quarvik::testing {
namespace {

// One server for the program's cases, stopped when the program ends.
PostgisServer& Server() {
  static PostgisServer server;
  return server;
}

ReadingDriver Postgis() {
  return {"PostGIS", [](const std::string& package, const std::string& layer,
                        const std::string& /*folder*/) {
            EXPECT_TRUE(Server().ok()) << Server().failure();
            const std::string connection = Server().Connection();
            CopyIntoDatabase(package, connection, layer);
            return DataPlace{connection, layer};
          }};
}

INSTANTIATE_TEST_SUITE_P(Database, ReadingTableTest,
                         ::testing::Values(Postgis()), DriverName);

}  // namespace
}  // namespace quarvik::testing
