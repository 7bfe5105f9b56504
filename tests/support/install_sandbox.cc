// SPDX-License-Identifier: MIT
#include "support/install_sandbox.h"

#include <algorithm>
#include <filesystem>

namespace quarvik::testing {
namespace {

// Lays out an installation in a temp folder: a root with Work and bin, a registry export whose
// Path names that root, and a program or script as the activator. The constructor makes the
// folders and the store; WriteStore records the file in store_path_, which NewEnv hands to each
// environment it creates. Location keeps naming root_ whatever Path a test writes later. File
// system calls use the Native forms, with forward slashes.
std::string Native(std::string text) {
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}

}  // namespace

// Backslashes and quotes each get a backslash in front: C:\a becomes "C:\\a", quotes included.
std::string RegString(std::string_view text) {
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

std::string RegistryExport(std::string_view body) {
  std::string text = "REGEDIT4\r\n\r\n";
  text += body;
  return text;
}

InstallSandbox::InstallSandbox() {
  // The space in the name is carried into every path built from root_.
  root_ = temp_.Sub("Morvane Suite");
  std::filesystem::create_directories(root_ + "/Work");
  std::filesystem::create_directories(root_ + "/bin");
  WriteStoreWithPath(root_);
}

std::string InstallSandbox::NativeWorkFolder() const {
  return Native(work_folder());
}
std::string InstallSandbox::NativeWorkFile() const {
  return Native(work_file());
}
std::string InstallSandbox::NativeActivator() const {
  return Native(activator());
}

std::string InstallSandbox::WriteStoreWithPath(std::string_view path) {
  return WriteStore("[HKEY_CURRENT_USER\\SOFTWARE\\QUARVIK2005]\r\n\"Path\"=" +
                    RegString(path) + "\r\n");
}

std::string InstallSandbox::WriteStore(std::string_view body) {
  store_path_ = temp_.WriteFile("registry.reg", RegistryExport(body));
  return store_path_;
}

void InstallSandbox::InstallActivator(std::string_view script_body) {
  const std::string path = NativeActivator();
  // The path is made relative because WriteFile places files under the temp folder.
  temp_.WriteFile(std::filesystem::relative(path, temp_.path()).string(),
                  "#!/bin/sh\n" + std::string(script_body));
  // Replaces the mode with read, write and execute for the owner; without the execute bit the
  // script could not be started.
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
}

void InstallSandbox::InstallArgumentEcho() {
  InstallActivatorProgram(QUARVIK_ARGUMENT_ECHO);
}

void InstallSandbox::InstallActivatorProgram(const std::string& program) {
  // Overwriting lets a test replace an activator installed earlier; a failed copy throws.
  std::filesystem::copy_file(program, NativeActivator(),
                             std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> InstallSandbox::WorkFolderEntries() const {
  std::vector<std::string> names;
  std::error_code ignored;
  for (const auto& entry :
       std::filesystem::directory_iterator(NativeWorkFolder(), ignored)) {
    names.push_back(entry.path().filename().string());
  }
  // Directory order is unspecified, so sorting makes the list comparable.
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<platform::TestEnv> InstallSandbox::NewEnv(
    platform::RegionalSettings regional) const {
  return std::make_unique<platform::TestEnv>(std::move(regional), store_path_);
}

hand_off::InstallLocation InstallSandbox::Location() const {
  return {root_, work_file()};
}

}  // namespace quarvik::testing
