// SPDX-License-Identifier: MIT
#include "hand_off/install.h"

#include <string>
#include <variant>

#include "hand_off/settings.h"
#include "platform/error.h"

namespace quarvik::hand_off {
namespace {

constexpr std::string_view kNotInRegistryMessage =
    "Could not find path to Morvane in Registry - program aborted.";
constexpr std::string_view kPathNotFoundMessage =
    "Path to Morvane/Quarvik2005 not found: ";
constexpr std::string_view kNoActivatorMessage =
    "Could not find program Tondrake: ";

bool Visible(const platform::EntryInfo& entry) {
  return !entry.hidden && !entry.system;
}

}  // namespace

bool FindInstallPath(platform::Env& env, InstallLocation& location) {
  try {
    platform::Variant read;
    const int32_t status =
        ReadSetting(env, kInstallHive, kInstallKey, kInstallValueName, "S",
                    std::string(kInstallDefault), &read);
    if (status != platform::kErrorSuccess) {
      env.ShowMessage(kNotInRegistryMessage);
      return false;
    }
    const std::string text = platform::ValueToText(read, env.Regional());
    if (!FolderExists(env, text)) {
      env.ShowMessage(std::string(kPathNotFoundMessage) + text);
      return false;
    }
    location.install_root = text;
    location.work_file_path = text + std::string(kWorkFileTail);
    return true;
  } catch (const platform::RuntimeError& error) {
    env.ShowMessage(error.description());
    return false;
  }
}

bool EnsureInstallPath(platform::Env& env, InstallLocation& location) {
  if (!location.work_file_path.empty()) return true;
  return FindInstallPath(env, location);
}

void StartActivator(platform::Env& env, InstallLocation& location,
                    std::string_view argument) {
  if (location.install_root.empty() && !FindInstallPath(env, location)) {
    return;
  }
  const std::string program =
      location.install_root + std::string(kActivatorTail);
  if (FileExists(env, program)) {
    env.StartProcess(program, argument);
  } else {
    env.ShowMessage(std::string(kNoActivatorMessage) + program);
  }
}

bool FileExists(platform::Env& env, std::string_view path) {
  const std::optional<platform::EntryInfo> entry = env.FindEntry(path);
  return entry && !entry->is_folder && Visible(*entry);
}

bool FolderExists(platform::Env& env, std::string_view path) {
  // An empty path names no folder (it would put the work file at the top of
  // the file system).
  if (path.empty()) return false;
  const std::optional<platform::EntryInfo> entry = env.FindEntry(path);
  return entry && Visible(*entry);
}

}  // namespace quarvik::hand_off
