// SPDX-License-Identifier: MIT
// Runs a program as a test's child process: an argument vector (no shell),
// an environment of the test's choosing, standard output and error caught;
// and waits for what a detached process it started leaves behind.
#ifndef QUARVIK_TESTS_APPS_PROGRAM_RUN_H_
#define QUARVIK_TESTS_APPS_PROGRAM_RUN_H_

#include <map>
#include <string>
#include <vector>

namespace quarvik::testing {

struct ProgramResult {
  int exit_status = -1;  // -1: the program did not end normally
  std::string out;
  std::string err;
};

// The null-terminated argument and environment vectors of a process to
// start (posix_spawn, execve), owning their text.
class ExecVectors {
 public:
  ExecVectors(std::string argv0, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& environment);
  // The vectors point into the object's own strings.
  ExecVectors(const ExecVectors&) = delete;
  ExecVectors& operator=(const ExecVectors&) = delete;

  char* const* argv() const { return argv_.data(); }
  char* const* envp() const { return envp_.data(); }

 private:
  std::vector<std::string> argv_text_;
  std::vector<std::string> env_text_;
  std::vector<char*> argv_;
  std::vector<char*> envp_;
};

// Runs `program` with `args` in `work_dir` with exactly `environment`, and
// waits for it. Output goes through files in `work_dir`. The program sees
// `argv0` as the name it was started by (empty: `program`).
ProgramResult RunProgram(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment,
                         const std::string& work_dir,
                         const std::string& argv0 = {});

// An environment with nothing of the test machine's own: a short PATH,
// `home` as the home folder, the C locale; and the map host under test
// (TestedHost), so that a program test runs on the host its run names.
std::map<std::string, std::string> CleanEnvironment(const std::string& home);

// The map host the program tests run quarvik2005 on: $QUARVIK2005_HOST of
// the test run ("" for the default, the embedded host). CTest runs the
// program suites once more with "qgis" where the QGIS host is built.
std::string TestedHost();
bool OnQgisHost();

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_APPS_PROGRAM_RUN_H_
