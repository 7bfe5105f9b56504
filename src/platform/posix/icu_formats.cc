// SPDX-License-Identifier: MIT
#include "platform/posix/icu_formats.h"

#include <dlfcn.h>
#include <unicode/uvernum.h>

namespace quarvik::platform::internal {
namespace {

// ICU's names carry its version ("udat_open_72"): the name a function's
// macro expands to is the one the library exports.
#define QUARVIK_ICU_NAME_TEXT(name) #name
#define QUARVIK_ICU_NAME(name) QUARVIK_ICU_NAME_TEXT(name)

constexpr const char* kLibrary = "libicui18n.so." U_ICU_VERSION_SHORT;

template <typename Function>
bool Bind(void* library, const char* name, Function* function) {
  *function = reinterpret_cast<Function>(dlsym(library, name));
  return *function != nullptr;
}

const IcuFormats* Load() {
  // libicuuc, which it needs, is linked already; the handle is kept.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  static IcuFormats formats;
#define QUARVIK_BIND(name) Bind(library, QUARVIK_ICU_NAME(name), &formats.name)
  const bool bound =
      QUARVIK_BIND(unum_open) && QUARVIK_BIND(unum_getSymbol) &&
      QUARVIK_BIND(unum_close) && QUARVIK_BIND(udat_open) &&
      QUARVIK_BIND(udat_toPattern) && QUARVIK_BIND(udat_formatCalendar) &&
      QUARVIK_BIND(udat_close) && QUARVIK_BIND(ucal_open) &&
      QUARVIK_BIND(ucal_setGregorianChange) && QUARVIK_BIND(ucal_clear) &&
      QUARVIK_BIND(ucal_setDateTime) && QUARVIK_BIND(ucal_close);
#undef QUARVIK_BIND
  return bound ? &formats : nullptr;
}

}  // namespace

const IcuFormats* LoadedIcuFormats() {
  static const IcuFormats* const formats = Load();
  return formats;
}

}  // namespace quarvik::platform::internal
