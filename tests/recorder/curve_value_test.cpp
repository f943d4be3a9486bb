/*
 * Checks the word decoders and the factor and slot evaluators of the curve value module against
 * hand-worked expectations. ComputeFactors must run on a DeviceHeader before CurveValue,
 * SlotValue, SlotValues or AnalogCurveValue, because it fills scale_factor, channel_kn and
 * power_kn from the exponents, factor sets and ckn codes that those evaluators read. Slot numbers
 * passed to the evaluators are 1-based indexes into slot_quantity, which selects the quantity, and
 * kNoValue words or out-of-range quantities yield kNoValueD.
 */
#include "recorder/curve_value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace recorder {
namespace {

// With a zero scale factor each channel uses its fixed coding: 500 voltage counts give 100 V,
// current 0x8001 gives 32.769 A and 0xFFFF gives 65.535 A, phase 300 gives 30 degrees, and 0x8000
// decodes as 0 for current, phase and raw analog words.
TEST(WordCodings, FixedCodingsWithoutScaleFactor) {
  EXPECT_DOUBLE_EQ(VoltageValue(0x01F4, 0), 100.0);
  EXPECT_DOUBLE_EQ(VoltageValue(0, 0), 0);
  EXPECT_DOUBLE_EQ(VoltageValue(0xFFFF, 0), -1);
  EXPECT_DOUBLE_EQ(VoltageValue(0xFC00 + 500, 0), 100.0);  // tap bits are not voltage
  EXPECT_DOUBLE_EQ(VoltageValue(0x3FF, 0), 152.3);
  EXPECT_DOUBLE_EQ(CurrentValue(0x8000, 0), 0);
  EXPECT_DOUBLE_EQ(CurrentValue(0x8001, 0), 32.769);
  EXPECT_DOUBLE_EQ(CurrentValue(0xFFFF, 0), 65.535);
  EXPECT_DOUBLE_EQ(PhaseValue(0x8000, 0), 0);
  // 0xFFF6 read as a signed word is −10 tenths, hence −1 degree.
  EXPECT_DOUBLE_EQ(PhaseValue(0xFFF6, 0), -1.0);
  EXPECT_DOUBLE_EQ(PhaseValue(300, 0), 30.0);
  EXPECT_DOUBLE_EQ(RawAnalogValue(0x8000), 0);
  EXPECT_DOUBLE_EQ(RawAnalogValue(0xFFFF), -1);
}

// A nonzero scale factor switches to signed 16-bit times the factor: 0xFFFF is −1, so −0.01, and
// 0x8000 is −32768, so −32.768 with factor 0.001, unlike the fixed coding where 0x8000 gives 0.
TEST(WordCodings, ScaledValuesAreSigned16Bit) {
  EXPECT_DOUBLE_EQ(VoltageValue(0xFFFF, 0.01), -0.01);
  EXPECT_DOUBLE_EQ(VoltageValue(23000, 0.01), 230.0);
  EXPECT_DOUBLE_EQ(CurrentValue(0x8000, 0.001), -32.768);
  // Record type 1 words are not reduced and may leave 0..65535.
  EXPECT_DOUBLE_EQ(VoltageValue(65536 + 5, 1), 5);
}

// The top six bits hold a signed tap position: 0xFC00 is 111111 = −1, 0x7C00 is 011111 = 31,
// 0x8000 is −32 and 0x0800 is 2, and the low ten bits are ignored; 0xFFFF and kNoValue give
// kNoValueD.
TEST(WordCodings, TapPositionAndTolerance) {
  EXPECT_DOUBLE_EQ(TapPosition(0xFC00 + 500), -1);
  EXPECT_DOUBLE_EQ(TapPosition(0x7C00), 31);
  EXPECT_DOUBLE_EQ(TapPosition(0x8000), -32);
  EXPECT_DOUBLE_EQ(TapPosition(0x0800 + 7), 2);
  EXPECT_DOUBLE_EQ(TapPosition(0xFFFF), kNoValueD);
  EXPECT_DOUBLE_EQ(TapPosition(kNoValue), kNoValueD);
  EXPECT_DOUBLE_EQ(ToleranceValue(0xFFFF), 0);
  // Tolerance is the word shifted right by ten, read in tenths: 20·1024+100 gives 20, so 2.0, and
  // 63·1024 gives 6.3; 0xFFFF gives 0.
  EXPECT_DOUBLE_EQ(ToleranceValue(20 * 1024 + 100), 2.0);
  EXPECT_DOUBLE_EQ(ToleranceValue(63 * 1024), 6.3);
}

// Two distinct transformer factor sets for a regulator, so each ckn code's pick is recognisable in
// the expected arrays: 100/200 for voltage, 10/20 for current and 1000/4000 for power.
DeviceHeader Factors() {
  DeviceHeader h;
  h.kind = kKindRegulator;
  h.knu1 = 100;
  h.knu2 = 200;
  h.kni1 = 10;
  h.kni2 = 20;
  h.knp1 = 1000;
  h.knp2 = 4000;
  return h;
}

TEST(ComputeFactors, ScaleFactorsFromExponents) {
  DeviceHeader h = Factors();
  // Exponents 8, 4 and 15 give 10^(e−10), that is 0.01, 1e-6 and 1e5, while exponent 3 gives 0.
  h.scale_exp = {8, 3, 4, 15};
  ComputeFactors(true, h);
  EXPECT_DOUBLE_EQ(h.scale_factor[0], 0.01);
  EXPECT_DOUBLE_EQ(h.scale_factor[1], 0);
  EXPECT_DOUBLE_EQ(h.scale_factor[2], 1e-6);
  EXPECT_DOUBLE_EQ(h.scale_factor[3], 1e5);
  ComputeFactors(false, h);  // a block without exponents resets them
  EXPECT_EQ(h.scale_exp, (std::array<std::int16_t, 4>{0, 0, 0, 0}));
  // Besides clearing the exponents, the call without exponents forces factor_set_flags to 8 and
  // zeroes the scale factors.
  EXPECT_EQ(h.factor_set_flags, 8);
  EXPECT_DOUBLE_EQ(h.scale_factor[0], 0);
}

// Channel and power factors stay 1 unless apply_factors is set; with it, ckn codes 1 to 4 map to
// voltage, current and power factors of the set that factor_set_flags selects (0 first, 1 second),
// and power_kn follows the same set.
TEST(ComputeFactors, TransformerFactorsOnlyWhenApplied) {
  DeviceHeader h = Factors();
  h.ckn = {1, 2, 3, 4};
  h.factor_set_flags = 1;
  ComputeFactors(true, h);
  for (const double kn : h.channel_kn)
    EXPECT_EQ(kn, 1);
  EXPECT_EQ(h.power_kn, 1);

  h.apply_factors = true;
  h.factor_set_flags = 0;
  ComputeFactors(true, h);
  // With flags 0 and ckn {1,2,3,4}: voltage takes knu1 = 100, current kni1 = 10, and codes 3 and 4
  // both take knp1 = 1000.
  EXPECT_EQ(h.channel_kn, (std::array<double, 4>{100, 10, 1000, 1000}));
  EXPECT_EQ(h.power_kn, 1000);
  h.factor_set_flags = 1;  // second set
  ComputeFactors(true, h);
  EXPECT_EQ(h.channel_kn, (std::array<double, 4>{200, 20, 4000, 4000}));
  EXPECT_EQ(h.power_kn, 4000);
  // Fixed sets ignore the flag; unknown codes give 1.
  h.ckn = {11, 22, 24, 99};
  ComputeFactors(true, h);
  // Here 11 gives knu1 = 100, 22 gives kni2 = 20, 24 gives knp2 = 4000 and 99 gives 1.
  EXPECT_EQ(h.channel_kn, (std::array<double, 4>{100, 20, 4000, 1}));
  h.ckn = {12, 13, 14, 21};
  ComputeFactors(true, h);
  // Likewise 12 gives kni1, 13 and 14 both give knp1, and 21 gives knu2.
  EXPECT_EQ(h.channel_kn, (std::array<double, 4>{10, 1000, 1000, 200}));
  // Without exponents the flags count as 8: first set.
  ComputeFactors(false, h);
  EXPECT_EQ(h.power_kn, 1000);
}

// Evaluates slot 1 after writing its quantity code into h, so one ChannelWords can be read as each
// quantity in turn.
double Quantity(DeviceHeader& h, std::int16_t q, const ChannelWords& w) {
  h.slot_quantity[0] = q;
  return CurveValue(1, w, h);
}

// Quantity codes 0 to 3 read the four channels and 4 the tap position; 5 is S = 100·2 = 200, 6 is
// P = S·cos 30°, 7 is Q = −S·sin 30° = −100, and 8 is cos 30°; codes 9 and −1 give kNoValueD.
TEST(CurveValue, RegulatorQuantities) {
  DeviceHeader h = Factors();
  ComputeFactors(false, h);
  // U = 100 V with tap position 2, I = 2 A, phi = 30 degrees, set point 110 V.
  const ChannelWords w{0x0800 + 500, 2000, 300, 600};
  EXPECT_DOUBLE_EQ(Quantity(h, 0, w), 100);
  EXPECT_DOUBLE_EQ(Quantity(h, 1, w), 2);
  EXPECT_DOUBLE_EQ(Quantity(h, 2, w), 30);
  EXPECT_DOUBLE_EQ(Quantity(h, 3, w), 110);
  EXPECT_DOUBLE_EQ(Quantity(h, 4, w), 2);
  EXPECT_DOUBLE_EQ(Quantity(h, 5, w), 200);
  EXPECT_NEAR(Quantity(h, 6, w), 200 * std::sqrt(3.0) / 2, 1e-9);
  EXPECT_NEAR(Quantity(h, 7, w), -100, 1e-9);
  EXPECT_NEAR(Quantity(h, 8, w), std::sqrt(3.0) / 2, 1e-12);
  EXPECT_EQ(Quantity(h, 9, w), kNoValueD);
  EXPECT_EQ(Quantity(h, -1, w), kNoValueD);

  // Applied factors: S carries knp1, P and Q the set's power factor, and
  // U and I enter the powers without their channel factors.
  h.apply_factors = true;
  h.ckn = {1, 2, 0, 1};
  ComputeFactors(false, h);
  EXPECT_DOUBLE_EQ(Quantity(h, 0, w), 100 * 100);
  EXPECT_DOUBLE_EQ(Quantity(h, 1, w), 2 * 10);
  EXPECT_DOUBLE_EQ(Quantity(h, 5, w), 200 * 1000);
  EXPECT_NEAR(Quantity(h, 7, w), -100 * 1000, 1e-6);

  // With a scale factor on channel 1 the tap position is 0.
  h.scale_exp = {9, 0, 0, 0};
  // Flags go back to 0 because ComputeFactors(true) reads them to choose the factor set.
  h.factor_set_flags = 0;
  ComputeFactors(true, h);
  EXPECT_DOUBLE_EQ(Quantity(h, 4, w), 0);
}

// Without current, phase and every power quantity are missing too, while voltage alone still
// decodes; without phase only phi is missing.
TEST(CurveValue, MissingChannels) {
  DeviceHeader h = Factors();
  ComputeFactors(false, h);
  const ChannelWords no_current{500, kNoValue, 300, 600};
  for (const std::int16_t q : {1, 2, 5, 6, 7, 8})
    EXPECT_EQ(Quantity(h, q, no_current), kNoValueD);
  EXPECT_DOUBLE_EQ(Quantity(h, 0, no_current), 100);
  const ChannelWords no_phase{500, 2000, kNoValue, 600};
  EXPECT_EQ(Quantity(h, 2, no_phase), kNoValueD);
  EXPECT_DOUBLE_EQ(Quantity(h, 8, no_phase), 1);  // phi counts as 0
  EXPECT_EQ(Quantity(h, 3, {500, 2000, 300, kNoValue}), kNoValueD);
  // A voltage word of 0xFFFF has no tap position, so quantity 4 is kNoValueD even though the other
  // channels are present.
  EXPECT_EQ(Quantity(h, 4, {0xFFFF, 2000, 300, 600}), kNoValueD);
  // No voltage: no value in every slot.
  for (std::int16_t q = 0; q < 9; ++q)
    EXPECT_EQ(Quantity(h, q, {}), kNoValueD);
}

// The run form gives exactly the values of the single form, for every
// quantity, the missing channels and the special words.
TEST(SlotValues, SameAsSlotValueOneByOne) {
  // The rows cover tap bits, an all-missing row, missing current, the 0x8000 and 0xFFFF special
  // words, a negative phase word and missing phase, so both forms are compared on each of these
  // cases.
  const std::vector<ChannelWords> words = {{0x0800 + 500, 2000, 300, 600},
                                           {},
                                           {500, kNoValue, 300, 600},
                                           {0xFFFF, 0x8000, 0x8000, 0xFFFF},
                                           {0xFC00 + 1, 0xFFFF, 0xFFF6, kNoValue},
                                           {0x3FF, 1, kNoValue, 0}};
  std::vector<double> out(words.size());
  // Every kind, scaling state and quantity from −1 to 9, both out-of-range ends included, is
  // checked for slot 2, which reads slot_quantity[1].
  for (const std::int16_t kind : {kKindRegulator, kKindAnalog}) {
    DeviceHeader h = Factors();
    h.kind = kind;
    h.apply_factors = true;
    h.skl = {1, 2, 3, 0};
    h.fac = {10, 100, 0, 1};
    h.kan = {1, 3, 7, 1};
    for (const bool scaled : {false, true}) {
      h.scale_exp =
          scaled ? std::array<std::int16_t, 4>{8, 7, 9, 8} : std::array<std::int16_t, 4>{};
      ComputeFactors(scaled, h);
      for (std::int16_t q = -1; q <= 9; ++q) {
        h.slot_quantity[1] = q;
        SlotValues(2, words, h, out);
        for (std::size_t i = 0; i < words.size(); ++i)
          EXPECT_EQ(out[i], SlotValue(2, words[i], h))
              << "kind " << kind << " q " << q << " #" << i;
      }
    }
  }
}

// Each slot's skl selects the scaling, fac and off are its parameters, and kan is its channel
// kind, which decides the range multiplier and, with apply_factors, the transformer factor.
TEST(AnalogCurveValue, ScalingAndChannelKinds) {
  DeviceHeader h;
  h.kind = kKindAnalog;
  h.mbu1 = 10;
  h.mbi1 = 5;
  h.imax = 20;
  h.knu1 = 100;
  h.kni1 = 3;
  h.slot_quantity = {0, 1, 2, 3};
  h.skl = {1, 2, 3, 0};
  h.fac = {10, 100, 0, 1};
  h.off = {0.5, 1, 0, 0};
  h.kan = {1, 3, 7, 1};
  const ChannelWords w{20, 100, 0x8000, 5};
  // linear: 20 / 10 + 0.5 = 2.5, times MbU1; logarithmic: 10^(100/100 + 1) = 100, times MbI1.
  EXPECT_DOUBLE_EQ(AnalogCurveValue(1, w, h), 25);
  EXPECT_DOUBLE_EQ(AnalogCurveValue(2, w, h), 500);
  EXPECT_DOUBLE_EQ(AnalogCurveValue(3, w, h), 0);   // 0x8000 codes 0; kind 7 scales by Imax
  EXPECT_EQ(AnalogCurveValue(4, w, h), kNoValueD);  // scaling mode 0
  h.apply_factors = true;
  // With apply_factors the kind-1 slot is further multiplied by knu1 (25·100) and the kind-3 slot
  // by kni1 (500·3).
  EXPECT_DOUBLE_EQ(AnalogCurveValue(1, w, h), 2500);
  EXPECT_DOUBLE_EQ(AnalogCurveValue(2, w, h), 1500);
  // kan 0 yields no value, and kan 2 yields the scaled value with neither a range multiplier nor a
  // transformer factor.
  h.kan = {0, 2, 9, 1};
  EXPECT_EQ(AnalogCurveValue(1, w, h), kNoValueD);
  EXPECT_DOUBLE_EQ(AnalogCurveValue(2, w, h), 100);  // not multiplied
  EXPECT_EQ(AnalogCurveValue(1, {kNoValue, 0, 0, 0}, h), kNoValueD);
  h.slot_quantity[0] = 4;
  // Quantity code 4 names no analog channel, so no value.
  EXPECT_EQ(AnalogCurveValue(1, w, h), kNoValueD);
}

// fac and off are left at their defaults, so the linear and logarithmic modes would divide by zero
// and return kNoValueD instead.
TEST(AnalogCurveValue, ZeroDivisorGivesNoValue) {
  DeviceHeader h;
  h.kind = kKindAnalog;
  h.slot_quantity = {0, 1, 2, 3};
  h.skl = {1, 2, 1, 1};
  h.kan = {2, 2, 2, 2};
  const ChannelWords w{20, 20, 20, 20};
  EXPECT_EQ(AnalogCurveValue(1, w, h), kNoValueD);
  EXPECT_EQ(AnalogCurveValue(2, w, h), kNoValueD);
}

}  // namespace
}  // namespace recorder
