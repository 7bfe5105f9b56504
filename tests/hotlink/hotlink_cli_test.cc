// SPDX-License-Identifier: MIT
// End to end: the quarvik2005 program runs the hotlink on a map, data, store
// and activator written by the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "apps/program_run.h"
#include "hotlink_fixture.h"
#include "support/install_sandbox.h"
#include "support/temp_dir.h"
#include "support/wait.h"

namespace quarvik::hotlink::testing {
namespace {

using ::quarvik::testing::CleanEnvironment;
using ::quarvik::testing::InstallSandbox;
using ::quarvik::testing::TempDir;
using ::quarvik::testing::WaitForWholeFile;
using ProgramRun = ::quarvik::testing::ProgramResult;

// Starts the quarvik2005 program as a separate process and checks its output, exit status, work
// file and what the activator received. The constructor prepares the whole installation, so a test
// only calls Hotlink with the press arguments. Expected exit statuses are 0 after a hand-off, 3
// when nothing was handed off and 2 for bad usage.
class HotlinkCliTest : public ::testing::Test {
 protected:
  HotlinkCliTest() {
    // The activator records how many arguments it got and the first one.
    sandbox_.InstallActivator("printf '%s\\n%s\\n' \"$#\" \"$1\" > \"" +
                              dir_.Sub("activator.txt") + ".part\"\nmv \"" +
                              dir_.Sub("activator.txt") + ".part\" \"" +
                              dir_.Sub("activator.txt") + "\"\n");
    // The two spaces inside the borehole number must reach the document unchanged.
    dir_.WriteFile(
        "data/borings.geojson",
        FeatureCollection({Feature(R"("BOREHOLENO": "100.  1", "DEPTH": 12.5)",
                                   PointGeometry(100, 700)),
                           Feature(R"("BOREHOLENO": "200.  2", "DEPTH": 3)",
                                   PointGeometry(600, 200))}));
    // The field name is written in lower case although the data has it in upper case, so the value
    // must be found regardless of case.
    dir_.WriteFile("data/Borings.lqp",
                   "SQLDetail=\"boreholeno='&boreholeno' and d=&DEPTH\"\r\n"
                   "DB=\"jupiter\"\r\nFormPage=\"198\"\r\n"
                   "FormRelation=\"1301\"\r\n");
    // A 1000 by 800 extent on a 1000 by 800 device gives one map unit a pixel, with y counted from
    // the top on the device.
    dir_.WriteFile(
        "map.json",
        R"({"device": {"width": 1000, "height": 800}, "activeView": "map",
            "focusMap": 0, "maps": [{"name": "Layers",
            "extent": [0, 0, 1000, 800], "layers": [
            {"name": "Borings", "source": "data/borings.geojson"}]}]})");
  }

  // Options for the whole program go before the command name, and those of the press, such as
  // --button, after it.
  ProgramRun Hotlink(const std::vector<std::string>& press, bool json = false) {
    std::vector<std::string> arguments = {"--map",      dir_.Sub("map.json"),
                                          "--registry", sandbox_.store_path(),
                                          "--locale",   "da_DK"};
    if (json) arguments.push_back("--json");
    arguments.push_back("hotlink");
    arguments.insert(arguments.end(), press.begin(), press.end());
    return ::quarvik::testing::RunProgram(
        QUARVIK2005_BINARY, arguments, CleanEnvironment(dir_.path().string()),
        dir_.path().string());
  }

  std::string WorkFileNative() const { return root_ + "/Work/Quarvik2005.shl"; }

  // Must stay above dir_ and root_, which are references into it and are set up in the order of
  // declaration.
  InstallSandbox sandbox_;
  TempDir& dir_ = sandbox_.temp();
  const std::string& root_ = sandbox_.root();
};

// Pixel (85, 85) moves to (100, 100): map point (100, 700), the first boring.
TEST_F(HotlinkCliTest, PressOnABoringHandsOffTheRequest) {
  const ProgramRun run = Hotlink({"85", "85"});
  EXPECT_EQ(run.exit_status, 0) << run.out;
  EXPECT_NE(run.out.find("status: Found something in layer 'Borings'\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("handed off: Kalvex"), std::string::npos) << run.out;
  const std::string document = TempDir::ReadFile(WorkFileNative());
  // The template boreholeno='&boreholeno' and d=&DEPTH comes out in capitals with its fields
  // filled in, and the da_DK locale turns 12.5 into 12,5. The database name jupiter is capitalised
  // too.
  EXPECT_EQ(document,
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
            "<Kalvex>\r\n"
            " <DB DB=\"JUPITER\"/>\r\n"
            " <Form FormPage=\"198\" FormRelation=\"1301\" "
            "FormWhere=\"BOREHOLENO='100.  1' AND D=12,5\"/>\r\n"
            "</Kalvex>\r\n");
  EXPECT_EQ(ParsedFormWhere(document), "BOREHOLENO='100.  1' AND D=12,5");
  // The activator is a process of its own and may finish after the program, hence the wait. It
  // renames its finished .part file, so the awaited name appears only with both lines in it: the
  // argument count 1 and the argument.
  EXPECT_EQ(WaitForWholeFile(dir_.Sub("activator.txt")), "1\nKalvex\n");
}

TEST_F(HotlinkCliTest, JsonOutcomeNamesArgumentAndWorkFile) {
  const ProgramRun run = Hotlink({"85", "85"}, /*json=*/true);
  EXPECT_EQ(run.exit_status, 0) << run.out;
  // Parses the entire output, so any stray text beside the JSON fails the test.
  const auto outcome = nlohmann::json::parse(run.out);
  EXPECT_EQ(outcome["messages"], nlohmann::json::array());
  EXPECT_EQ(outcome["status"], "Found something in layer 'Borings'");
  EXPECT_EQ(outcome["handedOff"], true);
  EXPECT_EQ(outcome["argument"], "Kalvex");
  // Reported with Windows separators, while WorkFileNative names the same file with slashes.
  EXPECT_EQ(outcome["workFile"], root_ + "\\Work\\Quarvik2005.shl");
  EXPECT_EQ(WaitForWholeFile(dir_.Sub("activator.txt")), "1\nKalvex\n");
}

TEST_F(HotlinkCliTest, PressAwayFromEveryFeatureFindsNothing) {
  // Moves to pixel (415, 415), map point (415, 385), which is hundreds of units from both borings.
  const ProgramRun run = Hotlink({"400", "400"});
  EXPECT_EQ(run.exit_status, 3) << run.out;
  EXPECT_NE(run.out.find("status: Nothing found.\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("handed off"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(WorkFileNative()));
}

TEST_F(HotlinkCliTest, RightButtonOnlyClearsTheStatus) {
  // Presses where the boring is, so the button and not the position is why nothing is found.
  const ProgramRun run = Hotlink({"85", "85", "--button", "2"}, /*json=*/true);
  EXPECT_EQ(run.exit_status, 3) << run.out;
  const auto outcome = nlohmann::json::parse(run.out);
  EXPECT_EQ(outcome["status"], "");
  EXPECT_EQ(outcome["handedOff"], false);
  // With no hand-off the argument is JSON null, not an empty string.
  EXPECT_TRUE(outcome["argument"].is_null());
  EXPECT_FALSE(std::filesystem::exists(WorkFileNative()));
}

TEST_F(HotlinkCliTest, MissingPositionIsBadUsage) {
  const ProgramRun run = Hotlink({"85"});
  EXPECT_EQ(run.exit_status, 2) << run.out;
  EXPECT_FALSE(std::filesystem::exists(WorkFileNative()));
}

}  // namespace
}  // namespace quarvik::hotlink::testing
