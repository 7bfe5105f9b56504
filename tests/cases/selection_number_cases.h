// SPDX-License-Identifier: MIT
// The texts a user may type as the selection number, and what each becomes:
// the number saved, or the message shown. One table for every host the save
// runs on: each suite saves its own two borings under a row's text.
#ifndef QUARVIK_TESTS_CASES_SELECTION_NUMBER_CASES_H_
#define QUARVIK_TESTS_CASES_SELECTION_NUMBER_CASES_H_

#include <array>
#include <ostream>

namespace quarvik::cases {

struct SelectionNumberCase {
  const char* name;
  const char* text;
  const char* number;   // the saved number, or null
  const char* message;  // the message shown, or null
};

// Names a failing row by its name alone.
inline void PrintTo(const SelectionNumberCase& c, std::ostream* out) {
  *out << c.name;
}

inline constexpr std::array kSelectionNumberCases = {
    SelectionNumberCase{"Letters", "abc", nullptr,
                        "Please enter a number for the selection"},
    SelectionNumberCase{"Empty", "", nullptr,
                        "Please enter a number for the selection"},
    SelectionNumberCase{"TwelveAndAHalfToEven", "12.5", "12", nullptr},
    SelectionNumberCase{"ThirteenAndAHalfToEven", "13.5", "14", nullptr},
    SelectionNumberCase{"Negative", "-42", "-42", nullptr},
    SelectionNumberCase{"BlanksAround", " 7 ", "7", nullptr},
    SelectionNumberCase{"LargestWhole", "2147483647", "2147483647", nullptr},
    SelectionNumberCase{"BeyondThirtyTwoBits", "2147483648", nullptr,
                        "Overflow"},
    SelectionNumberCase{"BelowThirtyTwoBits", "-2147483649", nullptr,
                        "Overflow"},
};

}  // namespace quarvik::cases

#endif  // QUARVIK_TESTS_CASES_SELECTION_NUMBER_CASES_H_
