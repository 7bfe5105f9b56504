// SPDX-License-Identifier: MIT
// Connection strings shown without their passwords and given a connect
// timeout; definition queries turned into the SQL a database is handed.
#include "map_host/connection.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "map_host/database_filter.h"
#include "map_host/id_set.h"

namespace quarvik::map_host {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST(ConnectionTest, MessagesLoseThePasswordAsWrittenAndAsMeant) {
  const std::string connection = "PG:dbname=gis password='s3 cr\\'et'";
  const std::string message = WithoutPasswords(
      "Unable to open `" + connection + "': s3 cr'et, 's3 cr\\'et'",
      connection);
  EXPECT_EQ(message,
            "Unable to open `PG:dbname=gis password=***': ***, "
            "***");
  const std::string uri = "PG:postgresql://me:s3%40cret@db/gis";
  EXPECT_EQ(WithoutPasswords("for s3@cret and s3%40cret", uri),
            "for *** and ***");
  EXPECT_EQ(WithoutPasswords("plain text", "data/borings.gpkg"), "plain text");
}

// Every connection is opened with bounds a map cannot lift: a connect
// timeout per host that keeps all its hosts within 10 seconds (the map's
// own kept only when no looser), and a statement timeout with the server's
// JIT compiler off after the map's own options. The user's own connect timeout
// (the environment's, a service's) stays the user's.
TEST(ConnectionTest, EveryConnectionIsOpenedWithinBoundsAMapCannotLift) {
  unsetenv("PGCONNECT_TIMEOUT");
  const std::string statement = "-c statement_timeout=60000 -c jit=off";
  const std::string keyword_options = " options='" + statement + "'";
  const std::string uri_options =
      "options=-c%20statement_timeout%3D60000%20-c%20jit%3Doff";
  struct Case {
    std::string given;
    std::string opened;
    int hosts;
  };
  const std::vector<Case> cases = {
      {"PG:dbname=gis", "PG:dbname=gis connect_timeout=5" + keyword_options, 1},
      {"PG:service=region ",
       "PG:service=region connect_timeout=5" + keyword_options, 1},
      // Looser than the bound, or for ever: outvoted.
      {"PG:dbname=gis connect_timeout=30",
       "PG:dbname=gis connect_timeout=30 connect_timeout=5" + keyword_options,
       1},
      {"PG:dbname=gis connect_timeout=0",
       "PG:dbname=gis connect_timeout=0 connect_timeout=5" + keyword_options,
       1},
      {"PG:dbname=gis connect_timeout=3",
       "PG:dbname=gis connect_timeout=3" + keyword_options, 1},
      // Several hosts share the 10 seconds, 2 at least each.
      {"PG:host=a,b,c dbname=gis",
       "PG:host=a,b,c dbname=gis connect_timeout=3" + keyword_options, 3},
      {"PG:host=a,b,c,d,e dbname=gis connect_timeout=4",
       "PG:host=a,b,c,d,e dbname=gis connect_timeout=4 connect_timeout=2" +
           keyword_options,
       5},
      {"PG:hostaddr=10.0.0.1,10.0.0.2 dbname=gis",
       "PG:hostaddr=10.0.0.1,10.0.0.2 dbname=gis connect_timeout=5" +
           keyword_options,
       2},
      // The map's own options come first; the bound's setting wins.
      {"PG:dbname=gis options='-c statement_timeout=0'",
       "PG:dbname=gis options='-c statement_timeout=0' connect_timeout=5 "
       "options='-c statement_timeout=0 " +
           statement + "'",
       1},
      {"PG:dbname=gis options='-c jit=on'",
       "PG:dbname=gis options='-c jit=on' connect_timeout=5 "
       "options='-c jit=on " +
           statement + "'",
       1},
      // A value left open at the end does not take in the bounds: an
      // empty one is closed, a trailing escape (which escapes nothing
      // there) is dropped.
      {"PG:host=slow dbname=",
       "PG:host=slow dbname='' connect_timeout=5" + keyword_options, 1},
      {"PG:host=slow dbname=  ",
       "PG:host=slow dbname=  '' connect_timeout=5" + keyword_options, 1},
      {"PG:host=slow dbname=gis\\",
       "PG:host=slow dbname=gis connect_timeout=5" + keyword_options, 1},
      {"PG:host=slow dbname=gis\\\\",
       "PG:host=slow dbname=gis\\\\ connect_timeout=5" + keyword_options, 1},
      {"PG:postgresql://db/gis",
       "PG:postgresql://db/gis?connect_timeout=5&" + uri_options, 1},
      {"PG:postgresql://db/gis?sslmode=disable",
       "PG:postgresql://db/gis?sslmode=disable&connect_timeout=5&" +
           uri_options,
       1},
      {"PG:postgresql://db/gis?connect_timeout=2",
       "PG:postgresql://db/gis?connect_timeout=2&" + uri_options, 1},
      {"PG:postgresql://a,b:5433,c/gis?connect_timeout=0",
       "PG:postgresql://a,b:5433,c/gis?connect_timeout=0&connect_timeout=3&" +
           uri_options,
       3},
      {"data/borings.gpkg", "data/borings.gpkg", 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WithDatabaseBounds(c.given), c.opened) << c.given;
    EXPECT_EQ(HostCount(c.given), c.hosts) << c.given;
  }
  EXPECT_EQ(HostCount("PG:host=a,b,c,d,e,f dbname=gis"), 6);
  // A service's own timeout is the user's choice too.
  const std::string services = ::testing::TempDir() + "/quarvik_services.conf";
  {
    std::ofstream out(services);
    out << "# services\n[slow]\nhost=far\n  connect_timeout = 60\n"
           "[quick]\nhost=near\n";
  }
  setenv("PGSERVICEFILE", services.c_str(), 1);
  // No system service file of the machine's.
  setenv("PGSYSCONFDIR", (::testing::TempDir() + "/no-such-folder").c_str(), 1);
  EXPECT_EQ(WithDatabaseBounds("PG:service=slow"),
            "PG:service=slow" + keyword_options);
  EXPECT_EQ(WithDatabaseBounds("PG:service=quick"),
            "PG:service=quick connect_timeout=5" + keyword_options);
  EXPECT_EQ(WithDatabaseBounds("PG:service=unknown"),
            "PG:service=unknown connect_timeout=5" + keyword_options);
  unsetenv("PGSERVICEFILE");
  unsetenv("PGSYSCONFDIR");
  std::remove(services.c_str());
  // The environment's own timeout is the user's choice; a map's own in the
  // string is not.
  setenv("PGCONNECT_TIMEOUT", "20", 1);
  EXPECT_EQ(WithDatabaseBounds("PG:dbname=gis"),
            "PG:dbname=gis" + keyword_options);
  EXPECT_EQ(
      WithDatabaseBounds("PG:dbname=gis connect_timeout=0"),
      "PG:dbname=gis connect_timeout=0 connect_timeout=5" + keyword_options);
  unsetenv("PGCONNECT_TIMEOUT");
}

class DatabaseFilterTest : public ::testing::Test {
 protected:
  DatabaseFilterTest() {
    GDALAllRegister();
    GDALDriver* memory = GetGDALDriverManager()->GetDriverByName("Memory");
    dataset_.reset(memory->Create("", 0, 0, 0, GDT_Unknown, nullptr));
    layer_ = dataset_->CreateLayer("borings", nullptr, wkbPoint, nullptr);
    OGRFieldDefn depth("depth", OFTReal);
    OGRFieldDefn com("com", OFTString);
    layer_->CreateField(&depth);
    layer_->CreateField(&com);
  }

  GDALDatasetUniquePtr dataset_;
  OGRLayer* layer_ = nullptr;
};

TEST_F(DatabaseFilterTest, OnlyWhatOgrParsesReachesTheDatabase) {
  std::string error;
  const auto accepted =
      DatabaseFilter(*layer_, "depth > 10 AND com = 'O''Brien'", error);
  ASSERT_TRUE(accepted) << error;
  EXPECT_THAT(*accepted, HasSubstr("depth > 10"));
  EXPECT_THAT(*accepted, HasSubstr("'O''Brien'"));

  // Text that would change what the database's statement does is no OGR
  // attribute filter.
  for (const char* attempt :
       {"depth > 10; DROP TABLE borings", "depth > 10) OR (1 = 1",
        "depth > (SELECT max(depth) FROM borings)",
        "depth > 10 -- and the rest", "depth > 10 /* comment */",
        "pg_sleep(10) IS NULL", "nosuchfield > 1"}) {
    error.clear();
    EXPECT_FALSE(DatabaseFilter(*layer_, attempt, error)) << attempt;
    EXPECT_NE(error, "") << attempt;
  }
}

TEST(IdConditionTest, IdsAndNamesAreWrittenByUs) {
  const std::vector<IdSet::Run> runs = {
      {-3, -3}, {5, 9}, {12, 12}, {9007199254740993, 9007199254740993}};
  EXPECT_EQ(IdRunsCondition("fid", runs),
            "(\"fid\" IN (-3,12,9007199254740993) OR \"fid\" BETWEEN 5 AND 9)");
  EXPECT_EQ(IdRunsCondition("odd\"name", {{1, 2}}),
            "(\"odd\"\"name\" BETWEEN 1 AND 2)");
  EXPECT_EQ(QuotedName("odd\"name"), "\"odd\"\"name\"");
}

TEST(IdConditionTest, BatchesCutLongRunsAndKeepTheOrder) {
  const IdSet ids(std::vector<int64_t>{1, 2, 3, 4, 5, 6, 7, 10, 20, 21});
  IdBatches batches(ids, 4);
  std::vector<IdSet::Run> runs;
  std::vector<std::vector<std::pair<int64_t, int64_t>>> seen;
  while (batches.Next(&runs)) {
    seen.emplace_back();
    for (const auto& run : runs) seen.back().emplace_back(run.first, run.last);
  }
  const std::vector<std::vector<std::pair<int64_t, int64_t>>> expected = {
      {{1, 4}}, {{5, 7}, {10, 10}}, {{20, 21}}};
  EXPECT_EQ(seen, expected);
  const IdSet empty;
  IdBatches none(empty, 4);
  EXPECT_FALSE(none.Next(&runs));
}

}  // namespace
}  // namespace quarvik::map_host
