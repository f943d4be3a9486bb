#pragma once
// Line rules shared by the look-up file and the settings export file: both
// are INI-like 8-bit text that users edit by hand, so every line is cleaned
// the same forgiving way (TABs, blanks, quotes on one side only) before it is
// taken as a section, an entry, or nothing.

#include <string>
#include <string_view>

namespace recorder {

// Removes blanks (spaces only) at both ends.
std::string_view TrimBlanks(std::string_view text);

// A raw line as read from a file: a CR left by a CR LF line end is dropped,
// every TAB becomes a blank, and the result is trimmed.
std::string CleanIniLine(std::string_view raw);

// Removes one leading and one trailing double quote, each where present.
std::string_view StripQuotes(std::string_view text);

// Upper case of 8-bit Latin-1 text (a-z and the accented letters).
std::string UpperLatin1(std::string_view text);
bool EqualsIgnoreCaseLatin1(std::string_view a, std::string_view b);

struct IniLine {
  enum class Kind { kNone, kSection, kEntry };
  Kind kind = Kind::kNone;
  // Section: its name (empty when "]" is missing or comes first).
  // Entry: key and value, trimmed and freed of one pair of enclosing quotes.
  std::string name;
  std::string value;
  // Section line whose text after "[" starts with "-----": the start of a
  // file embedded in the default settings file.
  bool embedded_marker = false;
};

// Classifies one raw line. Empty lines, comments (";") and lines without "="
// after their first character are Kind::kNone.
IniLine ParseIniLine(std::string_view raw);

}  // namespace recorder
