// End to end: the quarvik2005 program runs the hotlink on a map, data, store
// and activator written by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "hotlink_fixture.h"
#include "support/temp_dir.h"

namespace quarvik::hotlink::testing {
namespace {

using ::quarvik::testing::TempDir;

struct ProgramRun {
  int exit_status = -1;
  std::string out;
};

// Runs the program with `arguments` (an argument vector, no shell) and a
// small fixed environment; collects its standard output.
ProgramRun RunProgram(const std::vector<std::string>& arguments,
                      const std::string& home) {
  std::vector<char*> argv;
  std::string program = QUARVIK2005_BINARY;
  argv.push_back(program.data());
  std::vector<std::string> args = arguments;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "HOME=" + home,
                                          "LC_ALL=C"};
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                  argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_fds[1]);
  ProgramRun run;
  if (spawned != 0) {
    close(pipe_fds[0]);
    return run;
  }
  char buffer[4096];
  ssize_t n;
  while ((n = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
    run.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipe_fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  run.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// The activator is started detached: wait until it has written its file.
std::string WaitForFile(const std::string& path) {
  for (int i = 0; i < 200; ++i) {
    if (std::filesystem::exists(path)) {
      const std::string text = TempDir::ReadFile(path);
      if (text.find('\n') != std::string::npos) return text;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return {};
}

class HotlinkCliTest : public ::testing::Test {
 protected:
  HotlinkCliTest() : root_(dir_.Sub("install root")) {
    std::filesystem::create_directories(root_ + "/Work");
    // The activator records how many arguments it got and the first one.
    const std::string script =
        dir_.WriteFile("install root/bin/Tondrake.Exe",
                       "#!/bin/sh\nprintf '%s\\n%s\\n' \"$#\" \"$1\" > \"" +
                           dir_.Sub("activator.txt") + ".part\"\nmv \"" +
                           dir_.Sub("activator.txt") + ".part\" \"" +
                           dir_.Sub("activator.txt") + "\"\n");
    chmod(script.c_str(), 0755);
    dir_.WriteFile("registry.reg",
                   "Windows Registry Editor Version 5.00\r\n\r\n"
                   "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n"
                   "\"Path\"=\"" +
                       root_ + "\"\r\n");
    dir_.WriteFile(
        "data/borings.geojson",
        FeatureCollection({Feature(R"("BOREHOLENO": "100.  1", "DEPTH": 12.5)",
                                   PointGeometry(100, 700)),
                           Feature(R"("BOREHOLENO": "200.  2", "DEPTH": 3)",
                                   PointGeometry(600, 200))}));
    dir_.WriteFile("data/Borings.lqp",
                   "SQLDetail=\"boreholeno='&boreholeno' and d=&DEPTH\"\r\n"
                   "DB=\"jupiter\"\r\nFormPage=\"198\"\r\n"
                   "FormRelation=\"1301\"\r\n");
    dir_.WriteFile(
        "map.json",
        R"({"device": {"width": 1000, "height": 800}, "activeView": "map",
            "focusMap": 0, "maps": [{"name": "Layers",
            "extent": [0, 0, 1000, 800], "layers": [
            {"name": "Borings", "source": "data/borings.geojson"}]}]})");
  }

  ProgramRun Hotlink(const std::vector<std::string>& press, bool json = false) {
    std::vector<std::string> arguments = {
        "--map",      dir_.Sub("map.json"),
        "--registry", dir_.Sub("registry.reg"),
        "--locale",   "da_DK"};
    if (json) arguments.push_back("--json");
    arguments.push_back("hotlink");
    arguments.insert(arguments.end(), press.begin(), press.end());
    return RunProgram(arguments, dir_.path().string());
  }

  std::string WorkFileNative() const { return root_ + "/Work/Quarvik2005.shl"; }

  TempDir dir_;
  std::string root_;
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
  EXPECT_EQ(document,
            "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n"
            "<Kalvex>\r\n"
            " <DB DB=\"JUPITER\"/>\r\n"
            " <Form FormPage=\"198\" FormRelation=\"1301\" "
            "FormWhere=\"BOREHOLENO='100.  1' AND D=12,5\"/>\r\n"
            "</Kalvex>\r\n");
  EXPECT_EQ(ParsedFormWhere(document), "BOREHOLENO='100.  1' AND D=12,5");
  EXPECT_EQ(WaitForFile(dir_.Sub("activator.txt")), "1\nKalvex\n");
}

TEST_F(HotlinkCliTest, JsonOutcomeNamesArgumentAndWorkFile) {
  const ProgramRun run = Hotlink({"85", "85"}, /*json=*/true);
  EXPECT_EQ(run.exit_status, 0) << run.out;
  const auto outcome = nlohmann::json::parse(run.out);
  EXPECT_EQ(outcome["messages"], nlohmann::json::array());
  EXPECT_EQ(outcome["status"], "Found something in layer 'Borings'");
  EXPECT_EQ(outcome["handedOff"], true);
  EXPECT_EQ(outcome["argument"], "Kalvex");
  EXPECT_EQ(outcome["workFile"], root_ + "\\Work\\Quarvik2005.shl");
  EXPECT_EQ(WaitForFile(dir_.Sub("activator.txt")), "1\nKalvex\n");
}

TEST_F(HotlinkCliTest, PressAwayFromEveryFeatureFindsNothing) {
  const ProgramRun run = Hotlink({"400", "400"});
  EXPECT_EQ(run.exit_status, 3) << run.out;
  EXPECT_NE(run.out.find("status: Nothing found.\n"), std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("handed off"), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(WorkFileNative()));
}

TEST_F(HotlinkCliTest, RightButtonOnlyClearsTheStatus) {
  const ProgramRun run = Hotlink({"85", "85", "--button", "2"}, /*json=*/true);
  EXPECT_EQ(run.exit_status, 3) << run.out;
  const auto outcome = nlohmann::json::parse(run.out);
  EXPECT_EQ(outcome["status"], "");
  EXPECT_EQ(outcome["handedOff"], false);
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
