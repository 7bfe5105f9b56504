// SPDX-License-Identifier: MIT
// Loading the component library and creating its classes the way the
// desktop GIS does: a programmatic identifier is looked up in the store's
// classes root (its class identifier, then the library serving it); the
// library is loaded, given the host's platform, and asked for the class
// object, which makes the object.
//
// A class the store does not register is taken from the session's library:
// the one registered for the extension, else the one built beside the
// program.
#ifndef QUARVIK_APPS_QUARVIK2005_COMPONENT_LOADER_H_
#define QUARVIK_APPS_QUARVIK2005_COMPONENT_LOADER_H_

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/component.h"
#include "library/entry_points.h"
#include "platform/env.h"

namespace quarvik::cli {

// A picture of the library: the bytes of its .bmp or .cur file.
struct PictureFile {
  std::string key;  // its key in the library's image list
  bool cursor = false;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bits_per_pixel = 0;
  std::string bytes;
};

// One loaded component library, unloaded when it goes (unless the library
// says objects of it are still alive).
class ComponentLibrary {
 public:
  // Loads `path` and gives it `env`. Raises BadInput when the file cannot be
  // loaded or lacks the entry points.
  ComponentLibrary(const std::string& path, platform::Env& env);
  ~ComponentLibrary();
  ComponentLibrary(const ComponentLibrary&) = delete;
  ComponentLibrary& operator=(const ComponentLibrary&) = delete;

  const std::string& path() const { return path_; }
  int32_t RegisterServer() { return register_(); }
  int32_t UnregisterServer() { return unregister_(); }
  // The library's own class identifier for `prog_id`, or "".
  std::string ClassIdOf(std::string_view prog_id) const;
  // A new object of `clsid` (nullptr when the library lacks the class).
  // The class's construction failing raises its run-time error.
  host::ComPtr<host::IUnknown> Create(const std::string& clsid);
  std::string WorkFile() const;
  // The picture the library gave out as `handle`, as its file, or nullopt
  // when the library does not know the handle or gives no pictures.
  std::optional<PictureFile> PictureOf(int32_t handle) const;

 private:
  std::string path_;
  void* handle_ = nullptr;
  library::DllRegisterServerFn register_ = nullptr;
  library::DllUnregisterServerFn unregister_ = nullptr;
  library::DllGetClassObjectFn get_class_object_ = nullptr;
  library::DllCanUnloadNowFn can_unload_now_ = nullptr;
  library::QuarvikAttachPlatformFn attach_platform_ = nullptr;
  library::QuarvikClassIdOfFn class_id_of_ = nullptr;
  library::QuarvikWorkFileFn work_file_ = nullptr;
  // Absent from a library that gives no pictures.
  library::QuarvikPictureOfFn picture_of_ = nullptr;
};

// What the store registers for a programmatic identifier.
struct Registration {
  std::string clsid;
  std::string library_path;
};

// The registration of `prog_id` in the store's classes root, or nullopt
// when its class identifier or its library path is missing.
std::optional<Registration> FindRegistration(platform::Env& env,
                                             std::string_view prog_id);

// The library built beside this program, or "" when there is none.
std::string BuiltLibraryPath();

class ComponentLoader {
 public:
  // Chooses the session's library: the one the store registers for
  // `anchor_prog_id`, else the built one. Raises BadInput when there is
  // none or it cannot be loaded.
  ComponentLoader(platform::Env& env, std::string_view anchor_prog_id,
                  const std::string& store_path);
  ~ComponentLoader();

  ComponentLibrary& library() { return *primary_; }

  // A new object of `prog_id`, or nullptr when no library has the class.
  // Raises BadInput for a registered library that cannot be loaded, and
  // the class's run-time error when its construction fails.
  host::ComPtr<host::IUnknown> TryCreate(std::string_view prog_id);
  // As TryCreate, but a missing class raises BadInput.
  host::ComPtr<host::IUnknown> Create(std::string_view prog_id);
  // The library TryCreate makes `prog_id`'s objects with (loading it): the
  // one that knows the picture handles those objects give.
  ComponentLibrary& LibraryFor(std::string_view prog_id);

 private:
  ComponentLibrary& Load(const std::string& path);

  platform::Env& env_;
  std::string store_path_;
  std::map<std::string, std::unique_ptr<ComponentLibrary>> libraries_;
  ComponentLibrary* primary_ = nullptr;
};

}  // namespace quarvik::cli

#endif  // QUARVIK_APPS_QUARVIK2005_COMPONENT_LOADER_H_
