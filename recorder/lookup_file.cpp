/*
 * Caches the entries of the look-up file and creates that file, when it is missing, from a copy
 * embedded in the default settings file. Refresh reloads all entries only when the file's
 * modification time or size differs from the stored stamp. LookUp calls Refresh before every
 * search, so edits to the file show up on the next query. Keys are stored as upper-case
 * "SECTION.KEY" strings, which makes matching case-insensitive.
 */
#include "recorder/lookup_file.h"

#include <fstream>
#include <system_error>

#include "recorder/atomic_file.h"
#include "recorder/ini_lines.h"

namespace recorder {
namespace {

std::string EntryKey(std::string_view section, std::string_view key) {
  std::string full;
  if (!section.empty()) {
    full.assign(section);
    full += '.';
  }
  full += key;
  // Example: section "Dev1" and key "Title" give "DEV1.TITLE"; entries that come before any
  // section line are stored under the key alone.
  return UpperLatin1(full);
}

// A temporary name beside `target`, unique enough that two programs creating
// the same file at once do not write into each other's work file.
}  // namespace

void LookUpFile::SetPath(std::filesystem::path path) {
  if (path == path_) return;
  path_ = std::move(path);
  loaded_ = false;
  // Clearing the stamp and loaded_ forces the next Refresh to read the new file even if its time
  // and size match the old one's.
  stamp_.reset();
  entries_.clear();
}

int LookUpFile::Refresh() {
  std::error_code ec;
  std::optional<std::pair<std::filesystem::file_time_type, std::uintmax_t>> stamp;
  const auto mtime = std::filesystem::last_write_time(path_, ec);
  if (!ec) {
    const auto size = std::filesystem::file_size(path_, ec);
    if (!ec) stamp.emplace(mtime, size);
  }
  // A file that stays missing also compares equal (both stamps are nullopt), so after the first
  // call it is reported as reused.
  if (loaded_ && stamp == stamp_) return 1;

  loaded_ = true;
  stamp_ = stamp;
  entries_.clear();
  if (!stamp) return 2;
  std::ifstream in(path_, std::ios::binary);
  std::string raw;
  std::string section;
  while (std::getline(in, raw)) {
    const IniLine line = ParseIniLine(raw);
    if (line.kind == IniLine::Kind::kSection) {
      section = line.name;
    } else if (line.kind == IniLine::Kind::kEntry && entries_.size() < kLookUpMaxEntries) {
      entries_.emplace_back(EntryKey(section, line.name), line.value);
    }
  }
  return 2;
}

std::string LookUpFile::LookUp(std::string_view section, std::string_view key,
                               std::string_view fallback) {
  const int state = Refresh();
  if (section.empty() && key.empty()) return std::to_string(state);
  const std::string wanted = EntryKey(section, key);
  for (const auto& [k, v] : entries_) {
    if (k == wanted) return v;
  }
  return std::string(fallback);
}

bool ExtractEmbeddedFile(const std::filesystem::path& container, std::string_view name,
                         std::string_view language, const std::filesystem::path& target) {
  std::ifstream in(container, std::ios::binary);
  if (!in) return false;
  std::string marker = "[-----";
  marker += name;
  marker += '.';
  marker += language;
  marker += ']';

  std::string raw;
  bool found = false;
  while (!found && std::getline(in, raw))
    found = EqualsIgnoreCaseLatin1(CleanIniLine(raw), marker);
  if (!found) return false;

  return WriteFileAtomically(
      target,
      [&](AtomicFileWriter& out) {
        while (std::getline(in, raw)) {
          const std::string line = CleanIniLine(raw);
          if (line.starts_with("[-----")) break;
          out.Write(line);
          out.Write("\r\n");
        }
        return out.ok();
      },
      nullptr);
}

bool PrepareLookUpFile(const std::filesystem::path& ini_folder,
                       const std::filesystem::path& app_folder, bool english) {
  const std::filesystem::path target = ini_folder / kLookUpFileName;
  std::error_code ec;
  // An existing file is never overwritten, whatever it contains.
  if (std::filesystem::exists(target, ec)) return true;
  return ExtractEmbeddedFile(app_folder / kDefaultSettingsFileName, kLookUpFileName,
                             english ? "ENG" : "GER", target);
}

}  // namespace recorder
