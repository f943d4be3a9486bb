#include "kardo/export/engine/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kardo::export_engine {
namespace {

constexpr int kSignificantDigits = 15;
// Plain decimal notation for decimal exponents in [kLowestPlain, kSignificantDigits).
constexpr int kLowestPlain = -5;

struct Decimal {
  bool negative = false;
  char digits[24];  // significant digits, no trailing zeros
  int count = 0;
  int exponent = 0;  // value = d.ddd x 10^exponent
};

// Splits the scientific text of to_chars ("-1.2345e+02") into digits and exponent.
Decimal Split(const char* begin, const char* end) {
  Decimal d;
  const char* p = begin;
  if (p < end && *p == '-') {
    d.negative = true;
    ++p;
  }
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  if (p < end) {
    ++p;  // 'e'
    if (p < end && *p == '+') ++p;
    std::from_chars(p, end, d.exponent);
  }
  while (d.count > 1 && d.digits[d.count - 1] == '0')
    --d.count;
  return d;
}

}  // namespace

void AppendGeneralNumber(std::string& out, double value, char decimal_separator) {
  if (std::isnan(value)) {
    out += "NaN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-Inf" : "Inf";
    return;
  }
  if (value == 0) {
    out += '0';
    return;
  }
  // The shortest text that reads back as the same double has at most 15
  // digits for nearly every recorded value, and is then exactly what
  // rounding to 15 digits gives; only longer ones need the slower rounding.
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  Decimal d = Split(buf, r.ptr);
  if (d.count > kSignificantDigits) {
    r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific,
                      kSignificantDigits - 1);
    d = Split(buf, r.ptr);
  }

  if (d.negative) out += '-';
  const std::string_view digits(d.digits, static_cast<std::size_t>(d.count));
  if (d.exponent >= kLowestPlain && d.exponent < kSignificantDigits) {
    if (d.exponent >= 0) {
      const auto whole = static_cast<std::size_t>(d.exponent) + 1;
      if (digits.size() <= whole) {
        out += digits;
        out.append(whole - digits.size(), '0');
      } else {
        out += digits.substr(0, whole);
        out += decimal_separator;
        out += digits.substr(whole);
      }
    } else {
      out += '0';
      out += decimal_separator;
      out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
      out += digits;
    }
    return;
  }
  out += digits[0];
  if (digits.size() > 1) {
    out += decimal_separator;
    out += digits.substr(1);
  }
  out += 'E';
  out += d.exponent < 0 ? '-' : '+';
  const int magnitude = std::abs(d.exponent);
  if (magnitude < 10) out += '0';
  char exp_buf[8];
  const auto e = std::to_chars(exp_buf, exp_buf + sizeof exp_buf, magnitude);
  out.append(exp_buf, e.ptr);
}

std::string GeneralNumber(double value, char decimal_separator) {
  std::string s;
  AppendGeneralNumber(s, value, decimal_separator);
  return s;
}

void AppendFixedNumber(std::string& out, double value, int decimals, char decimal_separator) {
  if (!std::isfinite(value)) {
    AppendGeneralNumber(out, value, decimal_separator);
    return;
  }
  const double scale = std::pow(10.0, decimals);
  double rounded = std::round(value * scale) / scale;
  if (rounded == 0) rounded = 0;  // no "-0.0"
  char buf[400];
  const auto r = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
  if (r.ec != std::errc()) {  // beyond any recorded magnitude
    AppendGeneralNumber(out, value, decimal_separator);
    return;
  }
  for (const char* p = buf; p < r.ptr; ++p)
    out += *p == '.' ? decimal_separator : *p;
}

}  // namespace kardo::export_engine
