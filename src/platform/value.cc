// SPDX-License-Identifier: MIT
#include "platform/value.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <type_traits>

#include "platform/date_format.h"
#include "platform/error.h"
#include "platform/regional_source.h"

namespace quarvik::platform {
namespace {

// Compares against fixed ASCII blanks, so the answer does not depend on the C locale and a
// negative char is harmless. A no-break space in UTF-8 is two bytes, and neither counts as blank.
bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

using internal::FormatDate;

// The day 1899-12-30, which is also the default of Date, stands for "no day" when a time is set:
// 14:05:00 on it gives just "14:05:00". At midnight the same day is written as a date,
// "12/30/1899" under the default pattern.
std::string DateText(const Date& date, const RegionalSettings& regional) {
  const bool has_time = date.hour != 0 || date.minute != 0 || date.second != 0;
  const bool zero_day = date.year == 1899 && date.month == 12 && date.day == 30;
  if (has_time && zero_day) return FormatDate(date, regional.time_pattern);
  std::string text = FormatDate(date, regional.short_date_pattern);
  if (has_time) {
    text.push_back(' ');
    text.append(FormatDate(date, regional.time_pattern));
  }
  return text;
}

// An empty piece never matches. Without that test an empty group separator would match in the
// digit loop of NeutralNumber without moving i, and the loop would not end. `at` must not exceed
// text.size(), or substr throws.
bool StartsWith(std::string_view text, size_t at, const std::string& piece) {
  return !piece.empty() && text.substr(at, piece.size()) == piece;
}

// Reads `text` as a number under the regional separators: blanks around, an
// optional sign, digits with group separators, an optional decimal part and
// an optional exponent (E or D). Gives the number in the neutral form
// from_chars reads ("-123.45e6"), or nullopt when the text is no number.
std::optional<std::string> NeutralNumber(std::string_view text,
                                         const RegionalSettings& regional) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsBlank(text[begin])) ++begin;
  while (end > begin && IsBlank(text[end - 1])) --end;
  text = text.substr(begin, end - begin);

  std::string out;
  size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    // A plus sign is read but not copied, because from_chars accepts only a minus sign in front.
    if (text[i] == '-') out.push_back('-');
    ++i;
  }
  int digits = 0;
  // Group separators are dropped wherever they follow a digit, with no check on group size: with
  // "," both "1,234" and "12,34" read as 1234. When both separators are the same text, it is left
  // for the decimal step below.
  while (i < text.size()) {
    if (IsDigit(text[i])) {
      out.push_back(text[i]);
      ++digits;
      ++i;
    } else if (digits > 0 && StartsWith(text, i, regional.group_separator) &&
               regional.group_separator != regional.decimal_separator) {
      i += regional.group_separator.size();
    } else {
      break;
    }
  }
  if (StartsWith(text, i, regional.decimal_separator)) {
    i += regional.decimal_separator.size();
    out.push_back('.');
    while (i < text.size() && IsDigit(text[i])) {
      out.push_back(text[i]);
      ++digits;
      ++i;
    }
  }
  // Digits on one side of the decimal separator are enough (".5" or "5."), but a lone sign, a lone
  // separator or blank text is no number.
  if (digits == 0) return std::nullopt;
  if (i < text.size() &&
      (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    ++i;
    std::string exponent = "e";
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      if (text[i] == '-') exponent.push_back('-');
      ++i;
    }
    int exponent_digits = 0;
    while (i < text.size() && IsDigit(text[i])) {
      exponent.push_back(text[i]);
      ++exponent_digits;
      ++i;
    }
    // An exponent letter commits to an exponent, so "1e" and "1e+" are rejected.
    if (exponent_digits == 0) return std::nullopt;
    out.append(exponent);
  }
  if (i != text.size()) return std::nullopt;
  return out;
}

// The value of a neutral number; +-infinity when it is beyond a double.
double NeutralValue(const std::string& neutral) {
  double value = 0;
  const char* first = neutral.data();
  const char* last = neutral.data() + neutral.size();
  const auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc()) return value;
  // Out of range: too small rounds to zero, too large is infinite.
  const bool negative = neutral.front() == '-';
  // from_chars leaves value untouched when out of range, so the text itself must show which way it
  // went.
  const size_t e = neutral.find('e');
  long long exponent = 0;
  if (e != std::string::npos) {
    std::string_view digits(neutral);
    digits.remove_prefix(e + 1);
    const bool negative_exponent = !digits.empty() && digits.front() == '-';
    if (negative_exponent) digits.remove_prefix(1);
    for (const char c : digits) {
      // The cap keeps a very long exponent from overflowing long long.
      exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000'000);
    }
    if (negative_exponent) exponent = -exponent;
  }
  // Without an exponent e is npos, and substr then keeps the whole text.
  const std::string_view mantissa =
      std::string_view(neutral).substr(0, e).substr(negative ? 1 : 0);
  long long magnitude = exponent;
  const size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const size_t first_nonzero = whole.find_first_not_of('0');
  // Adds the count of whole digits from the first nonzero one: "12e400" gives 400 + 2 = 402 and so
  // infinity, "0.5e-400" gives -400 and so zero.
  magnitude += first_nonzero == std::string_view::npos
                   ? 0
                   : static_cast<long long>(whole.size() - first_nonzero);
  if (magnitude <= 0) return negative ? -0.0 : 0.0;
  return negative ? -std::numeric_limits<double>::infinity()
                  : std::numeric_limits<double>::infinity();
}

template <typename Int>
Int ToWhole(std::string_view text, const RegionalSettings& regional) {
  const std::optional<std::string> neutral = NeutralNumber(text, regional);
  if (!neutral) throw RuntimeError::FromCatalogue(kTypeMismatch);
  // The default rounding mode rounds a half to the even neighbour.
  const double rounded = std::nearbyint(NeutralValue(*neutral));
  if (!(rounded >= static_cast<double>(std::numeric_limits<Int>::min()) &&
        rounded <= static_cast<double>(std::numeric_limits<Int>::max()))) {
    throw RuntimeError::FromCatalogue(kOverflow);
  }
  return static_cast<Int>(rounded);
}

}  // namespace

std::string GeneralNumberText(double value, const RegionalSettings& regional) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  if (value == 0) return "0";  // also for -0
  std::array<char, 64> buffer{};
  // Fifteen digits hide binary noise: 0.1 + 0.2 gives "0.3". Large and small values switch to an
  // exponent: 1e15 becomes "1E+15".
  const auto [end, ec] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                    std::chars_format::general, 15);
  std::string out;
  for (const char* p = buffer.data(); p != end; ++p) {
    if (*p == '.') {
      out.append(regional.decimal_separator);
    } else if (*p == 'e') {
      out.push_back('E');
    } else {
      out.push_back(*p);
    }
  }
  return out;
}

std::string ValueToText(const Variant& value,
                        const RegionalSettings& regional) {
  return std::visit(
      [&regional](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        // The order of the branches matters: bool is an integral type too, so it must be tested
        // before the integers or true would print as "1".
        if constexpr (std::is_same_v<T, Empty>) {
          return {};
        } else if constexpr (std::is_same_v<T, Null>) {
          throw RuntimeError::FromCatalogue(kInvalidUseOfNull);
        } else if constexpr (std::is_same_v<T, bool>) {
          return v ? "True" : "False";
        } else if constexpr (std::is_integral_v<T>) {
          return std::to_string(v);
        } else if constexpr (std::is_same_v<T, double>) {
          return GeneralNumberText(v, regional);
        } else if constexpr (std::is_same_v<T, std::string>) {
          return v;
        } else if constexpr (std::is_same_v<T, Date>) {
          return DateText(v, regional);
        } else {
          // A new Variant alternative that no branch above takes stops the build here instead of
          // raising a type mismatch at run time.
          static_assert(std::is_same_v<T, ObjectRef>);
          throw RuntimeError::FromCatalogue(kTypeMismatch);
        }
      },
      value);
}

std::string ValueToText(const Variant& value, const RegionalSource& source) {
  // Only doubles and dates depend on the settings, so the source is asked for them alone; the
  // defaults passed for other values have no effect.
  if (std::holds_alternative<double>(value) ||
      std::holds_alternative<Date>(value)) {
    return ValueToText(value, source.Regional());
  }
  return ValueToText(value, RegionalSettings{});
}

bool IsNumericText(std::string_view text, const RegionalSettings& regional) {
  // Tests the form only: "1e999" passes here, yet ToInt32 raises an overflow for it.
  return NeutralNumber(text, regional).has_value();
}

std::optional<double> NumericValue(std::string_view text,
                                   const RegionalSettings& regional) {
  const std::optional<std::string> neutral = NeutralNumber(text, regional);
  if (!neutral) return std::nullopt;
  return NeutralValue(*neutral);
}

int16_t ToInt16(std::string_view text, const RegionalSettings& regional) {
  return ToWhole<int16_t>(text, regional);
}

int32_t ToInt32(std::string_view text, const RegionalSettings& regional) {
  return ToWhole<int32_t>(text, regional);
}

}  // namespace quarvik::platform
