#pragma once
// The system's short date format, reduced to what the programs need: the
// order of day, month and year, the separator, and format strings with two-
// and four-digit years (Qt format letters: dd, MM, yy, yyyy).

#include <QChar>
#include <QString>
#include <optional>

#include "recorder/device_time.h"

namespace foundation {

enum class DateOrder : int {
  kDayMonthYear = 0,
  kMonthDayYear = 1,
  kYearMonthDay = 2,
  kYearDayMonth = 3,
};

struct DateFormats {
  QString date_format;        // the long one when the system shows four-digit years
  QString short_date_format;  // two-digit year, e.g. "dd.MM.yy"
  QString long_date_format;   // four-digit year, e.g. "dd.MM.yyyy"
  QChar separator = u'/';
  DateOrder order = DateOrder::kMonthDayYear;
  bool four_digit_year = false;
  bool detected = false;  // false: no usable format found, the fallback is in use
};

// Derives the formats from the date 8 July 1999 as the system writes it in
// its short format (for example "08.07.99", "7/8/99", "1999-07-08").
// Without a recognisable day, month and year the fallback "MM/dd/yy" is used
// and `detected` is false.
DateFormats DetectShortDateFormat(const QString& sample_8_july_1999);

// The same for the system locale (QLocale::system()).
DateFormats DetectSystemShortDateFormat();

// A date and time as a user writes it in a program or a dialog: a date in
// the system's format (with two- or four-digit year) or as ISO
// "YYYY-MM-DD", followed by a time "H:m:s" or "H:m", or the date alone
// (midnight). Two-digit years count from 1990 as the devices do. With
// `time_alone_allowed`, a time of day alone is read too, and `has_date` says
// which it was. Nothing when the text is not a date and time.
struct UserDateTime {
  recorder::CivilTime civil;
  bool has_date = true;
};
std::optional<UserDateTime> ParseUserDateTime(const QString& text, const DateFormats& formats,
                                              bool time_alone_allowed = false);

// Reorders a record time stamp "dd.mm.yy hh:mm:ss" into the system's date
// order and separator, keeping the two-digit year.
QString ToSystemDateOrder(const QString& timestamp, const DateFormats& formats);

}  // namespace foundation
