/*
 * Checks ParseDeviceHeader, which fills a DeviceHeader from its header_line in either the old
 * positional form or the new key=value form, and LeadingNumber, which reads the numeric values.
 * The device kind is settled from typ, and which further keys are read depends on it. The english
 * flag switches the default channel names to English.
 */
#include "recorder/device_header.h"

#include <gtest/gtest.h>

#include <clocale>

namespace recorder {
namespace {

// ParseDeviceHeader reads header_line from the header it is given and may extend that line in
// place.
DeviceHeader Parse(const std::string& line, bool english = false) {
  DeviceHeader h;
  h.header_line = line;
  ParseDeviceHeader(h, english);
  return h;
}

TEST(DeviceHeader, NewFormDefaultsAndMissingSecondSet) {
  const DeviceHeader h = Parse("id=7;typ=TRQ-N;name=T1;grp=G;knu1=100;kni1=200;knp1=20000");
  EXPECT_EQ(h.kind, kKindRegulator);
  EXPECT_EQ(h.id, "7");
  EXPECT_EQ(h.name, "T1");
  EXPECT_EQ(h.grp, "G");
  EXPECT_EQ(h.knu1, 100);
  EXPECT_EQ(h.kni1, 200);
  EXPECT_EQ(h.knp1, 20000);
  // Only the old form copies the first set.
  EXPECT_EQ(h.knu2, 0);
  EXPECT_EQ(h.kni2, 0);
  EXPECT_EQ(h.knp2, 0);
  // The new form fills cfu, ckn, cna and cun with defaults when their keys are absent.
  EXPECT_EQ(h.cfu, (std::array<std::int16_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(h.ckn, (std::array<std::int16_t, 4>{1, 2, 0, 1}));
  EXPECT_EQ(h.cna, (std::array<std::string, 4>{"U", "I", "PHI", "Sollwert"}));
  EXPECT_EQ(h.cun, (std::array<std::string, 4>{"V", "A", "\xB0", "V"}));
  // The parser appends a ";" to a line that lacks one, so this drops it to reparse the original
  // text with English names.
  EXPECT_EQ(Parse(h.header_line.substr(0, h.header_line.size() - 1), true).cna[3], "Setpoint");
  EXPECT_EQ(h.header_line.back(), ';');
}

// Old form: id, name, group, knu1, kni1 and knp1 by position, with the first factor set copied
// into the second.
TEST(DeviceHeader, OldFormCopiesFirstFactorSet) {
  const DeviceHeader h = Parse("12;Station A;Group 1;100;200;20000");
  EXPECT_EQ(h.kind, kKindRegulator);
  EXPECT_EQ(h.id, "12");
  EXPECT_EQ(h.name, "Station A");
  EXPECT_EQ(h.grp, "Group 1");
  EXPECT_EQ(h.knu1, 100);
  EXPECT_EQ(h.knu2, 100);
  EXPECT_EQ(h.kni2, 200);
  EXPECT_EQ(h.knp2, 20000);
  EXPECT_TRUE(h.typ.empty());
  EXPECT_EQ(h.cfu[0], 0);  // the old form sets nothing else
  // Short old-form lines leave the missing fields empty or zero.
  const DeviceHeader s = Parse("12;Only name");
  EXPECT_EQ(s.name, "Only name");
  EXPECT_EQ(s.knu1, 0);
}

// typ matching is case-sensitive: the TRQ-NK types are analog and the TRQ-N and PWM-N types
// regulators. An unknown or missing typ stops parsing, so later keys such as name stay empty.
TEST(DeviceHeader, DeviceKinds) {
  EXPECT_EQ(Parse("id=1;typ=TRQ-NB").kind, kKindRegulator);
  EXPECT_EQ(Parse("id=1;typ=PWM-N").kind, kKindRegulator);
  EXPECT_EQ(Parse("id=1;typ=TRQ-NK").kind, kKindAnalog);
  EXPECT_EQ(Parse("id=1;typ=trq-n").kind, kKindUnknown);
  const DeviceHeader unknown = Parse("id=1;typ=XYZ;name=never read");
  EXPECT_EQ(unknown.kind, kKindUnknown);
  EXPECT_TRUE(unknown.name.empty());
  EXPECT_EQ(Parse("id=1;name=no type").kind, kKindUnknown);
}

// The same kan, skl, fac, off, mbU1 and Imax keys are ignored for a regulator.
TEST(DeviceHeader, AnalogKeysOnlyForAnalogKind) {
  const std::string keys = ";kan1=1;kan2=3;skl1=1;fac1=2.5;off1=-1;mbU1=100;Imax=20";
  const DeviceHeader analog = Parse("id=1;typ=TRQ-NKB" + keys);
  EXPECT_EQ(analog.kind, kKindAnalog);
  EXPECT_EQ(analog.kan[0], 1);
  EXPECT_EQ(analog.kan[1], 3);
  EXPECT_EQ(analog.skl[0], 1);
  EXPECT_EQ(analog.fac[0], 2.5);
  EXPECT_EQ(analog.off[0], -1);
  EXPECT_EQ(analog.mbu1, 100);
  EXPECT_EQ(analog.imax, 20);
  const DeviceHeader regulator = Parse("id=1;typ=TRQ-N" + keys);
  EXPECT_EQ(regulator.kan[0], 0);
  EXPECT_EQ(regulator.fac[0], 0);
  EXPECT_EQ(regulator.imax, 0);
}

// Decimal points are read independently of LC_NUMERIC, so under a German locale with a decimal
// comma 1.5 must still parse.
TEST(DeviceHeader, NumbersUseDotWhateverTheLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = old ? old : "C";
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");  // may be missing; then the test is still valid
  EXPECT_EQ(Parse("id=1;typ=TRQ-N;knu1=1.5").knu1, 1.5);
  std::setlocale(LC_NUMERIC, saved.c_str());

  // LeadingNumber reads the numeric prefix after leading blanks and returns 0 when there are no
  // digits and for infinities, NaN and overflow.
  EXPECT_EQ(LeadingNumber("12.5kV"), 12.5);
  EXPECT_EQ(LeadingNumber("  -3e2x"), -300);
  EXPECT_EQ(LeadingNumber(".5"), 0.5);
  EXPECT_EQ(LeadingNumber(""), 0);
  EXPECT_EQ(LeadingNumber("abc"), 0);
  EXPECT_EQ(LeadingNumber("inf"), 0);
  EXPECT_EQ(LeadingNumber("nan"), 0);
  EXPECT_EQ(LeadingNumber("1e999"), 0);
}

// 16-bit fields round half to even and clamp to −32768..32767; an empty value is 0.
TEST(DeviceHeader, SixteenBitFieldsRoundHalfToEvenAndSaturate) {
  EXPECT_EQ(Parse("id=1;typ=TRQ-N;ver=2.5").ver, 2);
  EXPECT_EQ(Parse("id=1;typ=TRQ-N;ver=3.5").ver, 4);
  EXPECT_EQ(Parse("id=1;typ=TRQ-N;ver=-2.5").ver, -2);
  EXPECT_EQ(Parse("id=1;typ=TRQ-N;ver=2.51").ver, 3);
  EXPECT_EQ(Parse("id=1;typ=TRQ-N;ver=99999").ver, 32767);
  EXPECT_EQ(Parse("id=1;typ=TRQ-N;ver=-99999").ver, -32768);
  EXPECT_EQ(Parse("id=1;typ=TRQ-N;ver=").ver, 0);
}

TEST(DeviceHeader, KeysAreFoundBySubstringSearch) {
  // "id=" occurs inside "grid=" before the real key: the first occurrence wins.
  const DeviceHeader h = Parse("id=5;typ=TRQ-N;name=grid=9;cfu1=0");
  EXPECT_EQ(h.id, "5");
  // Keys match as bare substrings with no boundary check, so "xid=" supplies the id "abc" before
  // the real "id=5".
  const DeviceHeader g = Parse("id5;typ=TRQ-N;xid=abc;id=5");
  EXPECT_EQ(g.id, "abc");
  // Case-sensitive, and a value runs to the next ";".
  const DeviceHeader c = Parse("id=1;typ=TRQ-N;NAME=upper;name=lower;grp=a b c ");
  EXPECT_EQ(c.name, "lower");
  EXPECT_EQ(c.grp, "a b c");  // trailing blanks of the line are trimmed
  // The line has no cfu key, so cfu1 keeps its default 1.
  EXPECT_EQ(c.cfu[0], 1);
}

}  // namespace
}  // namespace recorder
