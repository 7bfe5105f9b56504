// SPDX-License-Identifier: MIT
#include "hand_off/install.h"

#include <string>

#include "platform/error.h"
#include "platform/registry_read.h"

namespace quarvik::hand_off {
namespace {

using Cause = InstallFinding::Cause;

constexpr std::string_view kNotInRegistryMessage =
    "Could not find path to Morvane in Registry - program aborted.";
constexpr std::string_view kPathNotFoundMessage =
    "Path to Morvane/Quarvik2005 not found: ";
constexpr std::string_view kNoActivatorMessage =
    "Could not find program Tondrake: ";

// Both existence tests below go through this, so a hidden or system entry counts as absent: a
// hidden Tondrake.Exe ends as kActivatorMissing.
bool Visible(const platform::EntryInfo& entry) {
  return !entry.hidden && !entry.system;
}

}  // namespace

InstallFinding LocateInstallRoot(platform::Env& env) {
  InstallFinding finding;
  const platform::RegistryValue read = platform::ReadRegistryValue(
      env, platform::kHkeyCurrentUser, kInstallKey, kInstallValueName);
  if (!read.ok()) {
    // Only a failure at the open step means the key is missing; a failure at any later step is
    // reported as the value missing. install_root stays empty in both cases.
    finding.cause = read.failed_step == platform::RegistryStep::kOpen
                        ? Cause::kNoKey
                        : Cause::kNoValue;
    finding.path_tried = std::string(kInstallKeyShown);
    return finding;
  }
  // A value of no bytes leaves the text a failed read leaves.
  finding.install_root =
      read.bytes.empty() ? std::string(kInstallDefault) : read.Bytes();
  // For a value of no bytes the root is now "No Name". It is tested like any other root, so unless
  // such an entry exists the user reads "Path to Morvane/Quarvik2005 not found: No Name".
  finding.path_tried = finding.install_root;
  finding.cause = FolderExists(env, finding.install_root) ? Cause::kFound
                                                          : Cause::kRootMissing;
  return finding;
}

InstallFinding LocateInstall(platform::Env& env) {
  InstallFinding finding;
  try {
    finding = LocateInstallRoot(env);
  } catch (const platform::RuntimeError&) {
    // The raise came before the assignment, so `finding` is still the default one: the cause is
    // set, but path_tried and install_root stay empty.
    finding.cause = Cause::kRootMissing;
    return finding;
  }
  if (!finding.found()) return finding;
  const std::string& root = finding.install_root;
  const std::string work = root + std::string(kWorkFolderTail);
  const std::string activator = root + std::string(kActivatorTail);
  // `file` picks the test. Turning a raise into true here is what keeps LocateInstall from
  // raising.
  auto missing = [&](const std::string& path, bool file) {
    try {
      return file ? !FileExists(env, path) : !FolderExists(env, path);
    } catch (const platform::RuntimeError&) {
      return true;
    }
  };
  if (missing(work, false)) {
    finding.cause = Cause::kWorkFolderMissing;
    finding.path_tried = work;
  } else if (missing(activator, true)) {
    finding.cause = Cause::kActivatorMissing;
    finding.path_tried = activator;
  }
  return finding;
}

std::string InstallMessage(const InstallFinding& finding) {
  switch (finding.cause) {
    case Cause::kNoKey:
    case Cause::kNoValue:
      return std::string(kNotInRegistryMessage);
    case Cause::kRootMissing:
      return std::string(kPathNotFoundMessage) + finding.path_tried;
    case Cause::kActivatorMissing:
      return std::string(kNoActivatorMessage) + finding.path_tried;
    // No text for these: FindInstallPath only shows what LocateInstallRoot can report, and
    // StartActivator only kActivatorMissing. A missing Work folder comes up later, when
    // DocumentWriter opens its temporary file.
    case Cause::kWorkFolderMissing:
    case Cause::kNotLooked:
    case Cause::kFound:
      break;
  }
  return {};
}

bool FindInstallPath(platform::Env& env, InstallLocation& location) {
  try {
    // Stored before the check, so a failed look is kept for the host too. If the look raises, the
    // earlier finding stays.
    location.finding = LocateInstallRoot(env);
    if (!location.finding.found()) {
      env.ShowMessage(InstallMessage(location.finding));
      return false;
    }
    const std::string& root = location.finding.install_root;
    // Both paths are set together and only for a root that exists: "C:\M" gives
    // "C:\M\Work\Quarvik2005.shl". EnsureInstallPath relies on this when it takes a filled work
    // file path as proof of a located install.
    location.install_root = root;
    location.work_file_path = root + std::string(kWorkFileTail);
    return true;
  } catch (const platform::RuntimeError& error) {
    env.ShowMessage(error.description());
    return false;
  }
}

bool EnsureInstallPath(platform::Env& env, InstallLocation& location) {
  // A path once set is not tested again, so the registry is read only until the first success.
  if (!location.work_file_path.empty()) return true;
  return FindInstallPath(env, location);
}

void StartActivator(platform::Env& env, InstallLocation& location,
                    std::string_view argument) {
  // FindInstallPath has already shown its message, so nothing more is reported here.
  if (location.install_root.empty() && !FindInstallPath(env, location)) {
    return;
  }
  const std::string program =
      location.install_root + std::string(kActivatorTail);
  if (FileExists(env, program)) {
    env.StartProcess(program, argument);
  } else {
    // Only the finding changes; both paths stay set, so the next action still passes
    // EnsureInstallPath and writes its document.
    location.finding.cause = Cause::kActivatorMissing;
    location.finding.path_tried = program;
    env.ShowMessage(InstallMessage(location.finding));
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
