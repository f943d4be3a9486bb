/*
 * Keeps the viewer's between-run state in the "Kardo" settings store as plain functions. It stores
 * the recently used files of each settings slot under WORKFILES and the window placement in the
 * internal section. It also splits the command string into a settings slot and a file path. Recent
 * files are rewritten as a whole list on each save, so the keys File_<slot>_1 to File_<slot>_5
 * always hold a compact, ordered list.
 */
#include "kardo/viewer/window_state.h"

#include <QFileInfo>

#include "foundation/app_settings.h"
#include "foundation/paths.h"

namespace kardo::viewer {
namespace {

using namespace Qt::StringLiterals;

QString Kardo() {
  return QString::fromLatin1(foundation::kAppKardo);
}

QString WorkFilesSection() {
  return QString::fromLatin1(kSectionWorkFiles);
}

// The same order, left, top, width, height, is used when reading and writing.
constexpr const char* kPlacementKeys[] = {"WindowLeft", "WindowTop", "WindowWidth", "WindowHeight"};

}  // namespace

CommandLine CommandLineEval(const QString& command_line, const QString& app_path) {
  CommandLine result;
  QString text = command_line;
  text.replace(u'\t', u' ');
  text = text.trimmed();
  QString file = text;
  // Only an ASCII digit counts, since isDigit also accepts digits of other scripts. For example,
  // "3 data.kdt" gives slot 3 and file "data.kdt"; "3" gives slot 3 and no file; "3data.kdt" keeps
  // slot 0 and file "3data.kdt".
  if (!text.isEmpty() && text[0].isDigit() && text[0].unicode() < 0x80) {
    if (text.size() == 1) {
      result.settings_slot = text[0].digitValue();
      file.clear();
    } else if (text[1] == u' ') {
      result.settings_slot = text[0].digitValue();
      file = text.mid(2).trimmed();
    }
  }
  // Quotes are removed wherever they stand, and the result is trimmed again.
  file.remove(u'"');
  file = file.trimmed();
  // With no file, result.file stays empty, while the slot may still have been set.
  if (!file.isEmpty()) result.file = foundation::ResolveAgainst(app_path, file);
  return result;
}

QString WorkFileKey(int settings_slot, int index) {
  return u"File_%1_%2"_s.arg(settings_slot).arg(index);
}

void SaveLastFiles(foundation::SettingsStore& store, int settings_slot, const QString& file) {
  const QString name = file.trimmed();
  if (name.isEmpty()) return;
  QStringList entries;
  // The new name goes first only if the file exists; it is still removed from the old entries
  // below.
  if (QFileInfo::exists(name)) entries.append(name);
  for (int i = 1; i <= kWorkFileCount; ++i) {
    const QString stored =
        store.Read(Kardo(), WorkFilesSection(), WorkFileKey(settings_slot, i)).trimmed();
    // Example: stored A, B, C and name b with equal case-insensitive text gives b, A, C; a stored
    // file that no longer exists is skipped.
    if (stored.isEmpty() || stored.compare(name, Qt::CaseInsensitive) == 0) continue;
    if (!QFileInfo::exists(stored)) continue;
    entries.append(stored);
  }
  QList<foundation::SettingsStore::Setting> settings;
  // All kWorkFileCount keys are rewritten, and unused ones are set to "", so dropped entries do
  // not linger. With 6 entries, the last one is lost.
  for (int i = 1; i <= kWorkFileCount; ++i) {
    settings.append({WorkFilesSection(), WorkFileKey(settings_slot, i),
                     i <= entries.size() ? entries[i - 1] : QString()});
  }
  store.WriteMany(Kardo(), settings);
}

QStringList WorkFiles(const foundation::SettingsStore& store, int settings_slot,
                      const QString& app_path) {
  QStringList files;
  for (int i = 1; i <= kWorkFileCount; ++i) {
    files.append(store.Read(Kardo(), WorkFilesSection(), WorkFileKey(settings_slot, i)).trimmed());
  }
  // The list always has kWorkFileCount entries; only an empty first one is replaced by the sample
  // file.
  if (files[0].isEmpty()) {
    files[0] = foundation::WithTrailingSeparator(app_path) + QString::fromLatin1(kSampleFileName);
  }
  return files;
}

WindowPlacement ReadWindowPlacement(const foundation::SettingsStore& store) {
  WindowPlacement placement;
  std::optional<int>* fields[] = {&placement.left, &placement.top, &placement.width,
                                  &placement.height};
  for (int i = 0; i < 4; ++i) {
    const QString text = store.Read(Kardo(), QString::fromLatin1(foundation::kSectionInternal),
                                    QString::fromLatin1(kPlacementKeys[i]), u"-1"_s);
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    // Only values in (0, 1e6) are taken, rounded, e.g. "812.6" gives 813; a left or top of 0 also
    // keeps nullopt.
    if (ok && value > 0 && value < 1e6) *fields[i] = static_cast<int>(std::lround(value));
  }
  return placement;
}

void WriteWindowPlacement(foundation::SettingsStore& store, const QRect& geometry) {
  // The geometry is written as it is, so values of 0 or below are stored and then ignored on the
  // next read.
  const int values[] = {geometry.left(), geometry.top(), geometry.width(), geometry.height()};
  QList<foundation::SettingsStore::Setting> settings;
  for (int i = 0; i < 4; ++i) {
    settings.append({QString::fromLatin1(foundation::kSectionInternal),
                     QString::fromLatin1(kPlacementKeys[i]), QString::number(values[i])});
  }
  store.WriteMany(Kardo(), settings);
}

}  // namespace kardo::viewer
