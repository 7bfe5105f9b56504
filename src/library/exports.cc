// SPDX-License-Identifier: MIT
// The library's exported entry points (C linkage from entry_points.h; the
// version script exports these names and nothing else).
#include <exception>
#include <string>

#include "library/classes.h"
#include "library/entry_points.h"
#include "library/frm_resources.h"
#include "library/library.h"
#include "library/server.h"

namespace {

// The path of this library as the platform's loader knows it.
std::string OwnPath() {
  // Any address inside this module would do for the lookup; an exported function is certain to lie
  // in it.
  return quarvik::library::TheLibrary().env->ModulePath(
      reinterpret_cast<const void*>(&DllRegisterServer));
}

}  // namespace

int32_t DllRegisterServer() {
  // Stays empty when OwnPath throws, so a failed lookup and an empty answer both end in
  // kSelfRegEClass before RegisterServer is called.
  std::string path;
  try {
    path = OwnPath();
  } catch (const std::exception&) {
  }
  if (path.empty()) return quarvik::library::kSelfRegEClass;
  return quarvik::library::RegisterServer(quarvik::library::TheLibrary(), path);
}

int32_t DllUnregisterServer() {
  return quarvik::library::UnregisterServer(quarvik::library::TheLibrary());
}

int32_t DllGetClassObject(const char* clsid, const char* iid, void** object) {
  return quarvik::library::GetClassObject(quarvik::library::TheLibrary(), clsid,
                                          iid, object);
}

int32_t DllCanUnloadNow() { return quarvik::library::CanUnloadNow(); }

const char* QuarvikBuildIdentity() {
  return quarvik::library::LibraryBuildIdentity().c_str();
}

int32_t QuarvikAttachPlatform(const char* host_identity,
                              quarvik::platform::Env* env) {
  // The null test must come first, since comparing a string with a null pointer is undefined. The
  // texts are compared, not the pointers, and on a mismatch `env` is never used.
  if (host_identity == nullptr ||
      host_identity != quarvik::library::LibraryBuildIdentity()) {
    return quarvik::library::kEBuildMismatch;
  }
  quarvik::library::AttachPlatform(env);
  return quarvik::library::kSOk;
}

const char* QuarvikClassIdOf(const char* prog_id) {
  if (prog_id == nullptr) return nullptr;
  const quarvik::library::ClassInfo* info =
      quarvik::library::FindClassByProgId(prog_id);
  // The identifiers are literals, so each view ends at a zero byte.
  return info == nullptr ? nullptr : info->clsid.data();
}

const char* QuarvikWorkFile() {
  try {
    // Points into the library's own string, so the pointer goes stale once that path is assigned
    // again.
    return quarvik::library::TheLibrary().location.work_file_path.c_str();
  } catch (const std::exception&) {
    return "";
  }
}

const quarvik::hand_off::InstallFinding* QuarvikInstallFinding() {
  try {
    // The address of the library's live record, not a copy; nullptr only when reaching the library
    // throws.
    return &quarvik::library::TheLibrary().location.finding;
  } catch (const std::exception&) {
    return nullptr;
  }
}

int32_t QuarvikPictureOf(int32_t handle, QuarvikPicture* picture) {
  if (picture == nullptr) return quarvik::library::kEPointer;
  // The lookup never creates the image form, so before the first TheResources() call each handle
  // gives kEInvalidArg. Afterwards the four pictures answer to 0x51A0 through 0x51A3, and 0x51A4
  // is refused. On failure *picture is left as it was.
  const quarvik::library::Picture* found =
      quarvik::library::FindPicture(handle);
  if (found == nullptr) return quarvik::library::kEInvalidArg;
  // Key and bytes are borrowed from the list's Picture, not copied, so the host must not free
  // them.
  picture->key = found->key.c_str();
  picture->kind = static_cast<int32_t>(found->kind);
  picture->width = found->width;
  picture->height = found->height;
  picture->bits_per_pixel = found->bits_per_pixel;
  picture->bytes = reinterpret_cast<const uint8_t*>(found->file.data());
  picture->size = static_cast<uint32_t>(found->file.size());
  return quarvik::library::kSOk;
}
