// The platform the command-line host gives the library: the POSIX platform
// on the chosen store and regional settings, with every message box and
// every process start (the activator: the hand-off) kept for the outcome.
// Message boxes are also printed as "message: TEXT" unless the output is
// JSON.
//
// The recording platform of the platform layer (platform::TestEnv) does
// exactly this keeping: real files, the store file, real process starts
// once asked to, and a record of what was shown and started. No fault is
// ever injected here.
#ifndef QUARVIK_APPS_QUARVIK2005_HOST_PLATFORM_H_
#define QUARVIK_APPS_QUARVIK2005_HOST_PLATFORM_H_

#include <memory>
#include <string>
#include <string_view>

#include "command_line.h"
#include "platform/test_env.h"

namespace quarvik::cli {

class HostPlatform : public platform::TestEnv {
 public:
  // Raises BadInput for a store that cannot be used.
  static std::unique_ptr<HostPlatform> Open(const GlobalOptions& options);

  // The store file in use.
  const std::string& store_path() const { return store_path_; }

  // Kept (messages()) and, unless the output is JSON, printed at once,
  // never waited on.
  void ShowMessage(std::string_view text) override;

 private:
  HostPlatform(platform::RegionalSettings regional, std::string store_path,
               bool print_messages);

  std::string store_path_;
  bool print_messages_;
};

// The store file the options name: --registry, else the default store.
// Raises BadInput when there is none.
std::string ChosenStorePath(const GlobalOptions& options);

// Checks that `path` is usable as a store: missing (an empty store) or a
// readable regedit export, in any encoding the store reads. Raises BadInput
// saying what is wrong.
void CheckStoreFile(const std::string& path);

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_HOST_PLATFORM_H_
