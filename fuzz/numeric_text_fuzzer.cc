// SPDX-License-Identifier: MIT
// The numeric-text test and the conversions to whole numbers, under a locale
// with a decimal point and one with a decimal comma. Properties: text the
// test calls numeric converts or overflows (6), any other text is a type
// mismatch (13); the 16-bit conversion agrees with the 32-bit one wherever
// the value fits; a number's general text is numeric and reads back within
// its 15 significant digits.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz_support.h"
#include "platform/error.h"
#include "platform/value.h"

namespace {

using quarvik::platform::RegionalSettings;
using quarvik::platform::RuntimeError;

// The conversion's outcome: the value, or the error number it raised.
struct Outcome {
  bool ok = false;
  int64_t value = 0;
  int32_t error = 0;
};

template <class Convert>
Outcome Run(Convert convert) {
  Outcome outcome;
  try {
    outcome.value = convert();
    outcome.ok = true;
  } catch (const RuntimeError& error) {
    outcome.error = error.number();
  }
  return outcome;
}

void CheckText(const std::string& text, const RegionalSettings& regional) {
  const bool numeric = quarvik::platform::IsNumericText(text, regional);
  const Outcome wide =
      Run([&] { return quarvik::platform::ToInt32(text, regional); });
  const Outcome narrow =
      Run([&] { return quarvik::platform::ToInt16(text, regional); });
  if (!numeric) {
    QUARVIK_FUZZ_CHECK(!wide.ok && wide.error == 13,
                       "not numeric yet ToInt32 gave no 13: " + text);
    QUARVIK_FUZZ_CHECK(!narrow.ok && narrow.error == 13,
                       "not numeric yet ToInt16 gave no 13: " + text);
    return;
  }
  QUARVIK_FUZZ_CHECK(wide.ok || wide.error == 6,
                     "numeric text ToInt32 raised " +
                         std::to_string(wide.error) + ": " + text);
  QUARVIK_FUZZ_CHECK(narrow.ok || narrow.error == 6,
                     "numeric text ToInt16 raised " +
                         std::to_string(narrow.error) + ": " + text);
  if (wide.ok && wide.value >= -32768 && wide.value <= 32767) {
    QUARVIK_FUZZ_CHECK(narrow.ok && narrow.value == wide.value,
                       "ToInt16 and ToInt32 disagree: " + text);
  }
  if (narrow.ok) {
    QUARVIK_FUZZ_CHECK(wide.ok && wide.value == narrow.value,
                       "ToInt16 fits but ToInt32 differs: " + text);
  }
}

void CheckNumber(double value, const RegionalSettings& regional) {
  if (!std::isfinite(value)) return;
  const std::string text =
      quarvik::platform::GeneralNumberText(value, regional);
  QUARVIK_FUZZ_CHECK(quarvik::platform::IsNumericText(text, regional),
                     "a number's own text is not numeric: " + text);
  if (std::fabs(value) < 2e9) {
    const Outcome wide =
        Run([&] { return quarvik::platform::ToInt32(text, regional); });
    QUARVIK_FUZZ_CHECK(wide.ok,
                       "a number's own text does not convert: " + text);
    // The text carries 15 significant digits; the rounding to a whole
    // number is then at most one away from the value's own.
    QUARVIK_FUZZ_CHECK(
        std::fabs(static_cast<double>(wide.value) - value) <= 1.0,
        "the conversion strays from the number: " + text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const RegionalSettings kPoint = RegionalSettings::ForLocale("en_US");
  static const RegionalSettings kComma = RegionalSettings::ForLocale("da_DK");
  const std::string text(reinterpret_cast<const char*>(data), size);
  CheckText(text, kPoint);
  CheckText(text, kComma);
  if (size >= sizeof(double)) {
    double value;
    std::memcpy(&value, data, sizeof value);
    CheckNumber(value, kPoint);
    CheckNumber(value, kComma);
  }
  return 0;
}
