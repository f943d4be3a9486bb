#pragma once
// From channel words to physical values: scale factors, transformer factors
// and the fixed word codings of the regulator family.

#include <cstdint>
#include <span>

#include "recorder/decode.h"
#include "recorder/device_header.h"

namespace recorder {

// Derives scale_factor, channel_kn and power_kn of `header` from its
// scale_exp and factor_set_flags. Without exponents in the block, all
// exponents are 0 and the flags 8.
void ComputeFactors(bool has_exponents, DeviceHeader& header);

// Word codings. `f` is the channel's scale factor; 0 selects the fixed coding.
double VoltageValue(std::int32_t w, double f);
double CurrentValue(std::int32_t w, double f);
double PhaseValue(std::int32_t w, double f);
double TapPosition(std::int32_t w);  // kNoValueD for 0xFFFF or no value
double ToleranceValue(std::int32_t w);
double RawAnalogValue(std::int32_t w);

// Physical value of curve slot `slot` (1..4) for the regulator family, from
// the quantity chosen for it; kNoValueD when there is none.
double CurveValue(int slot, const ChannelWords& w, const DeviceHeader& header);
// The same for the analog family.
double AnalogCurveValue(int slot, const ChannelWords& w, const DeviceHeader& header);
// Picks the one of the two that fits the header's kind.
double SlotValue(int slot, const ChannelWords& w, const DeviceHeader& header);
// SlotValue of many samples under the same block factors at once, into
// out[0 .. words.size() - 1]: several times faster per value for consumers
// that see every second of long windows.
void SlotValues(int slot, std::span<const ChannelWords> words, const DeviceHeader& header,
                std::span<double> out);

}  // namespace recorder
