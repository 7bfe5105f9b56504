#include "command_line.h"

#include <iostream>

namespace quarvik::cli {
namespace {

// The arguments an ExtrasError names: its text after the colon.
std::string Extras(const std::string& what) {
  const size_t colon = what.find(':');
  if (colon == std::string::npos) return what;
  size_t start = colon + 1;
  while (start < what.size() && what[start] == ' ') ++start;
  return what.substr(start);
}

}  // namespace

CommandLine::CommandLine()
    : app_(
          "quarvik2005: hands map records to Morvane through the "
          "Quarvik2005ArcGIS component library, on the embedded map host",
          "quarvik2005") {
  app_.option_defaults()->always_capture_default(false);
  app_.add_option("--map", options_.map_path,
                  "map document (JSON); default: the bundled sample map");
  app_.add_option("--registry", options_.registry_path,
                  "settings store (regedit export file); default: "
                  "$QUARVIK2005_REGISTRY, else "
                  "$XDG_CONFIG_HOME/quarvik2005/registry.reg");
  app_.add_option("--locale", options_.locale,
                  "regional settings of this locale (e.g. da_DK); default: "
                  "LC_ALL, LC_NUMERIC or LANG");
  app_.add_flag("--json", options_.json, "print one JSON object");
  app_.add_option("--save", options_.save_path,
                  "write the map document back to FILE after the action");
  app_.add_option("--extension-state", options_.extension_state,
                  "the state the host gives the extension (default 1)");
  app_.require_subcommand(0, 1);
  app_.fallthrough();
}

CLI::App* CommandLine::Add(const std::string& name,
                           const std::string& description,
                           std::function<int()> run) {
  CLI::App* sub = app_.add_subcommand(name, description);
  subcommands_.push_back({sub, std::move(run)});
  return sub;
}

int CommandLine::Run(int argc, const char* const* argv) {
  try {
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app_.exit(help);  // the help of the command asked about
  } catch (const CLI::CallForAllHelp& help) {
    return app_.exit(help);
  } catch (const CLI::ExtrasError& error) {
    PrintError("unknown command or argument: " + Extras(error.what()));
    return kExitBadInput;
  } catch (const CLI::ParseError& error) {
    PrintError(error.what());
    return kExitBadInput;
  }
  for (const Subcommand& sub : subcommands_) {
    if (!sub.app->parsed()) continue;
    try {
      return sub.run();
    } catch (const BadInput& error) {
      PrintError(error.what());
      return kExitBadInput;
    }
  }
  std::string names;
  for (const Subcommand& sub : subcommands_) {
    names += (names.empty() ? "" : ", ") + sub.app->get_name();
  }
  PrintError("no command given (one of " + names + ")");
  return kExitBadInput;
}

void PrintError(const std::string& text) {
  std::cout.flush();
  std::cerr << "quarvik2005: " << text << '\n';
}

}  // namespace quarvik::cli
