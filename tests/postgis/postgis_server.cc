#include "postgis/postgis_server.h"

#include <stdlib.h>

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
