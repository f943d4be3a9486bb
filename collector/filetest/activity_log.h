#pragma once
// The text of the file test window's activity log. Test and repair runs can
// write many thousands of lines, so the text is kept short: past
// kActivityLogLimit characters the oldest part is cut away at a line start
// and a mark says so. The window shows this text as it is (8-bit, CR LF).

#include <cstddef>
#include <string>
#include <string_view>

namespace collector::filetest {

inline constexpr std::size_t kActivityLogLimit = 30000;
// Where the kept part starts when the log is cut (character 5000).
inline constexpr std::size_t kActivityLogKeepFrom = 4999;

class ActivityLog {
 public:
  explicit ActivityLog(bool english = true) : english_(english) {}
  void set_english(bool english) { english_ = english; }

  // Appends `line` after CR LF (none before the first line). A text that
  // holds more than kActivityLogLimit characters is cut first: it keeps the
  // part from character 5000 on without its first, partial line, behind
  // "---trimmed---" and CR LF. True when that happened, so that a view has
  // to show the whole text again rather than just the new line.
  bool Append(std::string_view line);
  // Replaces the whole text (the help text).
  void Replace(std::string text) {
    has_lines_ = !text.empty();
    text_ = std::move(text);
  }
  const std::string& text() const { return text_; }

 private:
  bool english_;
  bool has_lines_ = false;
  std::string text_;
};

}  // namespace collector::filetest
