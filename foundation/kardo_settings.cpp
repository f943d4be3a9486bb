/*
 * Maps option codes to keys of Kardo's INTERNAL section through the kOptions table, and moves
 * chart settings between the store and a settings export file. Numeric options use codes below 100
 * and text options codes from 100 up. Export and import leave the file's text layout to the
 * recorder functions and convert between the store's strings and Latin-1 byte strings in both
 * directions.
 */
#include "foundation/kardo_settings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <fstream>

#include "foundation/paths.h"
#include "recorder/device_header.h"
#include "recorder/settings_file.h"

namespace foundation {

using namespace Qt::StringLiterals;

namespace {

// One internal option: its code, its key in the INTERNAL section, and the text read when the store
// has no value.
struct Option {
  int code;
  const char* key;
  const char* fallback;
};
constexpr Option kOptions[] = {
    {kOptionStoreSize, "StoreSize", "0"},
    {kOptionStoreSettings, "StoreSettings", "0"},
    {kOptionClipAsJpg, "ClipAsJPG", "0"},
    {kOptionExportWithHeader, "ExportWithHeader", "1"},
    {kOptionExportEquidistant, "ExportEquidistant", "0"},
    {kOptionExportDeliCode, "ExportDeliCode", "0"},
    {kOptionExportNil, "ExportNIL", ""},
    {kOptionExportDateTime, "ExportDateTime", ""},
};

// The code's range must match the kind asked for. ReadOption(101) and ReadTextOption(4) both find
// nothing, and so does an unlisted code such as 7.
const Option* FindOption(int code, bool text) {
  if ((code >= 100) != text) return nullptr;
  for (const Option& o : kOptions) {
    if (o.code == code) return &o;
  }
  return nullptr;
}

QString Kardo() {
  return QString::fromLatin1(kAppKardo);
}
QString Internal() {
  return QString::fromLatin1(kSectionInternal);
}

constexpr char kImportTitle[] = "Import Settings";

}  // namespace

// The fallback applies to a missing key; for example ExportWithHeader reads 1 until it is written.
// A stored "2.6" reads as 3.
std::int16_t ReadOption(const SettingsStore& store, int code) {
  const Option* o = FindOption(code, false);
  if (!o) return 0;
  const QString value = store.Read(Kardo(), Internal(), QString::fromLatin1(o->key),
                                   QString::fromLatin1(o->fallback));
  return recorder::RoundToInt16(recorder::LeadingNumber(value.toStdString()));
}

void WriteOption(SettingsStore& store, int code, int value) {
  if (const Option* o = FindOption(code, false)) {
    store.Write(Kardo(), Internal(), QString::fromLatin1(o->key), QString::number(value));
  }
}

QString ReadTextOption(const SettingsStore& store, int code) {
  const Option* o = FindOption(code, true);
  return o ? store.Read(Kardo(), Internal(), QString::fromLatin1(o->key)) : QString();
}

void WriteTextOption(SettingsStore& store, int code, const QString& text) {
  if (const Option* o = FindOption(code, true)) {
    store.Write(Kardo(), Internal(), QString::fromLatin1(o->key), text);
  }
}

// Keys and values pass through QString::toLatin1, so characters outside Latin-1 come out as "?".
void AppendSection(QByteArray& text, const SettingsStore& store, const QString& application,
                   const QString& section) {
  recorder::SettingsEntries entries;
  for (const auto& [key, value] : store.Entries(application, section)) {
    entries.emplace_back(key.toLatin1().toStdString(), value.toLatin1().toStdString());
  }
  std::string block;
  recorder::AppendSectionText(block, section.toLatin1().toStdString(), entries);
  text.append(block.data(), static_cast<qsizetype>(block.size()));
}

// The default file is recognised by its absolute path compared case-insensitively, so a different
// spelling of the same path is still refused.
bool ExportSettings(AppSettings& settings, const QString& path) {
  if (path.isEmpty()) return false;
  UiHost& host = settings.host();
  const QFileInfo target(path);
  if (target.exists()) {
    const QString shipped = QFileInfo(settings.DefaultSettingsPath()).absoluteFilePath();
    if (target.absoluteFilePath().compare(shipped, Qt::CaseInsensitive) == 0) {
      host.ShowMessage(settings.Text(text::kDefaultNotOverwritable), settings.program_name(),
                       Buttons::kOk, Icon::kExclamation);
      return false;
    }
    if (host.ShowMessage(settings.Text(text::kOverwriteFile), settings.program_name(),
                         Buttons::kOkCancel, Icon::kQuestion) != Answer::kOk) {
      return false;
    }
  }

  // The creation stamp uses the system's short format and goes into the file head as Latin-1.
  const QString created =
      QLocale::system().toString(QDateTime::currentDateTime(), QLocale::ShortFormat);
  const std::string head = recorder::SettingsExportHead(created.toLatin1().toStdString());
  QByteArray text(head.data(), static_cast<qsizetype>(head.size()));
  // Each section block is followed by an empty CR LF line, and one more ends the file.
  for (const std::string& section : recorder::ExportedSections()) {
    AppendSection(text, settings.store(), Kardo(), QString::fromStdString(section));
    text += "\r\n";
  }
  text += "\r\n";

  // QSaveFile replaces the target only on commit, so an open, write or commit failure leaves an
  // existing file as it was.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit()) {
    host.ShowMessage(settings.Text(text::kCannotWrite) + path, settings.program_name(),
                     Buttons::kOk, Icon::kExclamation);
    return false;
  }
  return true;
}

bool ImportSettings(AppSettings& settings, const QString& path, bool ask) {
  if (path.isEmpty()) return false;
  UiHost& host = settings.host();
  if (ask && host.ShowMessage(settings.Text(text::kOverwriteSettings), settings.program_name(),
                              Buttons::kOkCancel, Icon::kQuestion) != Answer::kOk) {
    return false;
  }
  // The file is read in binary mode, so the CR LF line ends reach the reader unchanged.
  std::ifstream in(ToFsPath(path), std::ios::binary);
  if (!in) {
    host.ShowMessage(settings.Text(text::kCannotRead) + path, QString::fromLatin1(kImportTitle),
                     Buttons::kOk, Icon::kExclamation);
    return false;
  }
  const recorder::SettingsImport imported = recorder::ReadSettingsImport(in);
  if (!imported.format_ok) {
    host.ShowMessage(u"File Format Error"_s, QString::fromLatin1(kImportTitle), Buttons::kOk,
                     Icon::kExclamation);
    return false;
  }
  QList<SettingsStore::Setting> values;
  values.reserve(static_cast<qsizetype>(imported.settings.size()));
  // Passing the length keeps every byte, including embedded zero bytes, in the converted text.
  const auto latin1 = [](const std::string& s) {
    return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
  };
  for (const recorder::ImportedSetting& s : imported.settings) {
    values.push_back({latin1(s.section), latin1(s.key), latin1(s.value)});
  }
  // All imported values go to the store in one WriteMany call. A failure message names the store's
  // file, not the import file.
  if (!settings.store().WriteMany(Kardo(), values)) {
    host.ShowMessage(settings.Text(text::kCannotWrite) + settings.store().FilePath(Kardo()),
                     QString::fromLatin1(kImportTitle), Buttons::kOk, Icon::kExclamation);
    return false;
  }
  return true;
}

}  // namespace foundation
