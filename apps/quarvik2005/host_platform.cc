#include "host_platform.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

#include "arcmap/default_store.h"
#include "platform/error.h"
#include "platform/posix_env.h"
#include "platform/text.h"

namespace quarvik::cli {
namespace {

constexpr std::string_view kVersion5Header =
    "Windows Registry Editor Version 5.00";
constexpr std::string_view kRegedit4Header = "REGEDIT4";

// The first line of a store file as text: UTF-8 (with or without its
// byte-order mark) or UTF-16LE with its byte-order mark.
std::string FirstLine(std::string head) {
  if (head.starts_with("\xFF\xFE")) {
    head =
        platform::Utf16LeToUtf8(head.substr(2, (head.size() - 2) & ~size_t{1}));
  } else if (head.starts_with("\xEF\xBB\xBF")) {
    head.erase(0, 3);
  }
  const size_t end = head.find_first_of("\r\n");
  if (end != std::string::npos) head.resize(end);
  return head;
}

}  // namespace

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
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found) return;
  if (error) {
    throw BadInput("settings store " + path +
                   " cannot be read: " + error.message());
  }
  if (!std::filesystem::is_regular_file(status)) {
    throw BadInput("settings store " + path + " is not a file");
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) throw BadInput("settings store " + path + " cannot be read");
  std::string head(512, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  if (in.bad()) throw BadInput("settings store " + path + " cannot be read");
  head.resize(static_cast<size_t>(in.gcount()));
  const std::string line = FirstLine(head);
  if (line != kVersion5Header && line != kRegedit4Header) {
    throw BadInput("settings store " + path +
                   " is not a registry export (its first line is neither \"" +
                   std::string(kVersion5Header) + "\" nor \"" +
                   std::string(kRegedit4Header) + "\")");
  }
}

std::unique_ptr<HostPlatform> HostPlatform::Open(const GlobalOptions& options) {
  std::string store_path = ChosenStorePath(options);
  CheckStoreFile(store_path);
  platform::PosixEnvOptions env_options;
  env_options.registry_path = store_path;
  env_options.regional = platform::RegionalSettings::ForLocale(
      options.locale.empty() ? arcmap::DefaultLocaleName() : options.locale);
  std::unique_ptr<platform::Env> base;
  try {
    base = platform::NewPosixEnv(std::move(env_options));
  } catch (const platform::RuntimeError& error) {
    throw BadInput("settings store " + store_path +
                   " cannot be read: " + error.description());
  }
  return std::unique_ptr<HostPlatform>(
      new HostPlatform(std::move(base), std::move(store_path), !options.json));
}

HostPlatform::HostPlatform(std::unique_ptr<platform::Env> base,
                           std::string store_path, bool print_messages)
    : base_(std::move(base)),
      store_path_(std::move(store_path)),
      print_messages_(print_messages) {}

std::optional<platform::EntryInfo> HostPlatform::FindEntry(
    std::string_view path) {
  return base_->FindEntry(path);
}

void HostPlatform::DeleteFile(std::string_view path) {
  base_->DeleteFile(path);
}

std::unique_ptr<platform::WritableFile> HostPlatform::NewWritableFile(
    std::string_view path) {
  return base_->NewWritableFile(path);
}

std::unique_ptr<platform::WritableFile> HostPlatform::NewTemporaryFile(
    std::string_view folder, std::string* path) {
  return base_->NewTemporaryFile(folder, path);
}

void HostPlatform::RenameFile(std::string_view from, std::string_view to) {
  base_->RenameFile(from, to);
}

std::unique_ptr<platform::LineReader> HostPlatform::NewLineReader(
    std::string_view path) {
  return base_->NewLineReader(path);
}

void HostPlatform::StartProcess(std::string_view program,
                                std::string_view argument) {
  base_->StartProcess(program, argument);
  // Recorded only once started: a failed start is no hand-off.
  started_.push_back({std::string(program), std::string(argument)});
}

void HostPlatform::ShowMessage(std::string_view text) {
  messages_.emplace_back(text);
  // A message box of the command line: printed, never waited on.
  if (print_messages_) std::cout << "message: " << text << std::endl;
}

void HostPlatform::SetBusyPointer(bool busy) { base_->SetBusyPointer(busy); }

const platform::RegionalSettings& HostPlatform::Regional() const {
  return base_->Regional();
}

int32_t HostPlatform::RegOpenKeyEx(platform::RegKey root,
                                   std::string_view sub_key,
                                   platform::RegKey* result) {
  return base_->RegOpenKeyEx(root, sub_key, result);
}

int32_t HostPlatform::RegQueryValueEx(platform::RegKey key,
                                      std::string_view value_name,
                                      uint32_t* type, uint8_t* data,
                                      uint32_t* size) {
  return base_->RegQueryValueEx(key, value_name, type, data, size);
}

int32_t HostPlatform::RegCloseKey(platform::RegKey key) {
  return base_->RegCloseKey(key);
}

int32_t HostPlatform::RegCreateKeyEx(platform::RegKey root,
                                     std::string_view sub_key,
                                     platform::RegKey* result) {
  return base_->RegCreateKeyEx(root, sub_key, result);
}

int32_t HostPlatform::RegSetValueEx(platform::RegKey key,
                                    std::string_view value_name, uint32_t type,
                                    std::string_view data) {
  return base_->RegSetValueEx(key, value_name, type, data);
}

int32_t HostPlatform::RegDeleteTree(platform::RegKey root,
                                    std::string_view sub_key) {
  return base_->RegDeleteTree(root, sub_key);
}

std::string HostPlatform::GetPrivateProfileString(std::string_view section,
                                                  std::string_view key,
                                                  std::string_view fallback,
                                                  uint32_t buffer_size,
                                                  std::string_view file) {
  return base_->GetPrivateProfileString(section, key, fallback, buffer_size,
                                        file);
}

int32_t HostPlatform::GetPrivateProfileInt(std::string_view section,
                                           std::string_view key,
                                           int32_t fallback,
                                           std::string_view file) {
  return base_->GetPrivateProfileInt(section, key, fallback, file);
}

}  // namespace quarvik::cli
