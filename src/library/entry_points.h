// SPDX-License-Identifier: MIT
// The exported entry points of the component library, as a host sees them:
// the four standard ones for self-registration and class objects, and the
// calls through which a host gives the library its platform and learns what
// it handed off. Results are HRESULTs.
//
// A host loads the library, resolves these names and calls them through the
// pointer types below; it never links the library (client/ does this for
// both hosts).
//
// What crosses the boundary is more than C: the platform (platform::Env and
// the objects it hands out), the host objects the classes are given
// (host/host.h), the classes' own interfaces (interfaces.h), hand-off's
// findings, C++ exceptions (platform::RuntimeError out of every member) and
// standard-library types (std::string, std::shared_ptr, std::function) in
// all of them. So a host and a library may be mixed only when they agree on
// those headers and on the C++ standard library and its ABI; the compiler
// may differ (a g++ and a clang build on one libstdc++ mix). Both sides
// check this at load through the build identity (build_identity.h):
// QuarvikBuildIdentity is the one call a host makes before comparing, and
// it is plain C. Failures of the calls below are HRESULTs; members of the
// objects raise platform::RuntimeError.
#ifndef QUARVIK_LIBRARY_ENTRY_POINTS_H_
#define QUARVIK_LIBRARY_ENTRY_POINTS_H_

#include <cstdint>

#include "hand_off/install.h"
#include "platform/env.h"

namespace quarvik::library {

inline constexpr int32_t kSOk = 0;
inline constexpr int32_t kSFalse = 1;
inline constexpr int32_t kENoInterface = static_cast<int32_t>(0x80004002u);
inline constexpr int32_t kEPointer = static_cast<int32_t>(0x80004003u);
inline constexpr int32_t kEInvalidArg = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kEFail = static_cast<int32_t>(0x80004005u);
inline constexpr int32_t kClassENotAvailable =
    static_cast<int32_t>(0x80040111u);
inline constexpr int32_t kSelfRegEClass = static_cast<int32_t>(0x80040201u);
// QuarvikAttachPlatform's answer to a host of another build identity.
inline constexpr int32_t kEBuildMismatch = static_cast<int32_t>(0x80040301u);

// The HRESULT of a Win32 status code.
constexpr int32_t HresultFromWin32(int32_t status) {
  return status <= 0
             ? status
             : static_cast<int32_t>((static_cast<uint32_t>(status) & 0xFFFFu) |
                                    0x80070000u);
}

}  // namespace quarvik::library

extern "C" {
// Writes the library's classes into the store's classes root.
int32_t DllRegisterServer();
// Removes exactly what DllRegisterServer writes.
int32_t DllUnregisterServer();
// The class object of `clsid` as interface `iid` ("IClassFactory") in
// *object: S_OK, CLASS_E_CLASSNOTAVAILABLE, E_NOINTERFACE or E_POINTER.
int32_t DllGetClassObject(const char* clsid, const char* iid, void** object);
// S_OK when no object of the library is alive, else S_FALSE.
int32_t DllCanUnloadNow();
// The library's build identity: one line of text, valid while the library
// is loaded. Plain C: safe to call from a host of any build.
const char* QuarvikBuildIdentity();
// Makes `env` the library's platform (nullptr: its own default platform)
// for a host whose build identity is `host_identity`: S_OK, or
// kEBuildMismatch (and nothing attached) when it is not the library's. The
// host keeps `env` alive while the library may use it.
int32_t QuarvikAttachPlatform(const char* host_identity,
                              quarvik::platform::Env* env);
// The class identifier the library gives `prog_id`, or nullptr: lets a host
// create a class the store does not register.
const char* QuarvikClassIdOf(const char* prog_id);
// The work file path as the library built it; "" until an action located
// the install root. Valid until the next action.
const char* QuarvikWorkFile();
// What the library's last look for the installation (its install root, its
// activator) found; kNotLooked before the first. Valid until the next
// action.
const quarvik::hand_off::InstallFinding* QuarvikInstallFinding();

// A picture the library gave out as a Bitmap or Cursor handle, as the bytes
// of a whole .bmp or .cur file: what a host shows or loads as it is.
struct QuarvikPicture {
  const char* key;  // its key in the image list: "HotLink"
  int32_t kind;     // 0 bitmap (.bmp), 1 cursor (.cur)
  int32_t width;    // in pixels
  int32_t height;
  int32_t bits_per_pixel;  // 24, 8 or 4
  const uint8_t* bytes;    // the file
  uint32_t size;           // its length in bytes
};
// Fills *picture for `handle`: S_OK; E_INVALIDARG for a handle the library
// did not give out; E_POINTER. The texts and bytes stay valid while the
// library is loaded.
int32_t QuarvikPictureOf(int32_t handle, QuarvikPicture* picture);
}

namespace quarvik::library {
using DllRegisterServerFn = int32_t (*)();
using DllUnregisterServerFn = int32_t (*)();
using DllGetClassObjectFn = int32_t (*)(const char*, const char*, void**);
using DllCanUnloadNowFn = int32_t (*)();
using QuarvikBuildIdentityFn = const char* (*)();
using QuarvikAttachPlatformFn = int32_t (*)(const char*, platform::Env*);
using QuarvikClassIdOfFn = const char* (*)(const char*);
using QuarvikWorkFileFn = const char* (*)();
using QuarvikInstallFindingFn = const hand_off::InstallFinding* (*)();
using QuarvikPictureOfFn = int32_t (*)(int32_t, QuarvikPicture*);
}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_ENTRY_POINTS_H_
