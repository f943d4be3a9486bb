/*
 * Turns a device's header line into the fields of a DeviceHeader. Lines not starting with "id" are
 * the old form, whose fields are taken by position between semicolons. Other lines are read as
 * "key=value;" pairs. The HeaderValue overloads build on each other: the text value is parsed by
 * LeadingNumber into a double, which RoundToInt16 turns into a clamped 16-bit value. The type key
 * sets the kind, and the kind decides which other keys are read.
 */
#include "recorder/device_header.h"

#include <charconv>
#include <cmath>

#include "recorder/ini_lines.h"

namespace recorder {
namespace {

// Splits the old-form line at ";"; the last field runs to the end of the line.
std::string_view Field(std::string_view line, int index) {
  std::size_t start = 0;
  // Skips `index` semicolons and gives an empty field when there are too few. For "a;b;c" with
  // index 2, start lands after the second ';' and the field is "c".
  for (int i = 0; i < index; ++i) {
    const std::size_t semi = line.find(';', start);
    if (semi == std::string_view::npos) return {};
    start = semi + 1;
  }
  const std::size_t end = line.find(';', start);
  return line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
}

// Keys "<prefix>1=" .. "<prefix>4=".
template <typename T, typename D>
void ChannelValues(std::string_view line, std::string_view prefix, std::array<T, 4>& out,
                   const D& defaults) {
  std::string key(prefix);
  // The digit placeholder at prefix.size() is overwritten each round, giving "cfu1=" through
  // "cfu4=" for prefix "cfu".
  key += "0=";
  for (std::size_t i = 0; i < 4; ++i) {
    key[prefix.size()] = static_cast<char>('1' + i);
    HeaderValue(line, key, out[i], defaults[i]);
  }
}

}  // namespace

std::int16_t KindOfType(std::string_view typ) {
  if (typ == "TRQ-N" || typ == "TRQ-NB" || typ == "PWM-N") return kKindRegulator;
  if (typ == "TRQ-NK" || typ == "TRQ-NKB") return kKindAnalog;
  return kKindUnknown;
}

double LeadingNumber(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Only plain decimal numbers: from_chars would also take "inf" and "nan".
  if (i >= text.size() || !((text[i] >= '0' && text[i] <= '9') || text[i] == '.')) return 0;
  double value = 0;
  // from_chars stops at the first character that is not part of the number, so "230V" reads as
  // 230.
  const auto result = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                      std::chars_format::fixed | std::chars_format::scientific);
  // Out of range counts as no number: such a value is garbage in a header.
  if (result.ec != std::errc()) return 0;
  return negative ? -value : value;
}

std::int16_t RoundToInt16(double value) {
  if (std::isnan(value)) return 0;
  // With default rounding 2.5 gives 2 and 3.5 gives 4. Results beyond the int16 range are clamped,
  // so 40000.0 gives 32767.
  const double r = std::nearbyint(value);  // default rounding: halves to even
  if (r >= 32767.0) return 32767;
  if (r <= -32768.0) return -32768;
  return static_cast<std::int16_t>(r);
}

bool HeaderValue(std::string_view line, std::string_view key, std::string& out,
                 std::string_view fallback) {
  // The value runs from just after the first occurrence of the key to the next ';', or to the line
  // end.
  const std::size_t at = line.find(key);
  if (at == std::string_view::npos) {
    out.assign(fallback);
    return false;
  }
  const std::size_t start = at + key.size();
  const std::size_t end = line.find(';', start);
  out.assign(
      line.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
  return true;
}

bool HeaderValue(std::string_view line, std::string_view key, double& out, double fallback) {
  std::string text;
  // A key that is present with no number after it gives 0, not the fallback, and still counts as
  // found.
  if (!HeaderValue(line, key, text, {})) {
    out = fallback;
    return false;
  }
  out = LeadingNumber(text);
  return true;
}

bool HeaderValue(std::string_view line, std::string_view key, std::int16_t& out,
                 std::int16_t fallback) {
  double value = 0;
  const bool found = HeaderValue(line, key, value, fallback);
  // Only a found value is rounded; the fallback is stored as given.
  out = found ? RoundToInt16(value) : fallback;
  return found;
}

std::int16_t ParseDeviceHeader(DeviceHeader& h, bool english) {
  if (h.header_line.compare(0, 2, "id") != 0) {
    // Old form: id;name;group;knu;kni;knp
    const std::string_view line = h.header_line;
    // The old form has one factor per quantity, so both factors of each pair get the same value.
    h.kind = kKindRegulator;
    h.id = Field(line, 0);
    h.name = Field(line, 1);
    h.grp = Field(line, 2);
    h.knu1 = h.knu2 = LeadingNumber(Field(line, 3));
    h.kni1 = h.kni2 = LeadingNumber(Field(line, 4));
    h.knp1 = h.knp2 = LeadingNumber(Field(line, 5));
    return h.kind;
  }

  // Blanks are trimmed and a ';' is appended, so every new-form value ends at a ';'.
  h.header_line = std::string(TrimBlanks(h.header_line)) + ";";
  const std::string_view line = h.header_line;
  HeaderValue(line, "typ=", h.typ, "");
  h.kind = KindOfType(h.typ);
  // For an unknown type the function returns early, and all fields except typ and kind keep their
  // earlier values.
  if (h.kind == kKindUnknown) return h.kind;

  HeaderValue(line, "ver=", h.ver, 0);
  HeaderValue(line, "id=", h.id, "");
  HeaderValue(line, "name=", h.name, "");
  HeaderValue(line, "grp=", h.grp, "");
  HeaderValue(line, "knu1=", h.knu1, 0);
  HeaderValue(line, "knu2=", h.knu2, 0);
  HeaderValue(line, "kni1=", h.kni1, 0);
  HeaderValue(line, "kni2=", h.kni2, 0);
  HeaderValue(line, "knp1=", h.knp1, 0);
  HeaderValue(line, "knp2=", h.knp2, 0);
  ChannelValues(line, "cfu", h.cfu, std::array<std::int16_t, 4>{1, 2, 3, 4});
  ChannelValues(line, "ckn", h.ckn, std::array<std::int16_t, 4>{1, 2, 0, 1});
  ChannelValues(
      line, "cna", h.cna,
      std::array<std::string_view, 4>{"U", "I", "PHI", english ? "Setpoint" : "Sollwert"});
  // "\xB0" is the degree sign in the files' 8-bit character set.
  ChannelValues(line, "cun", h.cun, std::array<std::string_view, 4>{"V", "A", "\xB0", "V"});

  // Only the analog family reads these keys; for regulators these fields are left unchanged.
  if (h.kind == kKindAnalog) {
    HeaderValue(line, "mbU1=", h.mbu1, 0);
    HeaderValue(line, "mbU2=", h.mbu2, 0);
    HeaderValue(line, "mbI1=", h.mbi1, 0);
    HeaderValue(line, "mbI2=", h.mbi2, 0);
    HeaderValue(line, "Imin=", h.imin, 0);
    HeaderValue(line, "Imax=", h.imax, 0);
    constexpr std::array<std::int16_t, 4> kZeroInts{};
    constexpr std::array<double, 4> kZeros{};
    ChannelValues(line, "kan", h.kan, kZeroInts);
    ChannelValues(line, "skl", h.skl, kZeroInts);
    ChannelValues(line, "fac", h.fac, kZeros);
    ChannelValues(line, "off", h.off, kZeros);
  }
  return h.kind;
}

}  // namespace recorder
