#include "host_platform.h"

#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "arcmap/default_store.h"
#include "platform/registry_file.h"

namespace quarvik::cli {

std::string ChosenStorePath(const GlobalOptions& options) {
  std::string path = options.registry_path.empty() ? arcmap::DefaultStorePath()
                                                   : options.registry_path;
  if (path.empty()) {
    throw BadInput(
        "no settings store: give --registry FILE or set "
        "QUARVIK2005_REGISTRY");
  }
  return path;
}

void CheckStoreFile(const std::string& path) {
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) {
    throw BadInput("settings store " + path + " is not a file");
  }
  switch (platform::GetStoreFileState(path)) {
    case platform::StoreFileState::kMissing:
    case platform::StoreFileState::kRegistryExport:
      return;
    case platform::StoreFileState::kNotRegistryExport:
      throw BadInput(
          "settings store " + path +
          " is not a registry export (its first line is neither \"Windows "
          "Registry Editor Version 5.00\" nor \"REGEDIT4\")");
    case platform::StoreFileState::kUnreadable:
      break;
  }
  throw BadInput("settings store " + path + " cannot be read");
}

std::unique_ptr<HostPlatform> HostPlatform::Open(const GlobalOptions& options) {
  std::string store_path = ChosenStorePath(options);
  CheckStoreFile(store_path);
  auto regional = platform::RegionalSettings::ForLocale(
      options.locale.empty() ? arcmap::DefaultLocaleName() : options.locale);
  std::unique_ptr<HostPlatform> host(new HostPlatform(
      std::move(regional), std::move(store_path), !options.json));
  // The activator really starts; a start that fails is not recorded.
  host->set_run_processes(true);
  return host;
}

HostPlatform::HostPlatform(platform::RegionalSettings regional,
                           std::string store_path, bool print_messages)
    : platform::TestEnv(std::move(regional), store_path),
      store_path_(std::move(store_path)),
      print_messages_(print_messages) {}

void HostPlatform::ShowMessage(std::string_view text) {
  platform::TestEnv::ShowMessage(text);
  if (print_messages_) std::cout << "message: " << text << std::endl;
}

}  // namespace quarvik::cli
