#pragma once
// The system's short date format, reduced to what the programs need: the
// order of day, month and year, the separator, and format strings with two-
// and four-digit years (Qt format letters: dd, MM, yy, yyyy).

#include <QChar>
#include <QString>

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

// Reorders a record time stamp "dd.mm.yy hh:mm:ss" into the system's date
// order and separator, keeping the two-digit year.
QString ToSystemDateOrder(const QString& timestamp, const DateFormats& formats);

}  // namespace foundation
