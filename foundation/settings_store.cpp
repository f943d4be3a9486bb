#include "foundation/settings_store.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QSet>
#include <QSettings>
#include <functional>

#include "commlink/connection_file.h"
#include "recorder/device_header.h"

namespace foundation {

using namespace Qt::StringLiterals;

namespace {

// How long a writer waits for another process's write to finish. A lock left
// by a process that died is detected at once by QLockFile; the wait only
// covers a live writer.
constexpr int kLockWaitMs = 15000;

// QSettings reads "/" and "\" in names as group separators; names from
// imported files may contain them, so they are escaped (and "%" with them, to
// keep the escape reversible).
QString EscapeName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    if (c == u'%') {
      out += u"%25";
    } else if (c == u'/') {
      out += u"%2F";
    } else if (c == u'\\') {
      out += u"%5C";
    } else {
      out += c;
    }
  }
  return out;
}

QString UnescapeName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (qsizetype i = 0; i < name.size(); ++i) {
    const QStringView code = QStringView(name).mid(i, 3);
    if (code == u"%25") {
      out += u'%';
    } else if (code == u"%2F") {
      out += u'/';
    } else if (code == u"%5C") {
      out += u'\\';
    } else {
      out += name[i];
      continue;
    }
    i += 2;
  }
  return out;
}

// Finds the stored spelling of section and key names: the exact one, else the
// first that differs only in case, else the name itself. The name lists are
// read once per section, so writing many values stays linear.
class Spellings {
 public:
  explicit Spellings(QSettings& settings) : s_(settings) { Index(s_.childGroups(), sections_); }

  QString Section(const QString& section) { return Find(sections_, EscapeName(section)); }

  // "section/key" as stored, for a new or existing value.
  QString Path(const QString& section, const QString& key) {
    const QString sec = Section(section);
    auto keys = keys_.find(sec);
    if (keys == keys_.end()) {
      s_.beginGroup(sec);
      keys = keys_.insert(sec, {});
      Index(s_.childKeys(), *keys);
      s_.endGroup();
    }
    return sec + u'/' + Find(*keys, EscapeName(key));
  }

 private:
  struct Names {
    QSet<QString> exact;
    QHash<QString, QString> folded;  // lower case -> first stored spelling
  };
  static void Index(const QStringList& names, Names& index) {
    for (const QString& n : names)
      Add(index, n);
  }
  static void Add(Names& index, const QString& name) {
    index.exact.insert(name);
    const QString folded = name.toLower();
    if (!index.folded.contains(folded)) index.folded.insert(folded, name);
  }
  static QString Find(Names& index, const QString& name) {
    if (index.exact.contains(name)) return name;
    const auto it = index.folded.constFind(name.toLower());
    if (it != index.folded.constEnd()) return *it;
    Add(index, name);
    return name;
  }

  QSettings& s_;
  Names sections_;
  QHash<QString, Names> keys_;
};

QString ValueText(const QVariant& value) {
  // A hand-edited file may hold an unquoted list ("a, b"); keep its text.
  if (value.typeId() == QMetaType::QStringList) return value.toStringList().join(u',');
  return value.toString();
}

// Runs `change` on the application's file under the cross-process lock and
// writes the file back.
bool LockedUpdate(const QString& path, const std::function<void(QSettings&)>& change) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QLockFile lock(path + u".lck"_s);
  // Without the lock QSettings still merges our change into the file it
  // re-reads; waiting longer would only freeze the program.
  const bool locked = lock.tryLock(kLockWaitMs);
  const QDateTime before = QFileInfo(path).lastModified();
  QSettings settings(path, QSettings::IniFormat);
  change(settings);
  settings.sync();
  // QSettings keeps a copy of the file per process and trusts it while size
  // and modification time (in milliseconds) stay the same. Two writes in one
  // tick of the file system clock could leave both unchanged and another
  // process would then write back its stale copy. So every write gets a later
  // modification time than the one before it.
  if (before.isValid() && QFileInfo(path).lastModified() <= before) {
    QFile file(path);
    if (file.open(QIODevice::Append)) {
      file.setFileTime(before.addMSecs(1), QFileDevice::FileModificationTime);
    }
  }
  if (locked) lock.unlock();
  return settings.status() == QSettings::NoError;
}

}  // namespace

QString BoolText(bool value) {
  return value ? u"-1"_s : u"0"_s;
}

bool TextIsTrue(const QString& text) {
  return recorder::LeadingNumber(text.trimmed().toStdString()) != 0;
}

SettingsStore::SettingsStore(QString folder)
    : folder_(folder.isEmpty() ? DefaultFolder() : std::move(folder)) {}

QString SettingsStore::DefaultFolder() {
  // The communication component keeps its connection list in the same folder.
  return commlink::DefaultConfigFolder();
}

QString SettingsStore::FilePath(const QString& application) const {
  return folder_ + u'/' + application + u".ini"_s;
}

QString SettingsStore::Read(const QString& application, const QString& section, const QString& key,
                            const QString& fallback) const {
  if (section.isEmpty() || key.isEmpty()) return fallback;
  QSettings s(FilePath(application), QSettings::IniFormat);
  QString path = EscapeName(section) + u'/' + EscapeName(key);
  if (!s.contains(path)) path = Spellings(s).Path(section, key);
  const QVariant value = s.value(path);
  return value.isValid() ? ValueText(value) : fallback;
}

bool SettingsStore::Write(const QString& application, const QString& section, const QString& key,
                          const QString& value) {
  if (section.isEmpty() || key.isEmpty()) return false;
  return WriteMany(application, {{section, key, value}});
}

bool SettingsStore::WriteMany(const QString& application, const QList<Setting>& settings) {
  return LockedUpdate(FilePath(application), [&](QSettings& s) {
    Spellings spellings(s);
    for (const Setting& setting : settings) {
      if (setting.section.isEmpty() || setting.key.isEmpty()) continue;
      s.setValue(spellings.Path(setting.section, setting.key), setting.value);
    }
  });
}

bool SettingsStore::Remove(const QString& application, const QString& section, const QString& key) {
  if (section.isEmpty() || key.isEmpty()) return false;
  return LockedUpdate(FilePath(application),
                      [&](QSettings& s) { s.remove(Spellings(s).Path(section, key)); });
}

QStringList SettingsStore::Sections(const QString& application) const {
  QSettings s(FilePath(application), QSettings::IniFormat);
  QStringList sections;
  for (const QString& g : s.childGroups())
    sections << UnescapeName(g);
  return sections;
}

QList<std::pair<QString, QString>> SettingsStore::Entries(const QString& application,
                                                          const QString& section) const {
  QSettings s(FilePath(application), QSettings::IniFormat);
  QList<std::pair<QString, QString>> entries;
  s.beginGroup(Spellings(s).Section(section));
  for (const QString& key : s.childKeys()) {
    entries.emplace_back(UnescapeName(key), ValueText(s.value(key)));
  }
  s.endGroup();
  return entries;
}

}  // namespace foundation
