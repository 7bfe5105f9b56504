// SPDX-License-Identifier: MIT
#include "action_session.h"

#include <gdal.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "built_library.h"
#include "client/component_loader.h"
#include "host/host.h"
#include "host/layer_check.h"
#include "host_platform.h"
#include "json_output.h"
#include "library/classes.h"
#include "library/entry_points.h"
#include "library/interfaces.h"
#include "map_host_choice.h"
#include "platform/diagnostics.h"
#include "platform/error.h"
#include "platform/text.h"
#include "save_target.h"

namespace quarvik::cli {
namespace {

// A selection of more features than this shows progress on a terminal.
constexpr int64_t kProgressMinFeatures = 100000;

using Json = nlohmann::ordered_json;

nlohmann::ordered_json OptionalText(const std::optional<std::string>& text) {
  return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

void PrintOutcome(const GlobalOptions& options, const ActionOutcome& outcome) {
  if (options.json) {
    nlohmann::ordered_json object = {
        {"messages", outcome.messages},
        {"status", outcome.status},
        {"handedOff", outcome.argument.has_value()},
        {"argument", OptionalText(outcome.argument)},
        {"workFile", OptionalText(outcome.work_file)},
        {"workFileNative", outcome.work_file
                               ? Json(ShownPath(*outcome.work_file))
                               : Json(nullptr)},
    };
    if (outcome.selected) object["selected"] = *outcome.selected;
    if (outcome.failure) {
      object["error"] = {{"member", outcome.failure->member},
                         {"number", outcome.failure->number},
                         {"source", outcome.failure->source},
                         {"description", outcome.failure->description}};
    }
    PrintJsonLine(object);
  } else {
    // The messages were printed as they were shown.
    if (!outcome.status.empty()) {
      std::cout << "status: " << OneLine(outcome.status) << '\n';
    }
    if (outcome.selected) {
      std::cout << "selected: " << *outcome.selected
                << (*outcome.selected == 1 ? " feature" : " features") << '\n';
    }
    if (outcome.argument) {
      std::cout << "handed off: " << *outcome.argument << '\n';
    }
    std::cout.flush();
  }
  if (outcome.failure) PrintFailure(*outcome.failure);
}

// Says which part of the installation an action did not find, as the QGIS
// plug-in does (client/install_diagnosis.h).
void DiagnoseInstallation(HostSession& host) {
  if (const auto d = client::InstallDiagnostic(
          host.platform(), host.loader().library().InstallFinding(),
          host.platform().store_path())) {
    PrintWarning(host.options(), platform::DiagnosticText(*d));
  }
}

// One warning when not one feature layer of the focus map opens
// (host/layer_check.h): at an action's press, and where every layer is
// shown.
void WarnIfNoLayerOpens(const GlobalOptions& options,
                        map_host::MapSession& map) {
  if (options.quiet) return;  // no layer opened only to say nothing
  const auto document =
      host::TryQueryHost<host::IMxDocument>(map.Application()->Document());
  if (!document) return;
  if (const auto d = host::NoLayerOpensFinding(*document->FocusMap())) {
    PrintWarning(options, platform::DiagnosticText(*d));
  }
}

}  // namespace

platform::Env& ActionContext::env() const { return platform_; }

const platform::RegionalSettings& ActionContext::regional() const {
  return platform_.Regional();
}

void ActionContext::ThrowMissingInterface(std::string_view iid) {
  throw platform::RuntimeError(platform::kTypeMismatch, "quarvik2005",
                               "the item does not offer " + std::string(iid));
}

MemberFailure FailureOf(std::string member, const std::exception& error) {
  MemberFailure failure;
  failure.member = std::move(member);
  if (const auto* runtime =
          dynamic_cast<const platform::RuntimeError*>(&error)) {
    failure.number = runtime->number();
    failure.source = runtime->source();
    failure.description = runtime->description();
  } else {
    failure.number = library::kEFail;
    failure.description = error.what();
  }
  return failure;
}

void PrintFailure(const MemberFailure& failure) {
  PrintError(failure.member + " failed: error " +
             std::to_string(failure.number) + ": " + failure.description);
}

std::string ChosenMapPath(const GlobalOptions& options) {
  if (!options.map_path.empty()) return options.map_path;
  throw BadInput(
      "no map document: give --map FILE or set QUARVIK2005_MAP (only demo "
      "uses the bundled sample map)");
}

MapHostChoice& ChosenHost(const GlobalOptions& options) {
  if (!options.map_host) {
    throw BadInput("no map host chosen", "internal");
  }
  return *options.map_host;
}

BadInput MapError(const std::string& map_path,
                  const map_host::MapDocumentError& error) {
  return BadInput(error.what(), "map", map_path, error.json_path());
}

std::unique_ptr<map_host::MapSession> LoadMapDocument(
    const GlobalOptions& options, MapNeed need, LoadedWarnings warnings) {
  if (need == MapNeed::kOptional && options.map_path.empty()) {
    // No map open: an empty data frame, as the desktop GIS starts.
    return ChosenHost(options).LoadFromText(
        R"({"maps": [{"name": "Layers", "layers": []}]})", ".", "(no map)", {});
  }
  const std::string map_path = ChosenMapPath(options);
  std::error_code error;
  if (!std::filesystem::exists(map_path, error)) {
    throw BadInput(
        "map document " + platform::CutInput(map_path) + " not found", "map",
        map_path);
  }
  std::unique_ptr<map_host::MapSession> map;
  try {
    map_host::MapLoadOptions load;
    load.allow_network = options.allow_network;
    load.warnings = !options.quiet;
    map = ChosenHost(options).Load(map_path, load);
  } catch (const BadInput&) {
    throw;
  } catch (const map_host::MapDocumentError& bad) {
    throw MapError(map_path, bad);
  } catch (const std::exception& bad) {
    throw BadInput("map document " + platform::CutInput(map_path) +
                       " cannot be read: " + bad.what(),
                   "map", map_path);
  }
  // A layer's data open when they are first needed, quiet or not: what
  // opening them tells comes after the action (PrintNewWarnings).
  if (!options.quiet) {
    for (const std::string& warning : warnings == LoadedWarnings::kEveryLayer
                                          ? map->Warnings()
                                          : map->LoadWarnings()) {
      PrintWarning(options, warning);
    }
    // Only where every layer is opened anyway: an action opens its layers
    // when it first needs them, and says so at its press.
    if (warnings == LoadedWarnings::kEveryLayer) {
      WarnIfNoLayerOpens(options, *map);
    }
  }
  return map;
}

void PrintNewWarnings(const GlobalOptions& options, map_host::MapSession& map) {
  const std::vector<std::string> warnings = map.TakeNewWarnings();
  if (options.quiet) return;
  for (const std::string& warning : warnings) PrintWarning(options, warning);
}

HostSession::HostSession(const GlobalOptions& options, MapNeed need)
    : options_(options) {
  platform_ = HostPlatform::Open(options_);
  std::error_code missing;
  if (!options_.registry_path.empty() &&
      !std::filesystem::exists(options_.registry_path, missing)) {
    platform::Diagnostic d;
    d.finding = platform::Finding::kStoreMissing;
    d.text = ShownPath(options_.registry_path);
    PrintWarning(options_, platform::DiagnosticText(d));
  }
  if (!options_.save_path.empty()) {
    CheckSaveTarget(options_.save_path,
                    FilesTheHandOffUses(*platform_, platform_->store_path(),
                                        options_.map_path));
  }
  map_ = LoadMapDocument(options_, need);
  // A long read of a selection shows GDAL's progress line on a terminal;
  // never in JSON output, which a program reads.
  if (!options_.json && ::isatty(STDERR_FILENO) == 1) {
    map_->SetSelectionProgress(kProgressMinFeatures, [](double done) {
      std::cout.flush();
      GDALTermProgress(done, nullptr, nullptr);
    });
  }
  loader_ = std::make_unique<client::ComponentLoader>(
      *platform_, library::kProgIdMorvaneExt, platform_->store_path(),
      BuiltLibraryPath());
  platform_->SetWorkFileSource(
      [this] { return loader_->library().WorkFile(); });
}

HostSession::~HostSession() { ReleaseObjects(); }

void HostSession::StartExtension() {
  extension_ = loader_->Create(library::kProgIdMorvaneExt);
  // As the desktop GIS does: start it as an extension, give it its state
  // through its configuration when it has one, and keep it loaded either
  // way (the items then find no configuration and fail on their own).
  if (auto extension = host::QueryInterface<library::IExtension>(extension_)) {
    extension->Startup(platform::Empty{});
  }
  if (auto config =
          host::QueryInterface<library::IExtensionConfig>(extension_)) {
    config->SetState(options_.extension_state);
  }
  map_->AddExtension(library::kProgIdMorvaneExt, extension_);
}

void HostSession::SaveMap() {
  if (options_.save_path.empty()) return;
  map_->Save(options_.save_path);
}

void HostSession::ReleaseObjects() {
  if (extension_) {
    if (auto extension =
            host::QueryInterface<library::IExtension>(extension_)) {
      try {
        extension->Shutdown();
      } catch (const std::exception&) {
        // Shutting down is the host's last word; nothing to report to.
      }
    }
    extension_.Reset();
  }
  if (map_) map_->ReleaseExtensions();
}

int RunAction(const GlobalOptions& options, std::string_view item_prog_id,
              const ActionStep& after_click, ActionOutcome* outcome_out) {
  HostSession session(options);
  ActionOutcome outcome;
  const std::string prog_id(item_prog_id);
  std::string member =
      std::string(library::kProgIdMorvaneExt) + ": Startup and State";
  try {
    session.StartExtension();
    member = prog_id + ": creation";
    host::ComPtr<host::IUnknown> item = session.loader().Create(prog_id);
    auto command = host::QueryInterface<library::ICommand>(item);
    if (!command) {
      throw platform::RuntimeError(platform::kTypeMismatch, "quarvik2005",
                                   prog_id + " does not offer ICommand");
    }
    member = prog_id + ": OnCreate";
    command->OnCreate(session.map().Application());
    member = prog_id + ": Enabled";
    outcome.enabled = command->Enabled();
    if (outcome.enabled) {
      member = prog_id + ": OnClick";
      command->OnClick();
      member = prog_id;
      // A section made in degrees, or in a system whose map units are far
      // from metres on the ground there, is handed off as asked, but said.
      if (prog_id == library::kProgIdExtSelectByLine) {
        if (auto warning = session.map().SectionDistanceWarning()) {
          PrintWarning(options, *warning);
        }
      }
      // Before the action's own message, which would be all the user sees
      // of a map whose layers all fail.
      WarnIfNoLayerOpens(options, session.map());
      ActionContext context(item, session.map(), session.platform());
      after_click(context);
    }
  } catch (const BadInput&) {
    throw;
  } catch (const client::LoadError&) {
    throw;
  } catch (const std::exception& error) {
    outcome.failure = FailureOf(member, error);
  }
  // What the action met: a layer whose data did not open or lack selected
  // ids, a layer left out because its coordinate system cannot be
  // transformed.
  PrintNewWarnings(options, session.map());

  outcome.messages = session.platform().messages();
  if (!outcome.failure && session.platform().process_starts().empty()) {
    DiagnoseInstallation(session);
  }
  try {
    outcome.status = session.map().Application()->StatusMessage(0);
  } catch (const std::exception&) {
    outcome.status.clear();
  }
  // The section selects: how many features its buffer took.
  if (prog_id == library::kProgIdExtSelectByLine && outcome.enabled &&
      !outcome.failure) {
    try {
      const auto document = host::QueryHost<host::IMxDocument>(
          session.map().Application()->Document());
      outcome.selected = document->FocusMap()->SelectionCount();
    } catch (const std::exception&) {
      outcome.selected.reset();
    }
  }
  if (!session.platform().process_starts().empty()) {
    outcome.argument = session.platform().process_starts().back().argument;
    outcome.work_file = session.loader().library().WorkFile();
  }
  if (outcome.failure) {
    outcome.exit_status = kExitMemberFailed;
  } else if (outcome.argument) {
    outcome.exit_status = kExitHandedOff;
  } else {
    outcome.exit_status = kExitNotHandedOff;
  }
  session.ReleaseObjects();

  PrintOutcome(options, outcome);
  if (!outcome.enabled && !outcome.failure) {
    PrintError(prog_id + " is disabled (extension state " +
               std::to_string(options.extension_state) + ")");
  }
  try {
    session.SaveMap();
  } catch (const std::exception& error) {
    // The action's outcome stands (it may have handed off); only the map
    // was not written back.
    PrintError("the map cannot be written to " +
               platform::CutInput(options.save_path) + ": " + error.what());
    outcome.exit_status = kExitSaveFailed;
  }
  if (outcome_out != nullptr) *outcome_out = outcome;
  return outcome.exit_status;
}

}  // namespace quarvik::cli
