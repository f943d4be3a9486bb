#pragma once
// What both programs settle before any window opens: the user-interface
// language, the program folder, the data and look-up folders, the data file
// extension, the text editor, the system's date format, and the small
// dialogs that change them. One instance per program.

#include <QString>
#include <cstdint>
#include <functional>

#include "foundation/date_format.h"
#include "foundation/settings_store.h"
#include "foundation/texts.h"
#include "foundation/ui_host.h"

namespace foundation {

// Keys of "Kardo"/"INTERNAL" owned here.
inline constexpr char kSectionInternal[] = "INTERNAL";
inline constexpr char kKeyDataPath[] = "DataPath";
inline constexpr char kKeyIniPath[] = "IniPath";
inline constexpr char kKeyDataExt[] = "DataExt";
inline constexpr char kKeyTextEditor[] = "TextEditor";
inline constexpr char kAppPathMark[] = "<AppPath>";
inline constexpr char kDefaultEditor[] = "Notepad.exe";

// How an answer to the path dialog is taken.
struct PathAnswer {
  enum class Kind { kRefused, kAppPath, kPath };
  Kind kind = Kind::kRefused;
  QString value;  // "<AppPath>" or the folder with a trailing separator
};
// Quotes are removed and the answer trimmed. An answer starting with a
// punctuation character means the program folder; a relative folder is put
// under `app_path`, unless it climbs out with ".." or starts with "\".
PathAnswer EvaluatePathAnswer(const QString& answer, const QString& app_path);

// The filter list of a file dialog kind ("txtkdt", "kdt", "txt", "txtkdp",
// "txtcsv", "ini", or "" for all files) and the filter to preselect.
struct FileFilter {
  QString filters;
  QString selected;
};
FileFilter FileDialogFilter(const QString& kind, bool english);

class AppSettings {
 public:
  // `app_path` empty: found by DefaultAppPath() at the first InitSettings.
  AppSettings(SettingsStore& store, QString program_name, QString app_path = {});
  AppSettings(const AppSettings&) = delete;
  AppSettings& operator=(const AppSettings&) = delete;

  SettingsStore& store() const { return store_; }
  UiHost& host() const { return *host_; }
  // The window's host; nullptr returns to the headless one.
  void set_host(UiHost* host);
  const QString& program_name() const { return program_name_; }

  // Where InitSettings sends its warning; defaults to a message box.
  using Reporter = std::function<void(const QString& text, const QString& title)>;
  // Reads the language; on the first call also the folders, the extension and
  // the program folder; then detects the system's date format.
  void InitSettings(const Reporter& report = {});

  // 0 German, 1 English, -1 not set (only when `ask_when_missing`).
  std::int16_t LanguageFromRegistry(bool ask_when_missing) const;
  void LanguageToRegistry(const QString& value);
  bool language_english() const { return english_; }
  void set_language_english(bool english) { english_ = english; }
  // A shared or local text pair in the program's language.
  QString Text(const Bilingual& text) const { return Pick(text, english_); }

  // Folders end with a separator.
  const QString& app_path() const { return app_path_; }
  const QString& system_folder() const { return system_folder_; }
  const QString& data_path() const { return data_path_; }
  const QString& ini_path() const { return ini_path_; }
  const QString& data_ext() const { return data_ext_; }
  const DateFormats& date_formats() const { return date_formats_; }
  QString LookUpFilePath() const;
  QString DefaultSettingsPath() const;
  // Creates the look-up file in the IniPath folder from the default settings
  // file when it is missing. True when it exists.
  bool PrepareLookUpFile() const;

  // The folder stored under `key`; the program folder when empty or "<...>".
  QString PathSetting(const QString& key) const;
  // Asks for a new "DataPath" or "IniPath". True when a new folder was saved.
  bool EditPathSetting(const QString& key);

  // ".kdt" or ".txt"; anything else is reset to ".kdt".
  QString DataExtSetting();
  // Asks before switching the extension of new data files. True when changed.
  bool ChangeDataExt(const QString& new_ext);

  // The configured editor; "Notepad.exe" stands for the desktop's default.
  QString TextEditorSetting() const;
  bool EditTextEditor();
  bool OpenInEditor(const QString& file);

  // The help file to show, "" when none is installed.
  QString HelpFile() const;
  bool OpenHelp();
  // Opens a document (file or address) with the desktop's default application.
  bool ShellStart(const QString& document);

  // A file dialog of the given kind; "" when cancelled.
  QString FileDialog(const QString& title, const QString& default_name, const QString& kind,
                     bool save);

 private:
  QString ReadInternal(const QString& key, const QString& fallback) const;
  void WriteInternal(const QString& key, const QString& value);

  SettingsStore& store_;
  HeadlessHost headless_;
  UiHost* host_ = &headless_;
  QString program_name_;
  bool english_ = false;
  bool initialised_ = false;
  QString app_path_;
  QString system_folder_;
  QString data_path_;
  QString ini_path_;
  QString data_ext_ = QStringLiteral(".kdt");
  DateFormats date_formats_;
};

}  // namespace foundation
