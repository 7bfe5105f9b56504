// SPDX-License-Identifier: MIT
// An Env that forwards every call to another Env, in the manner of LevelDB's
// EnvWrapper, with any concern answered by an object of its own instead: a
// test that changes what message boxes do gives a two-method UserInterface
// and forwards nothing by hand. A platform may also derive from it and
// override single operations.
#ifndef QUARVIK_PLATFORM_ENV_WRAPPER_H_
#define QUARVIK_PLATFORM_ENV_WRAPPER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace quarvik::platform {

// The concerns an EnvWrapper answers itself; null keeps the target's. The
// objects are the caller's and outlive the wrapper.
struct EnvConcerns {
  Files* files = nullptr;
  Processes* processes = nullptr;
  SharedLibraries* shared_libraries = nullptr;
  UserInterface* user_interface = nullptr;
  RegionalSource* regional = nullptr;
  SettingsStore* settings_store = nullptr;
  ProfileFiles* profile_files = nullptr;
};

class EnvWrapper : public Env {
 public:
  // Forwards to `target`, which the wrapper owns, except the concerns
  // `replaced` names.
  explicit EnvWrapper(std::unique_ptr<Env> target, EnvConcerns replaced = {})
      : target_(std::move(target)),
        files_(Pick(replaced.files)),
        processes_(Pick(replaced.processes)),
        shared_libraries_(Pick(replaced.shared_libraries)),
        user_interface_(Pick(replaced.user_interface)),
        regional_(Pick(replaced.regional)),
        settings_store_(Pick(replaced.settings_store)),
        profile_files_(Pick(replaced.profile_files)) {}

  Env& target() const { return *target_; }

  // Files.
  std::optional<EntryInfo> FindEntry(std::string_view path) override {
    return files_.FindEntry(path);
  }
  void DeleteFile(std::string_view path) override { files_.DeleteFile(path); }
  std::unique_ptr<WritableFile> NewWritableFile(
      std::string_view path) override {
    return files_.NewWritableFile(path);
  }
  std::unique_ptr<WritableFile> NewTemporaryFile(std::string_view folder,
                                                 std::string* path) override {
    return files_.NewTemporaryFile(folder, path);
  }
  int RemoveLeftoverTemporaryFiles(std::string_view folder,
                                   std::string_view written_start) override {
    return files_.RemoveLeftoverTemporaryFiles(folder, written_start);
  }
  void RenameFile(std::string_view from, std::string_view to) override {
    files_.RenameFile(from, to);
  }
  std::unique_ptr<LineReader> NewLineReader(std::string_view path) override {
    return files_.NewLineReader(path);
  }

  // Processes.
  void StartProcess(std::string_view program,
                    std::string_view argument) override {
    processes_.StartProcess(program, argument);
  }

  // Shared libraries.
  std::unique_ptr<SharedLibrary> LoadSharedLibrary(
      std::string_view path, std::string* reason) override {
    return shared_libraries_.LoadSharedLibrary(path, reason);
  }
  std::string ModulePath(const void* address) override {
    return shared_libraries_.ModulePath(address);
  }

  // User interface.
  void ShowMessage(std::string_view text) override {
    user_interface_.ShowMessage(text);
  }
  void SetBusyPointer(bool busy) override {
    user_interface_.SetBusyPointer(busy);
  }
  void ShowWarning(std::string_view text) override {
    user_interface_.ShowWarning(text);
  }

  // Regional settings.
  const RegionalSettings& Regional() const override {
    return regional_.Regional();
  }

  // Settings store.
  int32_t RegOpenKeyEx(RegKey root, std::string_view sub_key,
                       RegKey* result) override {
    return settings_store_.RegOpenKeyEx(root, sub_key, result);
  }
  int32_t RegQueryValueEx(RegKey key, std::string_view value_name,
                          uint32_t* type, uint8_t* data,
                          uint32_t* size) override {
    return settings_store_.RegQueryValueEx(key, value_name, type, data, size);
  }
  int32_t RegCloseKey(RegKey key) override {
    return settings_store_.RegCloseKey(key);
  }
  int32_t RegCreateKeyEx(RegKey root, std::string_view sub_key,
                         RegKey* result) override {
    return settings_store_.RegCreateKeyEx(root, sub_key, result);
  }
  int32_t RegSetValueEx(RegKey key, std::string_view value_name, uint32_t type,
                        std::string_view data) override {
    return settings_store_.RegSetValueEx(key, value_name, type, data);
  }
  int32_t RegDeleteTree(RegKey root, std::string_view sub_key) override {
    return settings_store_.RegDeleteTree(root, sub_key);
  }

  // Profile files.
  std::string GetPrivateProfileString(std::string_view section,
                                      std::string_view key,
                                      std::string_view fallback,
                                      uint32_t buffer_size,
                                      std::string_view file) override {
    return profile_files_.GetPrivateProfileString(section, key, fallback,
                                                  buffer_size, file);
  }
  int32_t GetPrivateProfileInt(std::string_view section, std::string_view key,
                               int32_t fallback,
                               std::string_view file) override {
    return profile_files_.GetPrivateProfileInt(section, key, fallback, file);
  }

 private:
  // The replacement when there is one, else the target's own concern.
  template <typename Concern>
  Concern& Pick(Concern* replacement) const {
    if (replacement != nullptr) return *replacement;
    return static_cast<Concern&>(*target_);
  }

  std::unique_ptr<Env> target_;
  Files& files_;
  Processes& processes_;
  SharedLibraries& shared_libraries_;
  UserInterface& user_interface_;
  RegionalSource& regional_;
  SettingsStore& settings_store_;
  ProfileFiles& profile_files_;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_ENV_WRAPPER_H_
