// SPDX-License-Identifier: MIT
#include "client/install_diagnosis.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace quarvik::client {

std::string ShownPath(std::string_view path) {
  std::string shown(path);
  // Empty text means no path, and must not be resolved against the current folder.
  if (shown.empty()) return shown;
  // The system writes its paths with backslashes; a POSIX file system
  // takes slashes, Windows either.
  constexpr char kPreferred =
      static_cast<char>(std::filesystem::path::preferred_separator);
  constexpr char kOther = kPreferred == '/' ? '\\' : '/';
  // Separators are changed before the path is parsed, since POSIX does not split at a backslash.
  // With the current folder /srv, "Data\Work" becomes "Data/Work" and then "/srv/Data/Work".
  std::replace(shown.begin(), shown.end(), kOther, kPreferred);
  const std::filesystem::path as_path(shown);
  if (as_path.is_relative()) {
    std::error_code error;
    const std::filesystem::path absolute =
        std::filesystem::absolute(as_path, error);
    // If the current folder cannot be had, the path stays relative, with its separators already
    // changed.
    if (!error) shown = absolute.string();
  }
  return shown;
}

std::optional<platform::Diagnostic> InstallPartDiagnostic(
    const hand_off::InstallFinding& finding, std::string_view store_path) {
  using Cause = hand_off::InstallFinding::Cause;
  platform::Diagnostic d;
  switch (finding.cause) {
    // Both causes fill the same fields, the value's name included, and differ only in the finding.
    // No path was tried yet, so path_tried is not used.
    case Cause::kNoKey:
    case Cause::kNoValue:
      d.finding = finding.cause == Cause::kNoKey
                      ? platform::Finding::kStoreWithoutKey
                      : platform::Finding::kStoreWithoutValue;
      d.text = std::string(store_path);
      d.detail = std::string(hand_off::kInstallKeyShown);
      d.field = std::string(hand_off::kInstallValueName);
      return d;
    case Cause::kRootMissing:
    case Cause::kWorkFolderMissing:
    case Cause::kActivatorMissing:
      d.finding = platform::Finding::kInstallPartMissing;
      // The case labels let in just three causes, so the last branch can only be
      // kActivatorMissing. A cause added to them needs its own name here.
      d.detail = finding.cause == Cause::kRootMissing         ? "install root"
                 : finding.cause == Cause::kWorkFolderMissing ? "Work folder"
                                                              : "activator";
      d.text = ShownPath(finding.path_tried);
      return d;
    case Cause::kNotLooked:
    case Cause::kFound:
      break;
  }
  return std::nullopt;
}

std::optional<platform::Diagnostic> InstallDiagnostic(
    platform::Env& env, const hand_off::InstallFinding& library_finding,
    std::string_view store_path) {
  if (library_finding.cause == hand_off::InstallFinding::Cause::kNotLooked) {
    return std::nullopt;
  }
  if (!library_finding.found()) {
    return InstallPartDiagnostic(library_finding, store_path);
  }
  // The fresh look can end in any cause, even a missing key if the store has changed since the
  // press; kFound comes back as nullopt.
  return InstallPartDiagnostic(hand_off::LocateInstall(env), store_path);
}

}  // namespace quarvik::client
