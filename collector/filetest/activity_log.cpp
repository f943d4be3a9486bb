/*
 * Appends lines to the activity log text, first cutting the text back once it holds more than
 * kActivityLogLimit characters.
 */
#include "collector/filetest/activity_log.h"

namespace collector::filetest {

bool ActivityLog::Append(std::string_view line) {
  bool trimmed = false;
  if (text_.size() > kActivityLogLimit) {
    std::string_view rest = std::string_view(text_).substr(kActivityLogKeepFrom);
    const std::size_t end = rest.find('\n');
    // Searching for "\n" also skips the CR; with no line end after the cut point, only the mark is
    // kept.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    std::string kept(english_ ? "---trimmed---" : "---getrimmt---");
    if (!rest.empty()) kept.append("\r\n").append(rest);
    text_ = std::move(kept);
    trimmed = true;
  }
  if (has_lines_) text_ += "\r\n";
  text_ += line;
  has_lines_ = true;
  return trimmed;
}

}  // namespace collector::filetest
