/*
 * Tests how DetectShortDateFormat derives short, long and date patterns, separator and field order
 * from a sample date, and how ToSystemDateOrder rewrites a dd.MM.yy timestamp into that order. The
 * last test checks detection in a helper process started under real system locales.
 */
#include "foundation/date_format.h"

#include <gtest/gtest.h>

#include "tests/foundation/test_support.h"

namespace foundation {
namespace {

using namespace Qt::StringLiterals;

TEST(DateFormat, DerivedFromTheSampleDate) {
  struct Case {
    QString sample, short_format, date_format;
    QChar sep;
    DateOrder order;
  };
  // Every sample is 8 July 1999, so each field is recognised by its value: 8 is the day, 7 the
  // month, 99 or 1999 the year. Single-digit fields still give two-letter patterns, and a
  // four-digit year changes only date_format.
  const Case cases[] = {
      {u"08.07.99"_s, u"dd.MM.yy"_s, u"dd.MM.yy"_s, u'.', DateOrder::kDayMonthYear},
      {u"8.7.1999"_s, u"dd.MM.yy"_s, u"dd.MM.yyyy"_s, u'.', DateOrder::kDayMonthYear},
      {u"7/8/99"_s, u"MM/dd/yy"_s, u"MM/dd/yy"_s, u'/', DateOrder::kMonthDayYear},
      {u"08/07/1999"_s, u"dd/MM/yy"_s, u"dd/MM/yyyy"_s, u'/', DateOrder::kDayMonthYear},
      {u"1999-07-08"_s, u"yy-MM-dd"_s, u"yyyy-MM-dd"_s, u'-', DateOrder::kYearMonthDay},
      {u"99/08/07"_s, u"yy/dd/MM"_s, u"yy/dd/MM"_s, u'/', DateOrder::kYearDayMonth},
  };
  for (const Case& c : cases) {
    const DateFormats f = DetectShortDateFormat(c.sample);
    EXPECT_TRUE(f.detected) << qPrintable(c.sample);
    EXPECT_EQ(f.short_date_format, c.short_format) << qPrintable(c.sample);
    EXPECT_EQ(f.date_format, c.date_format) << qPrintable(c.sample);
    EXPECT_EQ(f.separator, c.sep) << qPrintable(c.sample);
    EXPECT_EQ(f.order, c.order) << qPrintable(c.sample);
    // The long format is the short one with "yy" widened to "yyyy".
    EXPECT_EQ(f.long_date_format, QString(c.short_format).replace(u"yy"_s, u"yyyy"_s));
  }
}

TEST(DateFormat, UnrecognisedFormatFallsBack) {
  // A month name, an empty string and non-ASCII digits are not detected, and the month/day/year
  // format with '/' is used instead.
  for (const QString& sample : {u"8 Jul 1999"_s, u""_s, u"\u0668/\u0667/\u0669\u0669"_s}) {
    const DateFormats f = DetectShortDateFormat(sample);
    EXPECT_FALSE(f.detected);
    EXPECT_EQ(f.short_date_format, u"MM/dd/yy"_s);
    EXPECT_EQ(f.separator, u'/');
    EXPECT_EQ(f.order, DateOrder::kMonthDayYear);
  }
}

TEST(DateFormat, TimestampsInEveryOrder) {
  const QString t = u"08.07.99 12:34:56"_s;
  const auto with = [](const QString& sample) { return DetectShortDateFormat(sample); };
  // Date fields are reordered and joined with the system separator, the year stays two-digit, and
  // the time part is kept.
  EXPECT_EQ(ToSystemDateOrder(t, with(u"08.07.99"_s)), t);
  EXPECT_EQ(ToSystemDateOrder(t, with(u"08/07/99"_s)), u"08/07/99 12:34:56"_s);
  EXPECT_EQ(ToSystemDateOrder(t, with(u"7/8/99"_s)), u"07/08/99 12:34:56"_s);
  EXPECT_EQ(ToSystemDateOrder(t, with(u"1999-07-08"_s)), u"99-07-08 12:34:56"_s);
  EXPECT_EQ(ToSystemDateOrder(t, with(u"99/08/07"_s)), u"99/08/07 12:34:56"_s);
  // A short, damaged stamp gives a short result, not a crash.
  EXPECT_EQ(ToSystemDateOrder(u"08.0"_s, with(u"1999-07-08"_s)), u"-0-08"_s);
  EXPECT_EQ(ToSystemDateOrder(u""_s, with(u"7/8/99"_s)), u"//"_s);
}

// The system locale is what another process sees when started with LC_ALL.
TEST(DateFormat, RealSystemLocales) {
  struct Case {
    const char* locale;
    // The order digits follow the cases below: 0 for day-month-year, 1 for month-day-year, 2 for
    // year-month-day.
    QString expected;  // short|separator|order|date format|detected
  };
  const Case cases[] = {
      {"de_DE.UTF-8", u"dd.MM.yy|.|0|dd.MM.yy|1"_s},
      {"en_US.UTF-8", u"MM/dd/yy|/|1|MM/dd/yy|1"_s},
      {"en_GB.UTF-8", u"dd/MM/yy|/|0|dd/MM/yyyy|1"_s},
      {"sv_SE.UTF-8", u"yy-MM-dd|-|2|yyyy-MM-dd|1"_s},
      {"C.UTF-8", u"MM/dd/yy|/|1|MM/dd/yy|1"_s},
      {"C", u"MM/dd/yy|/|1|MM/dd/yy|1"_s},
  };
  for (const Case& c : cases) {
    const QString locale = QString::fromLatin1(c.locale);
    // The three variables are set so that no inherited locale setting overrides the one under
    // test.
    const testing::HelperResult r = testing::RunHelper(
        {u"dateformat"_s}, {u"LC_ALL="_s + locale, u"LANG="_s + locale, u"LC_TIME="_s + locale});
    ASSERT_EQ(r.exit_code, 0) << c.locale;
    EXPECT_EQ(r.output, c.expected) << c.locale;
  }
}

}  // namespace
}  // namespace foundation
