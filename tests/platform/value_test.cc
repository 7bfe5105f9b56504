// SPDX-License-Identifier: MIT
#include "platform/value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <variant>

#include "platform/error.h"
#include "platform/error_of.h"
#include "platform/regional_source.h"

namespace quarvik::platform {
namespace {

using quarvik::testing::ErrorOf;

// Sets both separators, so the parsing tests do not lean on defaults. The date and time patterns
// stay at their defaults, which write 7 March 2005 as 3/7/2005.
RegionalSettings Point() {
  RegionalSettings s;
  s.decimal_separator = ".";
  s.group_separator = ",";
  return s;
}

// The two separators trade places against Point(), so the same text can mean another number:
// "40.000" is 40 there and 40000 here. The single y in the date pattern gives the full year, as in
// 07-03-2005.
RegionalSettings Comma() {
  RegionalSettings s;
  s.decimal_separator = ",";
  s.group_separator = ".";
  s.short_date_pattern = "dd-MM-y";
  s.time_pattern = "HH.mm.ss";
  return s;
}

// A number without an entry, such as 1234, gets the general text, but the error built from it
// keeps its own number.
TEST(PlatformErrorCatalogue, DescriptionsAndUnknownNumber) {
  const struct {
    int32_t number;
    const char* text;
  } cases[] = {{5, "Invalid procedure call or argument"},
               {6, "Overflow"},
               {13, "Type mismatch"},
               {52, "Bad file name or number"},
               {53, "File not found"},
               {57, "Device I/O error"},
               {61, "Disk full"},
               {70, "Permission denied"},
               {75, "Path/File access error"},
               {76, "Path not found"},
               {91, "Object variable or With block variable not set"},
               {94, "Invalid use of Null"},
               {1234, "Application-defined or object-defined error"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorDescription(c.number), c.text) << c.number;
    const RuntimeError e = RuntimeError::FromCatalogue(c.number, "src");
    EXPECT_EQ(e.number(), c.number);
    EXPECT_EQ(e.source(), "src");
    EXPECT_EQ(e.description(), c.text);
    EXPECT_STREQ(e.what(), c.text);
  }
}

// Regional settings that count how often they are asked for.
struct CountingSource : RegionalSource {
  explicit CountingSource(RegionalSettings given) : settings(given) {}
  // Regional() is const in the interface, so the counter has to be mutable. The reference returned
  // is to the member and lives as long as this object.
  const RegionalSettings& Regional() const override {
    ++asked;
    return settings;
  }
  RegionalSettings settings;
  mutable int asked = 0;
};

// Doubles are written with at most 15 significant digits: 0.1 + 0.2, which is not exactly 0.3 in
// binary, comes out as 0.3. 123456789012345 has 15 digits and stays plain, while 1e15 needs 16 and
// turns to 1E+15. Group separators are never written in these cases, and negative zero loses its
// sign. The int64 case is 2^53 + 1 below zero, which a detour through double would change.
TEST(PlatformValueToText, OrdinaryConversion) {
  // A date at midnight is written without its time, and 30 December 1899, the zero day, without
  // its date. Any other date with a time gets both, joined by a blank.
  const struct {
    Variant value;
    RegionalSettings regional;
    std::string text;
  } cases[] = {
      {Empty{}, Point(), ""},
      {int16_t{-32768}, Comma(), "-32768"},
      {int32_t{1234567}, Comma(), "1234567"},
      {int64_t{-9007199254740993}, Point(), "-9007199254740993"},
      {0.1 + 0.2, Point(), "0.3"},
      {0.1 + 0.2, Comma(), "0,3"},
      {12.5, Comma(), "12,5"},
      {1234567.25, Comma(), "1234567,25"},
      {550000.0, Comma(), "550000"},
      {-0.0, Point(), "0"},
      {123456789012345.0, Point(), "123456789012345"},
      {1e15, Point(), "1E+15"},
      {1.5e-7, Comma(), "1,5E-07"},
      {2.0 / 3.0, Point(), "0.666666666666667"},
      {std::string("Ølund & co"), Comma(), "Ølund & co"},
      {true, Comma(), "True"},
      {false, Point(), "False"},
      {Date{2005, 3, 7, 0, 0, 0}, Comma(), "07-03-2005"},
      {Date{2005, 3, 7, 14, 5, 9}, Comma(), "07-03-2005 14.05.09"},
      {Date{1899, 12, 30, 8, 30, 0}, Comma(), "08.30.00"},
      {Date{2005, 3, 7, 0, 0, 0}, Point(), "3/7/2005"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ValueToText(c.value, c.regional), c.text)
        << "variant index " << c.value.index();
    // Through a source of settings: the same text, and the settings are
    // asked for only where they shape it (reading them may load ICU).
    const CountingSource source(c.regional);
    EXPECT_EQ(ValueToText(c.value, source), c.text);
    // The source is new for each row, so the count starts at 0. Doubles and dates ask exactly
    // once, even when a date needs both of its patterns; integers, booleans, strings and Empty
    // must not ask at all.
    const bool regional = std::holds_alternative<double>(c.value) ||
                          std::holds_alternative<Date>(c.value);
    EXPECT_EQ(source.asked, regional ? 1 : 0)
        << "variant index " << c.value.index();
  }
}

// Null is not Empty: Empty converts to "", Null raises 94. An object reference raises 13, a type
// mismatch.
TEST(PlatformValueToText, NullAndObjectCannotBeConverted) {
  EXPECT_EQ(ErrorOf([] { ValueToText(Null{}, Point()); }), 94);
  EXPECT_EQ(ErrorOf([] { ValueToText(ObjectRef{}, Point()); }), 13);
}

TEST(PlatformIsNumericText, RegionalCases) {
  // Group separators are accepted without a check of where they stand among the digits, so "12.5"
  // is numeric under the comma too, read as 125. They may not open the number (".5") or follow the
  // decimal separator ("1,234.5"). Blanks are allowed around the number but not after the sign,
  // and D serves as an exponent letter like E.
  const struct {
    const char* text;
    bool point;  // under the decimal point
    bool comma;  // under the decimal comma
  } cases[] = {
      {"12", true, true},
      {"  -12  ", true, true},
      {"+7", true, true},
      {"12.5", true, true},  // a group separator under the comma
      {"12,5", true, true},
      {"1,234.5", true, false},
      {".5", true, false},
      {"5.", true, true},
      {"1E5", true, true},
      {"1.5e-3", true, true},  // 15e-3 under the comma
      {"2D3", true, true},
      {"", false, false},
      {"   ", false, false},
      {"-", false, false},
      {".", false, false},
      {"1E", false, false},
      {"12a", false, false},
      {"1 2", false, false},
      {"- 5", false, false},
      {"--5", false, false},
      {"0x10", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsNumericText(c.text, Point()), c.point) << '"' << c.text << '"';
    EXPECT_EQ(IsNumericText(c.text, Comma()), c.comma) << '"' << c.text << '"';
  }
}

// Ties go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The range is tested after rounding,
// so for int16 32767.5 becomes 32768 and overflows, while -32768.5 becomes -32768 and fits. A
// number too large even for a double, 1E400, is an overflow (6) and not a type mismatch (13);
// 1E-400 simply becomes 0.
TEST(PlatformWholeNumbers, RoundHalfToEvenAndRangeEdges) {
  const struct {
    const char* text;
    bool comma;
    int32_t int16_error;  // 0: value expected
    // Compared only when the error beside it is 0; in the other rows the 0 is a filler.
    int32_t int16_value;
    int32_t int32_error;
    int32_t int32_value;
  } cases[] = {
      {"2.5", false, 0, 2, 0, 2},
      {"3.5", false, 0, 4, 0, 4},
      {"-2.5", false, 0, -2, 0, -2},
      {"12,5", true, 0, 12, 0, 12},
      {"13,5", true, 0, 14, 0, 14},
      {"0.5", false, 0, 0, 0, 0},
      {"2.51", false, 0, 3, 0, 3},
      {" 42 ", false, 0, 42, 0, 42},
      {"32767", false, 0, 32767, 0, 32767},
      {"32767.5", false, 6, 0, 0, 32768},
      {"32768", false, 6, 0, 0, 32768},
      {"-32768", false, 0, -32768, 0, -32768},
      {"-32768.5", false, 0, -32768, 0, -32768},
      {"-32769", false, 6, 0, 0, -32769},
      {"2147483647", false, 6, 0, 0, 2147483647},
      {"2147483648", false, 6, 0, 6, 0},
      {"-2147483648", false, 6, 0, 0, INT32_MIN},
      {"-2147483649", false, 6, 0, 6, 0},
      {"1E400", false, 6, 0, 6, 0},
      {"1E-400", false, 0, 0, 0, 0},
      {"1.234,5", true, 0, 1234, 0, 1234},
      {"40.000", true, 6, 0, 0, 40000},
      {"abc", false, 13, 0, 13, 0},
      {"", false, 13, 0, 13, 0},
  };
  for (const auto& c : cases) {
    const RegionalSettings r = c.comma ? Comma() : Point();
    int16_t v16 = 0;
    int32_t v32 = 0;
    // Each width is converted in its own call, since a row may overflow int16 and still fit int32,
    // as 32768 does.
    EXPECT_EQ(ErrorOf([&] { v16 = ToInt16(c.text, r); }), c.int16_error)
        << c.text;
    EXPECT_EQ(ErrorOf([&] { v32 = ToInt32(c.text, r); }), c.int32_error)
        << c.text;
    if (c.int16_error == 0) {
      EXPECT_EQ(v16, c.int16_value) << c.text;
    }
    if (c.int32_error == 0) {
      EXPECT_EQ(v32, c.int32_value) << c.text;
    }
  }
}

// The separators of the platform's locale data agree everywhere; the date
// patterns differ between ICU and Windows (the Win32 tests compare those
// with the system's own formatting).
TEST(PlatformRegionalSettingsForLocale, PlatformLocaleData) {
  const RegionalSettings da = RegionalSettings::ForLocale("da_DK");
  EXPECT_EQ(da.decimal_separator, ",");
  EXPECT_EQ(da.group_separator, ".");

  const RegionalSettings us = RegionalSettings::ForLocale("en_US.UTF-8");
  EXPECT_EQ(us.decimal_separator, ".");
  EXPECT_EQ(us.group_separator, ",");
#ifndef _WIN32
  // The Date leaves out its time fields, and the result shows the date alone.
  EXPECT_EQ(ValueToText(Date{2005, 3, 7}, da), "07.03.2005");
  EXPECT_EQ(ValueToText(Date{2005, 3, 7}, us), "3/7/05");
#endif

  // The exact pattern depends on the platform's data, so the test asks only that there is one.
  for (const char* name : {"C", "POSIX", "", "xx_YY"}) {
    const RegionalSettings root = RegionalSettings::ForLocale(name);
    EXPECT_EQ(root.decimal_separator, ".") << name;
    EXPECT_FALSE(root.short_date_pattern.empty()) << name;
  }
  EXPECT_EQ(ValueToText(12.5, da), "12,5");
}

// A name ICU finds invalid (a bogus locale) crashed its date formatters; one
// it has no data for took the process's default locale.
TEST(PlatformRegionalSettingsForLocale, UnknownNamesGiveTheRootFormats) {
  // C, POSIX and the empty name count as known, and an encoding or a modifier after the name does
  // no harm. The unknown names include overlong ones, digits and a blank.
  const struct {
    const char* name;
    bool known;
  } cases[] = {
      {"da_DK", true},         {"en_US.UTF-8", true},
      {"de_CH@euro", true},    {"C", true},
      {"POSIX", true},         {"", true},
      {"abcdefghijkl", false}, {"abcdefghijklmn", false},
      {"abcdefghijk", false},  {"xx_YY", false},
      {"123", false},          {"a b", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RegionalSettings::IsKnownLocale(c.name), c.known) << c.name;
    // Called for known names as well, so that building the settings is exercised for every row.
    const RegionalSettings settings = RegionalSettings::ForLocale(c.name);
    if (!c.known) {
      EXPECT_EQ(settings.decimal_separator, ".") << c.name;
      // Formatting a date, not just comparing separators, puts the pattern itself to use; it must
      // give the same text as the root settings from the empty name.
      EXPECT_EQ(ValueToText(Date{2005, 3, 7}, settings),
                ValueToText(Date{2005, 3, 7}, RegionalSettings::ForLocale("")))
          << c.name;
    }
  }
}

}  // namespace
}  // namespace quarvik::platform
