#pragma once
// Record lines and small damaged files for the file test and repair tests.

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "recorder/device_time.h"
#include "recorder/record_file.h"
#include "tests/recorder/temp_folder.h"
#include "tests/recorder/test_blocks.h"

namespace collector::filetest::testing {

using recorder::testing::TempFolder;

inline constexpr char kHeader[] =
    "id=17;typ=TRQ-N;ver=2;name=Station 17;grp=North;knu1=100;knu2=110;kni1=200;kni2=400";

// A correct record line starting at 2024-03-01 00:00 + `minute` minutes;
// `fill` varies the block so that lines differ.
inline std::string Line(int minute, char fill = '0') {
  const auto t = static_cast<std::uint32_t>(*recorder::ParseUserTime("2024-03-01 00:00:00") +
                                            static_cast<std::int64_t>(minute) * 60);
  return recorder::testing::RecordLine(
      recorder::testing::Block(0x8001, 1, t, std::string(40, fill), 40));
}

// The line with its readable time stamp one hour late.
inline std::string LateStamp(const std::string& line) {
  std::string late = line;
  late.replace(0, 17, recorder::FormatRecordTimeStamp(*recorder::LineTime(line) + 3600));
  return late;
}

inline std::string Join(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines)
    text += l + "\r\n";
  return text;
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// A file whose faults cover the report's cases: a first record one
// character short (line 2), two faulty lines in a row (5 bad character, 6
// time stamps differ), and a correct line between two faults (7), which the
// report therefore lists twice.
struct DamagedFile {
  std::vector<std::string> lines;  // as in the file, header first
  DamagedFile() {
    std::string bad_char = Line(4, '1');
    bad_char[100] = 'x';
    lines = {kHeader,     Line(1).substr(0, 529),  Line(2),      Line(3, '2'),
             bad_char,    LateStamp(Line(5, '3')), Line(6, '4'), Line(7).substr(0, 300),
             Line(8, '5')};
  }
  std::string bytes() const { return Join(lines); }
};

}  // namespace collector::filetest::testing
