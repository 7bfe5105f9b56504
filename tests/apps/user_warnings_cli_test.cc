// SPDX-License-Identifier: MIT
// The table of warnings users meet, on the command line: each case's one
// warning is one "Warning:" line on standard error (none without one; the
// map document's own lines about its layers aside), its message box a
// "message:" line, and -q silences the warning only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/program_run.h"
#include "cases/user_warning_cases.h"
#include "support/install_sandbox.h"

namespace quarvik::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Runs the built program in a sandboxed installation and checks its exit status, standard output
// and standard error. Two fixtures share one pattern: SetUp writes the borings, their parameter
// file and map.json into the sandbox's temporary folder, then Run puts the global options before
// the command and starts the program there with a clean environment. The first fixture is driven
// by the shared warning table and breaks the installation as a row asks; the second keeps it whole
// and tests messages about options, the store and the map. Files stay in place between the runs of
// one test, so a later run sees what an earlier one left.
class UserWarningsCli : public ::testing::TestWithParam<UserWarningCase> {
 protected:
  // The complete installation comes first, since the switch below then takes away the one part the
  // row lacks.
  void SetUp() override {
    sandbox_.InstallActivator();
    const UserWarningCase& c = GetParam();
    TempDir& dir = sandbox_.temp();
    // With kData the file is left out, yet map.json below still names it, so the layer is there
    // without its data.
    if (c.lack != Lack::kData) {
      dir.WriteFile("data/borings.geojson", WarnedBorings(c));
    }
    // An empty string means no parameter file at all, not an empty one.
    if (*c.parameters != '\0') dir.WriteFile("data/Borings.lqp", c.parameters);
    switch (c.lack) {
      case Lack::kActivator:
        std::filesystem::remove(sandbox_.NativeActivator());
        break;
      case Lack::kWorkFolder:
        std::filesystem::remove_all(sandbox_.NativeWorkFolder());
        break;
      // The store is read in full before the stream opens it, because opening truncates the file.
      case Lack::kPathInTheStore: {
        const std::string store = TempDir::ReadFile(sandbox_.store_path());
        // The stream is a temporary, closed at the end of this statement, so the new store is on
        // disk before the program starts. Binary mode keeps its bytes and line ends as they are.
        std::ofstream(sandbox_.store_path(), std::ios::binary)
            << WithoutPath(store);
        break;
      }
      // kData was dealt with above by not writing the file, so nothing is left to remove.
      case Lack::kNothing:
      case Lack::kData:
        break;
    }
    // Joins the ids as JSON array items: 1 and 2 give "1, 2", and no ids leave the array empty.
    std::string selection;
    for (const int id : c.selected) {
      selection += (selection.empty() ? "" : ", ") + std::to_string(id);
    }
    dir.WriteFile("map.json",
                  R"({"maps": [{"extent": [550000, 6200000, 560000, 6208000],)"
                  R"( "layers": [{"name": ")" +
                      std::string(c.layer) +
                      R"(", "source": "data/borings.geojson", "selection": [)" +
                      selection + "]}]}]}");
  }

  // Turns the row's action into a command line. It can be called repeatedly, as it builds its
  // arguments anew and leaves the sandbox's files to the program.
  ProgramResult Run(bool quiet) {
    const UserWarningCase& c = GetParam();
    std::vector<std::string> args = {
        "--map",      sandbox_.temp().Sub("map.json"),
        "--registry", sandbox_.store_path(),
        "--locale",   c.locale};
    // The switch goes in before the command name, among the global options.
    if (quiet) args.push_back("-q");
    switch (c.action) {
      case WarnedAction::kHotlink:
        args.insert(args.end(),
                    {"hotlink", "--at", std::to_string(kWarnedPoints[0][0]),
                     std::to_string(kWarnedPoints[0][1])});
        break;
      case WarnedAction::kSelection:
        args.insert(args.end(), {"selection", "--number", c.typed});
        break;
      case WarnedAction::kSection:
        // The layer asked for is fixed as Borings, while the map names its layer from the row's
        // own value.
        args.insert(args.end(),
                    {"section", "--layer", "Borings", "--distance", c.typed});
        break;
    }
    return RunProgram(QUARVIK2005_PATH, args,
                      CleanEnvironment(sandbox_.temp().Sub("home")),
                      sandbox_.temp().path().string());
  }

  InstallSandbox sandbox_;
};

TEST_P(UserWarningsCli, WarnsOnStandardErrorUnlessQuiet) {
  const UserWarningCase& c = GetParam();
  const ProgramResult run = Run(false);
  // The paths of this sandbox differ from run to run, so the expected texts get them filled in
  // from here.
  const WarnedPlaces places{sandbox_.temp().Sub("data"), sandbox_.root(),
                            sandbox_.store_path()};
  const std::string map_lines =
      "Warning: " + sandbox_.temp().Sub("map.json") + ": ";
  std::vector<std::string> warnings;
  std::istringstream lines(run.err);
  // Each remaining line is collected whether or not it begins with "Warning:", so an unexpected
  // error line also fails the count below.
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with(map_lines)) warnings.push_back(line);
  }
  const std::string expected = ExpectedWarning(c, places);
  if (expected.empty()) {
    EXPECT_THAT(warnings, ::testing::IsEmpty()) << run.err;
  } else {
    // This has to stop the test on failure: front() on an empty vector is undefined.
    ASSERT_EQ(warnings.size(), 1u) << run.err;
    EXPECT_TRUE(SameWarning("Warning: " + expected, warnings.front()))
        << warnings.front() << "\nexpected: " << expected;
  }
  if (*c.message != '\0') {
    // The command line shows the message's path with this system's
    // separator (tested with the messages themselves).
    const auto slashed = [](std::string text) {
      // Applied to both the output and the expected text, so a\b and a/b compare equal.
      std::replace(text.begin(), text.end(), '\\', '/');
      return text;
    };
    EXPECT_THAT(slashed(run.out),
                HasSubstr("message: " + slashed(Placed(c.message, places))));
  } else {
    EXPECT_THAT(run.out, Not(HasSubstr("message: ")));
  }
  // The second run uses the same sandbox. Standard error must now be wholly empty, including the
  // map document's lines that were filtered out above, while output and exit status must match the
  // first run.
  const ProgramResult quiet = Run(true);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(quiet.out, run.out);
  EXPECT_EQ(quiet.exit_status, run.exit_status);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UserWarningsCli, ::testing::ValuesIn(UserWarningCases()),
    [](const ::testing::TestParamInfo<UserWarningCase>& info) {
      // The row's name becomes the last part of the test's name, so names must be unique and hold
      // only letters, digits and underscores, or GoogleTest refuses them.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace quarvik::testing

namespace quarvik::testing {
namespace {

// What only the command line says: about its own options, the store it is
// given and a map whose layers all fail.
class CommandLineWarnings : public ::testing::Test {
 protected:
  void SetUp() override {
    sandbox_.InstallActivator();
    TempDir& dir = sandbox_.temp();
    dir.WriteFile("data/borings.geojson",
                  WarnedBorings(UserWarningCases().front()));
    dir.WriteFile("data/Borings.lqp", UserWarningCases().front().parameters);
    // The layer has no selection here; instead the map carries one selected line graphic. Its part
    // of the text uses the js delimiter because the geometry ends in a parenthesis followed by a
    // quote, which would close a plain raw string.
    dir.WriteFile("map.json",
                  R"({"maps": [{"extent": [550000, 6200000, 560000, 6208000],)"
                  R"( "layers": [{"name": "Borings", "source": )"
                  R"("data/borings.geojson"}],)"
                  R"js( "graphics": [{"geometry": "LINESTRING (552500 )js"
                  R"js(6203500, 556500 6205500)", "selected": true}]}]})js");
  }

  // An empty store means the sandbox's own. The common options go in front of the caller's, so a
  // caller may begin with a global option such as -q or --json and follow it with the command.
  ProgramResult Run(std::vector<std::string> args,
                    const std::string& store = {}) {
    args.insert(
        args.begin(),
        {"--map", sandbox_.temp().Sub("map.json"), "--registry",
         store.empty() ? sandbox_.store_path() : store, "--locale", "en_US"});
    return RunProgram(QUARVIK2005_PATH, args,
                      CleanEnvironment(sandbox_.temp().Sub("home")),
                      sandbox_.temp().path().string());
  }

  InstallSandbox sandbox_;
};

TEST_F(CommandLineWarnings, EachSaysWhatTheUserMeetsBesideTheOutcome) {
  const std::string point[] = {std::to_string(kWarnedPoints[0][0]),
                               std::to_string(kWarnedPoints[0][1])};
  // Each row gives the whole of standard error, so an extra line fails it too. An unknown layer
  // ends hotlink with status 2 and a line led by the program's name, but section with status 3 and
  // a warning.
  const struct {
    const char* name;
    std::vector<std::string> args;
    int exit_status;
    const char* err;
  } cases[] = {
      {"OnlyTheLeftButtonActs",
       {"hotlink", "--at", point[0], point[1], "--button", "2"},
       3,
       "Warning: only button 1 (the left button) acts: a press of button 2 "
       "clears the status bar and does nothing else\n"},
      {"HotlinkLayerThatIsNotThere",
       {"hotlink", "--layer", "boring", "--fid", "1"},
       2,
       "quarvik2005: hotlink --layer \"boring\" names no layer; the nearest "
       "is 'Borings'; the layers: Borings\n"},
      {"SectionLayerThatIsNotThere",
       {"section", "--layer", "Borigns"},
       3,
       "Warning: section --layer \"Borigns\" names no layer; the nearest is "
       "'Borings'; the layers: Borings\n"},
      {"SectionWithoutALayer",
       {"section"},
       3,
       "Warning: no layer is chosen in the section's layer list (give one "
       "with --layer); the list holds: Borings\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramResult run = Run(c.args);
    EXPECT_EQ(run.exit_status, c.exit_status) << run.out;
    EXPECT_EQ(run.err, c.err);
  }
}

TEST_F(CommandLineWarnings, TheSectionSaysHowManyFeaturesItSelected) {
  const ProgramResult run =
      Run({"section", "--layer", "Borings", "--distance", "1000"});
  EXPECT_EQ(run.exit_status, 0) << run.err;
  // Matched as one piece, so the hand-off line must directly follow the count.
  EXPECT_THAT(run.out, HasSubstr("selected: 2 features\nhanded off: F6\n"));
  const ProgramResult json =
      Run({"--json", "section", "--layer", "Borings", "--distance", "1000"});
  EXPECT_THAT(json.out, HasSubstr("\"selected\":2"));
}

TEST_F(CommandLineWarnings, AStoreNamedButMissingIsNamed) {
  // The nowhere folder is never created, so neither the store nor its parent exists.
  const std::string missing = sandbox_.temp().Sub("nowhere/store.reg");
  const ProgramResult run =
      Run({"hotlink", "--at", std::to_string(kWarnedPoints[0][0]),
           std::to_string(kWarnedPoints[0][1])},
          missing);
  EXPECT_EQ(run.exit_status, 3);
  EXPECT_THAT(run.err,
              HasSubstr("Warning: the settings store does not exist, so it "
                        "reads as empty: " +
                        missing + "\n"));
}

TEST_F(CommandLineWarnings, AMapWhoseLayersAllFailSaysSoOnce) {
  // Replaces the map from SetUp. Borings stands at the top and Wells inside the group Sites; the
  // group itself is not counted, which makes the 2 in the expected line.
  sandbox_.temp().WriteFile(
      "map.json",
      R"({"maps": [{"layers": [{"name": "Borings", "source": "gone.gpkg"},)"
      R"( {"name": "Sites", "layers": [{"name": "Wells", "source": )"
      R"("gone2.gpkg"}]}]}]})");
  // layers, which opens every layer, and every action at its press.
  const std::vector<std::vector<std::string>> commands = {
      {"layers"},
      {"hotlink", "10", "10"},
      {"section", "--distance", "10"},
      {"selection"}};
  // Ends before the reason the layer failed, so the wording of that reason is left open.
  const std::string line =
      "Warning: none of the map's 2 feature layers can be opened (the first: "
      "Borings: ";
  for (const std::vector<std::string>& command : commands) {
    SCOPED_TRACE(command.front());
    const ProgramResult run = Run(command);
    // Listing the layers succeeds even when none opens, whereas the actions end with 3.
    EXPECT_EQ(run.exit_status, command.front() == "layers" ? 0 : 3);
    const size_t at = run.err.find(line);
    EXPECT_NE(at, std::string::npos) << run.err;
    // Looks for a second copy past the first. If the first was missing, at + 1 wraps to 0 and this
    // search finds nothing either, so only the check above fails.
    EXPECT_EQ(run.err.find(line, at + 1), std::string::npos) << run.err;
    std::vector<std::string> quiet = command;
    quiet.insert(quiet.begin(), "-q");
    EXPECT_EQ(Run(quiet).err, "");
  }
}

// install-root names the installation in the store, creating it, and the
// actions then find it; an existing store keeps its encoding.
TEST_F(CommandLineWarnings, InstallRootNamesTheInstallationInTheStore) {
  // The store's folder is made too.
  const std::string store = sandbox_.temp().Sub("new/config/store.reg");
  const ProgramResult set = Run({"install-root", sandbox_.root()}, store);
  // The press below depends on the store written here, so a failure ends the test.
  ASSERT_EQ(set.exit_status, 0) << set.err;
  EXPECT_EQ(set.err, "");
  EXPECT_EQ(set.out,
            "install root: " + sandbox_.root() + "\nstore: " + store + "\n");
  // Given the same store, the press can hand off only if it finds the installation through the
  // path just written.
  const ProgramResult press =
      Run({"hotlink", "--at", std::to_string(kWarnedPoints[0][0]),
           std::to_string(kWarnedPoints[0][1])},
          store);
  EXPECT_EQ(press.exit_status, 0) << press.out << press.err;
  EXPECT_THAT(press.out, HasSubstr("handed off: Kalvex"));

  // A store a user wrote in UTF-8 stays UTF-8, its other keys kept.
  const std::string utf8 = sandbox_.temp().WriteFile(
      "utf8.reg",
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\r\n\"Name\"=\"Ærø\"\r\n");
  ASSERT_EQ(Run({"install-root", sandbox_.root()}, utf8).exit_status, 0);
  const std::string bytes = TempDir::ReadFile(utf8);
  // Holds only if the file starts directly with these single-byte letters: a byte order mark or
  // UTF-16 text would fail it.
  EXPECT_TRUE(bytes.starts_with("Windows Registry Editor Version 5.00"));
  EXPECT_THAT(bytes, HasSubstr("\"Name\"=\"Ærø\""));
  EXPECT_THAT(bytes, HasSubstr("\"Path\"="));

  // A folder that is no Morvane installation is named.
  const ProgramResult empty =
      Run({"install-root", sandbox_.temp().Sub("new")}, store);
  EXPECT_EQ(empty.exit_status, 0);
  EXPECT_THAT(empty.err,
              HasSubstr("Warning: the Morvane installation lacks its Work "
                        "folder: " +
                        sandbox_.temp().Sub("new") + "/Work\n"));
}

}  // namespace
}  // namespace quarvik::testing
