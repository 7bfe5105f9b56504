// SPDX-License-Identifier: MIT
// Runs the built `quarvik2005 demo` with its temporary folder inside the
// test's own, and checks the sandbox it made and what reached the receiver.
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "apps/demo_expected.h"
#include "apps/program_run.h"
#include "gmock/gmock.h"
#include "gtest/gtest.h"
#include "support/temp_dir.h"

namespace quarvik::testing {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

struct HostRun {
  int status = -1;
  std::string output;
  std::string errors;
};

// Runs quarvik2005 with `arguments`, its temporary folder, home and
// configuration folder inside `dir`, and waits for it.
HostRun RunHost(const TempDir& dir, const std::vector<std::string>& arguments) {
  fs::create_directories(dir.path() / "tmp");
  std::map<std::string, std::string> environment =
      CleanEnvironment(dir.path().string());
  environment["TMPDIR"] = (dir.path() / "tmp").string();
  environment["XDG_CONFIG_HOME"] = (dir.path() / "config").string();
  const ProgramResult result = RunProgram(QUARVIK_HOST_PATH, arguments,
                                          environment, dir.path().string());
  return {result.exit_status, result.out, result.err};
}

// The one sandbox the demo made in the test's temporary folder.
fs::path OnlySandbox(const TempDir& dir) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(dir.path() / "tmp")) {
    found.push_back(entry.path());
  }
  return found.size() == 1 ? found[0] : fs::path();
}

TEST(DemoCommandTest, HandsOffAllThreeAndTheReceiverAcceptsEach) {
  TempDir dir;
  const HostRun run = RunHost(dir, {"demo"});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  EXPECT_EQ(run.errors, "");

  const fs::path sandbox = OnlySandbox(dir);
  ASSERT_FALSE(sandbox.empty());
  EXPECT_EQ(sandbox.filename().string().rfind("quarvik2005-demo-", 0), 0u);
  const fs::path root = sandbox / "Quarvik2005";
  EXPECT_EQ(TempDir::ReadFile((sandbox / "registry.reg").string()),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n\"Path\"=\"" +
                root.string() + "\"\r\n");
  EXPECT_TRUE(fs::is_regular_file(sandbox / "map" / "map.json"));
  EXPECT_TRUE(fs::is_regular_file(sandbox / "map" / "data" / "Borings.lqp"));

  // Each document reached the receiver exactly as the action wrote it.
  const fs::path received = root / "Received";
  EXPECT_EQ(TempDir::ReadFile((received / "0001-Kalvex.xml").string()),
            DemoHotlinkDocument());
  EXPECT_EQ(TempDir::ReadFile((received / "0002-F6.xml").string()),
            DemoSectionDocument());
  EXPECT_EQ(TempDir::ReadFile((received / "0003-F7.xml").string()),
            DemoSelectionDocument());
  // The work file holds the last one.
  EXPECT_EQ(TempDir::ReadFile((root / "Work" / "Quarvik2005.shl").string()),
            DemoSelectionDocument());

  // The output: each action's own lines, then the receiver's report, which
  // is also the receiver's log.
  const std::string log =
      TempDir::ReadFile((received / "receiver.log").string());
  EXPECT_THAT(run.output,
              HasSubstr("status: Found something in layer 'Borings'\n"
                        "handed off: Kalvex\n"
                        "request 0001: Tondrake.Exe Kalvex (hotlink)\n"));
  EXPECT_THAT(run.output,
              HasSubstr("handed off: F6\n"
                        "request 0002: Tondrake.Exe F6 (section from line)\n"));
  EXPECT_THAT(run.output,
              HasSubstr("handed off: F7\n"
                        "request 0003: Tondrake.Exe F7 (save selection)\n"));
  size_t at = 0;
  for (const char* request :
       {"request 0001: ", "request 0002: ", "request 0003: "}) {
    const size_t begin = log.find(request);
    ASSERT_NE(begin, std::string::npos) << request;
    const size_t end = log.find("\n\n", begin);
    const std::string report = log.substr(begin, end + 1 - begin);
    EXPECT_THAT(report, HasSubstr("  accepted\n"));
    const size_t shown = run.output.find(report, at);
    EXPECT_NE(shown, std::string::npos) << report;
    at = shown;
  }
  // The receiver printed nothing of its own into the demo's output.
  EXPECT_EQ(run.output.find("request 0001: "),
            run.output.rfind("request 0001: "));
}

TEST(DemoCommandTest, JsonGivesOneObjectPerLine) {
  TempDir dir;
  const HostRun run = RunHost(dir, {"--json", "demo"});
  ASSERT_EQ(run.status, 0) << run.output << run.errors;
  std::vector<nlohmann::json> lines;
  std::istringstream in(run.output);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(nlohmann::json::parse(line));
  }
  // The sandbox, then for each action its outcome and what was received.
  ASSERT_EQ(lines.size(), 7u) << run.output;
  EXPECT_EQ(lines[0]["installRoot"].get<std::string>(),
            (OnlySandbox(dir) / "Quarvik2005").string());
  const char* arguments[] = {"Kalvex", "F6", "F7"};
  for (int i = 0; i < 3; ++i) {
    const nlohmann::json& outcome = lines[1 + 2 * i];
    const nlohmann::json& received = lines[2 + 2 * i];
    EXPECT_EQ(outcome["handedOff"], true);
    EXPECT_EQ(outcome["argument"], arguments[i]);
    EXPECT_EQ(received["accepted"], true);
    EXPECT_THAT(received["received"].get<std::string>(),
                HasSubstr(std::string("Tondrake.Exe ") + arguments[i]));
  }
}

TEST(DemoCommandTest, DisabledItemsHandNothingOff) {
  TempDir dir;
  const HostRun run = RunHost(dir, {"--extension-state", "0", "demo"});
  EXPECT_EQ(run.status, 3);
  EXPECT_THAT(run.output, ::testing::Not(HasSubstr("handed off:")));
  EXPECT_THAT(run.errors, HasSubstr("is disabled"));
  EXPECT_FALSE(fs::exists(OnlySandbox(dir) / "Quarvik2005" / "Received"));
}

TEST(DemoCommandTest, OptionsNamingAnotherMapOrStoreAreRefused) {
  for (const char* option : {"--map", "--registry", "--save"}) {
    TempDir dir;
    const std::string file = dir.WriteFile("some.file", "");
    const HostRun run = RunHost(dir, {option, file, "demo"});
    EXPECT_EQ(run.status, 2) << option;
    EXPECT_THAT(run.errors, HasSubstr("demo makes its own map and store"));
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(fs::is_empty(dir.path() / "tmp")) << option;
  }
}

}  // namespace
}  // namespace quarvik::testing
