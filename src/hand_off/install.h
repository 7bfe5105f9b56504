// SPDX-License-Identifier: MIT
// Locating the Morvane installation and starting its activator.
//
// Errors: FindInstallPath and StartActivator show the user what is missing
// (a message box) and answer false or do nothing; a platform failure on the
// way raises platform::RuntimeError only where a function says so. What was
// found is a value (InstallFinding) that the messages are made from, and
// that a host may read to say more.
#ifndef QUARVIK_HAND_OFF_INSTALL_H_
#define QUARVIK_HAND_OFF_INSTALL_H_

#include <string>
#include <string_view>

#include "platform/env.h"

namespace quarvik::hand_off {

inline constexpr std::string_view kWorkFileTail = "\\Work\\Quarvik2005.shl";
inline constexpr std::string_view kWorkFolderTail = "\\Work";
inline constexpr std::string_view kActivatorTail = "\\bin\\Tondrake.Exe";

// Where the install root is kept in the settings store, and the text a
// failed read leaves behind.
inline constexpr std::string_view kInstallHive = "HKCU";
inline constexpr std::string_view kInstallKey = "SOFTWARE\\QUARVIK2005";
inline constexpr std::string_view kInstallKeyShown =
    "HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005";
inline constexpr std::string_view kInstallValueName = "Path";
inline constexpr std::string_view kInstallDefault = "No Name";

// What looking for the installation found: the first part missing, with the
// path tried, or kFound.
struct InstallFinding {
  enum class Cause {
    kNotLooked,          // nobody has looked yet
    kFound,              // path_tried: the install root
    kNoKey,              // path_tried: the key, as kInstallKeyShown
    kNoValue,            // path_tried: the key; the value kInstallValueName
    kRootMissing,        // path_tried: the root the value names
    kWorkFolderMissing,  // path_tried: root + kWorkFolderTail
    kActivatorMissing,   // path_tried: root + kActivatorTail
  };
  Cause cause = Cause::kNotLooked;
  std::string path_tried;
  // The root the store names, once read ("" before).
  std::string install_root;

  bool found() const { return cause == Cause::kFound; }
};

// The install root and the work file path. The component library holds one
// for its whole life (empty until the first action locates the root); tests
// make their own.
struct InstallLocation {
  std::string install_root;
  std::string work_file_path;  // install root + "\Work\Quarvik2005.shl"
  // What the last look for the install root or the activator found.
  InstallFinding finding = {};
};

// Reads the install root from the current user's SOFTWARE\QUARVIK2005 value
// Path and checks that it exists: kFound, kNoKey, kNoValue or kRootMissing.
// Shows nothing; a failing existence test raises RuntimeError.
InstallFinding LocateInstallRoot(platform::Env& env);

// As LocateInstallRoot, then the Work folder and the activator in that
// order: the first part missing, or kFound. Never raises (a part whose test
// fails counts as missing).
InstallFinding LocateInstall(platform::Env& env);

// The message the library shows for a finding that is not kFound (the texts
// Morvane's users know).
std::string InstallMessage(const InstallFinding& finding);

// Locates the install root (LocateInstallRoot) and keeps the finding in
// `location`. On success sets both paths of `location` and returns true;
// otherwise shows why and returns false, leaving the paths as they were.
bool FindInstallPath(platform::Env& env, InstallLocation& location);

// What each action does first: true at once when the work file path is
// already set, otherwise the answer of FindInstallPath (which shows its own
// message on failure).
bool EnsureInstallPath(platform::Env& env, InstallLocation& location);

// Starts install root + "\bin\Tondrake.Exe" with `argument`, locating the
// install root first when it is empty. A missing program is reported in a
// message (and kept as the finding); a failure to start raises to the
// caller.
void StartActivator(platform::Env& env, InstallLocation& location,
                    std::string_view argument);

// A plain file (not a folder, not hidden or system) of that path exists.
// A path the file system rejects raises.
bool FileExists(platform::Env& env, std::string_view path);
// A folder or a file (neither hidden nor system) of that path exists. The
// empty path names none.
bool FolderExists(platform::Env& env, std::string_view path);

}  // namespace quarvik::hand_off

#endif  // QUARVIK_HAND_OFF_INSTALL_H_
