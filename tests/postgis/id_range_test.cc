// SPDX-License-Identifier: MIT
// The selection saved from a PostGIS table whose selected ids are read in
// one ordered cursor over their range of keys (a dense selection) or a
// batch of ids a query (a sparse one): the built quarvik2005 saves each
// selection both ways (QUARVIK_ID_RANGE=NO keeps to batches) and the two
// documents must be the same bytes, every selected row the table holds once
// and in id order. The table's rows lie in the heap out of id order, with
// gaps in its keys, so only an ordered read gives id order.
#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <charconv>
#include <cstdint>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "apps/program_run.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "postgis/postgis_server.h"
#include "support/temp_dir.h"

namespace quarvik::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::ordered_json;

constexpr int64_t kRows = 30000;

// Whether the table holds the row `id`: 1 to kRows but for 4000 to 4999
// and every multiple of 97.
bool TableHolds(int64_t id) {
  return id >= 1 && id <= kRows && !(id >= 4000 && id <= 4999) && id % 97 != 0;
}

// The table "dense": its rows inserted in a shuffled order, some deleted,
// a third updated (so moved to the end of the heap); texts with quotes,
// markup characters and letters outside ASCII, and nulls.
constexpr char kCreateTable[] = R"(
CREATE TABLE dense (fid integer PRIMARY KEY, bor varchar, com varchar,
                    job varchar, depth double precision,
                    geom geometry(Point, 25832));
INSERT INTO dense
  SELECT g, 'B-' || g, 'Cø''' || (g % 7), 'J"<&' || (g % 3),
         CASE WHEN g % 5 = 0 THEN NULL ELSE g / 10.0 END,
         ST_SetSRID(ST_MakePoint(550000 + g, 6200000 + g), 25832)
  FROM generate_series(1, 30000) g ORDER BY (g * 7919) % 30011;
DELETE FROM dense WHERE fid BETWEEN 4000 AND 4999 OR fid % 97 = 0;
UPDATE dense SET depth = depth + 1 WHERE fid % 3 = 0;
ANALYZE dense;
)";

// A role that sees the rows of "dense" only while the statement timeout
// the program sets on its connections is in force.
constexpr char kBoundedReader[] = R"(
CREATE ROLE bounded LOGIN PASSWORD 'Bounded Secret 7';
GRANT SELECT ON dense TO bounded;
ALTER TABLE dense ENABLE ROW LEVEL SECURITY;
CREATE POLICY bounded_reads ON dense FOR SELECT TO bounded
  USING (current_setting('statement_timeout') = '1min');
)";

struct SaveRun {
  int status = -1;
  std::string out;
  std::string err;
  std::string document;
  std::string log;  // what the server logged meanwhile
};

class IdRangeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok()) << server_.failure();
    GDALAllRegister();
    Execute(server_.Connection(), kCreateTable);
    fs::create_directories(dir_.path() / "root" / "Work");
    const std::string activator =
        dir_.WriteFile("root/bin/Tondrake.Exe", "#!/bin/sh\nexit 0\n");
    fs::permissions(activator, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec |
                                   fs::perms::others_read |
                                   fs::perms::others_exec);
    dir_.WriteFile("store.reg",
                   "Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
                   "\"Path\"=\"" +
                       dir_.Sub("root") + "\"\r\n");
  }

  // Runs each statement of `script` (split at ";") on `connection`.
  static void Execute(const std::string& connection,
                      const std::string& script) {
    GDALDatasetUniquePtr database(
        GDALDataset::Open(connection.c_str(), GDAL_OF_VECTOR | GDAL_OF_UPDATE,
                          nullptr, nullptr, nullptr));
    ASSERT_TRUE(database) << CPLGetLastErrorMsg();
    size_t from = 0;
    for (size_t end = script.find(';'); end != std::string::npos;
         from = end + 1, end = script.find(';', from)) {
      const std::string statement = script.substr(from, end - from);
      CPLErrorReset();
      OGRLayer* result =
          database->ExecuteSQL(statement.c_str(), nullptr, nullptr);
      if (result != nullptr) database->ReleaseResultSet(result);
      ASSERT_NE(CPLGetLastErrorType(), CE_Failure)
          << statement << ": " << CPLGetLastErrorMsg();
    }
  }

  // A map of one layer on "dense" selecting `ids`.
  std::string Map(const std::string& source, const std::vector<int64_t>& ids,
                  const std::string& definition_query = "") {
    Json layer = {{"name", "Dense"},
                  {"source", source},
                  {"table", "dense"},
                  {"workspace", dir_.path().string()},
                  {"selection", ids}};
    if (!definition_query.empty()) {
      layer["definitionQuery"] = definition_query;
    }
    const Json map = {
        {"maps", Json::array({{{"name", "Layers"},
                               {"extent", {550000, 6200000, 590000, 6240000}},
                               {"layers", Json::array({layer})}}})}};
    return dir_.WriteFile("map.json", map.dump());
  }

  // Saves the selection of `map` as number 900, its ids read the way
  // QUARVIK_ID_RANGE says (unset: the program's choice).
  SaveRun Save(const std::string& map, const char* id_range) {
    const fs::path work_file =
        dir_.path() / "root" / "Work" / "Quarvik2005.shl";
    fs::remove(work_file);
    std::map<std::string, std::string> environment =
        CleanEnvironment(dir_.path().string());
    if (id_range != nullptr) environment["QUARVIK_ID_RANGE"] = id_range;
    const size_t logged = server_.Log().size();
    const ProgramResult result =
        RunProgram(QUARVIK2005_PATH,
                   {"--map", map, "--registry", dir_.Sub("store.reg"),
                    "--locale", "en_US", "selection", "--number", "900"},
                   environment, dir_.path().string());
    SaveRun run{result.exit_status, result.out, result.err,
                TempDir::ReadFile(work_file.string()),
                server_.Log().substr(logged)};
    EXPECT_THAT(run.out + run.err, Not(HasSubstr(server_.password())));
    return run;
  }

  // The ids of the document's lines, from their bor="B-id", in order.
  // Read in place: a copy of the rest per line made this quadratic.
  static std::vector<int64_t> DocumentIds(const std::string& document) {
    std::vector<int64_t> ids;
    const std::string_view mark = "bor=\"B-";
    const char* end = document.data() + document.size();
    for (size_t at = document.find(mark); at != std::string::npos;
         at = document.find(mark, at + 1)) {
      int64_t id = 0;
      const char* digits = document.data() + at + mark.size();
      const auto [next, error] = std::from_chars(digits, end, id);
      EXPECT_EQ(error, std::errc()) << "a line without an id at " << at;
      if (error == std::errc() && next != digits) ids.push_back(id);
    }
    return ids;
  }

  PostgisServer server_;
  TempDir dir_;
};

// Whether the server was asked for an ordered range of "dense".
bool ReadInOrderedRange(const std::string& log) {
  return log.find("FROM \"dense\" WHERE \"fid\" BETWEEN ") !=
             std::string::npos &&
         log.find("ORDER BY \"fid\"") != std::string::npos;
}

std::vector<int64_t> Ids(int64_t first, int64_t last,
                         const std::function<bool(int64_t)>& selected) {
  std::vector<int64_t> ids;
  for (int64_t id = first; id <= last; ++id) {
    if (selected(id)) ids.push_back(id);
  }
  return ids;
}

TEST_F(IdRangeTest, DenseAndSparseSelectionsSaveWhatTheBatchesSave) {
  struct Case {
    const char* title;
    std::vector<int64_t> ids;
    bool ordered_range;  // the program's choice
    std::string definition_query = {};
  };
  const auto all = [](int64_t) { return true; };
  std::vector<int64_t> with_far_id = Ids(1, 21000, all);
  with_far_id.push_back(1000000000);
  const std::vector<Case> cases = {
      {"every id of the table and past its last", Ids(1, kRows + 1000, all),
       true},
      {"three ids in four",
       Ids(1, kRows, [](int64_t id) { return id % 4 != 0; }), true},
      {"runs of 100 with gaps of 30",
       Ids(1, kRows, [](int64_t id) { return id % 130 < 100; }), true},
      {"ids before the first and a gap of the table",
       Ids(-5, 24000, [](int64_t id) { return id != 0; }), true},
      {"a definition query hiding some of a dense selection",
       Ids(1, kRows, all), true, "depth > 1000 AND com <> 'Cø''3'"},
      {"a few ids across the table",
       Ids(1, kRows, [](int64_t id) { return id % 20 == 7; }), false},
      {"most of the table and one id far past it", with_far_id, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string map =
        Map(server_.Connection(), c.ids, c.definition_query);
    const SaveRun chosen = Save(map, nullptr);
    const SaveRun batches = Save(map, "NO");
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    EXPECT_EQ(ReadInOrderedRange(chosen.log), c.ordered_range);
    EXPECT_FALSE(ReadInOrderedRange(batches.log));
    EXPECT_EQ(chosen.document, batches.document);
    EXPECT_EQ(chosen.out, batches.out);
    EXPECT_EQ(chosen.err, batches.err);
    // Each selected row of the table once, in id order; a definition query
    // does not restrict a selection.
    std::vector<int64_t> expected;
    for (const int64_t id : c.ids) {
      if (TableHolds(id)) expected.push_back(id);
    }
    EXPECT_EQ(DocumentIds(chosen.document), expected);
    if (expected.size() != c.ids.size()) {
      EXPECT_THAT(chosen.err,
                  HasSubstr(".selection: the data have no feature"));
    }
  }
  // Reading every selection in its range gives the same as well.
  const std::vector<int64_t> few = cases[5].ids;
  const std::string map = Map(server_.Connection(), few);
  const SaveRun range = Save(map, "ALWAYS");
  EXPECT_TRUE(ReadInOrderedRange(range.log));
  EXPECT_EQ(range.document, Save(map, "NO").document);
}

// The ordered cursor runs on the layer's own connection, under the bounds
// the program sets on it: a role that sees the rows only while the
// statement timeout is in force gets every row, also where the map's own
// options ask for no timeout.
TEST_F(IdRangeTest, TheCursorRunsUnderTheStatementTimeout) {
  Execute(server_.Connection(), kBoundedReader);
  const std::string socket =
      server_.ServiceFile().substr(0, server_.ServiceFile().rfind('/')) +
      "/socket";
  const std::string bounded = "PG:host=" + socket +
                              " dbname=quarvik2005 user=bounded "
                              "password='Bounded Secret 7'";
  // Without the program's bounds the role sees nothing.
  {
    GDALDatasetUniquePtr plain(GDALDataset::Open(
        bounded.c_str(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    ASSERT_TRUE(plain) << CPLGetLastErrorMsg();
    OGRLayer* layer = plain->GetLayerByName("dense");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->GetFeatureCount(TRUE), 0);
  }
  const std::vector<int64_t> ids = Ids(1, kRows, TableHolds);
  for (const std::string& source :
       {bounded, bounded + " options='-c statement_timeout=0'"}) {
    SCOPED_TRACE(source);
    const SaveRun run = Save(Map(source, ids), nullptr);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(ReadInOrderedRange(run.log));
    EXPECT_EQ(DocumentIds(run.document), ids);
    EXPECT_THAT(run.out + run.err, Not(HasSubstr("Bounded Secret 7")));
  }
}

}  // namespace
}  // namespace quarvik::testing
