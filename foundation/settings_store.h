#pragma once
// The per-user settings store: text values addressed by application, section
// and key, one INI file per application ("Kardo", "TKServer") in the user's
// config folder. Every other part of the system goes through this class and
// never opens the files itself.
//
// Kardo and Collector run at the same time and both write "Kardo". Each
// write is a read-modify-write of the whole file under a lock file, so two
// processes writing different keys never lose each other's values. Section
// and key names are matched without regard to case, as users expect from the
// store on the system the programs come from.

#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

namespace foundation {

inline constexpr char kAppKardo[] = "Kardo";
inline constexpr char kAppServer[] = "TKServer";

// Booleans are stored as "-1" (true) and "0" (false).
QString BoolText(bool value);
// True when the text's leading number is not 0 ("-1", "1", "5"; not "", "0", "x").
bool TextIsTrue(const QString& text);

class SettingsStore {
 public:
  struct Setting {
    QString section;
    QString key;
    QString value;
  };

  // `folder` holds the INI files; empty selects DefaultFolder().
  explicit SettingsStore(QString folder = {});

  // $MEVANA_CONFIG_DIR when set (tests and GUI checks point it at a
  // temporary folder), else "Mevana" in the user's config folder; the
  // communication component's folder (commlink::DefaultConfigFolder).
  static QString DefaultFolder();

  const QString& folder() const { return folder_; }
  QString FilePath(const QString& application) const;

  // The stored text, or `fallback` when the key is missing.
  QString Read(const QString& application, const QString& section, const QString& key,
               const QString& fallback = {}) const;
  // False when the value could not be stored (empty section or key, a file
  // that cannot be written).
  bool Write(const QString& application, const QString& section, const QString& key,
             const QString& value);
  bool Remove(const QString& application, const QString& section, const QString& key);
  // Writes many values with one lock and one rewrite of the file. Settings
  // with an empty section or key are passed over. False when the file could
  // not be written.
  bool WriteMany(const QString& application, const QList<Setting>& settings);

  QStringList Sections(const QString& application) const;
  // Key and value pairs of a section, in the order the store enumerates them.
  QList<std::pair<QString, QString>> Entries(const QString& application,
                                             const QString& section) const;

 private:
  QString folder_;
};

}  // namespace foundation
