// SPDX-License-Identifier: MIT
#include <unicode/locid.h>
#include <unicode/udat.h>
#include <unicode/unistr.h>
#include <unicode/unum.h>
#include <unicode/ures.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/posix/icu_formats.h"
#include "platform/value.h"

namespace quarvik::platform {
namespace {

using internal::IcuFormats;

// "da_DK.UTF-8@euro" -> "da_DK"; "C" and "POSIX" name the root locale.
std::string IcuLocaleName(std::string_view name) {
  const size_t cut = name.find_first_of(".@");
  const std::string_view base = name.substr(0, cut);
  if (base == "C" || base == "POSIX") return {};
  return std::string(base);
}

// ICU's text of `length` UTF-16 units at `text` as UTF-8.
std::string Utf8(const UChar* text, int32_t length) {
  std::string out;
  icu::UnicodeString(false, text, length).toUTF8String(out);
  return out;
}

// The text an ICU function of the form `write(buffer, capacity, &status)`
// writes, however long; nullopt when it fails.
template <typename Write>
std::optional<std::string> IcuText(const Write& write) {
  std::vector<UChar> text(64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length =
        write(text.data(), static_cast<int32_t>(text.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR ||
        status == U_STRING_NOT_TERMINATED_WARNING) {
      text.resize(static_cast<size_t>(length) + 1);
      continue;
    }
    if (U_FAILURE(status)) return std::nullopt;
    return Utf8(text.data(), length);
  }
  return std::nullopt;
}

// The number symbol `symbol` of `format` (its DecimalFormatSymbols').
std::string SymbolOf(const IcuFormats& icu, const UNumberFormat* format,
                     UNumberFormatSymbol symbol) {
  return IcuText([&](UChar* text, int32_t capacity, UErrorCode* status) {
           return icu.unum_getSymbol(format, symbol, text, capacity, status);
         })
      .value_or(std::string());
}

// The pattern of the locale's date (or time) format of `date_style`
// (`time_style`), as ICU's DateFormat::createDateInstance
// (createTimeInstance) makes it; `fallback` when ICU makes none.
std::string PatternOf(const IcuFormats& icu, const char* locale,
                      UDateFormatStyle time_style, UDateFormatStyle date_style,
                      const std::string& fallback) {
  UErrorCode status = U_ZERO_ERROR;
  UDateFormat* format = icu.udat_open(time_style, date_style, locale, nullptr,
                                      -1, nullptr, -1, &status);
  if (format == nullptr) return fallback;
  std::string pattern;
  if (U_SUCCESS(status)) {
    pattern = IcuText([&](UChar* text, int32_t capacity, UErrorCode* error) {
                return icu.udat_toPattern(format, false, text, capacity, error);
              }).value_or(std::string());
  }
  icu.udat_close(format);
  return pattern.empty() ? fallback : pattern;
}

}  // namespace

bool RegionalSettings::IsKnownLocale(std::string_view locale_name) {
  const std::string name = IcuLocaleName(locale_name);
  if (name.empty()) return true;  // the root locale
  // A bogus locale (ICU's own validity test fails, e.g. a language of 12
  // letters) must never reach the formatters: they do not survive it.
  const icu::Locale locale(name.c_str());
  if (locale.isBogus() || *locale.getLanguage() == '\0') return false;
  // A valid name ICU has no data for, not even for its language, would
  // silently take the process's default locale.
  UErrorCode status = U_ZERO_ERROR;
  UResourceBundle* bundle = ures_open(nullptr, locale.getName(), &status);
  if (bundle != nullptr) ures_close(bundle);
  return U_SUCCESS(status) && status != U_USING_DEFAULT_WARNING;
}

RegionalSettings RegionalSettings::ForLocale(std::string_view locale_name) {
  RegionalSettings settings;
  const IcuFormats* icu = internal::LoadedIcuFormats();
  if (icu == nullptr) return settings;
  // The root locale's name is the empty one (no name at all would be ICU's
  // default locale).
  const std::string name =
      IsKnownLocale(locale_name) ? IcuLocaleName(locale_name) : std::string();
  UErrorCode status = U_ZERO_ERROR;
  UNumberFormat* number =
      icu->unum_open(UNUM_DECIMAL, nullptr, 0, name.c_str(), nullptr, &status);
  if (number != nullptr && U_SUCCESS(status)) {
    settings.decimal_separator =
        SymbolOf(*icu, number, UNUM_DECIMAL_SEPARATOR_SYMBOL);
    settings.group_separator =
        SymbolOf(*icu, number, UNUM_GROUPING_SEPARATOR_SYMBOL);
  }
  if (number != nullptr) icu->unum_close(number);
  settings.short_date_pattern = PatternOf(
      *icu, name.c_str(), UDAT_NONE, UDAT_SHORT, settings.short_date_pattern);
  settings.time_pattern = PatternOf(*icu, name.c_str(), UDAT_MEDIUM, UDAT_NONE,
                                    settings.time_pattern);
  return settings;
}

}  // namespace quarvik::platform
