// SPDX-License-Identifier: MIT
// Self-registration: the library's classes written into, and removed from,
// the settings store's classes root.
//
// For each class (under HKEY_CLASSES_ROOT):
//   <prog id>                        @ = prog id
//   <prog id>\CLSID                  @ = class id
//   CLSID\<class id>                 @ = prog id
//   CLSID\<class id>\InprocServer32  @ = library path, ThreadingModel
//   CLSID\<class id>\ProgID          @ = prog id
//   CLSID\<class id>\TypeLib         @ = type library id
//   CLSID\<class id>\Version         @ = "1.0"
// For the type library, as the platform keeps one of an in-process server:
//   TypeLib\<lib id>\1.0             @ = "Quarvik2005ArcGIS"
//   TypeLib\<lib id>\1.0\409\win32   @ = library path (it holds the library)
//   TypeLib\<lib id>\1.0\FLAGS       @ = "0"
//   TypeLib\<lib id>\1.0\HELPDIR     @ = the library's folder
// and for each class's own interface:
//   Interface\<iid>                  @ = "_" and the class name
//   Interface\<iid>\ProxyStubClsid   @ = the automation marshaller
//   Interface\<iid>\ProxyStubClsid32 @ = the automation marshaller
//   Interface\<iid>\TypeLib          @ = type library id, Version = "1.0"
// Unregistration deletes the prog id key and class id key of each class, the
// type library's key and the interfaces' keys, and nothing else, so that a
// store gets back the bytes it had. The identifiers are in identifiers.h.
#ifndef QUARVIK_LIBRARY_REGISTRATION_H_
#define QUARVIK_LIBRARY_REGISTRATION_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "library/library.h"
#include "platform/env.h"

namespace quarvik::library {

// Registers `classes` as served by the library at `library_path`. Returns
// the Win32 status of the first store call that failed, else 0.
int32_t RegisterClasses(platform::Env& env, std::span<const ClassInfo> classes,
                        std::string_view library_path);

// Removes the keys RegisterClasses writes; keys already absent are fine.
// Returns the Win32 status of the first deletion that failed, else 0.
int32_t UnregisterClasses(platform::Env& env,
                          std::span<const ClassInfo> classes);

// Registers the type library, held by the library at `library_path`, and
// the interfaces it describes. Returns as RegisterClasses.
int32_t RegisterTypeLibrary(platform::Env& env, std::string_view library_path);

// Removes the keys RegisterTypeLibrary writes. Returns as UnregisterClasses.
int32_t UnregisterTypeLibrary(platform::Env& env);

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_REGISTRATION_H_
