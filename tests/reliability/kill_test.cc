// SPDX-License-Identifier: MIT
// A kill at any moment of a large export: `quarvik2005 selection` saving
// QUARVIK_KILL_FEATURES selected features (default 100,000) is killed with
// SIGKILL at a random moment of its run, QUARVIK_KILL_COUNT times (default
// 8). After each kill the work file is still the previous document, byte for
// byte, or (a kill after the rename) the complete new one; the next run that is
// not killed hands off the complete export and leaves nothing else in the Work
// folder (the temporary files of the killed runs included).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ogrsf_frmts.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace quarvik::testing {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr char kPrevious[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n"
    " <Form FormPage=\"previous\"/>\r\n</Kalvex>\r\n";

long EnvNumber(const char* name, long fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atol(text) : fallback;
}

// `count` points with com, job and bor through OGR's GeoPackage driver.
void WritePoints(const std::string& path, long count) {
  GDALAllRegister();
  GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
  ASSERT_NE(driver, nullptr);
  GDALDataset* data =
      driver->Create(path.c_str(), 0, 0, 0, GDT_Unknown, nullptr);
  ASSERT_NE(data, nullptr);
  OGRLayer* layer = data->CreateLayer("borings", nullptr, wkbPoint, nullptr);
  ASSERT_NE(layer, nullptr);
  for (const char* name : {"com", "job", "bor"}) {
    OGRFieldDefn field(name, OFTString);
    ASSERT_EQ(layer->CreateField(&field), OGRERR_NONE);
  }
  ASSERT_EQ(layer->StartTransaction(), OGRERR_NONE);
  for (long i = 1; i <= count; ++i) {
    OGRFeature feature(layer->GetLayerDefn());
    const std::string n = std::to_string(i);
    feature.SetField("com", ("C" + n).c_str());
    feature.SetField("job", ("J" + n).c_str());
    feature.SetField("bor", ("B\xC3\x98" + n).c_str());
    OGRPoint point(static_cast<double>(i % 1000),
                   static_cast<double>(i / 1000));
    feature.SetGeometry(&point);
    ASSERT_EQ(layer->CreateFeature(&feature), OGRERR_NONE);
  }
  ASSERT_EQ(layer->CommitTransaction(), OGRERR_NONE);
  GDALClose(data);
}

pid_t StartExport(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null",
                                   O_WRONLY, 0);
  std::vector<std::string> environment = {"PATH=/usr/bin:/bin", "LC_ALL=C",
                                          "HOME=/nonexistent"};
  std::vector<char*> envp;
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = -1;
  const int error =
      posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int WaitFor(pid_t pid, bool* killed) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  *killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> WorkEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST(ReliabilityKill, KillsDuringALargeExportLeaveThePreviousDocument) {
  const long features = EnvNumber("QUARVIK_KILL_FEATURES", 100000);
  const long kills = EnvNumber("QUARVIK_KILL_COUNT", 8);
  TempDir dir;
  const std::string root = dir.Sub("root");
  const std::string work = root + "/Work";
  fs::create_directories(work);
  const std::string activator =
      dir.WriteFile("root/bin/Tondrake.Exe", "#!/bin/sh\nexit 0\n");
  fs::permissions(activator, fs::perms::owner_all);
  const std::string store = dir.WriteFile(
      "store.reg",
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n\"Path\"=\"" +
          root + "\"\r\n");
  WritePoints(dir.Sub("borings.gpkg"), features);
  std::string map =
      R"({"maps": [{"extent": [0, 0, 1000, 1000], "layers": [{"name": )"
      R"("Borings", "source": "borings.gpkg", "selection": [)";
  for (long id = 1; id <= features; ++id) {
    if (id > 1) map += ',';
    map += std::to_string(id);
  }
  map += "]}]}]}";
  const std::string map_path = dir.WriteFile("map.json", map);
  const std::vector<std::string> args = {QUARVIK2005_PATH, "--map", map_path,
                                         "--registry",     store,   "-q",
                                         "selection"};
  const std::string work_file = work + "/Quarvik2005.shl";

  // One run to the end: how long an export takes, and what it writes.
  dir.WriteFile("root/Work/Quarvik2005.shl", kPrevious);
  auto begun = Clock::now();
  bool killed = false;
  ASSERT_EQ(WaitFor(StartExport(args), &killed), 0);
  const double seconds =
      std::chrono::duration<double>(Clock::now() - begun).count();
  const std::string complete = TempDir::ReadFile(work_file);
  ASSERT_TRUE(complete.ends_with("</Kalvex>\r\n"));
  ASSERT_EQ(WorkEntries(work), std::vector<std::string>{"Quarvik2005.shl"});

  std::mt19937_64 random(EnvNumber("QUARVIK_KILL_SEED", 2005));
  std::uniform_real_distribution<double> moment(0.02, 0.98);
  int during_write = 0;
  int before_rename = 0;
  int after_rename = 0;
  dir.WriteFile("root/Work/Quarvik2005.shl", kPrevious);
  for (long k = 0; k < kills; ++k) {
    SCOPED_TRACE("kill " + std::to_string(k + 1));
    const pid_t pid = StartExport(args);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(
        std::chrono::duration<double>(moment(random) * seconds));
    ::kill(pid, SIGKILL);
    WaitFor(pid, &killed);
    if (!killed) continue;  // it had finished first
    // Killed before its document replaced the work file, or after (while
    // it started the activator or ended): never anything in between.
    const std::string bytes = TempDir::ReadFile(work_file);
    if (bytes == complete) {
      ++after_rename;
      dir.WriteFile("root/Work/Quarvik2005.shl", kPrevious);
    } else {
      EXPECT_EQ(bytes, kPrevious);
      ++before_rename;
    }
    if (WorkEntries(work).size() > 1) ++during_write;
  }

  // The next run to the end: the export complete, nothing else left.
  ASSERT_EQ(WaitFor(StartExport(args), &killed), 0);
  EXPECT_EQ(TempDir::ReadFile(work_file), complete);
  EXPECT_EQ(WorkEntries(work), std::vector<std::string>{"Quarvik2005.shl"});
  std::cout << "kill: features=" << features << " kills=" << kills
            << " previous_kept=" << before_rename
            << " complete_kept=" << after_rename
            << " during_write=" << during_write << " export_seconds=" << seconds
            << " document_bytes=" << complete.size() << std::endl;
}

}  // namespace
}  // namespace quarvik::testing
