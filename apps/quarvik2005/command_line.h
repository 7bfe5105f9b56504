// The command line of quarvik2005: its global options, the exit statuses,
// and the table of subcommands.
//
// Each subcommand lives in a file of its own that defines one function
// `void AddNameCommand(CommandLine& cli)` (declared in commands.h, called
// once in main.cc). It adds its CLI11 subcommand with Add() and gives the
// function that runs it; that function returns the exit status.
#ifndef QUARVIK_APPS_QUARVIK2005_COMMAND_LINE_H_
#define QUARVIK_APPS_QUARVIK2005_COMMAND_LINE_H_

#include <CLI/CLI.hpp>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvik::cli {

// Exit statuses.
inline constexpr int kExitHandedOff = 0;  // the activator was started
inline constexpr int kExitSuccess = 0;    // a command without an action
inline constexpr int kExitMemberFailed = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitNotHandedOff = 3;

struct GlobalOptions {
  std::string map_path;       // empty: the bundled sample map
  std::string registry_path;  // empty: the default store
  std::string locale;         // empty: the user's locale from the environment
  bool json = false;
  std::string save_path;  // empty: the map document is not written back
  int32_t extension_state = 1;
};

// Bad input: printed as one line, exit status 2, nothing written.
class BadInput : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class CommandLine {
 public:
  CommandLine();

  CLI::App& app() { return app_; }
  // The global options as parsed (read them when the command runs).
  const GlobalOptions& options() const { return options_; }

  // Adds subcommand `name`; `run` gives the exit status when it is chosen.
  // BadInput raised by `run` is printed and gives status 2.
  CLI::App* Add(const std::string& name, const std::string& description,
                std::function<int()> run);

  // Parses `argv` and runs the chosen subcommand: its exit status, or 2 for
  // bad usage (printed as one line), 0 after --help.
  int Run(int argc, const char* const* argv);

 private:
  struct Subcommand {
    CLI::App* app;
    std::function<int()> run;
  };
  CLI::App app_;
  GlobalOptions options_;
  std::vector<Subcommand> subcommands_;
};

// Prints one line "quarvik2005: TEXT" on standard error.
void PrintError(const std::string& text);

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_COMMAND_LINE_H_
