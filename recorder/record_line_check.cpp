#include "recorder/record_line_check.h"

#include <algorithm>
#include <array>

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
  // Every line of every file passes here in a file test: no early exit and a
  // table instead of comparisons, so that the loop runs without branches.
  static constexpr auto kNotHex = [] {
    std::array<unsigned char, 256> table{};
    table.fill(1);
    for (const char c : std::string_view("0123456789ABCDEF"))
      table[static_cast<unsigned char>(c)] = 0;
    return table;
  }();
  unsigned bad = 0;
  for (std::size_t i = kTimeStampChars + 1; i < kRecordLineChars; ++i)
    bad |= kNotHex[static_cast<unsigned char>(line[i])];
  return bad != 0 ? kCharacterError : std::string_view();
}

std::string RecordLineFromBytes(std::string_view line) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  const std::size_t head = std::min(line.size(), kTimeStampChars + 1);
  std::string out(line.substr(0, head));
  out.reserve(kRecordLineChars);
  bool shifted = false;
  for (std::size_t i = head; i < line.size(); ++i) {
    char c = line[i];
    if (c == kShiftOn || c == kShiftOff) {
      shifted = c == kShiftOn;
      continue;
    }
    if (c == kEscapeOne) {
      if (++i == line.size()) break;
      c = static_cast<char>(line[i] - kEscapeOffset);
    } else if (shifted) {
      c = static_cast<char>(c - kEscapeOffset);
    }
    const auto byte = static_cast<unsigned char>(c);
    out += kHex[byte >> 4];
    out += kHex[byte & 15];
  }
  return out;
}

}  // namespace recorder
