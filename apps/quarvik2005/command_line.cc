// SPDX-License-Identifier: MIT
#include "command_line.h"

#include <gdal.h>
#include <libxml/parser.h>
#include <libxml/xmlversion.h>
#include <ogr_api.h>
#include <ogr_srs_api.h>
#include <unicode/uversion.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <new>
#include <nlohmann/json.hpp>

#include "built_library.h"
#include "json_output.h"
#include "map_host_choice.h"
#include "platform/nearest_name.h"
#include "platform/text.h"

#ifndef QUARVIK_VERSION
// Declares the global options to CLI11, parses the arguments and runs the callback of the
// subcommand given, turning what it raises into a printed report and an exit status. Commands must
// be registered through Add before Run. Run fills options_ from the environment first, so that
// arguments override it, then checks the host name and creates the map host choice that commands
// reach through the options. Plain-text errors and warnings pass through OneLine and ShownText
// before they reach standard error.
#define QUARVIK_VERSION "unknown"
#endif

namespace quarvik::cli {
namespace {

// Whether `args` asks for JSON output (looked at when parsing failed before
// the flag was reached).
bool AsksForJson(int argc, const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // After "--" the parser takes the rest as plain arguments, so a later "--json" is not the
    // flag.
    if (arg == "--") break;
    if (arg == "--json") return true;
  }
  return false;
}

// `text` (a parse error) with each overlong argument it echoes cut to its
// first characters, so that the error stays one readable line.
std::string WithLongArgumentsCut(std::string text, int argc,
                                 const char* const* argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    // Skipping short arguments also skips an empty one, which find would match at every position.
    if (argument.size() <= platform::kQuotedInputLimit) continue;
    const std::string quoted = platform::QuotedInput(argument);
    // The search resumes behind the inserted text, so a replacement is not itself searched and
    // replaced again.
    for (size_t at = text.find(argument); at != std::string::npos;
         at = text.find(argument, at + quoted.size())) {
      text.replace(at, argument.size(), quoted);
    }
  }
  return text;
}

std::string Dotted(int major, int minor, int patch) {
  return std::to_string(major) + "." + std::to_string(minor) + "." +
         std::to_string(patch);
}

// The program's version and those of the libraries it runs on, as loaded.
std::string VersionText() {
  int major = 0, minor = 0, patch = 0;
  std::string text = std::string("quarvik2005 ") + QUARVIK_VERSION + "\n";
  text += std::string("GDAL ") + GDALVersionInfo("RELEASE_NAME");
  // GDAL can be built without GEOS; the call then returns false and the version text leaves GEOS
  // out.
  if (OGRGetGEOSVersion(&major, &minor, &patch)) {
    text += ", GEOS " + Dotted(major, minor, patch);
  }
  OSRGetPROJVersion(&major, &minor, &patch);
  text += ", PROJ " + Dotted(major, minor, patch);
  UVersionInfo icu;
  u_getVersion(icu);
  char icu_text[U_MAX_VERSION_STRING_LENGTH];
  u_versionToString(icu, icu_text);
  text += std::string(", ICU ") + icu_text;
  // "21004" is 2.10.4.
  const int xml = std::atoi(xmlParserVersion);
  // For 21004, 21004 / 10000 is 2, 210 % 100 is 10 and 21004 % 100 is 4. atoi stops at the first
  // character that is not a digit, so a suffix after the number is ignored.
  text += ", libxml2 " + Dotted(xml / 10000, xml / 100 % 100, xml % 100);
#ifdef QUARVIK_QGIS_VERSION
  text += ", QGIS " QUARVIK_QGIS_VERSION " (the plug-in)";
#endif
  return text;
}

}  // namespace

CommandLine::CommandLine()
    : app_(
          "quarvik2005: hands map records to Morvane through the "
          "Quarvik2005ArcGIS component library, on the embedded map host",
          "quarvik2005") {
  // This must come before the options are added, because CLI11 applies these defaults to options
  // created afterwards. The help therefore shows no captured values, and the descriptions name the
  // defaults in words.
  app_.option_defaults()->always_capture_default(false);
  app_.set_version_flag("--version", VersionText,
                        "print the version and those of the libraries it "
                        "runs on (GDAL, GEOS, PROJ, ICU, libxml2), and exit");
  app_.add_option("--map", options_.map_path,
                  "map document (JSON); default: $QUARVIK2005_MAP; the "
                  "actions and layers need one");
  app_.add_option("--registry", options_.registry_path,
                  "settings store (regedit export file); default: "
                  "$QUARVIK2005_REGISTRY, else "
                  "$XDG_CONFIG_HOME/quarvik2005/registry.reg");
  app_.add_option("--locale", options_.locale,
                  "regional settings of this locale (e.g. da_DK); default: "
                  "LC_ALL, LC_NUMERIC or LANG");
  app_.add_flag("--json", options_.json,
                "print one JSON object on standard output");
  app_.add_flag("-q,--quiet", options_.quiet, "no warnings on standard error");
  app_.add_option("--save", options_.save_path,
                  "write the map document back to FILE after the action");
  app_.add_flag("--allow-network", options_.allow_network,
                "open layers on network file systems (/vsicurl/, /vsis3/, "
                "...) and URLs; without it a map naming one is refused "
                "(database connections, PG:, are always allowed)");
  // default_str changes just the text in the help; the value used without the option is the one
  // options_ already holds.
  app_.add_option("--extension-state", options_.extension_state,
                  "the state the host gives the extension")
      ->default_str("1");
  app_.add_option("--host", options_.host,
                  MapHostChoice::QgisBuilt()
                      ? "the map host the actions run on: embedded (GDAL) or "
                        "qgis (QGIS's core, headless); default: "
                        "$QUARVIK2005_HOST, else embedded"
                      : "the map host the actions run on: embedded (this "
                        "build has no QGIS host); default: $QUARVIK2005_HOST, "
                        "else embedded")
      ->type_name("embedded|qgis");
  // Zero subcommands pass the parser so that Run can report the missing command itself, with the
  // list of names.
  app_.require_subcommand(0, 1);
  // Lets a global option follow the command, as in "section --json": what the subcommand does not
  // know is handed up to app_. Subcommands inherit this setting when they are created, so it has
  // to be set before Add is called.
  app_.fallthrough();
}

CLI::App* CommandLine::Add(const std::string& name,
                           const std::string& description,
                           std::function<int()> run) {
  CLI::App* sub = app_.add_subcommand(name, description);
  // The callback is kept here and not given to CLI11, so it runs after parsing has finished and
  // its exceptions do not reach the parse handlers in Run. The returned pointer, on which the
  // caller declares the command's own options, stays owned by app_.
  subcommands_.push_back({sub, std::move(run)});
  return sub;
}

std::string CommandLine::Suggestion(const std::string& word) const {
  std::vector<std::string> names;
  for (const Subcommand& sub : subcommands_) {
    names.push_back(sub.app->get_name());
    // Options are offered from the command actually given, not from the others, where the
    // suggested option might not be accepted.
    if (!sub.app->parsed()) continue;
    for (const CLI::Option* option : sub.app->get_options()) {
      for (const std::string& name : option->get_lnames()) {
        names.push_back("--" + name);
      }
    }
  }
  for (const CLI::Option* option : app_.get_options()) {
    for (const std::string& name : option->get_lnames()) {
      names.push_back("--" + name);
    }
  }
  // The views point into the strings of names, so nothing may be added to names from here on.
  const std::vector<std::string_view> views(names.begin(), names.end());
  return platform::NearestName(word, views, 1, platform::LetterCase::kExact);
}

int CommandLine::Run(int argc, const char* const* argv) {
  // Stored before parsing, so --map overwrites it. A variable that is set but empty leaves the
  // path empty, which ChosenMapPath treats as no map given.
  if (const char* map = std::getenv("QUARVIK2005_MAP")) {
    options_.map_path = map;
  }
  const char* host = std::getenv("QUARVIK2005_HOST");
  options_.host = host != nullptr && *host != '\0' ? host : kEmbeddedHost;
  try {
    // Help, version and ExtrasError all derive from ParseError, so their handlers must stand
    // before the general one; otherwise a request for help would be reported as bad input.
    app_.parse(argc, argv);
  } catch (const CLI::CallForHelp& help) {
    return app_.exit(help);  // the help of the command asked about
  } catch (const CLI::CallForAllHelp& help) {
    return app_.exit(help);
  } catch (const CLI::CallForVersion& version) {
    return app_.exit(version);
  } catch (const CLI::ExtrasError&) {
    options_.json = options_.json || AsksForJson(argc, argv);
    // The arguments no option or command took, in the order given.
    const std::vector<std::string> words = app_.remaining(true);
    std::string text = "unknown command or argument:";
    for (const std::string& word : words) text += " " + word;
    for (const std::string& word : words) {
      // The first word that has a close name supplies the suggestion and ends the loop, so the
      // message asks at most one question however many words were left over.
      const std::string suggestion = Suggestion(word);
      if (suggestion.empty()) continue;
      text += "; did you mean " + suggestion + "?";
      break;
    }
    PrintBadInput(options_, BadInput(WithLongArgumentsCut(text, argc, argv)));
    return kExitBadInput;
  } catch (const CLI::ParseError& error) {
    options_.json = options_.json || AsksForJson(argc, argv);
    PrintBadInput(options_,
                  BadInput(WithLongArgumentsCut(error.what(), argc, argv)));
    return kExitBadInput;
  }
  // The name may come from QUARVIK2005_HOST without passing the parser as an argument, so the
  // check stands here, where it covers both sources.
  if (options_.host != kEmbeddedHost && options_.host != kQgisHost) {
    PrintBadInput(options_,
                  BadInput("--host " + platform::QuotedInput(options_.host) +
                           ": expected embedded or qgis"));
    return kExitBadInput;
  }
  // Commands get this through ChosenHost, which raises BadInput when it is unset, so it must exist
  // before a callback runs. Being shared, it stays the same object in copies of the options, such
  // as the one HostSession keeps.
  options_.map_host = std::make_shared<MapHostChoice>(options_.host);
  // The parser lets at most one subcommand through, and every path for a parsed one returns.
  // Passing the end of the loop therefore means that no command was given.
  for (const Subcommand& sub : subcommands_) {
    if (!sub.app->parsed()) continue;
    // Only the section changes the map (its buffer outline and its
    // selection); demo refuses --save on its own.
    const std::string& name = sub.app->get_name();
    if (!options_.save_path.empty() && name != "section" && name != "demo") {
      PrintBadInput(
          options_,
          BadInput("--save " + platform::CutInput(options_.save_path) + ": " +
                       name +
                       " changes nothing in the map, so there is "
                       "nothing to write back (only section does: "
                       "its buffer outline and its selection)",
                   "save", options_.save_path));
      return kExitBadInput;
    }
    try {
      // The callback's own status becomes the exit status. The handlers go from specific to
      // general: BadInput keeps its kind, file and path, LoadError is converted by
      // LibraryBadInput, and the rest is reported as kind "internal". All of them return
      // kExitBadInput.
      return sub.run();
    } catch (const BadInput& error) {
      // A check deep in a command may echo an argument whole.
      PrintBadInput(options_,
                    BadInput(WithLongArgumentsCut(error.what(), argc, argv),
                             error.kind(), error.file(), error.path()));
      return kExitBadInput;
    } catch (const client::LoadError& error) {
      PrintBadInput(options_, LibraryBadInput(error));
      return kExitBadInput;
    } catch (const std::bad_alloc&) {
      // Nothing escapes the program's edge as a crash.
      PrintBadInput(options_, BadInput("out of memory", "internal"));
      return kExitBadInput;
    } catch (const std::exception& error) {
      PrintBadInput(options_, BadInput(error.what(), "internal"));
      return kExitBadInput;
    } catch (...) {
      PrintBadInput(options_,
                    BadInput("an unknown error ended the command", "internal"));
      return kExitBadInput;
    }
  }
  std::string names;
  for (const Subcommand& sub : subcommands_) {
    names += (names.empty() ? "" : ", ") + sub.app->get_name();
  }
  PrintBadInput(options_, BadInput("no command given (one of " + names + ")"));
  return kExitBadInput;
}

CLI::Validator Utf8Text() {
  // CLI11 takes an empty return as acceptance and any other text as the error message, which then
  // arrives in Run as a parse error.
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (platform::IsValidUtf8(text)) return {};
        return "the text is not UTF-8 (give it in the terminal's UTF-8 "
               "encoding)";
      },
      "", "UTF-8");
}

void PrintError(const std::string& text) {
  // Standard output is buffered apart from standard error; flushing it first keeps earlier output
  // ahead of the error when both go to one terminal.
  std::cout.flush();
  std::cerr << "quarvik2005: " << ShownText(OneLine(text)) << '\n';
}

void PrintBadInput(const GlobalOptions& options, const BadInput& error) {
  if (!options.json) {
    PrintError(error.what());
    return;
  }
  // Empty text stands for "not given" in BadInput and becomes null in the object, so a reader need
  // not test for empty strings.
  const auto optional = [](const std::string& text) {
    return text.empty() ? nlohmann::ordered_json(nullptr)
                        : nlohmann::ordered_json(text);
  };
  PrintJsonLine({{"error",
                  {{"kind", error.kind()},
                   {"message", platform::CutLongRuns(error.what())},
                   {"file", optional(platform::CutInput(error.file()))},
                   {"path", optional(error.path())}}}});
}

void PrintWarning(const GlobalOptions& options, const std::string& text) {
  // Quiet holds back warnings alone; PrintError does not look at it.
  if (options.quiet) return;
  std::cout.flush();
  std::cerr << "Warning: " << ShownText(OneLine(text)) << '\n' << std::flush;
}

std::string ShownText(std::string_view text) {
  std::string shown(text);
  // A POSIX path follows ": "; the parts the system added to it are joined
  // by backslashes.
  const size_t at = shown.find(": /");
  // Everything from the first ": /" to the end is converted: "not found: /data\maps\a.json"
  // becomes "not found: /data/maps/a.json". Backslashes before that point stay, and text without
  // ": /" is returned unchanged.
  if (at != std::string::npos) {
    std::replace(shown.begin() + static_cast<std::ptrdiff_t>(at), shown.end(),
                 '\\', '/');
  }
  return shown;
}

std::string OneLine(std::string_view text) {
  const std::string cut = platform::CutLongRuns(text);
  // The view now refers to cut, which must therefore live until the loop is done.
  text = cut;
  std::string line;
  line.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c != '\r' && c != '\n') {
      line += c;
      continue;
    }
    // A carriage return followed by a line feed counts as one break, so both are consumed and one
    // mark is written. The length test comes first so that a final carriage return does not read
    // past the end.
    if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    line += "\\n";
  }
  return line;
}

}  // namespace quarvik::cli
