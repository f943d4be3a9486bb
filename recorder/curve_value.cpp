/*
 * Converts the raw 16-bit channel words of a sample into physical values. For each block,
 * ComputeFactors derives scale factors from the exponents and transformer factors from the chosen
 * factor set. A scale factor of 0 makes each word coding fall back to its fixed form. CurveValue
 * and AnalogCurveValue apply the quantity chosen for a slot in header.slot_quantity. SlotValues
 * does the same for a run of samples, picking the regulator quantity once outside the loop.
 */
#include "recorder/curve_value.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <type_traits>

namespace recorder {
namespace {

constexpr double kPi = 3.14159265358979;
constexpr std::int32_t kAllOnes = 0xFFFF;
constexpr std::int32_t kSignOnly = 0x8000;

// 10^(e - 10) for e = 4..15, exact decimal literals rather than pow().
constexpr double kScale[16] = {0,    0,    0, 0,   1e-6, 1e-5, 1e-4, 1e-3,
                               1e-2, 1e-1, 1, 1e1, 1e2,  1e3,  1e4,  1e5};

// A channel word (0..65535) read as a signed 16-bit number.
inline std::int32_t S16(std::int32_t w) {
  // 0xFFFF gives -1, 0x8000 gives -32768, 0x7FFF stays 32767.
  return w >= 0x8000 ? w - 0x10000 : w;
}

// Codes 1 to 4 follow the set picked by flag bit 0, codes 11 to 14 always use set 1 and codes 21
// to 24 always use set 2. Codes 4, 14 and 24 multiply the current and voltage factors. Any other
// code gives 1.
double TransformerFactor(std::int16_t code, bool second, const DeviceHeader& h) {
  switch (code) {
    case 1:
      return second ? h.knu2 : h.knu1;
    case 2:
      return second ? h.kni2 : h.kni1;
    case 3:
      return second ? h.knp2 : h.knp1;
    case 4:
      return second ? h.kni2 * h.knu2 : h.kni1 * h.knu1;
    case 11:
      return h.knu1;
    case 12:
      return h.kni1;
    case 13:
      return h.knp1;
    case 14:
      return h.kni1 * h.knu1;
    case 21:
      return h.knu2;
    case 22:
      return h.kni2;
    case 23:
      return h.knp2;
    case 24:
      return h.kni2 * h.knu2;
    default:
      return 1;
  }
}

}  // namespace

void ComputeFactors(bool has_exponents, DeviceHeader& h) {
  if (!has_exponents) {
    h.scale_exp = {0, 0, 0, 0};
    // Bit 0 of 8 is clear, so blocks without exponents use factor set 1.
    h.factor_set_flags = 8;
  }
  const bool second = (h.factor_set_flags & 1) != 0;
  h.power_kn = h.apply_factors ? (second ? h.knp2 : h.knp1) : 1;
  for (std::size_t i = 0; i < 4; ++i) {
    h.channel_kn[i] = h.apply_factors ? TransformerFactor(h.ckn[i], second, h) : 1;
    const std::int16_t e = h.scale_exp[i];
    // e = 10 gives 1 and e = 4 gives 1e-6; any exponent outside 4..15, including the zeros set
    // above, gives 0, which selects the fixed codings below.
    h.scale_factor[i] = e >= 4 && e <= 15 ? kScale[e] : 0;
  }
}

double VoltageValue(std::int32_t w, double f) {
  if (f != 0) return S16(w) * f;
  if (w == kAllOnes) return -1;
  // The fixed coding keeps the low 10 bits: c = 100 gives (100 + 500) / 10 = 60.0.
  const std::int32_t c = w & 0x3FF;
  return c == 0 ? 0 : (c + 500) / 10.0;
}

double CurrentValue(std::int32_t w, double f) {
  if (f != 0) return S16(w) * f;
  if (w == kSignOnly) return 0;
  // The fixed coding reads the word unsigned, in thousandths: 1500 gives 1.5.
  return w / 1000.0;
}

double PhaseValue(std::int32_t w, double f) {
  if (f != 0) return S16(w) * f;
  if (w == kSignOnly) return 0;
  // Tenths, signed: 0xFFF6 gives -1.0.
  return S16(w) / 10.0;
}

double TapPosition(std::int32_t w) {
  if (w == kAllOnes || w == kNoValue) return kNoValueD;
  // The top six bits hold the position in two's complement: 5120 gives 5, while 0xFC00 gives 63
  // and thus -1.
  const std::int32_t t = w / 1024;
  return (t & 32) ? t - 64 : t;
}

double ToleranceValue(std::int32_t w) {
  if (w == kAllOnes) return 0;
  // Top six bits in tenths: 5120 gives 0.5.
  return (w / 1024) / 10.0;
}

double RawAnalogValue(std::int32_t w) {
  return w == kSignOnly ? 0 : S16(w);
}

namespace {

// The quantities of the regulator family, for a sample whose channel 1 word
// has a value. A template, so that a run of samples of one quantity compiles
// into a loop of its own (SlotValues); Q = -1 is no quantity.
template <int Q>
double RegulatorQuantity(const ChannelWords& w, const DeviceHeader& h) {
  // Each quantity decodes only the words it needs.
  const bool has_current = w.ch2 != kNoValue;
  const auto u = [&] { return VoltageValue(w.ch1, h.scale_factor[0]); };
  const auto i = [&] { return CurrentValue(w.ch2, h.scale_factor[1]); };
  // A missing channel 3 makes phi 0, so P becomes U * I * power_kn and cos(phi) becomes 1 rather
  // than no value.
  const auto phi = [&] {
    return w.ch3 != kNoValue ? PhaseValue(w.ch3, h.scale_factor[2]) * h.channel_kn[2] : 0;
  };
  if constexpr (Q == 0) {
    return u() * h.channel_kn[0];
  } else if constexpr (Q == 1) {
    return has_current ? i() * h.channel_kn[1] : kNoValueD;
  } else if constexpr (Q == 2) {
    if (!has_current || w.ch3 == kNoValue) return kNoValueD;
    return PhaseValue(w.ch3, h.scale_factor[2]) * h.channel_kn[2];
  } else if constexpr (Q == 3) {
    if (w.ch4 == kNoValue) return kNoValueD;
    return VoltageValue(w.ch4, h.scale_factor[3]) * h.channel_kn[3];
  } else if constexpr (Q == 4) {
    if (w.ch1 == kAllOnes) return kNoValueD;
    // The tap position is only read in the fixed coding; with a nonzero scale factor the result is
    // 0.
    return h.scale_factor[0] == 0 ? TapPosition(w.ch1) : 0;
  } else if constexpr (Q == 5) {
    // S uses knp1 whatever factor set the flags pick, while P and Q use power_kn.
    return has_current ? u() * i() * (h.apply_factors ? h.knp1 : 1) : kNoValueD;
  } else if constexpr (Q == 6) {
    return has_current ? u() * i() * std::cos(phi() * kPi / 180) * h.power_kn : kNoValueD;
  } else if constexpr (Q == 7) {
    // The angle enters the sine negated: phi = 30 gives Q = -0.5 * U * I * power_kn.
    return has_current ? u() * i() * std::sin(-phi() * kPi / 180) * h.power_kn : kNoValueD;
  } else if constexpr (Q == 8) {
    return has_current ? std::cos(phi() * kPi / 180) : kNoValueD;
  } else {
    return kNoValueD;
  }
}

// Calls `f` with the regulator quantity `q` as a compile-time constant.
template <typename F>
void WithQuantity(std::int16_t q, F&& f) {
  // Turns the runtime quantity into a template argument; any value outside 0..8, including -1,
  // runs the Q = -1 branch that returns kNoValueD.
  switch (q) {
    case 0:
      return f(std::integral_constant<int, 0>{});
    case 1:
      return f(std::integral_constant<int, 1>{});
    case 2:
      return f(std::integral_constant<int, 2>{});
    case 3:
      return f(std::integral_constant<int, 3>{});
    case 4:
      return f(std::integral_constant<int, 4>{});
    case 5:
      return f(std::integral_constant<int, 5>{});
    case 6:
      return f(std::integral_constant<int, 6>{});
    case 7:
      return f(std::integral_constant<int, 7>{});
    case 8:
      return f(std::integral_constant<int, 8>{});
    default:
      return f(std::integral_constant<int, -1>{});
  }
}

}  // namespace

double CurveValue(int slot, const ChannelWords& w, const DeviceHeader& h) {
  // A sample without a channel 1 word has no regulator quantity at all, even one drawn from other
  // channels.
  if (slot < 1 || slot > 4 || w.ch1 == kNoValue) return kNoValueD;
  double value = kNoValueD;
  WithQuantity(h.slot_quantity[static_cast<std::size_t>(slot - 1)],
               [&](auto q) { value = RegulatorQuantity<q()>(w, h); });
  return value;
}

double AnalogCurveValue(int slot, const ChannelWords& w, const DeviceHeader& h) {
  if (slot < 1 || slot > 4) return kNoValueD;
  const std::int16_t q = h.slot_quantity[static_cast<std::size_t>(slot - 1)];
  // Analog quantity q reads channel word q + 1 directly.
  if (q < 0 || q > 3) return kNoValueD;
  const auto ch = static_cast<std::size_t>(q);
  const std::int32_t word = std::array<std::int32_t, 4>{w.ch1, w.ch2, w.ch3, w.ch4}[ch];
  if (word == kNoValue) return kNoValueD;
  double v = RawAnalogValue(word);
  // skl 0 means no value, 1 maps linearly and 2 logarithmically. For example, raw 200 with fac 100
  // and off 1 gives 3, or 10^3 = 1000 with skl 2. Other codes keep the raw value.
  switch (h.skl[ch]) {
    case 0:
      return kNoValueD;
    case 1:
    case 2:
      // A divisor of 0 has no meaningful result: no value rather than infinity.
      if (h.fac[ch] == 0) return kNoValueD;
      v = v / h.fac[ch] + h.off[ch];
      if (h.skl[ch] == 2) v = std::pow(10.0, v);
      break;
    default:
      break;
  }
  const bool apply = h.apply_factors;
  // These are the kind codes that name the channel in curve_naming.cpp: 1 and 8 are voltages, 3
  // and 5 currents, and 7 is scaled by imax. Codes not listed keep the value as it is.
  switch (h.kan[ch]) {
    case 0:
      return kNoValueD;
    case 1:
      return v * h.mbu1 * (apply ? h.knu1 : 1);
    case 3:
      return v * h.mbi1 * (apply ? h.kni1 : 1);
    case 5:
      return v * h.mbi2 * (apply ? h.kni2 : 1);
    case 7:
      return v * h.imax;
    case 8:
      return v * h.mbu2 * (apply ? h.knu2 : 1);
    default:
      return v;
  }
}

double SlotValue(int slot, const ChannelWords& w, const DeviceHeader& h) {
  return h.kind == kKindAnalog ? AnalogCurveValue(slot, w, h) : CurveValue(slot, w, h);
}

void SlotValues(int slot, std::span<const ChannelWords> words, const DeviceHeader& h,
                std::span<double> out) {
  // Only as many values as both spans hold are written; the rest of out is untouched.
  const std::size_t n = std::min(words.size(), out.size());
  // Analog kinds and invalid slots go sample by sample; the regulator path below chooses the
  // quantity once for the whole run.
  if (h.kind == kKindAnalog || slot < 1 || slot > 4) {
    for (std::size_t i = 0; i < n; ++i)
      out[i] = SlotValue(slot, words[i], h);
    return;
  }
  WithQuantity(h.slot_quantity[static_cast<std::size_t>(slot - 1)], [&](auto q) {
    for (std::size_t i = 0; i < n; ++i)
      out[i] = words[i].ch1 == kNoValue ? kNoValueD : RegulatorQuantity<q()>(words[i], h);
  });
}

}  // namespace recorder
