/*
 * Checks how a Reading becomes four 16-bit channel words and how the recorder's decoders read them
 * back: the fixed codings, the scaled codings chosen by exponents, the special words for outage
 * and invalid voltage, the analog words read through a parsed header, and ScaledWord's rounding
 * and saturation. A last test runs RegulatorModel over ten simulated days and checks the data is
 * repeatable for one seed, different for another, stays mostly within the tolerance band, and
 * includes tap, set point and flag changes, outages and invalid steps.
 */
#include "devsim/regulator_model.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "devsim/file_generator.h"
#include "recorder/curve_value.h"
#include "recorder/device_header.h"

namespace devsim {
namespace {

// Values in hundredths, thousandths or tenths of the decoded unit, so each channel's result is
// easy to check: 10230 reads back as 102.3, 1234 as 1.234, -2340 as -23.4, 1020 as 102.0 and 15 as
// 1.5.
Reading SomeReading() {
  Reading r;
  r.voltage_cv = 10230;
  r.supply_cv = 10355;
  r.tap = -1;
  r.current_ma = 1234;
  r.phase_cdeg = -2340;
  r.set_point_dv = 1020;
  r.tolerance = 15;
  return r;
}

// With a default BlockFormat, ch1 carries voltage and tap, ch2 current, ch3 phase, and ch4 set
// point and tolerance; the decoders are given 0 here and a step of 0.01, 0.001 or 0.1 for the
// scaled words below.
TEST(RegulatorModel, FixedCodingsCarryTheReading) {
  BlockFormat f;
  const ChannelWords w = WordsFor(SomeReading(), f);
  EXPECT_DOUBLE_EQ(recorder::VoltageValue(w.ch1, 0), 102.3);
  EXPECT_DOUBLE_EQ(recorder::TapPosition(w.ch1), -1);
  EXPECT_DOUBLE_EQ(recorder::CurrentValue(w.ch2, 0), 1.234);
  EXPECT_DOUBLE_EQ(recorder::PhaseValue(w.ch3, 0), -23.4);
  EXPECT_DOUBLE_EQ(recorder::VoltageValue(w.ch4, 0), 102.0);
  EXPECT_DOUBLE_EQ(recorder::ToleranceValue(w.ch4), 1.5);

  // Exponents 3 and below keep the fixed codings; 4 and above scale the value.
  f.with_exponents = true;
  // ch4's exponent 3 is in the fixed range, so its word must be unchanged from the unscaled case,
  // which the last check compares.
  f.scale_exp = {8, 7, 9, 3};
  const ChannelWords s = WordsFor(SomeReading(), f);
  EXPECT_NEAR(recorder::VoltageValue(s.ch1, 0.01), 102.30, 1e-9);
  EXPECT_NEAR(recorder::CurrentValue(s.ch2, 0.001), 1.234, 1e-9);
  EXPECT_NEAR(recorder::PhaseValue(s.ch3, 0.1), -23.4, 1e-9);
  EXPECT_EQ(s.ch4, w.ch4);
}

// For an outage the test only requires a decoded voltage under 30; current and phase become
// 0x8000, which CurrentValue still reads as 0.
TEST(RegulatorModel, OutagesAndInvalidVoltageUseTheSpecialPatterns) {
  BlockFormat f;
  Reading out = SomeReading();
  out.outage = true;
  out.voltage_cv = 1200;  // 12 V left on the line
  out.current_ma = out.phase_cdeg = 0;
  const ChannelWords w = WordsFor(out, f);
  EXPECT_LT(recorder::VoltageValue(w.ch1, 0), 30.0);
  EXPECT_EQ(w.ch2, 0x8000);
  EXPECT_EQ(w.ch3, 0x8000);
  EXPECT_DOUBLE_EQ(recorder::CurrentValue(w.ch2, 0), 0);

  Reading invalid = SomeReading();
  // An invalid voltage replaces the whole ch1 word, so the tap is lost as well as the voltage.
  invalid.voltage_invalid = true;
  const ChannelWords v = WordsFor(invalid, f);
  EXPECT_EQ(v.ch1, 0xFFFF);
  EXPECT_DOUBLE_EQ(recorder::VoltageValue(v.ch1, 0), -1);
  EXPECT_DOUBLE_EQ(recorder::TapPosition(v.ch1), recorder::kNoValueD);
}

// slot_quantity is set after ParseDeviceHeader so that curves 1 to 4 map to quantities 0 to 3;
// curve 4 reads the supply voltage 10355 as 103.55, not the set point.
TEST(RegulatorModel, AnalogWordsMatchTheHeaderKeys) {
  GeneratorOptions options;
  options.device_kind = 2;
  recorder::DeviceHeader h;
  h.header_line = HeaderLine(options);
  ASSERT_EQ(recorder::ParseDeviceHeader(h), recorder::kKindAnalog);
  h.slot_quantity = {0, 1, 2, 3};
  BlockFormat f;
  f.device_kind = 2;
  const ChannelWords w = WordsFor(SomeReading(), f);
  EXPECT_NEAR(recorder::AnalogCurveValue(1, w, h), 102.30, 0.02);
  EXPECT_NEAR(recorder::AnalogCurveValue(2, w, h), 1.234, 0.001);
  EXPECT_NEAR(recorder::AnalogCurveValue(3, w, h), -23.40, 1e-9);
  EXPECT_NEAR(recorder::AnalogCurveValue(4, w, h), 103.55, 0.02);
}

// From the examples, an exponent e means a unit of 10^(e-10): 12345 at 10^-2 is 123.45 V, which in
// 0.1 V units is 1234.5 and rounds to 1235; negatives are 16-bit two's complement; 1 V in 10^-6
// units saturates to 32767, or 0x8000 when negative; 0.005 in 10^5 units rounds to 0.
TEST(RegulatorModel, ScaledWordRoundsAndSaturates) {
  EXPECT_EQ(ScaledWord(12345, -2, 9), 1235);  // 123.45 V in 0.1 V
  EXPECT_EQ(ScaledWord(-12345, -2, 9), 0x10000 - 1235);
  EXPECT_EQ(ScaledWord(1234, -3, 7), 1234);  // mA in mA
  EXPECT_EQ(ScaledWord(1, 0, 4), 32767);     // 1 V in microvolts does not fit
  EXPECT_EQ(ScaledWord(-1, 0, 4), 0x8000);
  EXPECT_EQ(ScaledWord(5, -3, 15), 0);
}

// 86400 steps of 10 s make ten days; a twin with the same seed must match every voltage, and a
// model with seed 8 must differ on more than half of 100 one-second steps.
TEST(RegulatorModel, BehavesLikeARegulatedSupply) {
  constexpr int kStep_s = 10;
  RegulatorModel model(7, 0);
  RegulatorModel twin(7, 0);
  int tap_changes = 0, set_point_changes = 0, flag_changes = 0, outage_steps = 0;
  int invalid_steps = 0, measured = 0, in_band = 0;
  Reading last = model.reading();
  for (int i = 0; i < 10 * 86400 / kStep_s; ++i) {
    const Reading r = model.Step(kStep_s);
    ASSERT_EQ(r.voltage_cv, twin.Step(kStep_s).voltage_cv) << "same seed, same data";
    tap_changes += r.tap != last.tap;
    set_point_changes += r.set_point_dv != last.set_point_dv;
    flag_changes += r.factor_set_flags != last.factor_set_flags;
    if (r.outage) {
      ++outage_steps;
      EXPECT_LT(r.voltage_cv, 3000);
      EXPECT_EQ(r.current_ma, 0);
    } else if (r.voltage_invalid) {
      ++invalid_steps;
    } else {
      ++measured;
      // Within the band, allowing a volt for noise and the regulator's delay.
      const int band_cv = r.set_point_dv * r.tolerance / 100 + 100;
      // The band is tolerance percent of the set point plus 100: with 1020 and 15 it is 153 + 100
      // = 253, so 10230 against 10200 is inside.
      in_band += std::abs(r.voltage_cv - r.set_point_dv * 10) <= band_cv;
      // The tap range is checked only on measured steps.
      EXPECT_GE(r.tap, -32);
      EXPECT_LE(r.tap, 31);
    }
    last = r;
  }
  EXPECT_GT(tap_changes, 10);
  EXPECT_GT(set_point_changes, 2);
  EXPECT_GT(flag_changes, 2);
  EXPECT_GT(outage_steps, 0);
  EXPECT_GT(invalid_steps, 0);
  // At least 95 percent of the measured steps must lie in the band.
  EXPECT_GT(in_band, measured * 95 / 100);
  RegulatorModel other(8, 0);
  int differ = 0;
  for (int i = 0; i < 100; ++i)
    differ += other.Step(1).voltage_cv != model.Step(1).voltage_cv;
  EXPECT_GT(differ, 50);
}

}  // namespace
}  // namespace devsim
