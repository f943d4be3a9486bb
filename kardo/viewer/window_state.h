#pragma once
// What the main window keeps between runs and reads at start: the command
// line, the recently used files of a settings slot, the window position and
// the last file. Plain functions over the settings store, so that they can be
// tested without a window.

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

#include "foundation/settings_store.h"

namespace kardo::viewer {

inline constexpr int kWorkFileCount = 5;
inline constexpr char kSectionWorkFiles[] = "WORKFILES";
inline constexpr char kKeyLastFile[] = "LastFile";
inline constexpr char kSampleFileName[] = "Kardo-TestData.kdt";

struct CommandLine {
  int settings_slot = 0;  // 0..9
  QString file;           // "" when none was given
};

// Reads the command string: an optional settings-slot digit followed by a
// blank, then a file. A lone digit chooses the slot only; a digit followed
// directly by more text is part of the file name. Quotes are removed, and a
// relative name is taken in `app_path`.
CommandLine CommandLineEval(const QString& command_line, const QString& app_path);

// The key of recently used file `index` (1..5) of a settings slot: "File_0_1".
QString WorkFileKey(int settings_slot, int index);

// Puts `file` at the head of the slot's recently used files. Entries equal
// to it (ignoring case) and entries whose files are gone are dropped.
void SaveLastFiles(foundation::SettingsStore& store, int settings_slot, const QString& file);

// The entries the File menu lists (full paths, "" where none is stored);
// an empty first entry becomes the sample file in the program folder.
QStringList WorkFiles(const foundation::SettingsStore& store, int settings_slot,
                      const QString& app_path);

// The stored window position and size; a value that is missing or not above
// 0 keeps the design-time one (nullopt in that field).
struct WindowPlacement {
  std::optional<int> left, top, width, height;
};
WindowPlacement ReadWindowPlacement(const foundation::SettingsStore& store);
void WriteWindowPlacement(foundation::SettingsStore& store, const QRect& geometry);

}  // namespace kardo::viewer
