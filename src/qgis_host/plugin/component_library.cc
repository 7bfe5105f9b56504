// SPDX-License-Identifier: GPL-2.0-or-later
#include "component_library.h"

#include <dlfcn.h>

#include <filesystem>
#include <vector>

#include "library/class_object.h"
#include "library/interfaces.h"

namespace quarvik::qgis_plugin {
namespace {

// The default value of a key of the classes root as text, or "".
std::string DefaultText(platform::Env& env, const std::string& sub_key) {
  platform::RegKey key = 0;
  if (env.RegOpenKeyEx(platform::kHkeyClassesRoot, sub_key, &key) !=
      platform::kErrorSuccess) {
    return {};
  }
  std::string text;
  uint32_t type = 0;
  uint32_t size = 0;
  // Asked twice: the null buffer only fetches type and size, then the second call fills a buffer
  // of that size. A value that is not a string leaves `text` empty.
  if (env.RegQueryValueEx(key, "", &type, nullptr, &size) ==
          platform::kErrorSuccess &&
      (type == platform::kRegSz || type == platform::kRegExpandSz)) {
    std::vector<uint8_t> data(size);
    if (size == 0 || env.RegQueryValueEx(key, "", &type, data.data(), &size) ==
                         platform::kErrorSuccess) {
      // `size` now counts the bytes read, including any terminator stored with the text: the four
      // bytes of "abc" and its NUL end as the three letters.
      text.assign(data.begin(), data.begin() + size);
      while (!text.empty() && text.back() == '\0') text.pop_back();
    }
  }
  // Failed reads fall through to here with `text` empty, so the key is closed for them too.
  env.RegCloseKey(key);
  return text;
}

// dlsym knows nothing of signatures, so Fn has to match the library's own declaration of `name`. A
// missing symbol raises LoadError, which stops construction before any entry point is called.
template <class Fn>
Fn Resolve(void* handle, const char* name, const std::string& path) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    throw LoadError("The library " + path +
                    " is not the Quarvik2005 component library: " + name +
                    " is missing.");
  }
  return reinterpret_cast<Fn>(symbol);
}

}  // namespace

// Two lookups: the identifier's CLSID key gives the class, and that class's InprocServer32 key
// gives the path. If only the second is missing, the class identifier is still returned;
// LoadRegistered refuses such a result, Create can use it.
Registration FindRegistration(platform::Env& env, std::string_view prog_id) {
  Registration registration;
  registration.clsid = DefaultText(env, std::string(prog_id) + "\\CLSID");
  if (!registration.clsid.empty()) {
    registration.library_path =
        DefaultText(env, "CLSID\\" + registration.clsid + "\\InprocServer32");
  }
  return registration;
}

std::unique_ptr<ComponentLibrary> ComponentLibrary::LoadRegistered(
    platform::Env& env, std::string_view prog_id,
    const std::string& store_path) {
  const Registration registration = FindRegistration(env, prog_id);
  if (registration.library_path.empty()) {
    throw LoadError(std::string(prog_id) +
                    " is not registered in the settings store " +
                    (store_path.empty() ? std::string("(none: set HOME or "
                                                      "QUARVIK2005_REGISTRY)")
                                        : store_path) +
                    ". Register the component library first (quarvik2005 "
                    "register).");
  }
  const std::string& path = registration.library_path;
  std::error_code error;
  // The error_code form does not throw; a path that cannot be examined counts as missing.
  if (!std::filesystem::exists(path, error)) {
    throw LoadError("The registered component library " + path +
                    " does not exist.");
  }
  // RTLD_NOW makes unresolved functions fail here and not at their first call; RTLD_LOCAL keeps
  // the library's symbols from serving libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    throw LoadError("The component library " + path + " cannot be loaded: " +
                    (reason != nullptr ? reason : "unknown reason"));
  }
  try {
    return std::unique_ptr<ComponentLibrary>(
        new ComponentLibrary(path, handle, env));
  } catch (...) {
    // When the constructor throws, the destructor does not run, so the handle has to be closed
    // here.
    dlclose(handle);
    throw;
  }
}

// Members are initialised in the order the class declares them: path_ has to stay ahead of the
// entry points, whose Resolve calls read it for their messages.
ComponentLibrary::ComponentLibrary(std::string path, void* handle,
                                   platform::Env& env)
    : path_(std::move(path)),
      handle_(handle),
      env_(env),
      get_class_object_(Resolve<library::DllGetClassObjectFn>(
          handle, "DllGetClassObject", path_)),
      can_unload_now_(Resolve<library::DllCanUnloadNowFn>(
          handle, "DllCanUnloadNow", path_)),
      attach_platform_(Resolve<library::QuarvikAttachPlatformFn>(
          handle, "QuarvikAttachPlatform", path_)),
      class_id_of_(Resolve<library::QuarvikClassIdOfFn>(
          handle, "QuarvikClassIdOf", path_)),
      work_file_(Resolve<library::QuarvikWorkFileFn>(handle, "QuarvikWorkFile",
                                                     path_)) {
  // Comes after every symbol is resolved, so a failed construction never leaves the library
  // holding a pointer to `env`.
  attach_platform_(&env_);
}

ComponentLibrary::~ComponentLibrary() {
  // Detached first, while the library is certainly still loaded, because the caller may drop the
  // environment afterwards.
  attach_platform_(nullptr);
  // Objects still alive keep their code loaded.
  if (can_unload_now_() == library::kSOk) dlclose(handle_);
}

host::ComPtr<host::IUnknown> ComponentLibrary::Create(
    std::string_view prog_id) {
  // The store is read anew for each object, but only for the class identifier: the object comes
  // from the library already loaded, whatever path is registered now.
  std::string clsid = FindRegistration(env_, prog_id).clsid;
  if (clsid.empty()) {
    const char* own = class_id_of_(std::string(prog_id).c_str());
    if (own == nullptr) return nullptr;
    clsid = own;
  }
  return library::CreateThroughClassObject(get_class_object_, clsid);
}

std::string ComponentLibrary::WorkFile() const { return work_file_(); }

void* ComponentLibrary::Symbol(const char* name) const {
  // The pointer is good only as long as the library stays loaded.
  return dlsym(handle_, name);
}

}  // namespace quarvik::qgis_plugin
