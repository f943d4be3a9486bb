#pragma once
// The statistics report: the text the statistics window shows and saves.
//
// Labels are padded with blanks to 7 characters and followed by "= ", values
// with a unit to 10 characters; times stand in braces ("{...}"), which the
// window turns into a jump to the chart at that time. The histogram gives
// each tap position a bar of 28 characters scaled to the largest count
// (rounded half to even).

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kardo/export/engine/statistics.h"

namespace kardo::export_engine {

struct ReportFormat {
  bool english = false;
  char decimal_separator = '.';
  // The system's short date with a four-digit year, then " hh:mm:ss".
  std::string date_time_format = "dd.mm.yyyy hh:mm:ss";
};

inline constexpr int kHistogramBar = 28;
inline constexpr std::size_t kReportRule = 44;  // length of the "-" lines
inline constexpr std::size_t kAppendRule = 44;  // "*" line before an appended report

// The report lines (8-bit text, without line ends).
std::vector<std::string> ShowStatistik(const StatisticsRun& run, const ReportFormat& format);

// The first "{...}" of a report line: where its text lies, and that text
// read as a time in the report's date format.
struct BracedText {
  std::size_t begin = 0;   // first character after "{"
  std::size_t length = 0;  // up to "}"
  std::optional<recorder::DeviceSeconds> time;
};
std::optional<BracedText> FindBracedTime(std::string_view line, const ReportFormat& format);

enum class SaveMode { kOverwrite, kAppend };
// Writes the lines with CR LF to `path`: replacing the file, or appended
// after a line of 44 "*". False with a message naming the file.
bool SaveReport(const std::filesystem::path& path, const std::vector<std::string>& lines,
                SaveMode mode, std::string* error);

}  // namespace kardo::export_engine
