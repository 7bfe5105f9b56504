// The platform the command-line host gives the library: the POSIX platform
// on the chosen store and regional settings, wrapped so that the host sees
// each message box (printed as "message: TEXT" unless the output is JSON)
// and each process start (the activator: the hand-off).
#ifndef QUARVIK_APPS_QUARVIK2005_HOST_PLATFORM_H_
#define QUARVIK_APPS_QUARVIK2005_HOST_PLATFORM_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "platform/env.h"

namespace quarvik::cli {

struct StartedProcess {
  std::string program;
  std::string argument;
};

class HostPlatform : public platform::Env {
 public:
  // Raises BadInput for a store or locale that cannot be used.
  static std::unique_ptr<HostPlatform> Open(const GlobalOptions& options);

  // The store file in use.
  const std::string& store_path() const { return store_path_; }
  // Message boxes shown and processes started, in order.
  const std::vector<std::string>& messages() const { return messages_; }
  const std::vector<StartedProcess>& started() const { return started_; }

  // Env:
  std::optional<platform::EntryInfo> FindEntry(std::string_view path) override;
  void DeleteFile(std::string_view path) override;
  std::unique_ptr<platform::WritableFile> NewWritableFile(
      std::string_view path) override;
  std::unique_ptr<platform::WritableFile> NewTemporaryFile(
      std::string_view folder, std::string* path) override;
  void RenameFile(std::string_view from, std::string_view to) override;
  std::unique_ptr<platform::LineReader> NewLineReader(
      std::string_view path) override;
  void StartProcess(std::string_view program,
                    std::string_view argument) override;
  void ShowMessage(std::string_view text) override;
  void SetBusyPointer(bool busy) override;
  const platform::RegionalSettings& Regional() const override;
  int32_t RegOpenKeyEx(platform::RegKey root, std::string_view sub_key,
                       platform::RegKey* result) override;
  int32_t RegQueryValueEx(platform::RegKey key, std::string_view value_name,
                          uint32_t* type, uint8_t* data,
                          uint32_t* size) override;
  int32_t RegCloseKey(platform::RegKey key) override;
  int32_t RegCreateKeyEx(platform::RegKey root, std::string_view sub_key,
                         platform::RegKey* result) override;
  int32_t RegSetValueEx(platform::RegKey key, std::string_view value_name,
                        uint32_t type, std::string_view data) override;
  int32_t RegDeleteTree(platform::RegKey root,
                        std::string_view sub_key) override;
  std::string GetPrivateProfileString(std::string_view section,
                                      std::string_view key,
                                      std::string_view fallback,
                                      uint32_t buffer_size,
                                      std::string_view file) override;
  int32_t GetPrivateProfileInt(std::string_view section, std::string_view key,
                               int32_t fallback,
                               std::string_view file) override;

 private:
  HostPlatform(std::unique_ptr<platform::Env> base, std::string store_path,
               bool print_messages);

  std::unique_ptr<platform::Env> base_;
  std::string store_path_;
  bool print_messages_;
  std::vector<std::string> messages_;
  std::vector<StartedProcess> started_;
};

// The store file the options name: --registry, else the default store.
// Raises BadInput when there is none.
std::string ChosenStorePath(const GlobalOptions& options);

// Checks that `path` is usable as a store: missing (an empty store) or a
// readable regedit export. Raises BadInput saying what is wrong.
void CheckStoreFile(const std::string& path);

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_HOST_PLATFORM_H_
