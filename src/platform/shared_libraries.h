// SPDX-License-Identifier: MIT
// The shared-libraries concern of the platform: loading a library into the
// process (dlopen, LoadLibraryW; nowhere else) and naming the module that
// holds an address. Any thread may call. Failures are answered, not raised:
// a load gives nullptr and the loader's reason.
#ifndef QUARVIK_PLATFORM_SHARED_LIBRARIES_H_
#define QUARVIK_PLATFORM_SHARED_LIBRARIES_H_

#include <memory>
#include <string>
#include <string_view>

namespace quarvik::platform {

// A loaded library, unloaded when the object goes unless KeepLoaded() was
// called (code of it may still run: objects it made are alive).
class SharedLibrary {
 public:
  virtual ~SharedLibrary() = default;
  // The exported symbol `name`, or nullptr.
  virtual void* Symbol(const char* name) const = 0;
  virtual void KeepLoaded() = 0;
};

class SharedLibraries {
 public:
  virtual ~SharedLibraries() = default;

  // Loads the library at the native path `path`, its symbols resolved now
  // and kept to itself. On failure nullptr, with the loader's reason in
  // *reason.
  virtual std::unique_ptr<SharedLibrary> LoadSharedLibrary(
      std::string_view path, std::string* reason) = 0;

  // The absolute path of the loaded module (shared library or program) that
  // holds `address`; empty when the platform cannot tell.
  virtual std::string ModulePath(const void* address) = 0;
};

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_SHARED_LIBRARIES_H_
