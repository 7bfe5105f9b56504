// SPDX-License-Identifier: MIT
// Tondrake.Exe for the demo and the end-to-end tests: started with one word
// after a hand-off, it checks and keeps the installation's work file and
// writes what Morvane is asked to open to Received/receiver.log. It never
// writes to standard output (the host's output is the host's own); the
// account also goes to standard error when that is a terminal, or when
// QUARVIK_RECEIVER_VERBOSE is set to a non-empty text. QUARVIK_RECEIVER_QUIET
// set to a non-empty text keeps it to the log in every case: a program that
// reads the log (the demo) keeps its own output in order. A request that
// cannot be kept is told on standard error in every case.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include "receiver/receiver.h"

namespace {

// Where this program was started from. The path it was started by comes
// first, so that a symbolic link installed as root/bin/Tondrake.Exe finds
// its own installation rather than the built binary's folder.
std::filesystem::path ProgramPath(const char* argv0) {
  const std::string started = argv0 == nullptr ? "" : argv0;
  std::error_code error;
  if (started.find('/') != std::string::npos) {
    return std::filesystem::absolute(started, error).lexically_normal();
  }
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

}  // namespace

int main(int argc, char** argv) {
  const std::filesystem::path program =
      ProgramPath(argc > 0 ? argv[0] : nullptr);
  if (program.empty()) {
    std::cerr << "Tondrake.Exe: cannot tell where this program lies\n";
    return quarvik::receiver::kRejected;
  }
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0),
                                           argv + argc);
  const quarvik::receiver::ReceiveOutcome outcome = quarvik::receiver::Receive(
      quarvik::receiver::InstallRootOf(program), arguments);
  const auto set = [](const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
  };
  if (!set("QUARVIK_RECEIVER_QUIET") &&
      (set("QUARVIK_RECEIVER_VERBOSE") || ::isatty(STDERR_FILENO) == 1)) {
    std::cerr << outcome.report << std::flush;
  } else if (!outcome.failure.empty()) {
    std::cerr << "Tondrake.Exe: " << outcome.failure << "\n" << std::flush;
  }
  return outcome.exit_status;
}
