// SPDX-License-Identifier: MIT
// The component library as a host loads it: through the platform's shared
// libraries, its entry points resolved, its build identity compared with
// this program's, the host's platform attached; unloaded when it goes,
// unless objects of it are still alive.
//
// Errors: a library that cannot be used raises LoadError, whose failure()
// says which of the causes it was and the path concerned (what() is the one
// line for the user). A class's construction failing raises its
// platform::RuntimeError, as the library gave it.
#ifndef QUARVIK_CLIENT_COMPONENT_LIBRARY_H_
#define QUARVIK_CLIENT_COMPONENT_LIBRARY_H_

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "hand_off/install.h"
#include "host/component.h"
#include "library/entry_points.h"
#include "platform/env.h"

namespace quarvik::client {

// Why a library could not be used.
struct LoadFailure {
  enum class Cause {
    kNotRegistered,     // the store registers no library (path: the store)
    kNoFile,            // no file at the path
    kNotLoadable,       // the loader refused it (detail: its reason)
    kMissingEntry,      // not the component library (detail: the name)
    kIdentityMismatch,  // built for another host (detail: both identities)
    kNoSuchClass,       // the library lacks the class (detail: prog id)
  };
  Cause cause;
  std::string path;
  std::string detail;
};

// The one line that says what `failure` means.
std::string Describe(const LoadFailure& failure);

class LoadError : public std::runtime_error {
 public:
  explicit LoadError(LoadFailure failure)
      : std::runtime_error(Describe(failure)), failure_(std::move(failure)) {}
  const LoadFailure& failure() const { return failure_; }

 private:
  LoadFailure failure_;
};

// This program's build identity (library/build_identity.h).
const std::string& HostBuildIdentity();

// A picture of the library: the bytes of its .bmp or .cur file.
struct PictureFile {
  std::string key;  // its key in the library's image list
  bool cursor = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
  std::string bytes;
};

class ComponentLibrary {
 public:
  // Loads the library at `path` and gives it `env`, which the caller keeps
  // alive while the library is loaded. Raises LoadError.
  static std::unique_ptr<ComponentLibrary> Load(platform::Env& env,
                                                const std::string& path);
  ~ComponentLibrary();
  ComponentLibrary(const ComponentLibrary&) = delete;
  ComponentLibrary& operator=(const ComponentLibrary&) = delete;

  const std::string& path() const { return path_; }
  int32_t RegisterServer() { return register_(); }
  int32_t UnregisterServer() { return unregister_(); }
  // The library's own class identifier for `prog_id`, or "".
  std::string ClassIdOf(std::string_view prog_id) const;
  // A new object of `clsid` (nullptr when the library lacks the class).
  host::ComPtr<host::IUnknown> Create(const std::string& clsid);
  // The work file path as the library built it ("" before an action
  // located the install root).
  std::string WorkFile() const;
  // What the library's last look for the installation found (kNotLooked
  // before its first action looked).
  hand_off::InstallFinding InstallFinding() const;
  // The picture the library gave out as `handle`, as its file, or nullopt
  // when the library does not know the handle.
  std::optional<PictureFile> PictureOf(int32_t handle) const;

 private:
  ComponentLibrary(std::string path,
                   std::unique_ptr<platform::SharedLibrary> library);

  std::string path_;
  std::unique_ptr<platform::SharedLibrary> library_;
  library::DllRegisterServerFn register_ = nullptr;
  library::DllUnregisterServerFn unregister_ = nullptr;
  library::DllGetClassObjectFn get_class_object_ = nullptr;
  library::DllCanUnloadNowFn can_unload_now_ = nullptr;
  library::QuarvikAttachPlatformFn attach_platform_ = nullptr;
  library::QuarvikClassIdOfFn class_id_of_ = nullptr;
  library::QuarvikWorkFileFn work_file_ = nullptr;
  library::QuarvikInstallFindingFn install_finding_ = nullptr;
  library::QuarvikPictureOfFn picture_of_ = nullptr;
};

}  // namespace quarvik::client

#endif  // QUARVIK_CLIENT_COMPONENT_LIBRARY_H_
