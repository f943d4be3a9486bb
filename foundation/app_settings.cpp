/*
 * Settles the programs' stored settings and the small dialogs that change them. AppSettings reads
 * and writes the "Kardo"/INTERNAL section and the language key through a SettingsStore, keeps the
 * resolved folders and extension in members, and sends every prompt and message through host_,
 * which falls back to a headless host. The folder members hold values only after InitSettings. The
 * edit methods write the store first and then reread through the same getters, so the members
 * follow what is stored.
 */
#include "foundation/app_settings.h"

#include <QDateTime>
#include <QFileInfo>
#include <QProcess>

#include "foundation/paths.h"
#include "recorder/lookup_file.h"

namespace foundation {

using namespace Qt::StringLiterals;

namespace {

constexpr Bilingual kDataPathTitle{"Kardo Dateien-Pfad", "Path of Kardo files"};
constexpr Bilingual kIniPathTitle{"Kardo-LookUp.ini Datei-Pfad", "Path of Kardo-LookUp.ini file"};

constexpr Bilingual kAllFiles{"Alle Dateien", "All Files"};
struct FilterKind {
  const char* kind;
  Bilingual name;
  const char* patterns;
};
// FileDialogFilter matches the requested kind against these names exactly and case-sensitively.
constexpr FilterKind kFilterKinds[] = {
    {"txtkdt", {"Kardo Dateien", "Kardo Files"}, "*.kdt *.txt"},
    {"kdt", {"Kardo Dateien", "Kardo Files"}, "*.kdt"},
    {"txt", {"Text Dateien", "Text Files"}, "*.txt"},
    {"txtkdp", {"Collector Batch-Dateien", "Collector Batch Files"}, "*.kdp *.txt"},
    {"txtcsv", {"CSV Dateien", "CSV Files"}, "*.csv *.txt"},
    {"ini", {"INI Dateien", "INI Files"}, "*.ini"},
};

bool IsDefaultEditor(const QString& editor) {
  // Case-insensitive, so "notepad.exe" in any spelling counts as the default as well.
  return editor.compare(QLatin1StringView(kDefaultEditor), Qt::CaseInsensitive) == 0;
}

}  // namespace

PathAnswer EvaluatePathAnswer(const QString& answer, const QString& app_path) {
  QString v = answer;
  v.remove(u'"');
  v = v.trimmed();
  // A leading "\" is refused below even where it would count as absolute: it
  // names a folder without its drive.
  if (!IsAbsolutePath(v) || v.startsWith(u'\\')) {
    // An empty answer gives '\0', which falls into the program-folder case below.
    const char16_t c = v.isEmpty() ? u'\0' : v[0].unicode();
    // For example, "<AppPath>" starts with '<', which lies between ':' and '@'. A leading '.' is
    // at most '/', so "..\x" means the program folder before the ".." check is reached.
    if (c <= u'/' || (c >= u':' && c <= u'@') || c == u'[' || c == u']' || c == u'^' || c == u'_') {
      return {PathAnswer::Kind::kAppPath, QString::fromLatin1(kAppPathMark)};
    }
    // E.g. "sub\..\..\x" is refused, and so is "\data", which names no drive.
    if (v.contains(u".."_s) || v.startsWith(u'\\')) return {PathAnswer::Kind::kRefused, {}};
    // E.g. a program folder "C:\Prog" and the answer "data" give "C:\Prog\data\".
    v = WithTrailingSeparator(app_path) + v;
  }
  return {PathAnswer::Kind::kPath, WithTrailingSeparator(v)};
}

FileFilter FileDialogFilter(const QString& kind, bool english) {
#ifdef Q_OS_WIN
  const QString all = Pick(kAllFiles, english) + u" (*.*)"_s;
#else
  // "*.*" would hide files without an extension here.
  const QString all = Pick(kAllFiles, english) + u" (*)"_s;
#endif
  for (const FilterKind& k : kFilterKinds) {
    if (kind == QLatin1StringView(k.kind)) {
      const QString entry = Pick(k.name, english) + u" ("_s + QLatin1StringView(k.patterns) + u')';
      // The matching entry follows all files in the list and is the one preselected; an unknown or
      // empty kind gives the all-files entry alone.
      return {all + u";;"_s + entry, entry};
    }
  }
  return {all, all};
}

AppSettings::AppSettings(SettingsStore& store, QString program_name, QString app_path)
    : store_(store), program_name_(std::move(program_name)), app_path_(std::move(app_path)) {}

void AppSettings::set_host(UiHost* host) {
  // host_ is thus never null.
  host_ = host ? host : &headless_;
}

void AppSettings::InitSettings(const Reporter& report) {
  english_ = LanguageFromRegistry(false) == 1;
  if (!initialised_) {
    // The trailing separator lets later code append file names directly, as in LookUpFilePath.
    app_path_ = app_path_.isEmpty() ? DefaultAppPath() : WithTrailingSeparator(app_path_);
    system_folder_ = WithTrailingSeparator(store_.folder());
    data_path_ = PathSetting(QString::fromLatin1(kKeyDataPath));
    ini_path_ = PathSetting(QString::fromLatin1(kKeyIniPath));
    // May write ".kdt" back to the store when the stored extension is missing or unknown.
    DataExtSetting();
    initialised_ = true;
  }
  date_formats_ = DetectSystemShortDateFormat();
  if (!date_formats_.detected) {
    const QString warning = Text(text::kNoShortDateFormat);
    // With a reporter no message box opens, so this also works without a window.
    if (report) {
      report(warning, program_name_);
    } else {
      host_->ShowMessage(warning, program_name_, Buttons::kOk, Icon::kExclamation);
    }
  }
}

std::int16_t AppSettings::LanguageFromRegistry(bool ask_when_missing) const {
  // The "XYZ" fallback applies only when asking, so a missing key gives -1; otherwise it reads as
  // "0", German.
  const QString value = store_.Read(QString::fromLatin1(kAppServer), u"Misc"_s, u"language"_s,
                                    ask_when_missing ? u"XYZ"_s : u"0"_s);
  // E.g. "english" gives "ENG" and 1, "Deutsch" gives "DEU" and 0; any code not listed counts as
  // English.
  const QString code = value.trimmed().left(3).trimmed().toUpper();
  if (code == u"0" || code == u"GER" || code == u"DEU" || code == u"D" || code == u"DE") return 0;
  if (code == u"XYZ") return -1;
  return 1;
}

void AppSettings::LanguageToRegistry(const QString& value) {
  store_.Write(QString::fromLatin1(kAppServer), u"Misc"_s, u"language"_s, value);
}

QString AppSettings::ReadInternal(const QString& key, const QString& fallback) const {
  return store_.Read(QString::fromLatin1(kAppKardo), QString::fromLatin1(kSectionInternal), key,
                     fallback);
}

void AppSettings::WriteInternal(const QString& key, const QString& value) {
  store_.Write(QString::fromLatin1(kAppKardo), QString::fromLatin1(kSectionInternal), key, value);
}

QString AppSettings::LookUpFilePath() const {
  return ini_path_ + QString::fromLatin1(recorder::kLookUpFileName);
}

QString AppSettings::DefaultSettingsPath() const {
  return app_path_ + QString::fromLatin1(recorder::kDefaultSettingsFileName);
}

bool AppSettings::PrepareLookUpFile() const {
  return recorder::PrepareLookUpFile(ToFsPath(ini_path_), ToFsPath(app_path_), english_);
}

QString AppSettings::PathSetting(const QString& key) const {
  const QString value = ReadInternal(key, {}).trimmed();
  // "<AppPath>", as written by EditPathSetting, starts with '<' and so yields the program folder.
  if (value.isEmpty() || value.startsWith(u'<')) return app_path_;
  // A relative folder typed into the file by hand is taken under the program
  // folder, never under whatever the current folder happens to be.
  return WithTrailingSeparator(ResolveAgainst(app_path_, value));
}

bool AppSettings::EditPathSetting(const QString& key) {
  const bool data = key == QLatin1StringView(kKeyDataPath);
  // Any other key is refused with a beep.
  if (!data && key != QLatin1StringView(kKeyIniPath)) {
    host_->Beep();
    return false;
  }
  QString& folder = data ? data_path_ : ini_path_;
  const QString prompt = Text(text::kCareWarning) + u"\n\n"_s +
                         Text(data ? text::kDataPathInfo : text::kIniPathInfo) + u"\n\n"_s +
                         Text(text::kAppPathInfo) + u'\n';
  // Shows the mark when the folder is the program folder, so that an unchanged answer is caught
  // below.
  const QString current = folder.compare(app_path_, Qt::CaseInsensitive) == 0
                              ? QString::fromLatin1(kAppPathMark)
                              : folder;
  const std::optional<QString> answer =
      host_->AskText(Text(data ? kDataPathTitle : kIniPathTitle), prompt, current);
  // Cancel, an empty answer or an unchanged one returns false with nothing written.
  if (!answer || answer->isEmpty() || *answer == current) return false;

  const PathAnswer taken = EvaluatePathAnswer(*answer, app_path_);
  if (taken.kind == PathAnswer::Kind::kRefused) {
    host_->ShowMessage(Text(text::kRelativePathRefused), program_name_, Buttons::kOk,
                       Icon::kExclamation);
    return false;
  }
  WriteInternal(key, taken.value);
  // The stored text is the mark or a folder; rereading it turns the mark into app_path_.
  folder = PathSetting(key);
  return true;
}

QString AppSettings::DataExtSetting() {
  QString ext = ReadInternal(QString::fromLatin1(kKeyDataExt), {}).trimmed().toLower();
  // Lowered first, so ".KDT" is kept as ".kdt".
  if (ext != u".txt" && ext != u".kdt") {
    ext = u".kdt"_s;
    WriteInternal(QString::fromLatin1(kKeyDataExt), ext);
  }
  data_ext_ = ext;
  return ext;
}

bool AppSettings::ChangeDataExt(const QString& new_ext) {
  const QString ext = new_ext.toLower();
  // An unchanged extension returns false without asking.
  if (ext == data_ext_) return false;
  if (ext != u".txt" && ext != u".kdt") {
    host_->Beep();
    return false;
  }
  const QString question = Text(text::kCareWarning) + u"\n\n"_s +
                           Text(text::kDataExtQuestion).replace(u"????"_s, ext) + u'\n' +
                           Text(text::kDataExtRename).replace(u"????"_s, data_ext_) + u'\n' +
                           Text(text::kDataExtRenameEnd);
  if (host_->ShowMessage(question, Text(text::kDataExtTitle), Buttons::kOkCancel,
                         Icon::kQuestion) != Answer::kOk) {
    host_->Beep();
    return false;
  }
  WriteInternal(QString::fromLatin1(kKeyDataExt), ext);
  // Rereads so data_ext_ follows the stored value.
  DataExtSetting();
  return true;
}

QString AppSettings::TextEditorSetting() const {
  const QString editor =
      ReadInternal(QString::fromLatin1(kKeyTextEditor), QString::fromLatin1(kDefaultEditor))
          .trimmed();
  // An empty value and "-" both mean the default editor.
  return editor.isEmpty() || editor == u"-" ? QString::fromLatin1(kDefaultEditor) : editor;
}

bool AppSettings::EditTextEditor() {
  const QString prompt = Text(text::kEditorPrompt) + u"\n\n"_s + Text(text::kEditorDefaultHint);
  const std::optional<QString> answer =
      host_->AskText(Text(text::kEditorTitle), prompt, TextEditorSetting());
  if (!answer) return false;
  QString editor = *answer;
  editor.remove(u'"');
  editor = editor.trimmed();
  if (editor.isEmpty()) return false;
  if (editor == u"-") editor = QString::fromLatin1(kDefaultEditor);
  // Only absolute paths are checked for existence; a bare program name is left to the launch.
  if (IsAbsolutePath(editor) && !QFileInfo::exists(editor)) {
    host_->ShowMessage(editor + Text(text::kDoesNotExist), Text(text::kEditorTitle), Buttons::kOk,
                       Icon::kExclamation);
    return false;
  }
  // The default is stored as empty, which reading turns back into kDefaultEditor.
  if (IsDefaultEditor(editor)) editor.clear();
  WriteInternal(QString::fromLatin1(kKeyTextEditor), editor);
  return true;
}

bool AppSettings::OpenInEditor(const QString& file) {
  const QString editor = TextEditorSetting();
  if (IsDefaultEditor(editor)) {
#ifdef Q_OS_WIN
    return QProcess::startDetached(u"notepad.exe"_s, {file});
#else
    return ShellStart(file);
#endif
  }
  // The setting names the program itself (its path may hold blanks); the
  // file is its one argument.
  return QProcess::startDetached(editor, {file});
}

QString AppSettings::HelpFile() const {
  const QFileInfo in_folder(app_path_ + Text(text::kHelpFolderFile));
  const QFileInfo beside(app_path_ + Text(text::kHelpFile));
  if (in_folder.exists() && beside.exists()) {
    // When both exist, the newer one wins; with equal times the file beside the program is used.
    return in_folder.lastModified() > beside.lastModified() ? in_folder.filePath()
                                                            : beside.filePath();
  }
  if (in_folder.exists()) return in_folder.filePath();
  if (beside.exists()) return beside.filePath();
  return {};
}

bool AppSettings::OpenHelp() {
  const QString help = HelpFile();
  if (help.isEmpty()) {
    host_->Beep();
    return false;
  }
  return ShellStart(help);
}

bool AppSettings::ShellStart(const QString& document) {
#if defined(Q_OS_WIN)
  QProcess process;
  process.setProgram(u"cmd.exe"_s);
  // Native arguments keep the quoting as written; start takes the first quoted argument, here
  // empty, as the window title.
  process.setNativeArguments(u"/c start \"\" \""_s + document + u'"');
  return process.startDetached();
#elif defined(Q_OS_MACOS)
  return QProcess::startDetached(u"open"_s, {document});
#else
  return QProcess::startDetached(u"xdg-open"_s, {document});
#endif
}

QString AppSettings::FileDialog(const QString& title, const QString& default_name,
                                const QString& kind, bool save) {
  const FileFilter filter = FileDialogFilter(kind, english_);
  // filter.filters joins its entries with ";;", the separator Qt's file dialogs use.
  return host_->ChooseFile({title, default_name, filter.filters, filter.selected, save});
}

}  // namespace foundation
