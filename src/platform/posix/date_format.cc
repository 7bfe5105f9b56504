// SPDX-License-Identifier: MIT
#include "platform/date_format.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/unistr.h>

#include <limits>
#include <memory>
#include <vector>

#include "platform/error.h"
#include "platform/posix/icu_formats.h"

namespace quarvik::platform::internal {

std::string FormatDate(const Date& date, const std::string& pattern) {
  const IcuFormats* icu = LoadedIcuFormats();
  if (icu == nullptr) throw RuntimeError::FromCatalogue(kTypeMismatch);
  UErrorCode status = U_ZERO_ERROR;
  // The proleptic Gregorian calendar in GMT, of the default locale's week
  // data, as icu::GregorianCalendar(*icu::TimeZone::getGMT()) makes it.
  static constexpr UChar kGmt[] = u"GMT";
  const std::unique_ptr<UCalendar, decltype(icu->ucal_close)> calendar(
      icu->ucal_open(kGmt, -1, nullptr, UCAL_GREGORIAN, &status),
      icu->ucal_close);
  // This comes before the calls below, which need a calendar to work on.
  if (calendar == nullptr) throw RuntimeError::FromCatalogue(kTypeMismatch);
  // ICU otherwise counts dates before October 1582 by the Julian calendar; moving the change to
  // the lowest double puts every date under Gregorian rules.
  icu->ucal_setGregorianChange(calendar.get(),
                               -std::numeric_limits<double>::max(), &status);
  // A new calendar holds the current time. Clearing it keeps today's milliseconds, which the next
  // call does not set, out of the result.
  icu->ucal_clear(calendar.get());
  // ICU counts months from 0, so January goes in as 0 and December as 11.
  icu->ucal_setDateTime(calendar.get(), date.year, date.month - 1, date.day,
                        date.hour, date.minute, date.second, &status);
  const icu::UnicodeString pattern_text = icu::UnicodeString::fromUTF8(pattern);
  const std::unique_ptr<UDateFormat, decltype(icu->udat_close)> format(
      icu->udat_open(UDAT_PATTERN, UDAT_PATTERN, "", nullptr, -1,
                     pattern_text.getBuffer(), pattern_text.length(), &status),
      icu->udat_close);
  // ICU calls do nothing once `status` holds a failure, so this one check covers all the steps
  // since the calendar was opened.
  if (U_FAILURE(status) || format == nullptr) {
    throw RuntimeError::FromCatalogue(kTypeMismatch);
  }
  std::vector<UChar> text(64);
  UErrorCode format_status = U_ZERO_ERROR;
  int32_t length = icu->udat_formatCalendar(
      format.get(), calendar.get(), text.data(),
      static_cast<int32_t>(text.size()), nullptr, &format_status);
  // On overflow ICU returns the length it needs: a text of 80 units fails in the first 64 and gets
  // 81, one more for the terminator. The status must be reset, or the second call would return at
  // once.
  if (format_status == U_BUFFER_OVERFLOW_ERROR) {
    text.resize(static_cast<size_t>(length) + 1);
    format_status = U_ZERO_ERROR;
    length = icu->udat_formatCalendar(format.get(), calendar.get(), text.data(),
                                      static_cast<int32_t>(text.size()),
                                      nullptr, &format_status);
  }
  if (length < 0) length = 0;
  std::string out;
  icu::UnicodeString(false, text.data(), length).toUTF8String(out);
  return out;
}

}  // namespace quarvik::platform::internal
