/*
 * Cleans and classifies single lines of hand-edited INI-style text, with case folding limited to
 * Latin-1 letters. ParseIniLine runs each raw line through CleanIniLine and then sorts it into
 * comment, section or key=value entry. Names and values are trimmed with TrimBlanks and unquoted
 * with StripQuotes.
 */
#include "recorder/ini_lines.h"

#include <algorithm>

namespace recorder {
namespace {

char UpperLatin1Char(char c) {
  const auto u = static_cast<unsigned char>(c);
  // Example: 'a' (0x61) becomes 'A' (0x41); the accented small letters also lie exactly 0x20 above
  // their capitals.
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 0x20);
  // Latin-1 small letters with accents; 0xF7 is the division sign and 0xFF
  // has no upper-case form in Latin-1.
  if (u >= 0xE0 && u <= 0xFE && u != 0xF7) return static_cast<char>(u - 0x20);
  return c;
}

}  // namespace

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ')
    text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ')
    text.remove_suffix(1);
  return text;
}

std::string CleanIniLine(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  std::string line(raw);
  std::replace(line.begin(), line.end(), '\t', ' ');
  // TrimBlanks returns a view into the local line, so the result is copied into a new string
  // before line goes out of scope.
  return std::string(TrimBlanks(line));
}

std::string_view StripQuotes(std::string_view text) {
  if (!text.empty() && text.front() == '"') text.remove_prefix(1);
  if (!text.empty() && text.back() == '"') text.remove_suffix(1);
  return text;
}

std::string UpperLatin1(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    c = UpperLatin1Char(c);
  return upper;
}

bool EqualsIgnoreCaseLatin1(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperLatin1Char(x) == UpperLatin1Char(y);
         });
}

IniLine ParseIniLine(std::string_view raw) {
  const std::string line = CleanIniLine(raw);
  IniLine result;
  if (line.empty() || line.front() == ';') return result;
  if (line.front() == '[') {
    std::string_view rest(line);
    rest.remove_prefix(1);
    while (!rest.empty() && rest.front() == ' ')
      rest.remove_prefix(1);
    result.kind = IniLine::Kind::kSection;
    result.embedded_marker = rest.starts_with("-----");
    const std::size_t close = rest.find(']');
    // Blanks before "]" are kept, so "[ Dev1 ]" gives the name "Dev1 "; "[]" or a line without "]"
    // gives an empty name.
    if (close != std::string_view::npos && close > 0) result.name.assign(rest.substr(0, close));
    return result;
  }
  const std::size_t eq = line.find('=');
  // eq == 0 means an empty key, and such a line is dropped just like one without "=".
  if (eq == std::string::npos || eq == 0) return result;
  result.kind = IniLine::Kind::kEntry;
  const std::string_view view(line);
  result.name.assign(StripQuotes(TrimBlanks(view.substr(0, eq))));
  result.value.assign(StripQuotes(TrimBlanks(view.substr(eq + 1))));
  return result;
}

}  // namespace recorder
