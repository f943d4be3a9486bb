#pragma once
// The settings export file: the chart settings of the per-user store as 8-bit
// text, exported and imported by the viewer. "Kardo-DefaultSettings.ini" has
// the same format, followed by embedded files (see lookup_file.h).
//
//   ;Kardo Registry Settings Export V1.0, created <date time>
//   ; ------------------------------------------------ (as long as line 1)
//   [COMMON]
//   Key="value"
//   <empty line>
//   [Settings0] ... [Settings9], each followed by an empty line
//   <one more line end>

#include <array>
#include <istream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recorder {

// Text that line 1 of every settings export file contains.
inline constexpr std::string_view kSettingsIdentification = ";Kardo Registry Settings Export V1.0";

// The sections an export holds, in file order.
std::array<std::string, 11> ExportedSections();

// Line 1 (with the creation date and time text) and line 2, each with CR LF.
std::string SettingsExportHead(std::string_view created);

using SettingsEntries = std::vector<std::pair<std::string, std::string>>;

// Appends "[section]" and one line Key="value" per entry, each ending CR LF.
// Values are written as they are between the quotes, quotes inside included.
void AppendSectionText(std::string& text, std::string_view section, const SettingsEntries& entries);

struct ImportedSetting {
  std::string section;
  std::string key;
  std::string value;
};

struct SettingsImport {
  bool format_ok = false;  // line 1 carries the identification text
  std::vector<ImportedSetting> settings;
};

// Reads the entries of a settings export file up to the end or the first
// embedded-file marker. Lines that are neither sections nor key=value pairs
// are passed over. Entries before the first section have an empty section.
SettingsImport ReadSettingsImport(std::istream& in);

}  // namespace recorder
