#pragma once
// The check every record line passes before Collector appends it, and that
// the file tests apply to lines already in a file; and the record line that a
// reply line in the devices' byte form stands for.

#include <string>
#include <string_view>

namespace recorder {

inline constexpr std::string_view kOverlengthError = "Overlength error";
inline constexpr std::string_view kUnderlengthError = "Underlength error";
inline constexpr std::string_view kFramingError = "Framing error";
inline constexpr std::string_view kCharacterError = "Character error";

// "" when `line` (without its line end) is an acceptable record line,
// otherwise the first fault found: length, then framing (";" at character
// 18, a blank at character 9), then, unless `quick`, the characters (digits
// in the time stamp, upper-case hex digits in the block).
std::string_view CheckRecordLine(std::string_view line, bool quick);

// Devices of the newer firmware send a recorder block as the time stamp and
// ";" followed by the block's bytes, each standing for itself except for
// these codes: 1 = the next character minus 32 is one byte; 2 = from here
// every character minus 32 is a byte; 3 = back to plain characters.
inline constexpr char kEscapeOne = 1;
inline constexpr char kShiftOn = 2;
inline constexpr char kShiftOff = 3;
inline constexpr int kEscapeOffset = 32;

// A reply line in that byte form as a record line: its first 18 characters
// as they are, then the bytes as upper-case hex digits.
std::string RecordLineFromBytes(std::string_view line);

}  // namespace recorder
