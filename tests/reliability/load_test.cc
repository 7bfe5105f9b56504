// SPDX-License-Identifier: MIT
// Load: two processes hand off selections into one installation at the same
// time, each starting the real activator (the sample receiver) per hand-off,
// while a third reads the work file without pause. Every read is a complete
// document; the receivers' inbox holds one complete copy per start. A
// hand-off overwritten by the next before any reader saw it is the nature of
// the protocol (one work file, replaced whole): the test counts them.
//
// QUARVIK_LOAD_COUNT (default 1000) sets the hand-offs per writer.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <regex>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/wait.h"

extern char** environ;

namespace quarvik::testing {
namespace {

namespace fs = std::filesystem;

constexpr char kPrevious[] =
    "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\r\n<Kalvex>\r\n"
    " <Form FormPage=\"previous\"/>\r\n</Kalvex>\r\n";

// Starts `program` with `args`, standard output to `out`; returns its id.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& out) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& a : args)
    argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

int Wait(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The number after "name=" in `text`; -1 when absent.
long Figure(const std::string& text, const std::string& name) {
  std::smatch match;
  if (!std::regex_search(text, match, std::regex(name + "=(\\d+)"))) return -1;
  return std::stol(match[1]);
}

TEST(ReliabilityLoad, TwoWritersAndAReaderOnOneInstallation) {
  const char* count_text = std::getenv("QUARVIK_LOAD_COUNT");
  const long count = count_text ? std::atol(count_text) : 1000;
  ASSERT_GT(count, 0);
  TempDir dir;
  const std::string root = dir.Sub("Morvane Suite");
  fs::create_directories(root + "/Work");
  fs::create_directories(root + "/bin");
  fs::create_symlink(QUARVIK_RECEIVER, root + "/bin/Tondrake.Exe");
  dir.WriteFile("Morvane Suite/Work/Quarvik2005.shl", kPrevious);
  dir.WriteFile(
      "data/borings.geojson",
      "{\"type\": \"FeatureCollection\", \"features\": ["
      "{\"type\": \"Feature\", \"id\": 1, \"properties\": {\"com\": \"C1\", "
      "\"job\": \"J1\", \"bor\": \"B1\"}, \"geometry\": {\"type\": "
      "\"Point\", \"coordinates\": [1, 1]}},"
      "{\"type\": \"Feature\", \"id\": 2, \"properties\": {\"com\": \"C2\", "
      "\"job\": \"J2\", \"bor\": \"B\\u00d8\"}, \"geometry\": {\"type\": "
      "\"Point\", \"coordinates\": [2, 2]}}]}");
  const std::string map = dir.WriteFile(
      "map.json",
      "{\"maps\": [{\"layers\": [{\"name\": \"Borings\", \"source\": "
      "\"data/borings.geojson\", \"selection\": [1, 2]}]}]}");
  const std::string stop = dir.Sub("stop");
  const std::string work_file = root + "/Work/Quarvik2005.shl";

  const auto started = std::chrono::steady_clock::now();
  const pid_t reader =
      Spawn(QUARVIK_LOAD_READER, {work_file, stop}, dir.Sub("reader.out"));
  ASSERT_GT(reader, 0);
  const pid_t first =
      Spawn(QUARVIK_LOAD_HAND_OFF, {root, map, "1", std::to_string(count)},
            dir.Sub("first.out"));
  const pid_t second =
      Spawn(QUARVIK_LOAD_HAND_OFF, {root, map, "100001", std::to_string(count)},
            dir.Sub("second.out"));
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_EQ(Wait(first), 0);
  EXPECT_EQ(Wait(second), 0);
  const double writing =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started)
          .count();

  // The receivers run detached; each logs its report last, once its copy is
  // kept under its final name (".rejected" included). Once every start has
  // logged, none is left running and the inbox holds all there will be.
  const fs::path inbox = root + "/Received";
  const std::string log_path = (inbox / "receiver.log").string();
  WaitUntil(
      [&] {
        const std::string log = TempDir::ReadFile(log_path);
        long reports = 0;
        for (size_t at = log.find("request "); at != std::string::npos;
             at = log.find("request ", at + 1)) {
          ++reports;
        }
        return reports >= 2 * count && log.ends_with("\n\n");
      },
      std::chrono::seconds(120));
  dir.WriteFile("stop", "");
  EXPECT_EQ(Wait(reader), 0);

  const std::string first_out = TempDir::ReadFile(dir.Sub("first.out"));
  const std::string second_out = TempDir::ReadFile(dir.Sub("second.out"));
  const std::string reader_out = TempDir::ReadFile(dir.Sub("reader.out"));
  EXPECT_EQ(Figure(first_out, "handed_off"), count) << first_out;
  EXPECT_EQ(Figure(second_out, "handed_off"), count) << second_out;
  EXPECT_EQ(Figure(first_out, "messages"), 0) << first_out;
  EXPECT_EQ(Figure(second_out, "messages"), 0) << second_out;

  const long reads = Figure(reader_out, "reads");
  EXPECT_GT(reads, 0) << reader_out;
  EXPECT_EQ(Figure(reader_out, "torn"), 0) << reader_out;
  const long distinct = Figure(reader_out, "distinct");

  // One kept copy per start, each complete, none refused by the receiver.
  long kept = 0;
  long rejected = 0;
  for (const auto& entry : fs::directory_iterator(inbox)) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() != ".xml") continue;
    ++kept;
    if (name.find(".rejected.") != std::string::npos) ++rejected;
    const std::string bytes = TempDir::ReadFile(entry.path().string());
    EXPECT_TRUE(bytes.ends_with("</Kalvex>\r\n") &&
                bytes.find("SelectionId=\"") != std::string::npos)
        << name;
  }
  EXPECT_EQ(kept, 2 * count);
  EXPECT_EQ(rejected, 0);
  // Nothing of the writers' own is left in Work.
  long work_entries = 0;
  for (const auto& entry : fs::directory_iterator(root + "/Work")) {
    (void)entry;
    ++work_entries;
  }
  EXPECT_EQ(work_entries, 1);

  const long unseen = 2 * count - distinct;
  std::cout << "load: writers=2 hand_offs=" << 2 * count
            << " seconds=" << writing << " reads=" << reads
            << " distinct_seen=" << distinct << " overwritten_unseen=" << unseen
            << " inbox_copies=" << kept << std::endl;
  RecordProperty("hand_offs", static_cast<int>(2 * count));
  RecordProperty("reads", static_cast<int>(reads));
  RecordProperty("overwritten_unseen", static_cast<int>(unseen));
}

}  // namespace
}  // namespace quarvik::testing
