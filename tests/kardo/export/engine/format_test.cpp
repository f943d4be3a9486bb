// The number and date/time texts of the export and the statistics report.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "kardo/export/engine/date_time_format.h"
#include "kardo/export/engine/number_text.h"

namespace kardo::export_engine {
namespace {

// Values are rounded to 15 significant digits, then trailing zeros and a bare decimal point are
// dropped, and -0.0 prints as 0.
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
  // Scientific form has one leading digit, an upper-case E, a sign and at least two exponent
  // digits.
  EXPECT_EQ(GeneralNumber(1.5e-6, ','), "1,5E-06");
  EXPECT_EQ(GeneralNumber(2e15, '.'), "2E+15");
  EXPECT_EQ(GeneralNumber(-1.234e120, '.'), "-1.234E+120");
  // Rounding to 15 digits may carry into the next power of ten.
  EXPECT_EQ(GeneralNumber(999999999999999.9, '.'), "1E+15");
}

// The rule written out independently: printf's 15 significant digits, then
// plain or scientific notation by the decimal exponent.
std::string Reference(double v) {
  // %.14e gives 15 significant digits, one before the point and 14 after, with any rounding carry
  // already moved into the exponent: 999999999999999.9 becomes 1.00000000000000e+15.
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.14e", v);
  std::string text = buf;
  const std::size_t e = text.find('e');
  const int exponent = std::stoi(text.substr(e + 1));
  // Keeps digits only, without sign or point, then drops trailing zeros but leaves at least one
  // digit.
  std::string digits;
  for (const char c : text.substr(0, e)) {
    if (c >= '0' && c <= '9') digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0')
    digits.pop_back();
  std::string out = v < 0 ? "-" : "";
  // Exponents below -5 or from 15 up take E notation: 1.5e-6 has exponent -6 and gives 1.5E-06.
  if (exponent < -5 || exponent >= 15) {
    out += digits.substr(0, 1) + (digits.size() > 1 ? "." + digits.substr(1) : "") + "E" +
           (exponent < 0 ? "-" : "+") + (std::abs(exponent) < 10 ? "0" : "") +
           std::to_string(std::abs(exponent));
  } else if (exponent < 0) {
    // Exponent -k puts k - 1 zeros after '0.': 0.00042 has exponent -4, giving '0.' + '000' +
    // '42'.
    out += "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    // Pads with zeros until the whole part has exponent + 1 digits: 230 has digits '23' and
    // exponent 2, giving '230' with no fraction.
    digits.resize(std::max(digits.size(), static_cast<std::size_t>(exponent) + 1), '0');
    const std::string whole = digits.substr(0, static_cast<std::size_t>(exponent) + 1);
    const std::string rest = digits.substr(static_cast<std::size_t>(exponent) + 1);
    out += whole + (rest.empty() ? "" : "." + rest);
  }
  return out;
}

TEST(GeneralNumber, AgreesWithTheRuleOnManyValues) {
  // A fixed seed, so every run checks the same values.
  std::mt19937_64 random(5);
  std::uniform_int_distribution<std::int64_t> whole(-2'000'000'000, 2'000'000'000);
  std::uniform_int_distribution<int> decimals(0, 9);
  std::uniform_real_distribution<double> exponent(-12, 18);
  const double scales[] = {1, 1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9};
  for (int i = 0; i < 200'000; ++i) {
    // Values with a few decimals, as devices record them, products of such
    // values, and doubles of any size.
    const double few = static_cast<double>(whole(random)) * scales[decimals(random)];
    // whole % 100000 keeps the factor below 100000 in size, and * 0.001 adds three more decimals.
    const double product = few * static_cast<double>(whole(random) % 100'000) * 0.001;
    // Sizes from 1e-12 to just under 1e18 fall on both sides of the plain range, and every odd i
    // is negative.
    const double any = std::pow(10.0, exponent(random)) * (i % 2 ? -1 : 1);
    for (const double v : {few, product, any}) {
      if (v == 0) continue;
      // hexfloat prints the exact double that failed.
      ASSERT_EQ(GeneralNumber(v, '.'), Reference(v)) << std::hexfloat << v;
    }
  }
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
  // Two letters m mean month or minutes by their neighbours, without regard to case: after hh or
  // before ss they are minutes, otherwise the month, and n always means minutes.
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
    // Parse returns the very second that Format was given, for each of these formats.
    EXPECT_EQ(f.Parse(f.Format(t)), t) << format;
  }
  const DateTimeFormat f("dd.mm.yyyy hh:mm:ss");
  // An impossible date, missing fields and trailing text all give no value.
  EXPECT_FALSE(f.Parse("31.02.2024 00:00:00"));
  EXPECT_FALSE(f.Parse("01.02.2024"));
  EXPECT_FALSE(f.Parse("01.02.2024 00:00:00 and more"));
}

}  // namespace
}  // namespace kardo::export_engine
