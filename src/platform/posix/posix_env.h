// SPDX-License-Identifier: MIT
// The platform on this machine: POSIX files and processes, a regedit export
// file as the settings store, ICU's locale data for regional settings.
#ifndef QUARVIK_PLATFORM_POSIX_POSIX_ENV_H_
#define QUARVIK_PLATFORM_POSIX_POSIX_ENV_H_

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include "platform/env.h"

namespace quarvik::platform {

// A locale named for the regional settings ("da_DK", "en_US.UTF-8", "C").
struct RegionalLocale {
  std::string name;
};

struct PosixEnvOptions {
  // The settings store: a regedit export file (a native path). A file that
  // does not exist is an empty store; writes create it. Empty: a store that
  // lives in memory only.
  std::string registry_path;
  // The regional settings, or the locale whose settings they are
  // (RegionalSettings::ForLocale), read when first asked for: reading them
  // loads ICU's formatting library, which most runs do not need.
  std::variant<RegionalSettings, RegionalLocale> regional;
  // Where message boxes go. Unset: "message: TEXT" on standard output.
  std::function<void(std::string_view)> message_box;
  // Where the busy pointer goes. Unset: ignored.
  std::function<void(bool)> busy_pointer;
  // Where warnings go. Unset: "Warning: TEXT" on standard error.
  std::function<void(std::string_view)> warning;
};

// Raises RuntimeError when the store file exists but cannot be read. A store
// file that is not a registry export reads as empty and is never written
// (GetStoreFileState in registry_file.h tells the cases apart).
std::unique_ptr<Env> NewPosixEnv(PosixEnvOptions options);

// Where the settings store and the regional settings come from when nobody
// names them (Env::Default() and the command-line host use the same rules):
// $QUARVIK2005_REGISTRY, else $XDG_CONFIG_HOME/quarvik2005/registry.reg,
// else $HOME/.config/quarvik2005/registry.reg; empty when none is set.
std::string DefaultStorePath();
// The locale that names the user's regional formats: LC_ALL, else
// LC_NUMERIC, else LANG; empty when none is set.
std::string DefaultLocaleName();

// The shared-library loading of the POSIX platform (Env::LoadSharedLibrary)
// for a program that loads a module before it has a platform of its own.
std::unique_ptr<SharedLibrary> LoadPosixSharedLibrary(std::string_view path,
                                                      std::string* reason);

// Maps a path text of the system to this file system: each backslash becomes
// a slash.
std::string ToNativePath(std::string_view path);

// The native path of the entry a path text names, as every file operation
// of the platform finds it: each component without regard to letter case
// when no entry has exactly its name.
std::string ResolveNativePath(std::string_view path);

namespace internal {
class FolderListings;
}  // namespace internal

// ResolveNativePath for a command that resolves many paths: each folder is
// read once while it stays unchanged, as the platform's own operations do.
class NativePathResolver {
 public:
  NativePathResolver();
  ~NativePathResolver();
  NativePathResolver(const NativePathResolver&) = delete;
  NativePathResolver& operator=(const NativePathResolver&) = delete;

  std::string Resolve(std::string_view path);

 private:
  std::unique_ptr<internal::FolderListings> listings_;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_POSIX_POSIX_ENV_H_
