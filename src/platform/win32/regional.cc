// SPDX-License-Identifier: MIT
// Regional settings from the system's locale data (GetLocaleInfoEx): the
// separators as they are, the short date and time patterns mapped from the
// Windows picture letters to the pattern letters of RegionalSettings.
#include "platform/win32/regional.h"

#include <string>

#include "platform/value.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::platform {
namespace {

std::optional<std::wstring> LocaleText(const wchar_t* locale, LCTYPE what) {
  wchar_t buffer[LOCALE_NAME_MAX_LENGTH * 4] = {};
  const int got = ::GetLocaleInfoEx(locale, what, buffer,
                                    static_cast<int>(std::size(buffer)));
  if (got <= 0) return std::nullopt;
  return std::wstring(buffer, static_cast<size_t>(got - 1));
}

// "da_DK.UTF-8@euro" -> "da-DK"; "C" and "POSIX" name the invariant locale.
std::wstring WindowsLocaleName(std::string_view name) {
  const size_t cut = name.find_first_of(".@");
  std::string base(name.substr(0, cut));
  if (base == "C" || base == "POSIX") return {};
  for (char& c : base) {
    if (c == '_') c = '-';
  }
  return win32::Utf8ToWideOrEmpty(base);
}

}  // namespace

namespace win32 {

std::wstring Utf8ToWideOrEmpty(std::string_view utf8) {
  std::optional<std::wstring> wide = Utf8ToWide(utf8);
  return wide ? *std::move(wide) : std::wstring();
}

std::string PatternFromWindowsPicture(std::wstring_view picture) {
  std::string out;
  size_t i = 0;
  while (i < picture.size()) {
    const wchar_t c = picture[i];
    if (c == L'\'') {
      // A quoted literal keeps its quotes; '' is a quote in both forms.
      size_t end = i + 1;
      while (end < picture.size()) {
        if (picture[end] == L'\'') {
          if (end + 1 < picture.size() && picture[end + 1] == L'\'') {
            end += 2;
            continue;
          }
          break;
        }
        ++end;
      }
      const size_t stop = end < picture.size() ? end + 1 : end;
      out += WideToUtf8(picture.substr(i, stop - i));
      if (end >= picture.size()) out.push_back('\'');
      i = stop;
      continue;
    }
    size_t run = 1;
    while (i + run < picture.size() && picture[i + run] == c) ++run;
    switch (c) {
      case L'd':  // ddd, dddd: the day's name
        out += run <= 2 ? std::string(run, 'd') : run == 3 ? "EEE" : "EEEE";
        break;
      case L'M':
        out += std::string(run > 4 ? 4 : run, 'M');
        break;
      case L'y':  // y: two digits without a leading zero; yyyyy: four
        out += run == 1 || run == 2 ? "yy" : "yyyy";
        break;
      case L'g':
        out += "G";
        break;
      case L'h':
      case L'H':
      case L'm':
      case L's':
        out += std::string(run > 2 ? 2 : run, static_cast<char>(c));
        break;
      case L't':
        out += "a";
        break;
      default:
        if ((c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z')) {
          // Any other letter is text on Windows; quote it for the pattern.
          out += "'" + WideToUtf8(picture.substr(i, run)) + "'";
        } else {
          out += WideToUtf8(picture.substr(i, run));
        }
    }
    i += run;
  }
  return out;
}

RegionalSettings RegionalSettingsOf(const wchar_t* locale) {
  RegionalSettings settings;
  if (auto text = LocaleText(locale, LOCALE_SDECIMAL)) {
    settings.decimal_separator = WideToUtf8(*text);
  }
  if (auto text = LocaleText(locale, LOCALE_STHOUSAND)) {
    settings.group_separator = WideToUtf8(*text);
  }
  if (auto text = LocaleText(locale, LOCALE_SSHORTDATE)) {
    settings.short_date_pattern = PatternFromWindowsPicture(*text);
  }
  if (auto text = LocaleText(locale, LOCALE_STIMEFORMAT)) {
    settings.time_pattern = PatternFromWindowsPicture(*text);
  }
  return settings;
}

RegionalSettings UserRegionalSettings() {
  return RegionalSettingsOf(LOCALE_NAME_USER_DEFAULT);
}

}  // namespace win32

bool RegionalSettings::IsKnownLocale(std::string_view locale_name) {
  const std::string_view base =
      locale_name.substr(0, locale_name.find_first_of(".@"));
  if (base.empty() || base == "C" || base == "POSIX") return true;
  const std::wstring name = WindowsLocaleName(locale_name);
  return !name.empty() && ::IsValidLocaleName(name.c_str());
}

RegionalSettings RegionalSettings::ForLocale(std::string_view locale_name) {
  const std::wstring name = WindowsLocaleName(locale_name);
  // An unknown name gives the invariant locale's formats.
  if (!name.empty() && ::IsValidLocaleName(name.c_str())) {
    return win32::RegionalSettingsOf(name.c_str());
  }
  return win32::RegionalSettingsOf(LOCALE_NAME_INVARIANT);
}

}  // namespace quarvik::platform
