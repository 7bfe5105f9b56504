// SPDX-License-Identifier: MIT
// Dates by pattern letters on Windows. Numbers are written here; the names
// of months and days, and the era, come from the system's calendar calls for
// the invariant locale (as the root locale's names on POSIX).
#include "platform/date_format.h"

#include <string>

#include "platform/error.h"
#include "platform/win32/wide_text.h"
#include "platform/win32/windows_lean.h"

namespace quarvik::platform::internal {
namespace {

std::string Padded(int value, size_t width) {
  const bool negative = value < 0;
  std::string digits = std::to_string(negative ? -value : value);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

// A name by a Windows picture ("MMM", "dddd", "gg"), or "" for dates the
// system's calendar does not reach (before 1601).
std::string SystemName(const Date& date, const wchar_t* picture) {
  if (date.year < 1601 || date.year > 30827) return {};
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(date.year);
  time.wMonth = static_cast<WORD>(date.month);
  time.wDay = static_cast<WORD>(date.day);
  wchar_t buffer[64] = {};
  const int got = ::GetDateFormatEx(LOCALE_NAME_INVARIANT, 0, &time, picture,
                                    buffer, 64, nullptr);
  if (got <= 0) return {};
  return win32::WideToUtf8(std::wstring_view(buffer, got - 1));
}

}  // namespace

std::string FormatDate(const Date& date, const std::string& pattern) {
  std::string out;
  size_t i = 0;
  while (i < pattern.size()) {
    const char c = pattern[i];
    if (c == '\'') {
      // '' is a quote; 'text' is text.
      if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
        out.push_back('\'');
        i += 2;
        continue;
      }
      ++i;
      while (i < pattern.size()) {
        if (pattern[i] == '\'') {
          if (i + 1 < pattern.size() && pattern[i + 1] == '\'') {
            out.push_back('\'');
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        out.push_back(pattern[i++]);
      }
      continue;
    }
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t run = 1;
    while (i + run < pattern.size() && pattern[i + run] == c) ++run;
    const int hour12 = date.hour % 12 == 0 ? 12 : date.hour % 12;
    switch (c) {
      case 'd':
        out += Padded(date.day, run);
        break;
      case 'M':
      case 'L':
        if (run <= 2) {
          out += Padded(date.month, run);
        } else {
          out += SystemName(date, run == 3 ? L"MMM" : L"MMMM");
        }
        break;
      case 'y':
      case 'Y':
      case 'u':
        out += run == 2 ? Padded(date.year % 100, 2) : Padded(date.year, run);
        break;
      case 'E':
        out += SystemName(date, run <= 3 ? L"ddd" : L"dddd");
        break;
      case 'G':
        out += date.year > 0 ? "AD" : "BC";
        break;
      case 'H':
        out += Padded(date.hour, run);
        break;
      case 'h':
        out += Padded(hour12, run);
        break;
      case 'k':
        out += Padded(date.hour == 0 ? 24 : date.hour, run);
        break;
      case 'K':
        out += Padded(date.hour % 12, run);
        break;
      case 'm':
        out += Padded(date.minute, run);
        break;
      case 's':
        out += Padded(date.second, run);
        break;
      case 'a':
        out += date.hour < 12 ? "AM" : "PM";
        break;
      default:
        // A letter without a meaning here: no pattern of ours holds one.
        throw RuntimeError::FromCatalogue(kTypeMismatch);
    }
    i += run;
  }
  return out;
}

}  // namespace quarvik::platform::internal
