// SPDX-License-Identifier: MIT
// End to end: the built quarvik2005 program runs the section command on a
// small map, with a store and an activator of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apps/program_run.h"
#include "support/install_sandbox.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::section::testing {
namespace {

using ::quarvik::testing::CleanEnvironment;
using ::quarvik::testing::InstallSandbox;
using ::quarvik::testing::TempDir;
using ::quarvik::testing::WaitForWholeFile;
using RunResult = ::quarvik::testing::ProgramResult;

// Runs the built program as a separate process and judges it by what it leaves behind: exit
// status, output, work file, saved map and the argument its activator received. The constructor
// installs a small script as activator and writes a map with one selected line and five borings
// around it. Section starts the program's section command on that map with a test's options and
// has the map saved afterwards. WorkFile and the saved JSON then show the results.
class SectionCliTest : public ::testing::Test {
 protected:
  SectionCliTest() {
    // The script writes its first argument to a .part file and renames it when complete. Renaming
    // within one directory is atomic, so a test polling for activator.txt never sees it
    // half-written.
    sandbox_.InstallActivator("printf '%s' \"$1\" > \"" +
                              dir_.Sub("activator.txt") + ".part\" && mv \"" +
                              dir_.Sub("activator.txt") + ".part\" \"" +
                              dir_.Sub("activator.txt") + "\"\n");

    // Ids 1, 2 lie within 100 of the line; 3, 4, 5 do not.
    dir_.WriteFile("data/borings.geojson",
                   R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "id": 1, "properties": {"bor": "B1"}, "geometry": {"type": "Point", "coordinates": [1000, 1000]}},
{"type": "Feature", "id": 2, "properties": {"bor": "B2"}, "geometry": {"type": "Point", "coordinates": [1050, 1080]}},
{"type": "Feature", "id": 3, "properties": {"bor": "B3"}, "geometry": {"type": "Point", "coordinates": [1000, 1200]}},
{"type": "Feature", "id": 4, "properties": {"bor": "B4"}, "geometry": {"type": "Point", "coordinates": [2000, 1000]}},
{"type": "Feature", "id": 5, "properties": {"bor": "B5"}, "geometry": {"type": "Point", "coordinates": [1200, 990]}}]})");
    // The line has three vertices, so the document gets alignment records, and 1000.5 shows how a
    // fraction is written. The selection starts as 4, a boring outside the search distance, so a
    // replaced selection can be told from one left alone.
    map_ = dir_.WriteFile("map.json", R"json({
  "device": {"width": 1000, "height": 800},
  "activeView": "map",
  "layout": {"extent": [0, 0, 297, 210]},
  "focusMap": 0,
  "maps": [{
    "name": "Layers",
    "extent": [0, 0, 4000, 3200],
    "layers": [
      {"name": "Borings", "source": "data/borings.geojson", "selection": [4]}
    ],
    "graphics": [
      {"geometry": "LINESTRING (900 1000, 1000.5 1000, 1100 1000)",
       "selected": true
    }
    ]
    }]
    })json");
  }

  RunResult Section(const std::vector<std::string>& options,
                    bool json = false) {
    // Options for the whole program come before the command word and the section's own after it,
    // which is why --json is added before section. Store, locale and environment are all given
    // explicitly, so the outcome does not depend on the account running the test.
    std::vector<std::string> arguments = {
        "--map",    map_,    "--registry", registry_,
        "--locale", "en_US", "--save",     dir_.Sub("saved.json")};
    if (json) arguments.push_back("--json");
    arguments.push_back("section");
    arguments.insert(arguments.end(), options.begin(), options.end());
    return ::quarvik::testing::RunProgram(
        QUARVIK2005_BINARY, arguments, CleanEnvironment(dir_.path().string()),
        dir_.path().string());
  }

  // Gives an empty string when no work file exists, which the refusal test relies on.
  std::string WorkFile() const {
    return TempDir::ReadFile(root_ + "/Work/Quarvik2005.shl");
  }

  // Must be declared before the references below: members are initialised in declaration order,
  // and dir_, root_ and registry_ all refer into the sandbox. The constructor body already uses
  // them.
  InstallSandbox sandbox_;
  TempDir& dir_ = sandbox_.temp();
  const std::string& root_ = sandbox_.root();
  const std::string& registry_ = sandbox_.store_path();
  std::string map_;
};

TEST_F(SectionCliTest, SectionSaveHandsOffF6AndKeepsSelectionAndOutline) {
  // The ampersand in the company shows the escaping: K&S must appear as K&amp;S in attributes, in
  // the SQL text and in the form condition alike.
  const RunResult run =
      Section({"--company", "K&S", "--job", "J1", "--section", "S1", "--layer",
               "Borings", "--distance", "100"});
  EXPECT_EQ(run.exit_status, 0) << run.out;
  EXPECT_NE(run.out.find("handed off: F6"), std::string::npos) << run.out;

  // The whole document is compared byte for byte, line ends and the blanks around the y
  // attribute's equals sign included. The stat values 0, 1 and 2 number the line's vertices in
  // order.
  EXPECT_EQ(WorkFile(),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
            "<Kalvex>\r\n"
            " <DB DB=\"SectionDB\"/>\r\n"
            " <SQL>Delete from sec where scom=\"K&amp;S\" and sjob=\"J1\" and "
            "sect=\"S1\"</SQL>\r\n"
            " <com com=\"K&amp;S\"/>\r\n"
            " <job com=\"K&amp;S\" job=\"J1\"/>\r\n"
            " <sec scom=\"K&amp;S\" sjob=\"J1\" sect=\"S1\" dist=\"100\" "
            "project=\"J1\" align=\"S1\" rcode=\"4\"/>\r\n"
            " <SQL>Delete from ali where project=\"J1\" and "
            "align=\"S1\"</SQL>\r\n"
            " <pro project=\"J1\"/>\r\n"
            " <ali project=\"J1\" align=\"S1\"/>\r\n"
            " <aco project=\"J1\" align=\"S1\" stat=\"0\" x=\"900\" y = "
            "\"1000\"/>\r\n"
            " <aco project=\"J1\" align=\"S1\" stat=\"1\" x=\"1000.5\" y = "
            "\"1000\"/>\r\n"
            " <aco project=\"J1\" align=\"S1\" stat=\"2\" x=\"1100\" y = "
            "\"1000\"/>\r\n"
            " <Form FormPage=\"198\" FormRelation=\"1317\" "
            "FormWhere=\"scom='K&amp;S' and sjob='J1' and sect='S1'\"/>\r\n"
            "</Kalvex>\r\n");
  // The activator may still be running when the program has returned, so its file is waited for.
  EXPECT_EQ(WaitForWholeFile(dir_.Sub("activator.txt")), "F6");

  const auto saved =
      nlohmann::json::parse(TempDir::ReadFile(dir_.Sub("saved.json")));
  const auto& map = saved["maps"][0];
  // Boring 2 lies 80 above the line and is taken. Boring 5 is the near miss: from the line's end
  // at (1100, 1000) it is 100 across and 10 down, about 100.5 away, just over the distance of 100.
  EXPECT_EQ(map["layers"][0]["selection"], nlohmann::json({1, 2}));
  int outlines = 0;
  for (const auto& graphic : map["graphics"]) {
    // The default covers graphics without a symbol, such as the input line, which would otherwise
    // have no key to read.
    if (graphic.value("symbol", "") == "hollow") {
      ++outlines;
      EXPECT_EQ(graphic.value("kind", ""), "polygon");
    }
  }
  EXPECT_EQ(outlines, 1);
}

TEST_F(SectionCliTest, OptionTextsReachTheDialogExactlyAsGiven) {
  // Blanks around a value are the user's: nothing is trimmed on the way.
  const RunResult run =
      Section({"--company", " K&S ", "--job", "J1 ", "--section", " S1",
               "--layer", "Borings", "--distance", "100"});
  EXPECT_EQ(run.exit_status, 0) << run.out;
  const std::string document = WorkFile();
  EXPECT_NE(document.find(" <com com=\" K&amp;S \"/>\r\n"), std::string::npos)
      << document;
  EXPECT_NE(document.find(" <sec scom=\" K&amp;S \" sjob=\"J1 \" "
                          "sect=\" S1\" dist=\"100\" "),
            std::string::npos)
      << document;
  EXPECT_EQ(WaitForWholeFile(dir_.Sub("activator.txt")), "F6");
}

TEST_F(SectionCliTest, UnknownLayerTextChoosesNoEntry) {
  // The text differs from the layer's name only in its first letter's case, so this shows that the
  // match is exact. The other options are left out, and the missing layer alone decides the
  // outcome.
  const RunResult run = Section({"--layer", "borings"}, /*json=*/true);
  // A refused hand-off has an exit status of its own, 3, where a successful one gives 0.
  EXPECT_EQ(run.exit_status, 3) << run.out;
  // The output is parsed as a whole, so with --json the program may print nothing but the one JSON
  // value.
  const auto outcome = nlohmann::json::parse(run.out);
  EXPECT_EQ(outcome["messages"],
            nlohmann::json::array({"Please select a layer."}));
  EXPECT_EQ(outcome["handedOff"], false);
  EXPECT_TRUE(outcome["argument"].is_null());
  EXPECT_EQ(WorkFile(), "");
  // Nothing was drawn or selected; the earlier selection stays.
  const auto saved =
      nlohmann::json::parse(TempDir::ReadFile(dir_.Sub("saved.json")));
  // The map is saved even after a refusal, so the file exists and can show the untouched
  // selection.
  EXPECT_EQ(saved["maps"][0]["layers"][0]["selection"], nlohmann::json({4}));
}

}  // namespace
}  // namespace quarvik::section::testing
