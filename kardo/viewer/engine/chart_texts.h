#pragma once
// The texts a drawing produces for the window: status panel texts, the
// density text, the no-data message, the reference line labels, and the
// parts of a curve label. Texts are 8-bit Latin-1 like everything else in the
// data core; the window converts them where it shows them.

#include <cstdint>
#include <string>
#include <string_view>

namespace kardo::viewer::engine {

// What a drawing is doing, for status panel 1.
enum class DrawStatus {
  kSearching,  // "Suchen..." / "Searching...": opening the file, finding the window
  kReading,    // "Lesen..." / "Reading...": decoding the window's records
  kReady,      // "Bereit" / "Ready": done, cancelled or failed
};
std::string_view StatusText(DrawStatus status, bool english);

// "Keine Schreiberdaten verfügbar!" / "No recorder data available!"
std::string_view NoDataMessage(bool english);

// Labels of the two horizontal reference lines of the regulator family:
// "Sollwert" / "Setpoint" and "Toleranz" / "Tolerance".
std::string_view SetPointLabel(bool english);
std::string_view ToleranceLabel(bool english);

// Density text (getPunkteDichteString): the point count, a blank and
// "Punkte" / "points"; with compression also ", Dichte=" / ", densitiy=", the
// seconds per bucket and "s". (The English spelling is the product's own.)
std::string getPunkteDichteString(std::int64_t points, int compression_s, bool english);

// Function name of a curve label (FuncOfSubset): the text before the first
// "[", trimmed; the whole label, trimmed, when it has no "[".
std::string FuncOfSubset(std::string_view label);
// Unit of a curve label (UnitOfSubset): the text between the first "[" and a
// final "]", trimmed; empty when the label does not end in "]".
std::string UnitOfSubset(std::string_view label);

}  // namespace kardo::viewer::engine
