#pragma once
// Kardo's internal options and the settings export file through which the
// chart settings (skin settings) of the store are exported and imported.
// The file format itself lives in recorder/settings_file.h.

#include <QByteArray>
#include <QString>
#include <cstdint>

#include "foundation/app_settings.h"
#include "foundation/settings_store.h"

namespace foundation {

// Codes of the internal options (section "INTERNAL").
enum OptionCode : int {
  kOptionStoreSize = 1,
  kOptionStoreSettings = 2,
  kOptionClipAsJpg = 3,
  kOptionExportWithHeader = 4,
  kOptionExportEquidistant = 5,
  kOptionExportDeliCode = 6,
  kOptionExportNil = 101,
  kOptionExportDateTime = 102,
};

// Numeric options 1-6, read with "." as decimal point and rounded; any other
// code reads as 0 and writes nothing.
std::int16_t ReadOption(const SettingsStore& store, int code);
void WriteOption(SettingsStore& store, int code, int value);
// Text options 101 and 102; any other code reads as "" and writes nothing.
QString ReadTextOption(const SettingsStore& store, int code);
void WriteTextOption(SettingsStore& store, int code, const QString& text);

// Appends the block of one section ("[section]" and Key="value" lines, 8-bit
// text, CR LF) to `text`.
void AppendSection(QByteArray& text, const SettingsStore& store, const QString& application,
                   const QString& section);

// Writes the chart settings (COMMON, Settings0..Settings9; never INTERNAL) to
// `path`. Refuses the default settings file and asks before overwriting any
// other existing file. True when the file was written.
bool ExportSettings(AppSettings& settings, const QString& path);

// Reads a settings export file into the store, after asking when `ask`.
// Without its identification line the file is refused with "File Format
// Error" and nothing changes. True when it was read to the end.
bool ImportSettings(AppSettings& settings, const QString& path, bool ask);

}  // namespace foundation
