#pragma once
// The device description parsed from line 1 of a recorder data file, plus the
// per-block decoding state that travels with it through decoding, export and
// statistics.
//
// Text in the data core is kept as the 8-bit bytes of the file (Latin-1);
// converting to Unicode is the business of whoever shows it.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace recorder {

// Device kind: 0 = not a recorder header, 1 = regulator family (voltage,
// current, phase angle, set point), 2 = family with four analog channels.
enum : std::int16_t { kKindUnknown = 0, kKindRegulator = 1, kKindAnalog = 2 };

struct DeviceHeader {
  std::string header_line;  // trimmed line 1, new form with ";" appended
  std::int16_t kind = kKindUnknown;
  bool apply_factors = false;  // set by the caller: apply transformer factors
  std::string typ;
  std::int16_t ver = 0;
  std::string id;
  std::string name;
  std::string grp;
  double knu1 = 0, knu2 = 0;  // voltage transformer factors, first and second set
  double kni1 = 0, kni2 = 0;  // current transformer factors
  double knp1 = 0, knp2 = 0;  // power factors

  // Per channel 1..4, stored at index 0..3.
  std::array<std::int16_t, 4> cfu{};  // channel function switches
  std::array<std::int16_t, 4> ckn{};  // transformer-factor code
  std::array<std::string, 4> cna;     // channel names
  std::array<std::string, 4> cun;     // channel units

  // Analog family only.
  double mbu1 = 0, mbu2 = 0, mbi1 = 0, mbi2 = 0;  // measuring ranges
  double imin = 0, imax = 0;
  std::array<std::int16_t, 4> kan{};  // channel kind code
  std::array<std::int16_t, 4> skl{};  // scaling mode: 0 none, 1 linear, 2 logarithmic
  std::array<double, 4> fac{};        // scaling divisor
  std::array<double, 4> off{};        // scaling offset

  // Curve setup (slot 1..4 at index 0..3), filled by the caller before decoding.
  std::array<std::int16_t, 4> slot_quantity{};
  std::array<bool, 4> slot_enabled{};

  // Decoding state, rewritten by every block.
  std::array<std::int16_t, 4> scale_exp{};
  std::array<double, 4> scale_factor{};
  std::array<double, 4> channel_kn{1, 1, 1, 1};
  double power_kn = 1;
  std::int16_t factor_set_flags = 8;
};

// Kind of a "typ=" value: TRQ-N, TRQ-NB, PWM-N give 1; TRQ-NK, TRQ-NKB give 2;
// anything else 0.
std::int16_t KindOfType(std::string_view typ);

// Parses header.header_line (line 1 of the file, without its line end) into
// the fields and returns the kind (0 = not usable). `english` picks the
// language of the default set-point channel name.
std::int16_t ParseDeviceHeader(DeviceHeader& header, bool english = false);

// Finds `key` (including its "=") in the header line and returns its value: the
// text up to the next ";". Returns false and leaves the output at `fallback`
// when the key is absent.
bool HeaderValue(std::string_view line, std::string_view key, std::string& out,
                 std::string_view fallback);
bool HeaderValue(std::string_view line, std::string_view key, double& out, double fallback);
bool HeaderValue(std::string_view line, std::string_view key, std::int16_t& out,
                 std::int16_t fallback);

// The leading number of `text`, read with "." as decimal point whatever the
// locale; anything after the number is ignored; no number gives 0.
double LeadingNumber(std::string_view text);

// Rounds to a 16-bit integer, halves to even, saturating at the type's limits.
std::int16_t RoundToInt16(double value);

}  // namespace recorder
