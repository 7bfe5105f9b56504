// SPDX-License-Identifier: MIT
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
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quarvik::cli {

class MapHostChoice;

// Exit statuses.
inline constexpr int kExitHandedOff = 0;  // the activator was started
inline constexpr int kExitSuccess = 0;    // a command without an action
inline constexpr int kExitMemberFailed = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitNotHandedOff = 3;
// The action ran and its outcome was printed (it may have handed off), but
// the map could not be written back with --save.
inline constexpr int kExitSaveFailed = 4;

struct GlobalOptions {
  std::string map_path;       // empty: $QUARVIK2005_MAP, else no map
  std::string registry_path;  // empty: the default store
  std::string locale;         // empty: the user's locale from the environment
  bool json = false;
  bool quiet = false;          // -q: no warnings
  bool allow_network = false;  // --allow-network: layers may be remote
  std::string save_path;       // empty: the map document is not written back
  int32_t extension_state = 1;
  // --host: "embedded" or "qgis" (default $QUARVIK2005_HOST, else
  // "embedded"), and the host chosen, shared by the run's sessions.
  std::string host;
  std::shared_ptr<MapHostChoice> map_host;
};

// Bad input: printed as one line (with --json as one object
// {"error": {"kind", "message", "file", "path"}}), exit status 2, nothing
// written. `kind` says what was bad: "usage", "map", "store", "library",
// "save", "sandbox", or "internal" (an error no check foresaw, out of memory
// among them); `file` the file concerned and `path` the JSON path
// inside a map document ("" when they do not apply); "host" a map host that
// cannot start.
class BadInput : public std::runtime_error {
 public:
  explicit BadInput(const std::string& message, std::string kind = "usage",
                    std::string file = {}, std::string path = {})
      : std::runtime_error(message),
        kind_(std::move(kind)),
        file_(std::move(file)),
        path_(std::move(path)) {}
  const std::string& kind() const { return kind_; }
  const std::string& file() const { return file_; }
  const std::string& path() const { return path_; }

 private:
  std::string kind_;
  std::string file_;
  std::string path_;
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
  // bad usage (printed as one line), 0 after --help and --version.
  int Run(int argc, const char* const* argv);

 private:
  // The subcommand or option nearest to a mistyped `word`, or "".
  std::string Suggestion(const std::string& word) const;

  struct Subcommand {
    CLI::App* app;
    std::function<int()> run;
  };
  CLI::App app_;
  GlobalOptions options_;
  std::vector<Subcommand> subcommands_;
};

// The check of an option whose text reaches a document or a dialog: it must
// be UTF-8 (the library's text), else the command line is refused.
CLI::Validator Utf8Text();

// Prints one line "quarvik2005: TEXT" on standard error (OneLine).
void PrintError(const std::string& text);

// Reports bad input: the one line on standard error, or with --json the
// error object on standard output.
void PrintBadInput(const GlobalOptions& options, const BadInput& error);

// Prints "Warning: TEXT" on standard error unless -q was given.
void PrintWarning(const GlobalOptions& options, const std::string& text);

// The text as shown to the user: a path after ": " keeps one kind of
// separator (the backslashes the system joins its parts with become
// slashes when the path is a POSIX one).
std::string ShownText(std::string_view text);

// `text` for a line of plain output: each line break (CR LF, CR or LF) shown
// as the two characters \n, so every message stays on one line, and each run
// of more than 300 characters without a blank cut (platform::CutLongRuns),
// so that input echoed from anywhere stays readable.
std::string OneLine(std::string_view text);

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_COMMAND_LINE_H_
