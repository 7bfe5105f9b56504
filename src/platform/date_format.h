// SPDX-License-Identifier: MIT
// Formatting a date with a pattern of RegionalSettings (ICU's pattern
// letters): ICU's formatter on POSIX, the same letters by the system's
// calendar calls on Windows. Fields are taken as they are: no time zone
// applies, and the calendar is Gregorian throughout.
#ifndef QUARVIK_PLATFORM_DATE_FORMAT_H_
#define QUARVIK_PLATFORM_DATE_FORMAT_H_

#include <string>

#include "platform/value.h"

namespace quarvik::platform::internal {

// Raises 13 for a pattern that cannot be used.
std::string FormatDate(const Date& date, const std::string& pattern);

}  // namespace quarvik::platform::internal

#endif  // QUARVIK_PLATFORM_DATE_FORMAT_H_
