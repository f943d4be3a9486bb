/*
 * Simulates a tap-changing voltage regulator in integer arithmetic and turns its readings into the
 * 16-bit channel words of a block format. Step moves time on and lets Events draw random changes:
 * noise spells, set point, tolerance, factor set, outages, invalid voltage and switched load.
 * Measure then derives voltage, current and phase from the daily load curve while the regulator
 * moves its tap. Every draw comes from one seeded generator in a fixed order. Measure copies
 * actual_ into recorded_ only when noise is on or a value leaves its dead band, and Step returns
 * recorded_.
 */
#include "devsim/regulator_model.h"

#include <algorithm>

namespace devsim {
namespace {

constexpr std::int32_t kNominalCv = 10000;  // 100 V on the measuring transformer
constexpr std::int32_t kTapStepCv = 125;    // 1.25 % per tap
// 16 taps of 1.25 % cover 20 % either way.
constexpr std::int32_t kTapLimit = 16;
constexpr std::int32_t kSagAtFullLoadCv = 400;
constexpr std::int32_t kIdleCurrentMa = 300;
constexpr std::int32_t kFullLoadCurrentMa = 4200;
constexpr std::int32_t kRegulatorDelay_s = 40;  // time outside the band before a tap change
constexpr std::int64_t kHour_s = 3600;

// Load over the day in per mille of full load, one point per hour (and the
// next midnight): low at night, a morning ramp, the evening peak.
constexpr std::int32_t kDailyLoad[25] = {350, 320, 300, 290, 300, 350, 480, 650, 750,
                                         780, 770, 760, 740, 730, 720, 730, 760, 820,
                                         900, 950, 900, 750, 550, 420, 350};

constexpr std::int32_t kSetPoints_dv[] = {980, 1000, 1000, 1010, 1020, 1030, 1050};
// These are per mille of the set point: 15 at 100 V gives a band of 150 cV. Repeated entries are
// drawn more often.
constexpr std::int32_t kTolerances[] = {10, 12, 15, 15, 20, 25};

// Noise amplitude per noise level (0 = quiet).
constexpr std::int32_t kVoltageNoiseCv[4] = {0, 3, 10, 30};
constexpr std::int32_t kCurrentNoiseMa[4] = {0, 3, 10, 40};
constexpr std::int32_t kPhaseNoiseCdeg[4] = {0, 8, 25, 90};

// While quiet, the recorder keeps its values until one moves past its dead band.
constexpr std::int32_t kDeadBandCv = 40;
constexpr std::int32_t kDeadBandMa = 60;
constexpr std::int32_t kDeadBandCdeg = 150;

template <typename T, std::size_t N>
T Pick(Random& random, const T (&table)[N]) {
  return table[random.Between(0, static_cast<std::int64_t>(N) - 1)];
}

std::int32_t Abs(std::int32_t v) {
  return v < 0 ? -v : v;
}

// Division rounding half away from zero.
std::int64_t DivRound(std::int64_t a, std::int64_t b) {
  // Example: DivRound(14, 10) is 1 and DivRound(-15, 10) is -2.
  return a >= 0 ? (a + b / 2) / b : -((-a + b / 2) / b);
}

std::uint16_t Signed16(std::int64_t v) {
  // Values saturate at the 16-bit limits rather than wrapping; -1 becomes 0xFFFF.
  return static_cast<std::uint16_t>(std::clamp<std::int64_t>(v, -32768, 32767) & 0xFFFF);
}

// Same reading as far as a quiet recorder is concerned.
bool WithinDeadBand(const Reading& a, const Reading& b) {
  return Abs(a.voltage_cv - b.voltage_cv) <= kDeadBandCv &&
         Abs(a.current_ma - b.current_ma) <= kDeadBandMa &&
         Abs(a.phase_cdeg - b.phase_cdeg) <= kDeadBandCdeg && a.tap == b.tap &&
         a.set_point_dv == b.set_point_dv && a.tolerance == b.tolerance &&
         a.factor_set_flags == b.factor_set_flags && a.outage == b.outage &&
         a.voltage_invalid == b.voltage_invalid;
}

}  // namespace

RegulatorModel::RegulatorModel(std::uint64_t seed, DeviceSeconds start)
    : random_(seed), time_(start) {
  actual_.set_point_dv = Pick(random_, kSetPoints_dv);
  actual_.tolerance = Pick(random_, kTolerances);
  Measure(1);
}

const Reading& RegulatorModel::Step(int step_s) {
  step_s = std::max(step_s, 1);
  time_ += step_s;
  Events(step_s);
  Measure(step_s);
  return recorded_;
}

void RegulatorModel::Skip(std::int64_t seconds) {
  // Long gaps run in 60 s steps so that events and the tap delay still play out: 150 s runs as 60,
  // 60 and 30.
  constexpr int kCoarseStep_s = 60;
  for (; seconds >= kCoarseStep_s; seconds -= kCoarseStep_s)
    Step(kCoarseStep_s);
  if (seconds > 0) Step(static_cast<int>(seconds));
}

void RegulatorModel::Events(int step_s) {
  Random& r = random_;
  spell_left_s_ -= step_s;
  if (spell_left_s_ <= 0) {
    const std::int64_t roll = r.Between(0, 99);
    // Spells last 10 to 90 minutes: 25 % are quiet, 30 % level 1, 35 % level 2 and 10 % level 3.
    noise_level_ = roll < 25 ? 0 : roll < 55 ? 1 : roll < 90 ? 2 : 3;
    spell_left_s_ = r.Between(600, 5400);
  }
  if (r.OneIn(Steps(8 * kHour_s, step_s))) actual_.set_point_dv = Pick(r, kSetPoints_dv);
  if (r.OneIn(Steps(14 * kHour_s, step_s))) actual_.tolerance = Pick(r, kTolerances);
  if (r.OneIn(Steps(10 * kHour_s, step_s))) actual_.factor_set_flags ^= 1;

  if (outage_left_s_ > 0) {
    outage_left_s_ -= step_s;
  } else if (r.OneIn(Steps(30 * kHour_s, step_s))) {
    const std::int64_t roll = r.Between(0, 99);
    outage_left_s_ = roll < 50   ? r.Between(20, 300)
                     : roll < 85 ? r.Between(300, kHour_s)
                                 : r.Between(kHour_s, 4 * kHour_s);
    // The residual voltage starts between 5 and 25 V.
    residual_cv_ = static_cast<std::int32_t>(r.Between(500, 2500));
  }
  actual_.outage = outage_left_s_ > 0;

  if (invalid_left_s_ > 0) {
    invalid_left_s_ -= step_s;
  } else if (r.OneIn(Steps(40 * kHour_s, step_s))) {
    invalid_left_s_ = r.Between(5, 600);
  }
  actual_.voltage_invalid = invalid_left_s_ > 0 && !actual_.outage;

  if (r.OneIn(Steps(kHour_s * 2 / 3, step_s))) {
    const auto amount = static_cast<std::int32_t>(r.Between(100, 900));
    switching_ma_ += r.OneIn(2) ? amount : -amount;
  }
  // Switched load fades back into the daily cycle over about half an hour.
  const std::int32_t fade = std::max(1, Abs(switching_ma_) * step_s / 1800);
  // Example: 1000 mA over a 60 s step fades by 33 mA; the floor of 1 lets small remainders reach
  // zero.
  switching_ma_ =
      switching_ma_ > 0 ? std::max(0, switching_ma_ - fade) : std::min(0, switching_ma_ + fade);
}

void RegulatorModel::Measure(int step_s) {
  Random& r = random_;
  const auto second_of_day = static_cast<std::int32_t>(((time_ % 86400) + 86400) % 86400);
  const std::int32_t hour = second_of_day / 3600;
  // At 06:30 the load is 480 + (650 - 480) * 1800 / 3600 = 565 per mille.
  const std::int32_t load =
      kDailyLoad[hour] + (kDailyLoad[hour + 1] - kDailyLoad[hour]) * (second_of_day % 3600) / 3600;

  drift_cv_ += static_cast<std::int32_t>(r.Noise(3));
  drift_cv_ -= drift_cv_ / 256;
  Reading& a = actual_;
  // A load of 565 with no drift gives 10000 - 226 = 9774 cV.
  a.supply_cv = kNominalCv + drift_cv_ - load * kSagAtFullLoadCv / 1000;

  if (a.outage) {
    // The line voltage dies away within seconds; no current flows.
    a.voltage_cv = a.supply_cv = residual_cv_;
    // The residual falls by a quarter per measurement, whatever the step length.
    residual_cv_ = residual_cv_ * 3 / 4;
    a.current_ma = 0;
    a.phase_cdeg = 0;
    deviation_s_ = 0;
  } else {
    const std::int32_t set_point_cv = a.set_point_dv * 10;
    const std::int32_t band_cv = set_point_cv * a.tolerance / 1000;
    const std::int32_t deviation_cv = a.supply_cv + a.tap * kTapStepCv - set_point_cv;
    // Spike and noise are left out of this test. Example: set point 1000, tolerance 15, supply
    // 9774 and tap 0 give -226, beyond the band of 150. After 40 s the tap rises to 1, and with
    // the supply unchanged that leaves -101, inside the band.
    if (Abs(deviation_cv) > band_cv) {
      deviation_s_ += step_s;
      if (deviation_s_ >= kRegulatorDelay_s) {
        a.tap = std::clamp(a.tap + (deviation_cv > 0 ? -1 : 1), -kTapLimit, kTapLimit);
        deviation_s_ = 0;
      }
    } else {
      deviation_s_ = 0;
    }
    std::int32_t spike = 0;
    // A spike of 1.5 to 15 V up or down shows in this reading only; the tap never sees it.
    if (r.OneIn(Steps(2 * kHour_s, step_s))) {
      spike = static_cast<std::int32_t>(r.Between(150, 1500)) * (r.OneIn(2) ? 1 : -1);
    }
    a.voltage_cv = a.supply_cv + a.tap * kTapStepCv + spike +
                   static_cast<std::int32_t>(r.Noise(kVoltageNoiseCv[noise_level_]));
    a.current_ma = std::max(
        0, kIdleCurrentMa + (kFullLoadCurrentMa - kIdleCurrentMa) * load / 1000 + switching_ma_ +
               static_cast<std::int32_t>(r.Noise(kCurrentNoiseMa[noise_level_])));
    // At 565 per mille the angle is -(1200 + 734) = -1934, in 0.01 degree.
    a.phase_cdeg = -(1200 + load * 13 / 10) +
                   static_cast<std::int32_t>(r.Noise(kPhaseNoiseCdeg[noise_level_]));
  }
  if (noise_level_ != 0 || !WithinDeadBand(a, recorded_)) recorded_ = a;
}

std::uint16_t ScaledWord(std::int64_t value, int value_exp, int scale_exp) {
  // Example: 23000 cV (value_exp -2) at scale 9 gives shift -1, which makes a word of 2300 in 0.1
  // V.
  const int shift = value_exp - (scale_exp - 10);
  std::int64_t v = value;
  if (shift >= 0) {
    for (int i = 0; i < shift && v != 0; ++i) {
      v *= 10;
      if (v > 32767 || v < -32768) break;  // saturated anyway
    }
  } else {
    if (-shift > 18) return 0;  // far below the word's resolution
    std::int64_t divisor = 1;
    for (int i = 0; i < -shift; ++i)
      divisor *= 10;
    v = DivRound(value, divisor);
  }
  return Signed16(v);
}

ChannelWords WordsFor(const Reading& in, const BlockFormat& format) {
  ChannelWords w;
  if (format.device_kind == 2) {
    // Inputs scaled to +-10000 counts over their measuring ranges (150 V, 5 A);
    // the phase angle in 0.01 degree. 0x8000 marks an input without a reading.
    constexpr std::int32_t kNoReading = 0x8000;
    // Both 15000 cV * 2 / 3 and 5000 mA * 2 come to 10000 counts.
    w.ch1 = in.voltage_invalid ? kNoReading : Signed16(in.voltage_cv * 2 / 3);
    w.ch2 = in.outage ? kNoReading : Signed16(in.current_ma * 2);
    w.ch3 = in.outage ? kNoReading : Signed16(in.phase_cdeg);
    w.ch4 = Signed16(in.supply_cv * 2 / 3);
    return w;
  }
  const auto exp = [&](int channel) {
    return format.with_exponents ? format.scale_exp[static_cast<std::size_t>(channel - 1)] : 0;
  };
  const auto tag = [](std::int32_t bits6, std::int32_t low10) {
    // The top six bits take bits6: tag(3, 500) is 3 << 10 | 500 = 3572, and a negative tap keeps
    // its two's-complement low six bits.
    return ((bits6 & 63) << 10) | low10;
  };
  // Fixed voltage coding: (c + 500) / 10 V for c = 1..1023; below 50.1 V the
  // device writes c = 0.
  const auto fixed_voltage = [](std::int64_t dv) {
    const std::int64_t c = dv - 500;
    // Example: 987 dV gives c = 487.
    return static_cast<std::int32_t>(c < 1 ? 0 : std::min<std::int64_t>(c, 1023));
  };
  // Exponents 4 and up select scaled words, and 0 to 3 the fixed codings; without exponents all
  // four channels use the fixed codings.
  if (exp(1) >= 4) {
    w.ch1 = ScaledWord(in.voltage_cv, -2, exp(1));
  } else {
    w.ch1 = in.voltage_invalid ? 0xFFFF : tag(in.tap, fixed_voltage(DivRound(in.voltage_cv, 10)));
  }
  if (exp(2) >= 4) {
    w.ch2 = ScaledWord(in.current_ma, -3, exp(2));
  } else {
    // Current above 65535 mA is clamped so that it fits the word.
    w.ch2 = in.outage ? 0x8000 : std::clamp(in.current_ma, 0, 0xFFFF);
  }
  if (exp(3) >= 4) {
    w.ch3 = ScaledWord(in.phase_cdeg, -2, exp(3));
  } else {
    w.ch3 = in.outage ? 0x8000 : Signed16(DivRound(in.phase_cdeg, 10));
  }
  if (exp(4) >= 4) {
    w.ch4 = ScaledWord(in.set_point_dv, -1, exp(4));
  } else {
    // The set point minus 50 V, in 0.1 V and held within 1..1023, sits below the tolerance bits.
    w.ch4 = tag(in.tolerance, std::clamp(in.set_point_dv - 500, 1, 1023));
  }
  return w;
}

// Fixed keys for the four-channel kind; mbU1=150 and mbI1=5 are the ranges that WordsFor scales
// to.
const char* AnalogHeaderKeys() {
  return "kan1=1;kan2=3;kan3=2;kan4=8;skl1=1;skl2=1;skl3=1;skl4=1;"
         "fac1=10000;fac2=10000;fac3=100;fac4=10000;off1=0;off2=0;off3=0;off4=0;"
         "mbU1=150;mbU2=150;mbI1=5;mbI2=5;Imin=0;Imax=20";
}

}  // namespace devsim
