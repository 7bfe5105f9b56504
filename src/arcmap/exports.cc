// The library's exported entry points (C linkage from entry_points.h; the
// version script exports these names and nothing else). Only this file
// knows that the library is a POSIX shared object: it asks the loader for
// its own path.
#include <dlfcn.h>

#include <exception>
#include <filesystem>
#include <string>

#include "arcmap/classes.h"
#include "arcmap/entry_points.h"
#include "arcmap/library.h"
#include "arcmap/server.h"

namespace {

// The absolute path of this shared object, as the loader knows it.
std::string OwnPath() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 ||
      info.dli_fname == nullptr) {
    return {};
  }
  std::error_code error;
  std::filesystem::path path =
      std::filesystem::weakly_canonical(info.dli_fname, error);
  return error ? std::string(info.dli_fname) : path.string();
}

}  // namespace

int32_t DllRegisterServer() {
  std::string path;
  try {
    path = OwnPath();
  } catch (const std::exception&) {
  }
  if (path.empty()) return quarvik::arcmap::kSelfRegEClass;
  return quarvik::arcmap::RegisterServer(quarvik::arcmap::TheLibrary(), path);
}

int32_t DllUnregisterServer() {
  return quarvik::arcmap::UnregisterServer(quarvik::arcmap::TheLibrary());
}

int32_t DllGetClassObject(const char* clsid, const char* iid, void** object) {
  return quarvik::arcmap::GetClassObject(quarvik::arcmap::TheLibrary(), clsid,
                                         iid, object);
}

int32_t DllCanUnloadNow() { return quarvik::arcmap::CanUnloadNow(); }

void QuarvikAttachPlatform(quarvik::platform::Env* env) {
  quarvik::arcmap::AttachPlatform(env);
}

const char* QuarvikClassIdOf(const char* prog_id) {
  if (prog_id == nullptr) return nullptr;
  const quarvik::arcmap::ClassInfo* info =
      quarvik::arcmap::FindClassByProgId(prog_id);
  // The identifiers are literals, so each view ends at a zero byte.
  return info == nullptr ? nullptr : info->clsid.data();
}

const char* QuarvikWorkFile() {
  try {
    return quarvik::arcmap::TheLibrary().location.work_file_path.c_str();
  } catch (const std::exception&) {
    return "";
  }
}
