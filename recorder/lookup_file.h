#pragma once
// The look-up file "Kardo-LookUp.ini", in which users set chart titles per
// device, and the files embedded in "Kardo-DefaultSettings.ini" from which a
// missing look-up file is created.
//
// Text is kept as the file's 8-bit bytes (Latin-1), like the device header,
// so that section names match device names byte for byte.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace recorder {

inline constexpr std::string_view kLookUpFileName = "Kardo-LookUp.ini";
inline constexpr std::string_view kDefaultSettingsFileName = "Kardo-DefaultSettings.ini";
inline constexpr std::size_t kLookUpMaxEntries = 1000;

// Entries of the look-up file, re-read only when the file's modification time
// (or size) has changed since the last load.
class LookUpFile {
 public:
  LookUpFile() = default;
  explicit LookUpFile(std::filesystem::path path) : path_(std::move(path)) {}

  // Points the cache at another file (the IniPath folder may change).
  void SetPath(std::filesystem::path path);
  const std::filesystem::path& path() const { return path_; }

  // Value of `key` in `section` (case-insensitive; the first match in file
  // order wins), else `fallback`. With section and key both empty it returns
  // the cache state instead: "1" when the cache was reused, "2" when the file
  // was (re)loaded just now.
  std::string LookUp(std::string_view section, std::string_view key, std::string_view fallback);

  // Loads the file when it changed. Returns 1 (cache reused) or 2 (loaded).
  // A missing or unreadable file gives an empty cache.
  int Refresh();

  std::size_t entry_count() const { return entries_.size(); }

 private:
  std::filesystem::path path_;
  bool loaded_ = false;
  // Identity of the loaded file; nullopt when it did not exist.
  std::optional<std::pair<std::filesystem::file_time_type, std::uintmax_t>> stamp_;
  std::vector<std::pair<std::string, std::string>> entries_;  // upper-case key, value
};

// Copies the file embedded in `container` under the marker line
// "[-----<name>.<language>]" (case-insensitive) to `target`: the following
// lines, TABs made blanks and trimmed, up to the next "[-----" line or the end.
// The target appears complete or not at all. False when the container or the
// marker is missing or the target cannot be written.
bool ExtractEmbeddedFile(const std::filesystem::path& container, std::string_view name,
                         std::string_view language, const std::filesystem::path& target);

// Makes sure the look-up file exists in `ini_folder`, creating it from the
// embedded copy for the user-interface language in the default settings file
// of `app_folder`. True when it exists or was created.
bool PrepareLookUpFile(const std::filesystem::path& ini_folder,
                       const std::filesystem::path& app_folder, bool english);

}  // namespace recorder
