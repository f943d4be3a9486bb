/*
 * Builds and reads the settings export text. ExportedSections gives the section names in file
 * order, SettingsExportHead writes the two head lines, and AppendSectionText adds one section at a
 * time. ReadSettingsImport parses the text back line by line through ParseIniLine.
 */
#include "recorder/settings_file.h"

#include "recorder/ini_lines.h"

namespace recorder {

std::array<std::string, 11> ExportedSections() {
  std::array<std::string, 11> sections;
  sections[0] = "COMMON";
  for (int i = 0; i < 10; ++i)
    sections[static_cast<std::size_t>(i) + 1] = "Settings" + std::to_string(i);
  return sections;
}

std::string SettingsExportHead(std::string_view created) {
  std::string line1(kSettingsIdentification);
  line1 += ", created ";
  line1 += created;
  std::string text = line1;
  text += "\r\n; ";
  text.append(line1.size() > 2 ? line1.size() - 2 : 0, '-');
  text += "\r\n";
  return text;
}

void AppendSectionText(std::string& text, std::string_view section,
                       const SettingsEntries& entries) {
  text += '[';
  text += section;
  text += "]\r\n";
  for (const auto& [key, value] : entries) {
    text += key;
    text += "=\"";
    text += value;
    text += "\"\r\n";
  }
}

SettingsImport ReadSettingsImport(std::istream& in) {
  SettingsImport result;
  std::string raw;
  if (!std::getline(in, raw) || raw.find(kSettingsIdentification) == std::string::npos) {
    return result;
  }
  result.format_ok = true;
  std::string section;
  do {
    IniLine line = ParseIniLine(raw);
    if (line.kind == IniLine::Kind::kSection) {
      // A section holding the embedded-file marker ends the reading, so the embedded files after
      // it never become settings.
      if (line.embedded_marker) break;
      section = std::move(line.name);
    } else if (line.kind == IniLine::Kind::kEntry) {
      result.settings.push_back({section, std::move(line.name), std::move(line.value)});
    }
  } while (std::getline(in, raw));
  return result;
}

}  // namespace recorder
