// SPDX-License-Identifier: MIT
// Values as the host hands them out, and their conversions under the user's
// regional settings.
//
// A Variant is what a field value, a setting or a default can be. ValueToText
// is the ordinary value-to-text conversion used wherever a value is placed
// into a document; IsNumericText, ToInt16 and ToInt32 read what a user typed.
#ifndef QUARVIK_PLATFORM_VALUE_H_
#define QUARVIK_PLATFORM_VALUE_H_

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace quarvik::platform {

struct Empty {
  bool operator==(const Empty&) const = default;
};
struct Null {
  bool operator==(const Null&) const = default;
};

// A calendar date with an optional time of day (local, no zone).
struct Date {
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  bool operator==(const Date&) const = default;
};

// An object reference held in a variant (a geometry, a blob): it cannot be
// turned into text.
struct ObjectRef {
  bool operator==(const ObjectRef&) const = default;
};

using Variant = std::variant<Empty, Null, int16_t, int32_t, int64_t, double,
                             std::string, bool, Date, ObjectRef>;

// The user's regional number and date formats.
struct RegionalSettings {
  std::string decimal_separator = ".";
  std::string group_separator = ",";
  // ICU-style pattern of the short date form, e.g. "dd-MM-y" or "M/d/yy".
  std::string short_date_pattern = "M/d/yyyy";
  // ICU-style pattern of the time form used for dates with a time of day.
  std::string time_pattern = "HH:mm:ss";

  // Settings of the named locale ("da_DK", "en_US.UTF-8", "C") from ICU's
  // locale data. An unknown or empty name gives the root locale's formats.
  static RegionalSettings ForLocale(std::string_view locale_name);
  // True when ICU holds data for the named locale or its language, or the
  // name is empty, "C" or "POSIX" (the root locale). False for a name ICU
  // finds invalid and for one it would answer with its default locale.
  static bool IsKnownLocale(std::string_view locale_name);
};

// The ordinary value-to-text conversion: integers in decimal; doubles in the
// general format (at most 15 significant digits, regional decimal separator,
// no grouping); booleans "True"/"False"; dates in the short date form (with
// the time when it is not midnight); text unchanged; Empty gives "".
// Null raises error 94, an object error 13.
std::string ValueToText(const Variant& value, const RegionalSettings& regional);

// The general number format: at most 15 significant digits, no trailing
// zeros, no separator for a whole value, the regional decimal separator.
std::string GeneralNumberText(double value, const RegionalSettings& regional);

// The numeric-text test: digits with an optional sign, the regional decimal
// and group separators and an exponent, blanks around it allowed. The empty
// text is not a number.
bool IsNumericText(std::string_view text, const RegionalSettings& regional);

// The number `text` reads as under the regional settings, before any
// rounding (+-infinity beyond a double); nullopt when it is no number.
std::optional<double> NumericValue(std::string_view text,
                                   const RegionalSettings& regional);

// Locale-aware conversions of text to whole numbers: a fractional value is
// rounded half to even. Text that is not numeric raises error 13, a value out
// of range error 6.
int16_t ToInt16(std::string_view text, const RegionalSettings& regional);
int32_t ToInt32(std::string_view text, const RegionalSettings& regional);

}  // namespace quarvik::platform

#endif  // QUARVIK_PLATFORM_VALUE_H_
