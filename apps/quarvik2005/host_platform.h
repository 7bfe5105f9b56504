// SPDX-License-Identifier: MIT
// The platform the command-line host gives the library: the POSIX platform
// on the chosen store and regional settings, with every message box and
// every process start (the activator: the hand-off) kept for the outcome.
// Message boxes are also printed as "message: TEXT" unless the output is
// JSON.
#ifndef QUARVIK_APPS_QUARVIK2005_HOST_PLATFORM_H_
#define QUARVIK_APPS_QUARVIK2005_HOST_PLATFORM_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "platform/env_wrapper.h"

namespace quarvik::cli {

class HostPlatform : public platform::EnvWrapper {
 public:
  // Raises BadInput for a store that cannot be used.
  static std::unique_ptr<HostPlatform> Open(const GlobalOptions& options);

  // The store file in use.
  const std::string& store_path() const { return store_path_; }

  // Every message box shown, in order.
  const std::vector<std::string>& messages() const { return messages_; }
  // Every process that was started; a start that fails is not kept.
  const std::vector<platform::ProcessStart>& process_starts() const {
    return process_starts_;
  }

  // Kept and, unless the output is JSON, printed at once, never waited on.
  void ShowMessage(std::string_view text) override;
  // A "Warning: TEXT" line on standard error unless -q was given.
  void ShowWarning(std::string_view text) override;
  // Before the activator of a hotlink starts, the work file is checked as
  // XML; a document that is not well-formed gives a warning
  // (client/work_file_check.h).
  void StartProcess(std::string_view program,
                    std::string_view argument) override;

  // Where the work file is (the library's path text, "" while unknown).
  void SetWorkFileSource(std::function<std::string()> work_file) {
    work_file_ = std::move(work_file);
  }

 private:
  HostPlatform(std::unique_ptr<platform::Env> target, std::string store_path,
               const GlobalOptions& options);

  std::string store_path_;
  GlobalOptions options_;
  bool print_messages_;
  std::function<std::string()> work_file_;
  std::vector<std::string> messages_;
  std::vector<platform::ProcessStart> process_starts_;
};

// The store file the options name: --registry, else the default store.
// Raises BadInput when there is none.
std::string ChosenStorePath(const GlobalOptions& options);

// The locale whose regional settings the session uses: --locale, else the
// user's locale from the environment. Raises BadInput for a name ICU does not
// know.
std::string ChosenLocale(const GlobalOptions& options);

// Checks that `path` is usable as a store: missing (an empty store) or a
// readable regedit export, in any encoding the store reads. Raises BadInput
// saying what is wrong.
void CheckStoreFile(const std::string& path);

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_HOST_PLATFORM_H_
