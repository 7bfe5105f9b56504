// SPDX-License-Identifier: MIT
// An Env that forwards every call to another Env, in the manner of LevelDB's
// EnvWrapper: a platform that changes one or two operations derives from it
// and overrides only those.
#ifndef QUARVIK_PLATFORM_ENV_WRAPPER_H_
#define QUARVIK_PLATFORM_ENV_WRAPPER_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/env.h"

namespace quarvik::platform {

class EnvWrapper : public Env {
 public:
  // Forwards to `target`, which the wrapper owns.
  explicit EnvWrapper(std::unique_ptr<Env> target)
      : target_(std::move(target)) {}

  Env& target() const { return *target_; }

  std::optional<EntryInfo> FindEntry(std::string_view path) override {
    return target_->FindEntry(path);
  }
  void DeleteFile(std::string_view path) override { target_->DeleteFile(path); }
  std::unique_ptr<WritableFile> NewWritableFile(
      std::string_view path) override {
    return target_->NewWritableFile(path);
  }
  std::unique_ptr<WritableFile> NewTemporaryFile(std::string_view folder,
                                                 std::string* path) override {
    return target_->NewTemporaryFile(folder, path);
  }
  int RemoveLeftoverTemporaryFiles(std::string_view folder,
                                   std::string_view written_start) override {
    return target_->RemoveLeftoverTemporaryFiles(folder, written_start);
  }
  void RenameFile(std::string_view from, std::string_view to) override {
    target_->RenameFile(from, to);
  }
  std::unique_ptr<LineReader> NewLineReader(std::string_view path) override {
    return target_->NewLineReader(path);
  }
  void StartProcess(std::string_view program,
                    std::string_view argument) override {
    target_->StartProcess(program, argument);
  }
  std::string ModulePath(const void* address) override {
    return target_->ModulePath(address);
  }
  void ShowMessage(std::string_view text) override {
    target_->ShowMessage(text);
  }
  void SetBusyPointer(bool busy) override { target_->SetBusyPointer(busy); }
  const RegionalSettings& Regional() const override {
    return target_->Regional();
  }
  int32_t RegOpenKeyEx(RegKey root, std::string_view sub_key,
                       RegKey* result) override {
    return target_->RegOpenKeyEx(root, sub_key, result);
  }
  int32_t RegQueryValueEx(RegKey key, std::string_view value_name,
                          uint32_t* type, uint8_t* data,
                          uint32_t* size) override {
    return target_->RegQueryValueEx(key, value_name, type, data, size);
  }
  int32_t RegCloseKey(RegKey key) override { return target_->RegCloseKey(key); }
  int32_t RegCreateKeyEx(RegKey root, std::string_view sub_key,
                         RegKey* result) override {
    return target_->RegCreateKeyEx(root, sub_key, result);
  }
  int32_t RegSetValueEx(RegKey key, std::string_view value_name, uint32_t type,
                        std::string_view data) override {
    return target_->RegSetValueEx(key, value_name, type, data);
  }
  int32_t RegDeleteTree(RegKey root, std::string_view sub_key) override {
    return target_->RegDeleteTree(root, sub_key);
  }
  std::string GetPrivateProfileString(std::string_view section,
                                      std::string_view key,
                                      std::string_view fallback,
                                      uint32_t buffer_size,
                                      std::string_view file) override {
    return target_->GetPrivateProfileString(section, key, fallback, buffer_size,
                                            file);
  }
  int32_t GetPrivateProfileInt(std::string_view section, std::string_view key,
                               int32_t fallback,
                               std::string_view file) override {
    return target_->GetPrivateProfileInt(section, key, fallback, file);
  }

 private:
  std::unique_ptr<Env> target_;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_ENV_WRAPPER_H_
