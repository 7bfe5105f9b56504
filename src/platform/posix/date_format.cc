// SPDX-License-Identifier: MIT
#include "platform/date_format.h"

#include <unicode/calendar.h>
#include <unicode/gregocal.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <limits>

#include "platform/error.h"

namespace quarvik::platform::internal {

std::string FormatDate(const Date& date, const std::string& pattern) {
  UErrorCode status = U_ZERO_ERROR;
  icu::GregorianCalendar calendar(*icu::TimeZone::getGMT(), status);
  calendar.setGregorianChange(-std::numeric_limits<double>::max(), status);
  calendar.clear();
  calendar.set(date.year, date.month - 1, date.day, date.hour, date.minute,
               date.second);
  icu::SimpleDateFormat format(icu::UnicodeString::fromUTF8(pattern),
                               icu::Locale::getRoot(), status);
  if (U_FAILURE(status)) {
    throw RuntimeError::FromCatalogue(kTypeMismatch);
  }
  icu::UnicodeString text;
  icu::FieldPosition position;
  format.format(calendar, text, position);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace quarvik::platform::internal
