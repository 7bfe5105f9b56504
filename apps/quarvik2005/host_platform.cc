#include "host_platform.h"

#include <filesystem>
#include <iostream>
#include <system_error>
#include <utility>

#include "library/default_store.h"
#include "platform/error.h"
#include "platform/posix_env.h"
#include "platform/registry_file.h"

namespace quarvik::cli {

std::string ChosenStorePath(const GlobalOptions& options) {
  std::string path = options.registry_path.empty() ? library::DefaultStorePath()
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
  platform::PosixEnvOptions posix;
  posix.registry_path = store_path;
  posix.regional = platform::RegionalSettings::ForLocale(
      options.locale.empty() ? library::DefaultLocaleName() : options.locale);
  std::unique_ptr<platform::Env> target;
  try {
    target = platform::NewPosixEnv(std::move(posix));
  } catch (const platform::RuntimeError&) {
    throw BadInput("settings store " + store_path + " cannot be read");
  }
  return std::unique_ptr<HostPlatform>(new HostPlatform(
      std::move(target), std::move(store_path), !options.json));
}

HostPlatform::HostPlatform(std::unique_ptr<platform::Env> target,
                           std::string store_path, bool print_messages)
    : platform::EnvWrapper(std::move(target)),
      store_path_(std::move(store_path)),
      print_messages_(print_messages) {}

void HostPlatform::ShowMessage(std::string_view text) {
  messages_.emplace_back(text);
  if (print_messages_) std::cout << "message: " << text << std::endl;
}

void HostPlatform::StartProcess(std::string_view program,
                                std::string_view argument) {
  platform::EnvWrapper::StartProcess(program, argument);
  process_starts_.push_back({std::string(program), std::string(argument)});
}

}  // namespace quarvik::cli
