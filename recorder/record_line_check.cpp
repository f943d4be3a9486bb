#include "recorder/record_line_check.h"

#include "recorder/record_file.h"

namespace recorder {

std::string_view CheckRecordLine(std::string_view line, bool quick) {
  if (line.size() > kRecordLineChars) return kOverlengthError;
  if (line.size() < kRecordLineChars) return kUnderlengthError;
  if (line[17] != ';' || line[8] != ' ') return kFramingError;
  if (quick) return {};
  // Positions 3, 6, 12 and 15 (0-based 2, 5, 11, 14) are separators and may
  // hold anything.
  static constexpr int kDigitPositions[] = {0, 1, 3, 4, 6, 7, 9, 10, 12, 13, 15, 16};
  for (const int i : kDigitPositions) {
    if (line[i] < '0' || line[i] > '9') return kCharacterError;
  }
  for (std::size_t i = kTimeStampChars + 1; i < kRecordLineChars; ++i) {
    const char c = line[i];
    if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return kCharacterError;
  }
  return {};
}

}  // namespace recorder
