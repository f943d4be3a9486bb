/*
 * Maps the drawing status, the no-data case and the two reference lines to fixed German or English
 * texts, builds the density text from a point count and a bucket size, and splits a curve label at
 * its first "[" into function and unit. The functions keep no state; the four fixed texts come
 * back as views of literals, the others as new strings.
 */
#include "kardo/viewer/engine/chart_texts.h"

#include "recorder/ini_lines.h"

namespace kardo::viewer::engine {

std::string_view StatusText(DrawStatus status, bool english) {
  switch (status) {
    case DrawStatus::kSearching:
      return english ? "Searching..." : "Suchen...";
    case DrawStatus::kReading:
      return english ? "Reading..." : "Lesen...";
    case DrawStatus::kReady:
      break;
  }
  // kReady, and any value the cases do not list, fall through to the ready text.
  return english ? "Ready" : "Bereit";
}

std::string_view NoDataMessage(bool english) {
  return english ? "No recorder data available!" : "Keine Schreiberdaten verf\xFCgbar!";
}

std::string_view SetPointLabel(bool english) {
  return english ? "Setpoint" : "Sollwert";
}

std::string_view ToleranceLabel(bool english) {
  return english ? "Tolerance" : "Toleranz";
}

std::string getPunkteDichteString(std::int64_t points, int compression_s, bool english) {
  std::string text = std::to_string(points) + (english ? " points" : " Punkte");
  // A bucket size of 0 means every sample, so the density part is left off; 1200 points at 900 s
  // give "1200 Punkte, Dichte=900s".
  if (compression_s != 0) {
    text += english ? ", densitiy=" : ", Dichte=";
    text += std::to_string(compression_s) + "s";
  }
  return text;
}

std::string FuncOfSubset(std::string_view label) {
  // Without "[" find yields npos, and substr(0, npos) keeps the whole label.
  return std::string(recorder::TrimBlanks(label.substr(0, label.find('['))));
}

std::string UnitOfSubset(std::string_view label) {
  const std::size_t open = label.find('[');
  if (open == std::string_view::npos || !label.ends_with(']')) return {};
  // Skips the "[" and the final "]": for "U [V]" open is 2 and the size 5, so the length 5 - 2 - 2
  // = 1 takes "V".
  return std::string(recorder::TrimBlanks(label.substr(open + 1, label.size() - open - 2)));
}

}  // namespace kardo::viewer::engine
