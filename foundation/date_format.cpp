/*
 * Works out the system's date pattern from how the locale writes 8 July 1999, then uses it to read
 * dates the user types and to reorder stored time stamps. DetectShortDateFormat fills the
 * DateFormats that ParseUserDateTime and ToSystemDateOrder read; DetectSystemShortDateFormat only
 * chooses the sample.
 */
#include "foundation/date_format.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

namespace foundation {

using namespace Qt::StringLiterals;

DateFormats DetectShortDateFormat(const QString& sample_8_july_1999) {
  DateFormats f;
  QString text = sample_8_july_1999;
  // E.g. "8.7.1999" becomes "8.7.99" with a four-digit year, then "dd.MM.yy", separator '.', order
  // day-month-year, and date_format "dd.MM.yyyy".
  if (text.contains(u"19"_s)) {
    text.remove(u"19"_s);
    f.four_digit_year = true;
  }
  if (text.contains(u"99"_s) && text.contains(u'8') && text.contains(u'7')) {
    text.replace(u"99"_s, u"yy"_s);
    // The zero-padded forms are replaced first, so "08" does not turn into "0dd".
    text.replace(u"08"_s, u"dd"_s).replace(u"8"_s, u"dd"_s);
    text.replace(u"07"_s, u"MM"_s).replace(u"7"_s, u"MM"_s);
    f.short_date_format = text;
    // After replacement each part has two letters, so index 2 holds the first separator.
    f.separator = text.size() > 2 ? text[2] : u'/';
    if (text.startsWith(u'M')) {
      f.order = DateOrder::kMonthDayYear;
    } else if (text.startsWith(u'd')) {
      f.order = DateOrder::kDayMonthYear;
    } else if (text.startsWith(u'y') && text.size() > 3 && text[3] == u'M') {
      f.order = DateOrder::kYearMonthDay;
    } else {
      f.order = DateOrder::kYearDayMonth;
    }
    f.detected = true;
  } else {
    // The fallback leaves detected false, so InitSettings warns.
    f.short_date_format = u"MM/dd/yy"_s;
    f.separator = u'/';
    f.order = DateOrder::kMonthDayYear;
  }
  f.long_date_format = f.short_date_format;
  f.long_date_format.replace(u"yy"_s, u"yyyy"_s);
  f.date_format = f.four_digit_year ? f.long_date_format : f.short_date_format;
  return f;
}

DateFormats DetectSystemShortDateFormat() {
  const QLocale system = QLocale::system();
  // The C and POSIX locales (unset LANG, containers, jobs started by cron)
  // write dates as "%m/%d/%y". Qt's own C locale names the month instead,
  // which would read as no usable format and warn at every start.
  if (system.language() == QLocale::C) return DetectShortDateFormat(u"07/08/99"_s);
  return DetectShortDateFormat(system.toString(QDate(1999, 7, 8), QLocale::ShortFormat));
}

std::optional<UserDateTime> ParseUserDateTime(const QString& text, const DateFormats& formats,
                                              bool time_alone_allowed) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return std::nullopt;
  // Tries the preferred pattern first, then the short and long ones, each with seconds, with
  // minutes and without a time.
  for (const QString& date :
       {formats.date_format, formats.short_date_format, formats.long_date_format}) {
    for (const QString& time : {u" H:m:s"_s, u" H:m"_s, QString()}) {
      const QDateTime t = QDateTime::fromString(s, date + time);
      if (!t.isValid()) continue;
      int year = t.date().year();
      // Two-digit years as the devices count them, not as Qt's 1900 base.
      if (!date.contains(u"yyyy"_s)) year = recorder::ExpandTwoDigitYear(year % 100);
      return UserDateTime{{year, t.date().month(), t.date().day(), t.time().hour(),
                           t.time().minute(), t.time().second()},
                          true};
    }
  }
  if (time_alone_allowed) {
    for (const QString& format : {u"H:m:s"_s, u"H:m"_s}) {
      const QTime t = QTime::fromString(s, format);
      // A time alone gets the date 1990-01-01 and false as its second field.
      if (t.isValid()) return UserDateTime{{1990, 1, 1, t.hour(), t.minute(), t.second()}, false};
    }
  }
  if (const auto seconds = recorder::ParseUserTime(s.toStdString())) {
    return UserDateTime{recorder::ToCivil(*seconds), true};
  }
  return std::nullopt;
}

QString ToSystemDateOrder(const QString& t, const DateFormats& formats) {
  const QChar sep = formats.separator;
  // QString::mid is safe on short input: a damaged time stamp gives a
  // damaged result, which the caller's date parsing rejects.
  const auto part = [&](qsizetype from, qsizetype n) { return t.mid(from, n); };
  // Expects a stamp laid out as "dd.MM.yy" plus any time. For example, "08.07.99 12:00" with
  // year-month-day order and '-' gives "99-07-08 12:00".
  switch (formats.order) {
    case DateOrder::kDayMonthYear:
      if (sep == u'.') return t;
      return part(0, 2) + sep + part(3, 2) + sep + part(6, -1);
    case DateOrder::kMonthDayYear:
      return part(3, 2) + sep + part(0, 2) + sep + part(6, -1);
    case DateOrder::kYearMonthDay:
      return part(6, 2) + sep + part(3, 2) + sep + part(0, 2) + part(8, -1);
    case DateOrder::kYearDayMonth:
      return part(6, 2) + sep + part(0, 2) + sep + part(3, 2) + part(8, -1);
  }
  return t;
}

}  // namespace foundation
