// SPDX-License-Identifier: MIT
#include "save_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <system_error>

#include "command_line.h"
#include "hand_off/install.h"
#include "hand_off/settings.h"
#include "platform/posix/posix_env.h"
#include "platform/text.h"
#include "platform/value.h"

namespace quarvik::cli {
namespace {

namespace fs = std::filesystem;

struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

// The file a path names, links followed; nullopt when there is none.
std::optional<Identity> IdentityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

std::string FolderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path().string() : ".";
}

// Whether `target` and `used` name one file: the same file where both
// exist; where one does not exist yet, the same name (letter case aside) in
// the same folder, since writing either would then make or find the other.
bool SameFile(const std::string& target, const std::string& used) {
  const std::optional<Identity> target_file = IdentityOf(target);
  const std::optional<Identity> used_file = IdentityOf(used);
  if (target_file && used_file) return *target_file == *used_file;
  const fs::path target_path(target);
  const fs::path used_path(used);
  const std::optional<Identity> target_folder =
      IdentityOf(FolderOf(target_path));
  return target_folder && target_folder == IdentityOf(FolderOf(used_path)) &&
         platform::CaseFoldUtf8(target_path.filename().string()) ==
             platform::CaseFoldUtf8(used_path.filename().string());
}

BadInput SaveError(const std::string& path, const std::string& what) {
  return BadInput("--save " + platform::CutInput(path) + ": " + what, "save",
                  path);
}

// The install root the store names, read as the actions read it; "" when
// it names none.
std::string InstallRoot(platform::Env& platform) {
  platform::Variant read;
  const int32_t status =
      hand_off::ReadSetting(platform, hand_off::kInstallHive,
                            hand_off::kInstallKey, hand_off::kInstallValueName,
                            "S", std::string(hand_off::kInstallDefault), &read);
  if (status != platform::kErrorSuccess) return {};
  try {
    return platform::ValueToText(read, platform.Regional());
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::vector<UsedFile> FilesTheHandOffUses(platform::Env& platform,
                                          const std::string& store_path,
                                          const std::string& map_path) {
  std::vector<UsedFile> used;
  if (!map_path.empty()) used.push_back({map_path, "the map document"});
  used.push_back({store_path, "the settings store"});
  const std::string root = InstallRoot(platform);
  if (!root.empty() && root.find('\0') == std::string::npos) {
    used.push_back({platform::ResolveNativePath(
                        root + std::string(hand_off::kWorkFileTail)),
                    "Morvane's work file"});
    used.push_back({platform::ResolveNativePath(
                        root + std::string(hand_off::kActivatorTail)),
                    "Morvane's activator"});
  }
  return used;
}

void CheckSaveTarget(const std::string& path,
                     const std::vector<UsedFile>& used) {
  if (path.empty()) return;
  std::error_code error;
  const fs::path file(path);
  if (fs::is_directory(file, error)) throw SaveError(path, "is a folder");
  const std::string folder = FolderOf(file);
  if (!fs::is_directory(folder, error)) {
    throw SaveError(path,
                    "folder " + platform::CutInput(folder) + " does not exist");
  }
  // Checked before the action, so that an action that hands off is not
  // followed by a map that cannot be written.
  const auto status = fs::status(file, error);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    throw SaveError(path, "is not a regular file");
  }
  if (::access(folder.c_str(), W_OK | X_OK) != 0) {
    throw SaveError(
        path, "folder " + platform::CutInput(folder) + " cannot be written");
  }
  const long name_max = ::pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::string name = file.filename().string();
  if (name_max > 0 && name.size() > static_cast<size_t>(name_max)) {
    throw SaveError(path, "the name is longer than the folder allows (" +
                              std::to_string(name_max) + " bytes)");
  }
  for (const UsedFile& other : used) {
    if (SameFile(path, other.native_path)) {
      throw SaveError(path, "is " + other.what +
                                "; the map is never written over a file "
                                "the action uses");
    }
  }
}

}  // namespace quarvik::cli
