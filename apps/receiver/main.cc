// Tondrake.Exe for the demo and the end-to-end tests: started with one word
// after a hand-off, it checks and keeps the installation's work file and
// prints what Morvane is asked to open (also to Received/receiver.log, since
// the host starts it detached). With QUARVIK_RECEIVER_QUIET set to a
// non-empty text it writes the log only: a program that reads the log (the
// demo) keeps its own output in order.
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
  const char* quiet = std::getenv("QUARVIK_RECEIVER_QUIET");
  if (quiet == nullptr || *quiet == '\0') {
    std::cout << outcome.report << std::flush;
  }
  return outcome.exit_status;
}
