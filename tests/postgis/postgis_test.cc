// SPDX-License-Identifier: MIT
// Layers from a real PostgreSQL/PostGIS server (one per test, on a Unix
// socket, every statement logged): the built quarvik2005 runs the three
// actions on the sample map with its layers in the database, and what it
// hands to Morvane is compared with the same data in a GeoPackage. Every
// run's output is checked for the database password.
#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "apps/demo_expected.h"
#include "apps/program_run.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "postgis/postgis_server.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using Json = nlohmann::ordered_json;

const fs::path kSampleFolder = QUARVIK_SOURCE_DIR "/samples/demo";

struct HostRun {
  int status = -1;
  std::string out;
  std::string err;
  std::string document;  // the work file after the run; "" when none
};

// The three actions as the demo runs them, as command-line words.
const std::vector<std::vector<std::string>>& Actions() {
  static const std::vector<std::vector<std::string>> actions = {
      {"hotlink", std::to_string(kDemoPressX), std::to_string(kDemoPressY)},
      {"section", "--company", kDemoCompany, "--job", kDemoJob, "--section",
       kDemoSection, "--layer", "Borings", "--distance", "100"},
      {"selection", "--number", "900"},
  };
  return actions;
}

// The statements the server logged that read the table `table` (cursors
// and plain selects), one line each.
std::vector<std::string> ReadsOf(const std::string& log,
                                 const std::string& table) {
  std::vector<std::string> reads;
  std::istringstream in(log);
  const std::string from = "FROM \"" + table + "\"";
  for (std::string line; std::getline(in, line);) {
    if (line.find("SELECT") != std::string::npos &&
        line.find(from) != std::string::npos) {
      reads.push_back(line);
    }
  }
  return reads;
}

class PostgisTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.ok()) << server_.failure();
    root_ = dir_.path() / "root";
    fs::create_directories(root_ / "Work");
    // The activator records the one argument it was started with.
    const std::string done = (root_ / "activator.txt").string();
    const std::string program = dir_.WriteFile(
        "root/bin/Tondrake.Exe", "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" +
                                     done + ".part\" && mv \"" + done +
                                     ".part\" \"" + done + "\"\n");
    chmod(program.c_str(), 0755);
    dir_.WriteFile("store.reg",
                   "Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
                   "\"Path\"=\"" +
                       root_.string() + "\"\r\n");
    // The layer parameter files in a folder of their own: the database
    // layers name it as their workspace.
    fs::create_directories(dir_.path() / "params");
    for (const char* name : {"Borings.lqp", "Water works.lqp"}) {
      fs::copy_file(kSampleFolder / "data" / name,
                    dir_.path() / "params" / name);
    }
  }

  // The sample map of `demo --postgis`, its layers on the test's server
  // (the password in the connection string) and its workspace the test's
  // parameter folder; `change` edits each data layer further.
  std::string PostgisMap(const std::string& connection,
                         const std::function<void(Json&)>& change = {}) {
    Json map = SampleMap();
    ForEachDataLayer(map, [&](Json& layer) {
      layer["source"] = connection;
      layer["workspace"] = (dir_.path() / "params").string();
      if (change) change(layer);
    });
    return dir_.WriteFile("postgis.json", map.dump(2));
  }

  // The same map on a GeoPackage made by ogr2ogr from the sample data, in
  // the parameter folder (its default workspace).
  std::string GeoPackageMap(const std::function<void(Json&)>& change = {}) {
    const std::string package =
        (dir_.path() / "params" / "sample.gpkg").string();
    if (!fs::exists(package)) {
      for (const char* table : {"borings", "water_works", "sites"}) {
        std::vector<std::string> arguments = {
            "-f",
            "GPKG",
            package,
            (kSampleFolder / "data" / (std::string(table) + ".geojson"))
                .string(),
            "-nln",
            table,
            "-preserve_fid",
            "-lco",
            "FID=fid",
            "-lco",
            "GEOMETRY_NAME=geom"};
        if (fs::exists(package)) arguments.push_back("-update");
        const ProgramResult made = RunProgram(
            "/usr/bin/ogr2ogr", arguments,
            CleanEnvironment(dir_.path().string()), dir_.path().string());
        EXPECT_EQ(made.exit_status, 0) << made.err;
      }
    }
    Json map = SampleMap();
    ForEachDataLayer(map, [&](Json& layer) {
      layer["source"] = package;
      const std::string table = layer["table"].get<std::string>();
      if (table.rfind("public.", 0) == 0) layer["table"] = table.substr(7);
      layer.erase("workspace");
      if (change) change(layer);
    });
    return dir_.WriteFile("geopackage.json", map.dump(2));
  }

  // Runs quarvik2005 on `map` and the test's store; waits for the activator
  // when the action handed off. Output never holds the password.
  HostRun Quarvik(const std::string& map, const std::vector<std::string>& words,
                  const std::map<std::string, std::string>& extra = {}) {
    const fs::path work_file = root_ / "Work" / "Quarvik2005.shl";
    const fs::path done = root_ / "activator.txt";
    fs::remove(work_file);
    fs::remove(done);
    std::vector<std::string> arguments = {
        "--map", map, "--registry", dir_.Sub("store.reg"), "--locale", "en_US"};
    arguments.insert(arguments.end(), words.begin(), words.end());
    std::map<std::string, std::string> environment =
        CleanEnvironment(dir_.path().string());
    environment.insert(extra.begin(), extra.end());
    const ProgramResult result = RunProgram(QUARVIK2005_PATH, arguments,
                                            environment, dir_.path().string());
    HostRun run{result.exit_status, result.out, result.err, ""};
    const bool handed_off =
        run.out.find("handed off: ") != std::string::npos ||
        run.out.find("\"handedOff\":true") != std::string::npos;
    if (handed_off) WaitForWholeFile(done.string());
    run.document = TempDir::ReadFile(work_file.string());
    ExpectNoPassword(run);
    return run;
  }

  void ExpectNoPassword(const HostRun& run) const {
    EXPECT_THAT(run.out, Not(HasSubstr(server_.password())));
    EXPECT_THAT(run.err, Not(HasSubstr(server_.password())));
  }

  static Json SampleMap() {
    return Json::parse(
        TempDir::ReadFile((kSampleFolder / "map-postgis.json").string()));
  }

  static void ForEachDataLayer(Json& map,
                               const std::function<void(Json&)>& change) {
    std::function<void(Json&)> walk = [&](Json& layers) {
      for (Json& layer : layers) {
        if (layer.contains("layers")) {
          walk(layer["layers"]);
        } else if (layer.contains("source")) {
          change(layer);
        }
      }
    };
    for (Json& one : map["maps"]) walk(one["layers"]);
  }

  PostgisServer server_;
  TempDir dir_;
  fs::path root_;
};

TEST_F(PostgisTest, TheThreeActionsHandOffWhatTheGeoPackageGives) {
  struct Case {
    const char* title;
    std::function<void(Json&)> change;
  };
  const std::vector<Case> cases = {
      {"the sample map", {}},
      {"a definition query on every layer",
       [](Json& layer) {
         if (layer["table"] == "borings") {
           layer["definitionQuery"] = "depth > 10 AND com <> 'Syd'";
         } else {
           layer["definitionQuery"] = "fid >= 1";
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string postgis = PostgisMap(server_.Connection(), c.change);
    const std::string package = GeoPackageMap(c.change);
    for (const auto& action : Actions()) {
      SCOPED_TRACE(action[0]);
      const HostRun from_database = Quarvik(postgis, action);
      const HostRun from_file = Quarvik(package, action);
      EXPECT_EQ(from_database.status, 0) << from_database.err;
      EXPECT_EQ(from_database.err, "");
      EXPECT_NE(from_database.document, "");
      EXPECT_EQ(from_database.document, from_file.document);
      EXPECT_EQ(from_database.out, from_file.out);
    }
    // Select by shape leaves the same selection behind.
    std::vector<std::string> section = Actions()[1];
    section.insert(section.begin(), {"--save", dir_.Sub("saved.json")});
    Quarvik(postgis, section);
    const Json saved_database =
        Json::parse(TempDir::ReadFile(dir_.Sub("saved.json")));
    section[1] = dir_.Sub("saved-file.json");
    Quarvik(package, section);
    const Json saved_file =
        Json::parse(TempDir::ReadFile(dir_.Sub("saved-file.json")));
    const auto& borings_database = saved_database["maps"][0]["layers"][0];
    EXPECT_EQ(borings_database["selection"],
              saved_file["maps"][0]["layers"][0]["selection"]);
    EXPECT_FALSE(borings_database["selection"].empty());
  }
}

TEST_F(PostgisTest, DefinitionQueryAndSelectedIdsRunInTheDatabase) {
  const std::string map = PostgisMap(server_.Connection(), [](Json& layer) {
    if (layer["table"] == "borings") {
      layer["definitionQuery"] = "depth > 10 AND com <> 'O''Brien'";
    }
  });
  const size_t before = server_.Log().size();
  for (const auto& action : Actions()) {
    EXPECT_EQ(Quarvik(map, action).status, 0) << action[0];
  }
  const std::vector<std::string> reads =
      ReadsOf(server_.Log().substr(before), "borings");
  ASSERT_FALSE(reads.empty());
  bool ids = false;
  bool query_and_box = false;
  bool box = false;
  for (const std::string& read : reads) {
    // Nothing reads the whole table to filter it here.
    EXPECT_THAT(read, HasSubstr(" WHERE ")) << read;
    ids = ids || read.find("\"fid\" IN (3,5,7)") != std::string::npos;
    const bool has_box = read.find("\"geom\" && ") != std::string::npos;
    box = box || has_box;
    query_and_box = query_and_box ||
                    (has_box && read.find("depth > 10") != std::string::npos &&
                     read.find("'O''Brien'") != std::string::npos);
  }
  EXPECT_TRUE(ids) << "the selected ids were not asked of the database";
  EXPECT_TRUE(box) << "no search went through the spatial index";
  EXPECT_TRUE(query_and_box)
      << "select by shape did not hand its definition query to the database";
}

TEST_F(PostgisTest, AStoppedServerMakesTheLayersInvalidWithGdalsReason) {
  const std::string map = PostgisMap(server_.Connection());
  EXPECT_EQ(Quarvik(map, Actions()[2]).status, 0);
  ASSERT_TRUE(server_.Stop());
  for (const auto& action : Actions()) {
    SCOPED_TRACE(action[0]);
    const HostRun run = Quarvik(map, action);
    EXPECT_NE(run.status, 0);
    EXPECT_EQ(run.document, "");
    EXPECT_THAT(run.err,
                HasSubstr("$.maps[0].layers[0]: layer 'Borings' is not valid: "
                          "cannot open PG:host=" +
                          server_.ServiceFile().substr(
                              0, server_.ServiceFile().rfind('/')) +
                          "/socket dbname=quarvik2005 user=quarvik "
                          "password=*** table borings: the database "
                          "cannot be opened: "));
    EXPECT_THAT(run.err, HasSubstr("Is the server running"));
  }
}

// A server that accepts the connection but never answers (its processes
// stopped) cannot hold an action: the connect timeout ends the wait.
TEST_F(PostgisTest, AServerThatDoesNotAnswerTimesOut) {
  const std::string map = PostgisMap(server_.Connection());
  const pid_t server = server_.MainProcess();
  ASSERT_GT(server, 0);
  ASSERT_EQ(kill(server, SIGSTOP), 0);
  const HostRun run = Quarvik(map, Actions()[0]);
  kill(server, SIGCONT);
  EXPECT_EQ(run.status, 3);
  EXPECT_THAT(run.err, HasSubstr("table borings: the database cannot be "
                                 "opened: PQconnectdb failed. "));
  EXPECT_THAT(run.err, HasSubstr("failed: timeout expired\n"));
}

TEST_F(PostgisTest, BrokenConnectionsNameTheirReasonAndHideThePassword) {
  const std::string socket =
      server_.ServiceFile().substr(0, server_.ServiceFile().rfind('/')) +
      "/socket";
  struct Case {
    std::string source;
    std::string table;
    std::string secret;  // must not be shown
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"PG:host=" + socket +
           " dbname=quarvik2005 user=quarvik "
           "password='Wrong Secret 1'",
       "borings", "Wrong Secret 1", "password authentication failed"},
      {"PG:host=" + socket +
           " dbname=nowhere user=quarvik password=" + server_.password(),
       "borings", server_.password(), "database \"nowhere\" does not exist"},
      {server_.Connection(), "public.no_such_table", server_.password(),
       "it has no table \"public.no_such_table\""},
      {"PG:postgresql://quarvik:Uri%20Secret9@localhost:1/quarvik2005",
       "borings", "Uri Secret9", "Connection refused"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    const std::string map =
        PostgisMap(c.source, [&](Json& layer) { layer["table"] = c.table; });
    for (const bool json : {false, true}) {
      std::vector<std::string> words = Actions()[0];
      if (json) words.insert(words.begin(), "--json");
      const HostRun run = Quarvik(map, words);
      EXPECT_EQ(run.status, 3);
      EXPECT_THAT(run.err,
                  HasSubstr("layer 'Borings' is not valid: cannot open "));
      EXPECT_THAT(run.err, HasSubstr(c.reason));
      EXPECT_THAT(run.err, HasSubstr("***"));
      // The layer listing shows the reason too.
      const HostRun listing =
          Quarvik(map, json ? std::vector<std::string>{"--json", "layers"}
                            : std::vector<std::string>{"layers"});
      const std::string listed =
          json ? Json::parse(listing.out)["maps"][0]["layers"][0]["reason"]
                     .get<std::string>()
               : listing.out;
      EXPECT_THAT(listed, HasSubstr(c.reason));
      for (const std::string& shown :
           {run.out, run.err, listing.out, listing.err}) {
        EXPECT_THAT(shown, Not(HasSubstr(c.secret)));
        EXPECT_THAT(shown, Not(HasSubstr("Uri%20Secret9")));
      }
    }
  }
}

TEST_F(PostgisTest, ViewsAndServicesServeAsLayers) {
  // A view in a schema of its own, reached through the service file.
  const std::string map = PostgisMap("PG:service=quarvik2005", [](Json& layer) {
    if (layer["table"] == "borings") layer["table"] = "survey.deep_borings";
  });
  const std::map<std::string, std::string> service = {
      {"PGSERVICEFILE", server_.ServiceFile()}};
  const HostRun hotlink = Quarvik(map, Actions()[0], service);
  EXPECT_EQ(hotlink.status, 0) << hotlink.err;
  EXPECT_EQ(hotlink.document, DemoHotlinkDocument());
  // The view's rows keep the table's ids: B-103 and B-107 are in it, B-105
  // (6.5 m) is not.
  const HostRun selection = Quarvik(map, Actions()[2], service);
  EXPECT_EQ(selection.status, 0) << selection.err;
  EXPECT_THAT(selection.document, HasSubstr("bor=\"B-103\""));
  EXPECT_THAT(selection.document, HasSubstr("bor=\"B-107\""));
  EXPECT_THAT(selection.document, Not(HasSubstr("bor=\"B-105\"")));
}

TEST_F(PostgisTest, DemoRunsTheThreeActionsOnTheSampleDatabase) {
  fs::create_directories(dir_.path() / "tmp");
  std::map<std::string, std::string> environment =
      CleanEnvironment(dir_.path().string());
  environment["TMPDIR"] = (dir_.path() / "tmp").string();
  environment["PGSERVICEFILE"] = server_.ServiceFile();
  const ProgramResult run = RunProgram(QUARVIK2005_PATH, {"demo", "--postgis"},
                                       environment, dir_.path().string());
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  std::vector<fs::path> sandboxes;
  for (const auto& entry : fs::directory_iterator(dir_.path() / "tmp")) {
    sandboxes.push_back(entry.path());
  }
  ASSERT_EQ(sandboxes.size(), 1u);
  const fs::path received = sandboxes[0] / "Quarvik2005" / "Received";
  EXPECT_EQ(TempDir::ReadFile((received / "0001-Kalvex.xml").string()),
            DemoHotlinkDocument());
  EXPECT_EQ(TempDir::ReadFile((received / "0002-F6.xml").string()),
            DemoSectionDocument());
  EXPECT_EQ(TempDir::ReadFile((received / "0003-F7.xml").string()),
            DemoSelectionDocument());

  // Without the database it says so and what to do, and leaves nothing.
  environment.erase("PGSERVICEFILE");
  const ProgramResult without =
      RunProgram(QUARVIK2005_PATH, {"demo", "--postgis"}, environment,
                 dir_.path().string());
  EXPECT_EQ(without.exit_status, 2);
  EXPECT_THAT(without.err, HasSubstr("scripts/postgis.sh"));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_.path() / "tmp"),
                          fs::directory_iterator()),
            1);
}

// The way to try it by hand: a server of its own in a temporary folder, the
// sample data, the demo, and nothing left behind.
TEST(PostgisScriptTest, DemoRunsOnAServerOfItsOwnAndLeavesNothing) {
  TempDir dir;
  fs::create_directories(dir.path() / "tmp");
  // /tmp-like: the server's own user must reach its folder.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::others_exec |
                                  fs::perms::group_exec);
  std::map<std::string, std::string> environment =
      CleanEnvironment(dir.path().string());
  environment["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin";
  environment["TMPDIR"] = (dir.path() / "tmp").string();
  environment["QUARVIK2005_PROGRAM"] = QUARVIK2005_PATH;
  const ProgramResult run = RunProgram(
      "/bin/bash", {QUARVIK_SOURCE_DIR "/scripts/postgis.sh", "demo"},
      environment, dir.path().string());
  ASSERT_EQ(run.exit_status, 0) << run.out << run.err;
  size_t accepted = 0;
  for (size_t at = run.out.find("  accepted\n"); at != std::string::npos;
       at = run.out.find("  accepted\n", at + 1)) {
    ++accepted;
  }
  EXPECT_EQ(accepted, 3u) << run.out;
  // Only the demo's sandbox stays; the server's folder is gone.
  for (const auto& entry : fs::directory_iterator(dir.path() / "tmp")) {
    EXPECT_EQ(entry.path().filename().string().rfind("quarvik2005-demo-", 0),
              0u)
        << entry.path();
  }
}

}  // namespace
}  // namespace quarvik::testing
