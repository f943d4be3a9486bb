#include "kardo/export/engine/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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

constexpr double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
constexpr int kFastDecimals = 6;

void AppendDigits(std::string& out, std::uint64_t v, int min_digits) {
  char buf[24];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v > 0 || n < min_digits);
  while (n > 0)
    out += buf[--n];
}

// Recorded values mostly have a few decimals. A value that is exactly
// r / 10^k (as doubles divide) for a whole r below 10^15 and the smallest
// such k has that decimal text as its only text of at most 15 significant
// digits (any such text reads back as a distinct double), so it is the
// general format's text, found without the general conversion.
bool AppendFewDecimals(std::string& out, double value, char decimal_separator) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-5 && magnitude < 1e15)) return false;
  for (int k = 0; k <= kFastDecimals; ++k) {
    const double scaled = magnitude * kPow10[k];
    if (scaled >= 1e15) return false;
    const double whole = std::nearbyint(scaled);
    if (whole / kPow10[k] != magnitude) continue;
    auto r = static_cast<std::uint64_t>(whole);
    if (value < 0) out += '-';
    if (k == 0) {
      AppendDigits(out, r, 1);
      return true;
    }
    const auto unit = static_cast<std::uint64_t>(kPow10[k]);
    AppendDigits(out, r / unit, 1);
    out += decimal_separator;
    AppendDigits(out, r % unit, k);
    return true;
  }
  return false;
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
  if (AppendFewDecimals(out, value, decimal_separator)) return;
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
