#pragma once
// How a voltage regulator and its measurements behave over time, for
// simulated recorders. The model is deterministic from its seed and uses
// integer arithmetic only, so the same seed gives the same data everywhere.
//
// What it produces: a supply voltage that drifts and sags with the load; a
// regulator that steps its tap when the voltage leaves the tolerance band
// around the set point; a load current with a daily cycle and switching steps;
// the phase angle; occasional set-point, tolerance and factor-set changes;
// supply outages; spells where the voltage cannot be measured; and quiet
// spells where the recorder's dead band holds every value, as devices do to
// save recorder space.

#include <cstdint>

#include "devsim/block_encoder.h"
#include "devsim/random.h"

namespace devsim {

// One measurement, in integer physical units.
struct Reading {
  std::int32_t voltage_cv = 10000;   // measured voltage, 0.01 V
  std::int32_t supply_cv = 10000;    // supply side voltage before the regulator, 0.01 V
  std::int32_t tap = 0;              // tap position, -32..31
  std::int32_t current_ma = 0;       // load current, mA
  std::int32_t phase_cdeg = 0;       // phase angle, 0.01 degree
  std::int32_t set_point_dv = 1000;  // set point, 0.1 V
  std::int32_t tolerance = 15;       // tolerance band, 0.1 % (0..63)
  std::uint8_t factor_set_flags = kDefaultFactorSetFlags;
  bool outage = false;           // supply lost: voltage below 30 V, no current
  bool voltage_invalid = false;  // the voltage cannot be measured
};

class RegulatorModel {
 public:
  RegulatorModel(std::uint64_t seed, DeviceSeconds start);

  // Advances the model by `step_s` seconds (at least 1) and returns the
  // reading the recorder takes at the new time.
  const Reading& Step(int step_s);
  // Lets `seconds` pass unrecorded (the recorder was off), in coarse steps.
  void Skip(std::int64_t seconds);

  DeviceSeconds time() const { return time_; }
  const Reading& reading() const { return recorded_; }

 private:
  // Expected number of steps of `step_s` until an event that happens about
  // once per `period_s`.
  static std::int64_t Steps(std::int64_t period_s, int step_s) {
    return period_s / (step_s > 0 ? step_s : 1);
  }
  void Events(int step_s);
  void Measure(int step_s);

  Random random_;
  DeviceSeconds time_;
  Reading actual_;                 // what the device measures
  Reading recorded_;               // what the recorder holds (the dead band lags behind)
  std::int32_t drift_cv_ = 0;      // slow supply drift
  std::int32_t switching_ma_ = 0;  // load switched on or off, fading back into the daily cycle
  std::int32_t residual_cv_ = 0;   // voltage left on the line after an outage began
  std::int32_t deviation_s_ = 0;   // how long the voltage has been outside the band
  std::int64_t outage_left_s_ = 0;
  std::int64_t invalid_left_s_ = 0;
  std::int64_t spell_left_s_ = 0;  // time left in the current noise spell
  int noise_level_ = 2;            // 0 = quiet (dead band holds), 1..3 = more and more noise
};

// The channel words of a reading in a block format. Regulator family: voltage
// word with the tap in bits 15-10, current, phase angle, set point with the
// tolerance in bits 15-10, or, for channels with a scale exponent of 4 and
// more, the value in units of 10^(e-10). Analog family: raw signed counts of
// the four inputs described by AnalogHeaderKeys().
ChannelWords WordsFor(const Reading& reading, const BlockFormat& format);

// The header keys that describe the analog family's four inputs as WordsFor
// codes them (voltage, current, phase angle, supply voltage).
const char* AnalogHeaderKeys();

// `value` given in units of 10^value_exp, as a 16-bit word in units of
// 10^(scale_exp - 10), rounded half away from zero and saturated.
std::uint16_t ScaledWord(std::int64_t value, int value_exp, int scale_exp);

}  // namespace devsim
