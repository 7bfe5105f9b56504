// SPDX-License-Identifier: MIT
// ICU's formatting library (libicui18n), loaded when a locale's number and
// date formats are first read or a date is first formatted. Most runs do
// neither (a hotlink turns no number or date into text), and loading the
// library, binding its 1,700 symbols, costs every run that links it. The
// library stays loaded for the life of the process, as a linked one would.
#ifndef QUARVIK_PLATFORM_POSIX_ICU_FORMATS_H_
#define QUARVIK_PLATFORM_POSIX_ICU_FORMATS_H_

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/unum.h>

namespace quarvik::platform::internal {

// The functions of ICU's C interface the platform uses, bound by their
// names in the ICU version the program is built with.
struct IcuFormats {
  decltype(&::unum_open) unum_open;
  decltype(&::unum_getSymbol) unum_getSymbol;
  decltype(&::unum_close) unum_close;
  decltype(&::udat_open) udat_open;
  decltype(&::udat_toPattern) udat_toPattern;
  decltype(&::udat_formatCalendar) udat_formatCalendar;
  decltype(&::udat_close) udat_close;
  decltype(&::ucal_open) ucal_open;
  decltype(&::ucal_setGregorianChange) ucal_setGregorianChange;
  decltype(&::ucal_clear) ucal_clear;
  decltype(&::ucal_setDateTime) ucal_setDateTime;
  decltype(&::ucal_close) ucal_close;
};

// The library's functions, loaded on the first call (any thread); nullptr
// when the library or one of them cannot be found.
const IcuFormats* LoadedIcuFormats();

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_POSIX_ICU_FORMATS_H_
