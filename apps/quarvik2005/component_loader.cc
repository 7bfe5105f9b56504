// SPDX-License-Identifier: MIT
#include "component_loader.h"

#include <dlfcn.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "command_line.h"
#include "library/class_object.h"
#include "library/interfaces.h"
#include "platform/text.h"

namespace quarvik::cli {
namespace {

// Turns a programmatic identifier into an object by way of the store and a shared library.
// FindRegistration reads the class identifier and library path through ReadKey, and
// ComponentLoader loads that library, or falls back on the one picked at its construction.
// ComponentLibrary wraps one dlopen handle, resolves the entry points and hands the library the
// platform before any object is asked for. The platform is kept by reference, so it must outlive
// the loader.
constexpr std::string_view kLibraryFileName = "libQuarvik2005ArcGIS.so";

// Looks up one required entry point. Only the name is checked, so Fn must match the signature the
// library was built with.
template <class Fn>
Fn Symbol(void* handle, const char* name, const std::string& path) {
  void* symbol = dlsym(handle, name);
  if (symbol == nullptr) {
    throw BadInput("library " + path +
                   " is not the component library: " + name + " is missing");
  }
  return reinterpret_cast<Fn>(symbol);
}

// A store key opened for reading, closed when it goes.
class ReadKey {
 public:
  // A key that cannot be opened is no error here: open_ stays false, DefaultText gives nullopt and
  // the destructor closes nothing.
  ReadKey(platform::Env& env, const std::string& sub_key) : env_(env) {
    open_ = env_.RegOpenKeyEx(platform::kHkeyClassesRoot, sub_key, &key_) ==
            platform::kErrorSuccess;
  }
  ~ReadKey() {
    if (open_) env_.RegCloseKey(key_);
  }
  ReadKey(const ReadKey&) = delete;
  ReadKey& operator=(const ReadKey&) = delete;

  // The key's default value as text (without its terminating zero), or
  // nullopt.
  std::optional<std::string> DefaultText() {
    if (!open_) return std::nullopt;
    uint32_t type = 0;
    uint32_t size = 0;
    // The empty value name asks for the default value, and the null buffer asks only for its type
    // and size. A value that is not text counts as missing.
    if (env_.RegQueryValueEx(key_, "", &type, nullptr, &size) !=
            platform::kErrorSuccess ||
        (type != platform::kRegSz && type != platform::kRegExpandSz)) {
      return std::nullopt;
    }
    std::vector<uint8_t> data(size);
    // An empty value skips the second read and comes back as "", which FindRegistration treats
    // like a missing one.
    if (size > 0 && env_.RegQueryValueEx(key_, "", &type, data.data(), &size) !=
                        platform::kErrorSuccess) {
      return std::nullopt;
    }
    // Stored text may carry its terminating zeros within the size: the five bytes "abc\0\0" become
    // "abc".
    std::string text(data.begin(), data.begin() + size);
    while (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }

 private:
  platform::Env& env_;
  platform::RegKey key_ = 0;
  bool open_ = false;
};

}  // namespace

ComponentLibrary::ComponentLibrary(const std::string& path, platform::Env& env)
    : path_(path) {
  std::error_code error;
  // Checked before dlopen so that a missing file gets a plain message, with the file named in the
  // error object.
  if (!std::filesystem::exists(path, error)) {
    throw BadInput("library " + platform::CutInput(path) +
                       " cannot be loaded: no such file",
                   "library", path);
  }
  // RTLD_NOW makes unresolved functions fail here instead of at a first call; RTLD_LOCAL keeps the
  // library's symbols from serving libraries loaded later.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    // dlerror clears its message when called, so it is called once and the result kept.
    const char* reason = dlerror();
    throw BadInput("library " + platform::CutInput(path) +
                   " cannot be loaded: " +
                   (reason != nullptr ? reason : "unknown reason"));
  }
  // The destructor does not run for an object whose constructor throws, so a missing entry point
  // must close the handle here.
  try {
    register_ = Symbol<library::DllRegisterServerFn>(handle_,
                                                     "DllRegisterServer", path);
    unregister_ = Symbol<library::DllUnregisterServerFn>(
        handle_, "DllUnregisterServer", path);
    get_class_object_ = Symbol<library::DllGetClassObjectFn>(
        handle_, "DllGetClassObject", path);
    can_unload_now_ =
        Symbol<library::DllCanUnloadNowFn>(handle_, "DllCanUnloadNow", path);
    attach_platform_ = Symbol<library::QuarvikAttachPlatformFn>(
        handle_, "QuarvikAttachPlatform", path);
    class_id_of_ =
        Symbol<library::QuarvikClassIdOfFn>(handle_, "QuarvikClassIdOf", path);
    work_file_ =
        Symbol<library::QuarvikWorkFileFn>(handle_, "QuarvikWorkFile", path);
  } catch (...) {
    dlclose(handle_);
    throw;
  }
  // Looked up without Symbol because this entry point is optional; PictureOf tests the pointer
  // before use.
  picture_of_ = reinterpret_cast<library::QuarvikPictureOfFn>(
      dlsym(handle_, "QuarvikPictureOf"));
  attach_platform_(&env);
}

ComponentLibrary::~ComponentLibrary() {
  // Detached before the unload test, since the library may stay loaded after this object and its
  // platform are gone.
  attach_platform_(nullptr);
  // A library whose objects are still alive stays loaded: their code is in
  // it.
  if (can_unload_now_() == library::kSOk) dlclose(handle_);
}

std::string ComponentLibrary::ClassIdOf(std::string_view prog_id) const {
  // The view need not end in a zero, so a std::string copy supplies the C string.
  const char* clsid = class_id_of_(std::string(prog_id).c_str());
  return clsid == nullptr ? std::string() : std::string(clsid);
}

host::ComPtr<host::IUnknown> ComponentLibrary::Create(
    const std::string& clsid) {
  return library::CreateThroughClassObject(get_class_object_, clsid);
}

std::string ComponentLibrary::WorkFile() const { return work_file_(); }

std::optional<PictureFile> ComponentLibrary::PictureOf(int32_t handle) const {
  if (picture_of_ == nullptr) return std::nullopt;
  QuarvikPicture picture{};
  if (picture_of_(handle, &picture) != library::kSOk ||
      picture.bytes == nullptr) {
    return std::nullopt;
  }
  // Key and bytes are copied, so the result does not depend on the library's own buffers. The
  // explicit size keeps zero bytes inside the picture.
  return PictureFile{
      picture.key == nullptr ? std::string() : std::string(picture.key),
      picture.kind == 1,
      picture.width,
      picture.height,
      picture.bits_per_pixel,
      std::string(reinterpret_cast<const char*>(picture.bytes), picture.size)};
}

// Follows two keys: for "A.B" the default value of "A.B\CLSID" gives an identifier C, then
// "CLSID\C\InprocServer32" gives the library path. Each temporary ReadKey closes its key at the
// end of its statement.
std::optional<Registration> FindRegistration(platform::Env& env,
                                             std::string_view prog_id) {
  Registration registration;
  std::optional<std::string> clsid =
      ReadKey(env, std::string(prog_id) + "\\CLSID").DefaultText();
  if (!clsid || clsid->empty()) return std::nullopt;
  registration.clsid = *clsid;
  std::optional<std::string> path =
      ReadKey(env, "CLSID\\" + *clsid + "\\InprocServer32").DefaultText();
  if (!path || path->empty()) return std::nullopt;
  registration.library_path = *path;
  return registration;
}

// Tries the program's own folder, then the installed folder, then the build's path, the last two
// only when compiled in. A failed check counts as absent.
std::string BuiltLibraryPath() {
  std::error_code error;
  const std::filesystem::path program =
      std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path beside =
        program.parent_path() / kLibraryFileName;
    if (std::filesystem::exists(beside, error)) return beside.string();
#ifdef QUARVIK_INSTALLED_LIBRARY_DIR
    // Installed: bin/quarvik2005 and lib/libQuarvik2005ArcGIS.so.
    const std::filesystem::path installed =
        program.parent_path().parent_path() / QUARVIK_INSTALLED_LIBRARY_DIR /
        kLibraryFileName;
    if (std::filesystem::exists(installed, error)) return installed.string();
#endif
  }
#ifdef QUARVIK_BUILT_LIBRARY
  if (std::filesystem::exists(QUARVIK_BUILT_LIBRARY, error)) {
    return QUARVIK_BUILT_LIBRARY;
  }
#endif
  return {};
}

ComponentLoader::ComponentLoader(platform::Env& env,
                                 std::string_view anchor_prog_id,
                                 const std::string& store_path)
    : env_(env), store_path_(store_path) {
  std::string path;
  if (std::optional<Registration> registration =
          FindRegistration(env_, anchor_prog_id)) {
    // A registered library that fails to load raises its error; the built one is not tried
    // instead.
    path = registration->library_path;
  } else {
    path = BuiltLibraryPath();
    if (path.empty()) {
      throw BadInput(std::string(anchor_prog_id) +
                     " is not registered in the settings store " + store_path_ +
                     " and no library was built beside " + "the program");
    }
  }
  // The pointer stays valid because the map owns each library through a unique_ptr and entries are
  // never removed.
  primary_ = &Load(path);
}

ComponentLoader::~ComponentLoader() = default;

// Loads each path once, keyed by its exact text. A constructor that throws leaves the map
// unchanged, so a later call tries again.
ComponentLibrary& ComponentLoader::Load(const std::string& path) {
  auto found = libraries_.find(path);
  if (found != libraries_.end()) return *found->second;
  auto library = std::make_unique<ComponentLibrary>(path, env_);
  ComponentLibrary& result = *library;
  libraries_.emplace(path, std::move(library));
  return result;
}

// A registration decides alone: its class identifier goes to its library, and a null result from
// there does not lead on to the primary library.
host::ComPtr<host::IUnknown> ComponentLoader::TryCreate(
    std::string_view prog_id) {
  if (std::optional<Registration> registration =
          FindRegistration(env_, prog_id)) {
    return Load(registration->library_path).Create(registration->clsid);
  }
  const std::string clsid = primary_->ClassIdOf(prog_id);
  if (clsid.empty()) return nullptr;
  return primary_->Create(clsid);
}

// Must choose as TryCreate does, or picture handles would be put to the wrong library. An unknown
// identifier also yields the primary library.
ComponentLibrary& ComponentLoader::LibraryFor(std::string_view prog_id) {
  if (std::optional<Registration> registration =
          FindRegistration(env_, prog_id)) {
    return Load(registration->library_path);
  }
  return *primary_;
}

host::ComPtr<host::IUnknown> ComponentLoader::Create(std::string_view prog_id) {
  host::ComPtr<host::IUnknown> object = TryCreate(prog_id);
  if (!object) {
    throw BadInput(std::string(prog_id) + " is not a class of the library " +
                   primary_->path() + " (settings store " + store_path_ + ")");
  }
  return object;
}

}  // namespace quarvik::cli
