// Self-registration: the library's classes written into, and removed from,
// the settings store's classes root.
//
// For each class:
//   HKEY_CLASSES_ROOT\<prog id>                      @ = prog id
//   HKEY_CLASSES_ROOT\<prog id>\CLSID                @ = class id
//   HKEY_CLASSES_ROOT\CLSID\<class id>               @ = prog id
//   HKEY_CLASSES_ROOT\CLSID\<class id>\InprocServer32 @ = library path,
//                                                    ThreadingModel
//   HKEY_CLASSES_ROOT\CLSID\<class id>\ProgID        @ = prog id
// Unregistration deletes the prog id key and the class id key of each class
// and nothing else.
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

}  // namespace quarvik::library

#endif  // QUARVIK_LIBRARY_REGISTRATION_H_
