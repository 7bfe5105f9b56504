#include "action_session.h"

#include <filesystem>
#include <iostream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "component_loader.h"
#include "host_platform.h"
#include "json_output.h"
#include "library/classes.h"
#include "library/entry_points.h"
#include "library/interfaces.h"
#include "platform/error.h"

namespace quarvik::cli {
namespace {

void CheckSavePath(const std::string& path) {
  if (path.empty()) return;
  std::error_code error;
  const std::filesystem::path file(path);
  if (std::filesystem::is_directory(file, error)) {
    throw BadInput("--save " + path + ": is a folder");
  }
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (!std::filesystem::is_directory(folder, error)) {
    throw BadInput("--save " + path + ": folder " + folder.string() +
                   " does not exist");
  }
}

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
    };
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
      std::cout << "status: " << outcome.status << '\n';
    }
    if (outcome.argument) {
      std::cout << "handed off: " << *outcome.argument << '\n';
    }
    std::cout.flush();
  }
  if (outcome.failure) PrintFailure(*outcome.failure);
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
#ifdef QUARVIK_SAMPLE_MAP
  return QUARVIK_SAMPLE_MAP;
#else
  throw BadInput("no map document: give --map FILE");
#endif
}

HostSession::HostSession(const GlobalOptions& options) : options_(options) {
  platform_ = HostPlatform::Open(options_);
  CheckSavePath(options_.save_path);
  const std::string map_path = ChosenMapPath(options_);
  std::error_code error;
  if (!std::filesystem::exists(map_path, error)) {
    throw BadInput("map document " + map_path + " not found");
  }
  try {
    map_ = map_host::MapSession::Load(map_path);
  } catch (const map_host::MapDocumentError& bad) {
    throw BadInput(bad.what());
  } catch (const std::exception& bad) {
    throw BadInput("map document " + map_path +
                   " cannot be read: " + bad.what());
  }
  loader_ = std::make_unique<ComponentLoader>(
      *platform_, library::kProgIdMorvaneExt, platform_->store_path());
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
      ActionContext context(item, session.map(), session.platform());
      after_click(context);
    }
  } catch (const BadInput&) {
    throw;
  } catch (const std::exception& error) {
    outcome.failure = FailureOf(member, error);
  }

  outcome.messages = session.platform().messages();
  try {
    outcome.status = session.map().Application()->StatusMessage(0);
  } catch (const std::exception&) {
    outcome.status.clear();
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
    PrintError("the map cannot be written to " + options.save_path + ": " +
               error.what());
    outcome.exit_status = kExitBadInput;
  }
  if (outcome_out != nullptr) *outcome_out = outcome;
  return outcome.exit_status;
}

}  // namespace quarvik::cli
