// Runs a program as a test's child process: an argument vector (no shell),
// an environment of the test's choosing, standard output and error caught.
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

// Runs `program` with `args` in `work_dir` with exactly `environment`, and
// waits for it. Output goes through files in `work_dir`.
ProgramResult RunProgram(const std::string& program,
                         const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& environment,
                         const std::string& work_dir);

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_APPS_PROGRAM_RUN_H_
