// SPDX-License-Identifier: MIT
#include "program_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <utility>

namespace quarvik::testing {
namespace {

// Starts a program as a child process, waits for it and returns its exit status with the text it
// wrote. RunProgram builds the argument and environment vectors, sends both output streams to
// files in the work folder, and reads them back with Slurp once the child has ended. Files hold
// output of any length, so no pipe has to be drained while waiting.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

ExecVectors::ExecVectors(
    std::string argv0, const std::vector<std::string>& args,
    const std::map<std::string, std::string>& environment) {
  argv_text_.push_back(std::move(argv0));
  argv_text_.insert(argv_text_.end(), args.begin(), args.end());
  // Pointers are taken only after the last string is in place: a growing vector moves its strings,
  // and a short string keeps its characters inside itself.
  for (std::string& arg : argv_text_) argv_.push_back(arg.data());
  argv_.push_back(nullptr);
  for (const auto& [name, value] : environment) {
    env_text_.push_back(name + "=" + value);
  }
  for (std::string& entry : env_text_) envp_.push_back(entry.data());
  envp_.push_back(nullptr);
}

ProgramResult RunProgram(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment,
                         const std::string& work_dir,
                         const std::string& argv0) {
  const std::string out_path = work_dir + "/.program-stdout";
  const std::string err_path = work_dir + "/.program-stderr";

  const ExecVectors vectors(argv0.empty() ? program : argv0, args, environment);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order added. The opens come before the folder change, so a relative
  // work_dir means the same folder here as in Slurp below.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
                                   O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_path.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The child starts in the work folder, so relative paths are the test's.
  posix_spawn_file_actions_addchdir_np(&actions, work_dir.c_str());
  ProgramResult result;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                                  vectors.argv(), vectors.envp());
  posix_spawn_file_actions_destroy(&actions);
  // A failed start keeps the default result: status -1 and empty texts.
  if (spawned != 0) return result;
  int status = 0;
  pid_t waited = -1;
  // A signal can interrupt the wait without the child having ended, so EINTR tries again.
  do {
    waited = waitpid(pid, &status, 0);
  } while (waited < 0 && errno == EINTR);
  // A child killed by a signal has no exit code and keeps -1, but its output is still collected.
  if (waited == pid && WIFEXITED(status)) {
    result.exit_status = WEXITSTATUS(status);
  }
  result.out = Slurp(out_path);
  result.err = Slurp(err_path);
  unlink(out_path.c_str());
  unlink(err_path.c_str());
  return result;
}

std::map<std::string, std::string> CleanEnvironment(const std::string& home) {
  std::map<std::string, std::string> environment = {
      {"PATH", "/usr/bin:/bin"}, {"HOME", home}, {"LC_ALL", "C"}};
  const std::string host = TestedHost();
  // An unset host adds no variable, rather than an empty one.
  if (!host.empty()) environment["QUARVIK2005_HOST"] = host;
  return environment;
}

std::string TestedHost() {
  const char* host = std::getenv("QUARVIK2005_HOST");
  return host == nullptr ? std::string() : std::string(host);
}

bool OnQgisHost() { return TestedHost() == "qgis"; }

}  // namespace quarvik::testing
