#pragma once
// The check every record line passes before Collector appends it, and that
// the file tests apply to lines already in a file.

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

}  // namespace recorder
