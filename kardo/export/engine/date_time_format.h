#pragma once
// Date and time formats that users type, such as the export's
// "dd.mm.yyyy hh:mm:ss".
//
// Placeholders (case does not matter):
//   d, dd      day of the month, without / with a leading zero
//   m, mm      month, or minutes when it directly follows an hour placeholder
//              or directly precedes a seconds placeholder (other characters
//              may stand between: in "hh:mm" and "mm:ss" they are minutes)
//   yy, yyyy   year with two / four digits
//   h, hh      hour 0-23
//   n, nn      minutes
//   s, ss      seconds
// Placeholders are taken longest first ("yyy" is "yy" and a literal "y");
// every other character, and any character after a backslash, is written
// as it stands.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recorder/device_time.h"

namespace kardo::export_engine {

class DateTimeFormat {
 public:
  DateTimeFormat() : DateTimeFormat("dd.mm.yyyy hh:mm:ss") {}
  explicit DateTimeFormat(std::string_view format);

  // Appends the time `t` (device seconds) in this format.
  void Append(std::string& out, recorder::DeviceSeconds t) const;
  std::string Format(recorder::DeviceSeconds t) const;

  // Reads a text written in this format back. Date parts the format lacks
  // count as 1 January 1990, time parts as 0. Nothing when the text does not
  // fit the format or names no real date.
  std::optional<recorder::DeviceSeconds> Parse(std::string_view text) const;

 private:
  enum class Part : std::uint8_t {
    kLiteral,
    kDay,
    kDay2,
    kMonth,
    kMonth2,
    kYear2,
    kYear4,
    kHour,
    kHour2,
    kMinute,
    kMinute2,
    kSecond,
    kSecond2,
  };
  struct Token {
    Part part;
    std::string literal;
  };

  void AppendFully(std::string& out, recorder::DeviceSeconds t) const;

  std::vector<Token> tokens_;
  // Whether the seconds are written with a fixed width (or not at all): then
  // the text of one second differs from that of the next in the same minute
  // only in their digits.
  bool seconds_fixed_ = true;
  // Consecutive rows of an export mostly fall into the same minute: its text
  // is kept and only the seconds are written anew. Not for use by two
  // threads at once.
  mutable std::int64_t cached_minute_ = INT64_MIN;
  mutable std::string cached_text_;
  mutable std::vector<std::size_t> second_offsets_;  // in cached_text_
};

}  // namespace kardo::export_engine
