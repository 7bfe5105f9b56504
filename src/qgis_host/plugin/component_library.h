// SPDX-License-Identifier: GPL-2.0-or-later
// The component library as the plug-in loads it: found by the library path
// the settings store registers for a programmatic identifier, loaded, given
// the plug-in's platform, asked for class objects. It is unloaded when it
// goes, unless objects of it are still alive.
#ifndef QUARVIK_QGIS_HOST_PLUGIN_COMPONENT_LIBRARY_H_
#define QUARVIK_QGIS_HOST_PLUGIN_COMPONENT_LIBRARY_H_

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/component.h"
#include "library/entry_points.h"
#include "platform/env.h"

namespace quarvik::qgis_plugin {

// The library cannot be found or loaded; what() says why, for the user.
class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the store's classes root registers for a programmatic identifier:
// its class identifier and the path of the library serving it; empty texts
// when it is not registered.
struct Registration {
  std::string clsid;
  std::string library_path;
};
Registration FindRegistration(platform::Env& env, std::string_view prog_id);

class ComponentLibrary {
 public:
  // Loads the library the store registers for `prog_id` and attaches `env`
  // (kept alive by the caller while the library is loaded). Raises
  // LoadError; its text names `store_path`, the store `env` reads.
  static std::unique_ptr<ComponentLibrary> LoadRegistered(
      platform::Env& env, std::string_view prog_id,
      const std::string& store_path);
  ~ComponentLibrary();
  ComponentLibrary(const ComponentLibrary&) = delete;
  ComponentLibrary& operator=(const ComponentLibrary&) = delete;

  const std::string& path() const { return path_; }
  // A new object of `prog_id`: the store's class identifier when it has
  // one, else the library's own. Empty when the library lacks the class; a
  // failing construction raises its run-time error.
  host::ComPtr<host::IUnknown> Create(std::string_view prog_id);
  // The work file as the library built it ("" before the first action).
  std::string WorkFile() const;
  // The symbol `name` of the library, or nullptr.
  void* Symbol(const char* name) const;

 private:
  ComponentLibrary(std::string path, void* handle, platform::Env& env);

  std::string path_;
  void* handle_;
  platform::Env& env_;
  library::DllGetClassObjectFn get_class_object_;
  library::DllCanUnloadNowFn can_unload_now_;
  library::QuarvikAttachPlatformFn attach_platform_;
  library::QuarvikClassIdOfFn class_id_of_;
  library::QuarvikWorkFileFn work_file_;
};

}  // namespace quarvik::qgis_plugin

#endif  // QUARVIK_QGIS_HOST_PLUGIN_COMPONENT_LIBRARY_H_
