// SPDX-License-Identifier: MIT
#include <unicode/datefmt.h>
#include <unicode/dcfmtsym.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/unistr.h>
#include <unicode/ures.h>

#include <memory>

#include "platform/value.h"

namespace quarvik::platform {
namespace {

// "da_DK.UTF-8@euro" -> "da_DK"; "C" and "POSIX" name the root locale.
std::string IcuLocaleName(std::string_view name) {
  const size_t cut = name.find_first_of(".@");
  const std::string_view base = name.substr(0, cut);
  if (base == "C" || base == "POSIX") return {};
  return std::string(base);
}

std::string Utf8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

std::string PatternOf(icu::DateFormat* format, const std::string& fallback) {
  std::unique_ptr<icu::DateFormat> owned(format);
  auto* simple = dynamic_cast<icu::SimpleDateFormat*>(owned.get());
  if (simple == nullptr) return fallback;
  icu::UnicodeString pattern;
  simple->toPattern(pattern);
  return pattern.isEmpty() ? fallback : Utf8(pattern);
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
  const std::string name =
      IsKnownLocale(locale_name) ? IcuLocaleName(locale_name) : std::string();
  const icu::Locale locale =
      name.empty() ? icu::Locale::getRoot() : icu::Locale(name.c_str());
  RegionalSettings settings;
  UErrorCode status = U_ZERO_ERROR;
  icu::DecimalFormatSymbols symbols(locale, status);
  if (U_SUCCESS(status)) {
    settings.decimal_separator = Utf8(
        symbols.getSymbol(icu::DecimalFormatSymbols::kDecimalSeparatorSymbol));
    settings.group_separator = Utf8(
        symbols.getSymbol(icu::DecimalFormatSymbols::kGroupingSeparatorSymbol));
  }
  settings.short_date_pattern = PatternOf(
      icu::DateFormat::createDateInstance(icu::DateFormat::kShort, locale),
      settings.short_date_pattern);
  settings.time_pattern = PatternOf(
      icu::DateFormat::createTimeInstance(icu::DateFormat::kMedium, locale),
      settings.time_pattern);
  return settings;
}

}  // namespace quarvik::platform
