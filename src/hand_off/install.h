// SPDX-License-Identifier: MIT
// Locating the Morvane installation and starting its activator.
#ifndef QUARVIK_HAND_OFF_INSTALL_H_
#define QUARVIK_HAND_OFF_INSTALL_H_

#include <string>
#include <string_view>

#include "platform/env.h"

namespace quarvik::hand_off {

// The install root and the work file path. The component library holds one
// for its whole life (empty until the first action locates the root); tests
// make their own.
struct InstallLocation {
  std::string install_root;
  std::string work_file_path;  // install root + "\Work\Quarvik2005.shl"
};

inline constexpr std::string_view kWorkFileTail = "\\Work\\Quarvik2005.shl";
inline constexpr std::string_view kActivatorTail = "\\bin\\Tondrake.Exe";

// Where the install root is kept in the settings store, and the text a
// failed read leaves behind.
inline constexpr std::string_view kInstallHive = "HKCU";
inline constexpr std::string_view kInstallKey = "SOFTWARE\\QUARVIK2005";
inline constexpr std::string_view kInstallValueName = "Path";
inline constexpr std::string_view kInstallDefault = "No Name";

// Reads the install root from the current user's SOFTWARE\QUARVIK2005 value
// Path. On success sets both paths of `location` and returns true; otherwise
// shows why and returns false, leaving `location` as it was.
bool FindInstallPath(platform::Env& env, InstallLocation& location);

// What each action does first: true at once when the work file path is
// already set, otherwise the answer of FindInstallPath (which shows its own
// message on failure).
bool EnsureInstallPath(platform::Env& env, InstallLocation& location);

// Starts install root + "\bin\Tondrake.Exe" with `argument`, locating the
// install root first when it is empty. A missing program is reported in a
// message; a failure to start raises to the caller.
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
