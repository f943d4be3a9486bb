// The number and date/time texts of the export and the statistics report.

#include <gtest/gtest.h>

#include "kardo/export/engine/date_time_format.h"
#include "kardo/export/engine/number_text.h"

namespace kardo::export_engine {
namespace {

TEST(GeneralNumber, FifteenDigitsWithoutTrailingZeros) {
  EXPECT_EQ(GeneralNumber(10010 * 0.01, '.'), "100.1");  // 100.10000000000001 in binary
  EXPECT_EQ(GeneralNumber(230, '.'), "230");
  EXPECT_EQ(GeneralNumber(-1.25, ','), "-1,25");
  EXPECT_EQ(GeneralNumber(0.1 + 0.2, '.'), "0.3");
  EXPECT_EQ(GeneralNumber(123456789012345.0, '.'), "123456789012345");
  EXPECT_EQ(GeneralNumber(1234567.8901234567, '.'), "1234567.89012346");
  EXPECT_EQ(GeneralNumber(0.00042, '.'), "0.00042");
  EXPECT_EQ(GeneralNumber(1e-5, '.'), "0.00001");
  EXPECT_EQ(GeneralNumber(-0.0, '.'), "0");
}

TEST(GeneralNumber, ScientificBeyondTheDecimalRange) {
  EXPECT_EQ(GeneralNumber(1.5e-6, ','), "1,5E-06");
  EXPECT_EQ(GeneralNumber(2e15, '.'), "2E+15");
  EXPECT_EQ(GeneralNumber(-1.234e120, '.'), "-1.234E+120");
  // Rounding to 15 digits may carry into the next power of ten.
  EXPECT_EQ(GeneralNumber(999999999999999.9, '.'), "1E+15");
}

TEST(FixedNumber, HalvesAwayFromZeroAndNoNegativeZero) {
  std::string s;
  AppendFixedNumber(s, 230.25, 1, ',');
  EXPECT_EQ(s, "230,3");
  s.clear();
  AppendFixedNumber(s, 230, 1, '.');
  EXPECT_EQ(s, "230.0");
  s.clear();
  AppendFixedNumber(s, -0.04, 1, '.');
  EXPECT_EQ(s, "0.0");
}

TEST(DateTimeFormat, MonthOrMinutesByNeighbours) {
  const auto t = recorder::ToDeviceSeconds({2024, 3, 7, 9, 5, 4});
  EXPECT_EQ(DateTimeFormat("dd.mm.yyyy hh:mm:ss").Format(t), "07.03.2024 09:05:04");
  EXPECT_EQ(DateTimeFormat("d.m.yy h:n:s").Format(t), "7.3.24 9:5:4");
  EXPECT_EQ(DateTimeFormat("yyyy-MM-DD HH:MM").Format(t), "2024-03-07 09:05");
  EXPECT_EQ(DateTimeFormat("mm:ss").Format(t), "05:04");
  EXPECT_EQ(DateTimeFormat("mm/dd/yyyy").Format(t), "03/07/2024");
  // Longest placeholder first; anything else, and escaped letters, as written.
  EXPECT_EQ(DateTimeFormat("yyy \\d\\a\\y d, T hhnn").Format(t), "24y day 7, T 0905");
}

TEST(DateTimeFormat, ParsesWhatItWrites) {
  const auto t = recorder::ToDeviceSeconds({2031, 12, 31, 23, 59, 58});
  for (const char* format : {"dd.mm.yyyy hh:mm:ss", "mm/dd/yy hh:nn:ss", "yyyy-mm-dd h:n:s"}) {
    const DateTimeFormat f(format);
    EXPECT_EQ(f.Parse(f.Format(t)), t) << format;
  }
  const DateTimeFormat f("dd.mm.yyyy hh:mm:ss");
  EXPECT_FALSE(f.Parse("31.02.2024 00:00:00"));
  EXPECT_FALSE(f.Parse("01.02.2024"));
  EXPECT_FALSE(f.Parse("01.02.2024 00:00:00 and more"));
}

}  // namespace
}  // namespace kardo::export_engine
