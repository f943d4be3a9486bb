#include "recorder/device_time.h"

#include <gtest/gtest.h>

namespace recorder {
namespace {

TEST(DeviceTime, EpochAndDateValuesAgree) {
  EXPECT_EQ(ToDeviceSeconds({1990, 1, 1, 0, 0, 0}), 0);
  EXPECT_DOUBLE_EQ(DateValueFromSeconds(0), 32874.0);
  EXPECT_DOUBLE_EQ(DateValueFromSeconds(43200), 32874.5);
  // date x 86400 - 2840313600, rounded to the nearest second
  EXPECT_EQ(SecondsFromDateValue(32874.5), 43200);
  EXPECT_EQ(SecondsFromDateValue(32874.0 + 1.0 / 86400 * 0.6), 1);
  // Before 1990 the count is negative and still exact.
  EXPECT_EQ(ToCivil(-1).year, 1989);
  EXPECT_EQ(ToCivil(-1).second, 59);
}

TEST(DeviceTime, CivilRoundTripOverCenturyAndLeapDays) {
  for (DeviceSeconds s = -86400LL * 400; s < 86400LL * 365 * 140; s += 86400 * 7 + 3601) {
    const CivilTime t = ToCivil(s);
    ASSERT_TRUE(IsValidCivil(t)) << s;
    ASSERT_EQ(ToDeviceSeconds(t), s);
  }
  // Anchors worked out apart from this code, around leap days and the last
  // second a two-digit year can carry.
  EXPECT_EQ(ToDeviceSeconds({2000, 2, 29, 12, 0, 0}), 320673600);
  EXPECT_EQ(ToDeviceSeconds({2000, 3, 1, 0, 0, 0}), 320716800);
  EXPECT_EQ(ToDeviceSeconds({2024, 2, 29, 23, 59, 59}), 1078099199);
  EXPECT_EQ(FormatRecordTimeStamp(3155759999), "31.12.89 23:59:59");
  EXPECT_TRUE(IsValidCivil({2000, 2, 29, 0, 0, 0}));
  EXPECT_FALSE(IsValidCivil({2100, 2, 29, 0, 0, 0}));
  EXPECT_FALSE(IsValidCivil({2024, 4, 31, 0, 0, 0}));
}

TEST(DeviceTime, RecordTimeStampFromFixedPositions) {
  // 1 February 2007, 13:45:00, whatever the system's date order is.
  const auto t = ParseRecordTimeStamp("01.02.07 13:45:00");
  ASSERT_TRUE(t);
  EXPECT_EQ(FormatIsoTime(*t), "2007-02-01 13:45:00");
  // Only the digits are read; separators may be anything.
  EXPECT_EQ(ParseRecordTimeStamp("01/02/07 13-45-00"), t);
  EXPECT_EQ(FormatRecordTimeStamp(*t), "01.02.07 13:45:00");
}

TEST(DeviceTime, TwoDigitYearsFollowTheDeviceEpoch) {
  EXPECT_EQ(FormatIsoTime(*ParseRecordTimeStamp("31.12.99 23:59:59")), "1999-12-31 23:59:59");
  EXPECT_EQ(FormatIsoTime(*ParseRecordTimeStamp("01.01.90 00:00:00")), "1990-01-01 00:00:00");
  // A 2029 pivot would make these 1930 and 1989.
  EXPECT_EQ(FormatIsoTime(*ParseRecordTimeStamp("15.06.30 12:00:00")), "2030-06-15 12:00:00");
  EXPECT_EQ(FormatIsoTime(*ParseRecordTimeStamp("15.06.89 12:00:00")), "2089-06-15 12:00:00");
}

TEST(DeviceTime, BadRecordTimeStampsAreRejected) {
  for (const char* bad :
       {"", "01.02.07 13:45", "xx.02.07 13:45:00", "30.02.07 13:45:00", "01.13.07 13:45:00",
        "01.02.07 24:00:00", "01.02.07 13:60:00", "01.02.07 13:45:6x"}) {
    EXPECT_FALSE(ParseRecordTimeStamp(bad)) << bad;
  }
}

TEST(DeviceTime, UserTimeForms) {
  const auto iso = ParseUserTime("2024-02-29 06:07:08");
  ASSERT_TRUE(iso);
  EXPECT_EQ(ParseUserTime("29.02.2024 06:07:08"), iso);
  EXPECT_EQ(ParseUserTime("2024-02-29T06:07:08"), iso);
  EXPECT_EQ(ParseUserTime("2024-02-29"), ParseUserTime("2024-02-29 00:00:00"));
  EXPECT_EQ(ParseUserTime("2024-02-29 06:07"), ParseUserTime("2024-02-29 06:07:00"));
  for (const char* bad : {"", "2023-02-29 00:00:00", "2024-02-29 6:07:08", "29.02.24 06:07:08",
                          "2024-02-29 06:07:08 junk", "tomorrow"}) {
    EXPECT_FALSE(ParseUserTime(bad)) << bad;
  }
}

}  // namespace
}  // namespace recorder
