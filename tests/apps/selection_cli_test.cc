// SPDX-License-Identifier: MIT
// quarvik2005 selection end to end: the built program on a map, data, store
// and install root the test writes; the activator is a small script that
// records the argument it was started with.
#include <filesystem>
#include <string>
#include <vector>

#include "apps/program_run.h"
#include "gtest/gtest.h"
#include "nlohmann/json.hpp"
#include "support/install_sandbox.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace {

namespace fs = std::filesystem;
using quarvik::testing::CleanEnvironment;
using quarvik::testing::InstallSandbox;
using quarvik::testing::TempDir;
using ProgramRun = quarvik::testing::ProgramResult;

// These tests run the built quarvik2005 program on a small map and check what it hands over: its
// printed result, the work file and the word passed to the activator. The fixture writes three
// borings with two of them selected, and installs a shell script as activator. Each test calls
// Quarvik first, then reads WorkFile directly, and waits through ActivatorArgument where a
// hand-off is expected, because the script may outlive the program that started it.
class SelectionCliTest : public ::testing::Test {
 protected:
  // The script writes to a .part file and then renames it, so activator.txt appears only once it
  // is complete and a waiting test cannot read half a line.
  SelectionCliTest() {
    // The activator writes its one argument, then a line end, to a file.
    sandbox_.InstallActivator(
        "printf '%s\\n' \"$1\" > \"" + (Root() / "activator.txt").string() +
        ".part\" && mv \"" + (Root() / "activator.txt").string() +
        ".part\" \"" + (Root() / "activator.txt").string() + "\"\n");
    dir_.WriteFile(
        "map/data/borings.geojson",
        R"({"type": "FeatureCollection", "features": [)"
        R"({"type": "Feature", "id": 1, "geometry": {"type": "Point", "coordinates": [10, 10]},)"
        R"( "properties": {"com": "Øresund & Co", "job": "J-1", "bor": "B1"}},)"
        R"({"type": "Feature", "id": 2, "geometry": {"type": "Point", "coordinates": [20, 20]},)"
        R"( "properties": {"com": "Nord", "job": "J-2", "bor": "B2"}},)"
        R"({"type": "Feature", "id": 3, "geometry": {"type": "Point", "coordinates": [30, 30]},)"
        R"( "properties": {"com": "Syd", "job": "J-3", "bor": "B3"}}]})");
    // The selection names feature 3 before feature 1 and leaves out 2. This lets the tests tell
    // the order of the records from the order of selecting, and notice a record that was not
    // selected.
    dir_.WriteFile(
        "map/map.json",
        R"({"device": {"width": 1000, "height": 800}, "activeView": "map",)"
        R"( "focusMap": 0, "maps": [{"name": "Layers", "extent": [0, 0, 100, 100],)"
        R"( "layers": [{"name": "Borings", "source": "data/borings.geojson",)"
        R"( "selection": [3, 1]}]}]})");
  }

  fs::path Root() const { return sandbox_.root(); }

  // Runs quarvik2005 with the test's map and store before `arguments`.
  ProgramRun Quarvik(const std::vector<std::string>& arguments) const {
    // The map, store and locale options come before the subcommand, so callers pass only what
    // follows them, such as --json or selection.
    std::vector<std::string> words = {"--map",      dir_.Sub("map/map.json"),
                                      "--registry", sandbox_.store_path(),
                                      "--locale",   "en_US"};
    words.insert(words.end(), arguments.begin(), arguments.end());
    return quarvik::testing::RunProgram(QUARVIK2005_PATH, words,
                                        CleanEnvironment(dir_.path().string()),
                                        dir_.path().string());
  }

  // What the activator recorded; it runs detached, so wait for it a while.
  std::string ActivatorArgument() const {
    return quarvik::testing::WaitForWholeFile(
        (Root() / "activator.txt").string());
  }

  // Read without waiting: the work file has to be complete by the time the program exits, unlike
  // the activator's record.
  std::string WorkFile() const {
    return TempDir::ReadFile((Root() / "Work" / "Quarvik2005.shl").string());
  }

  InstallSandbox sandbox_;
  // A reference into sandbox_, which must therefore stay declared first.
  TempDir& dir_ = sandbox_.temp();
};

// The number is joined to its option with an equals sign, which keeps the leading minus from
// standing as a word of its own.
TEST_F(SelectionCliTest, HandsTheSelectionToMorvaneWithF7) {
  const ProgramRun run = Quarvik({"selection", "--number=-42"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_EQ(run.out, "handed off: F7\n");
  // Records come in feature order, 1 then 3, although the map selects 3 then 1. The Ø is written
  // as the character reference &#216; and the ampersand as &amp;, so the text stays plain ASCII.
  // The same number must appear in the SQL, the Selections record, each item and the form's
  // condition.
  EXPECT_EQ(WorkFile(),
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
            "<Kalvex>\r\n"
            " <DB DB=\"SelectionDB\"/>\r\n"
            " <SQL>Delete from Selections where Selection='-42'</SQL>\r\n"
            " <Selections Selection=\"-42\" Description=\"ArcGIS\"/>\r\n"
            " <SelectedItems SelectionId=\"-42\" com=\"&#216;resund &amp; Co\" "
            "job=\"J-1\" bor=\"B1\"/>\r\n"
            " <SelectedItems SelectionId=\"-42\" com=\"Syd\" job=\"J-3\" "
            "bor=\"B3\"/>\r\n"
            " <Form FormPage=\"198\" FormRelation=\"1315\" "
            "FormWhere=\"selection='-42'\"/>\r\n"
            "</Kalvex>\r\n");
  EXPECT_EQ(ActivatorArgument(), "F7\n");
}

TEST_F(SelectionCliTest, WithoutNumberTheDialogsNineHundredIsSaved) {
  const ProgramRun run = Quarvik({"--json", "selection"});
  EXPECT_EQ(run.exit_status, 0);
  EXPECT_NE(WorkFile().find(" <Selections Selection=\"900\" "
                            "Description=\"ArcGIS\"/>\r\n"),
            std::string::npos);
  // The parsed object is compared whole, so an added or missing key fails too, while key order and
  // spacing do not matter. The two paths name one file, once with backslashes after the root and
  // once in native form.
  const nlohmann::json expected = {
      {"messages", nlohmann::json::array()},
      {"status", ""},
      {"handedOff", true},
      {"argument", "F7"},
      {"workFile", Root().string() + "\\Work\\Quarvik2005.shl"},
      {"workFileNative", Root().string() + "/Work/Quarvik2005.shl"}};
  EXPECT_EQ(nlohmann::json::parse(run.out), expected);
  EXPECT_EQ(ActivatorArgument(), "F7\n");
}

// A bad number ends the command with status 3 before anything is handed over, so neither work file
// text nor an activator record may exist. The message goes to standard output, like the normal
// result.
TEST_F(SelectionCliTest, TextThatIsNoNumberEndsWithoutHandOff) {
  const ProgramRun run = Quarvik({"selection", "--number", "abc"});
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_EQ(run.out, "message: Please enter a number for the selection\n");
  EXPECT_EQ(WorkFile(), "");
  EXPECT_FALSE(fs::exists(Root() / "activator.txt"));
}

}  // namespace
