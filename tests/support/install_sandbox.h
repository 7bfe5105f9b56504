// SPDX-License-Identifier: MIT
// A Morvane installation inside a test's temp folder: an install root whose
// name has a blank in it, with its Work and bin folders, and a settings store
// file that points the current user's Path at it.
#ifndef QUARVIK_TESTS_SUPPORT_INSTALL_SANDBOX_H_
#define QUARVIK_TESTS_SUPPORT_INSTALL_SANDBOX_H_

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "hand_off/install.h"
#include "platform/test_env.h"
#include "support/temp_dir.h"

namespace quarvik::testing {

// `text` as a quoted regedit string: backslashes and quotes escaped.
std::string RegString(std::string_view text);

// A REGEDIT4 store file whose lines follow the header.
std::string RegistryExport(std::string_view body);

class InstallSandbox {
 public:
  InstallSandbox();

  TempDir& temp() { return temp_; }
  const TempDir& temp() const { return temp_; }
  // The install root as a path text of this file system.
  const std::string& root() const { return root_; }
  std::string work_folder() const { return root_ + "\\Work"; }
  std::string work_file() const {
    return root_ + std::string(hand_off::kWorkFileTail);
  }
  std::string activator() const {
    return root_ + std::string(hand_off::kActivatorTail);
  }
  // The same paths as this file system spells them, for checks from outside.
  std::string NativeWorkFolder() const;
  std::string NativeWorkFile() const;
  std::string NativeActivator() const;

  // Writes the store file with the current user's Path set to `path`, or
  // with `body` as it is, and returns its path.
  std::string WriteStoreWithPath(std::string_view path);
  std::string WriteStore(std::string_view body);
  // The store file last written (at first: Path set to the root).
  const std::string& store_path() const { return store_path_; }
  // Puts an activator program (a shell script of `script_body`) in bin.
  void InstallActivator(std::string_view script_body = "exit 0\n");
  // Puts a copy of the program at `program` in bin as the activator.
  void InstallActivatorProgram(const std::string& program);
  // Puts the argument echo program in bin as the activator: it writes the
  // arguments it receives to received.txt beside itself.
  void InstallArgumentEcho();
  // Names of the entries in the Work folder, sorted.
  std::vector<std::string> WorkFolderEntries() const;

  // A TestEnv on the store file last written.
  std::unique_ptr<platform::TestEnv> NewEnv(
      platform::RegionalSettings regional = {}) const;
  // The location FindInstallPath gives for this sandbox.
  hand_off::InstallLocation Location() const;

 private:
  TempDir temp_;
  std::string root_;
  std::string store_path_;
};

}  // namespace quarvik::testing

#endif  // QUARVIK_TESTS_SUPPORT_INSTALL_SANDBOX_H_
