#pragma once
// Numbers as the export and the statistics report write them.
//
// The general number format: the value rounded to 15 significant digits,
// trailing zeros (and a separator left without decimals) dropped, the decimal
// separator the caller passes in (the system's one in the windows, the
// locale's LC_NUMERIC one in the command-line tools). Magnitudes from 1E-05 up
// to below 1E+15 are written in plain decimal notation ("230.1", "0.00042",
// "123456789012345"); smaller and larger ones with a mantissa and a signed
// exponent of at least two digits ("1.5E-06", "2E+15"). Zero is "0", also
// when negative. Fifteen digits hide the binary noise of scaled words
// (10010 * 0.01 is written "100.1"), and keep every digit a device records.

#include <string>

namespace kardo::export_engine {

// Appends `value` in the general number format. Not-a-number and infinities
// are written "NaN", "Inf" and "-Inf"; callers that have a text for missing
// values use it instead.
void AppendGeneralNumber(std::string& out, double value, char decimal_separator);
std::string GeneralNumber(double value, char decimal_separator);

// Appends `value` rounded to `decimals` places, halves away from zero, always
// with that many decimals ("230.0"): the fixed formats of the statistics
// report.
void AppendFixedNumber(std::string& out, double value, int decimals, char decimal_separator);

}  // namespace kardo::export_engine
