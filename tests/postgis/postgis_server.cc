// SPDX-License-Identifier: MIT
#include "postgis/postgis_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>
#include <vector>

#include "apps/program_run.h"
#include "support/temp_dir.h"

namespace quarvik::testing {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

PostgisServer::PostgisServer() {
  // Under /tmp, so that the socket's path stays short and the server's own
  // user can reach it when the tests run as root.
  std::string pattern = "/tmp/quarvik-pg-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) {
    failure_ = "cannot make a folder for the server under /tmp";
    return;
  }
  folder_ = pattern;
  Watch();
  failure_ = Script("start " + folder_.string() + " --log-statements");
  if (!failure_.empty()) return;
  running_ = true;
  failure_ = Script("load " + folder_.string());
  password_ = Trimmed(TempDir::ReadFile((folder_ / "password").string()));
  if (failure_.empty() && password_.empty()) failure_ = "no password file";
}

PostgisServer::~PostgisServer() {
  if (running_) Stop();
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
  if (watcher_ > 0) {
    // The folder is gone: the watcher has nothing left to do.
    kill(watcher_, SIGTERM);
    while (waitpid(watcher_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

std::string PostgisServer::Script(const std::string& arguments_line) const {
  std::vector<std::string> arguments = {QUARVIK_SOURCE_DIR
                                        "/scripts/postgis.sh"};
  for (std::string& word : Words(arguments_line)) arguments.push_back(word);
  std::map<std::string, std::string> environment =
      CleanEnvironment(folder_.string());
  // runuser, for a server started by root, lives in sbin.
  environment["PATH"] = "/usr/sbin:/usr/bin:/sbin:/bin";
  const ProgramResult run =
      RunProgram("/bin/bash", arguments, environment, folder_.string());
  if (run.exit_status == 0) return "";
  return "scripts/postgis.sh " + arguments_line + " failed (" +
         std::to_string(run.exit_status) + "): " + run.out + run.err;
}

void PostgisServer::Watch() {
  // Not waited for: it ends by itself once this process has.
  const std::string script = QUARVIK_SOURCE_DIR "/scripts/postgis.sh";
  const std::string folder = folder_.string();
  const std::string owner = std::to_string(getpid());
  std::vector<std::string> words = {"/bin/bash", script, "watch", folder,
                                    owner};
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::string path = "PATH=/usr/sbin:/usr/bin:/sbin:/bin";
  char* envp[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", O_RDWR, 0);
  }
  // A session of its own, so that killing this test's process group (a
  // timeout) leaves it running.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t pid = 0;
  if (posix_spawn(&pid, "/bin/bash", &actions, &attributes, argv.data(),
                  envp) == 0) {
    watcher_ = pid;
  }
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
}

std::string PostgisServer::Connection() const {
  return "PG:host=" + (folder_ / "socket").string() +
         " dbname=quarvik2005 user=quarvik password=" + password_;
}

std::string PostgisServer::ServiceFile() const {
  return (folder_ / "pg_service.conf").string();
}

std::string PostgisServer::Log() const {
  return TempDir::ReadFile((folder_ / "data" / "server.log").string());
}

pid_t PostgisServer::MainProcess() const {
  std::ifstream in(folder_ / "data" / "postmaster.pid");
  long pid = 0;
  in >> pid;
  return static_cast<pid_t>(pid);
}

bool PostgisServer::Stop() {
  if (!running_) return true;
  running_ = !Script("stop " + folder_.string()).empty();
  return !running_;
}

}  // namespace quarvik::testing
