/*
 * Tests the path helpers and AppSettings against a real SettingsStore in a temporary folder, with
 * a ScriptedHost standing in for every dialog. The host hands out queued inputs and answers one
 * per dialog and records titles, prompts, defaults, messages and beeps for the checks. Tests plant
 * values straight in the store through Fixture::Set, then call InitSettings before reading cached
 * getters such as data_path(). Methods such as PathSetting, DataExtSetting and TextEditorSetting
 * read the store at call time. Each test builds its own Fixture, so no state carries over between
 * tests.
 */
#include "foundation/app_settings.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "foundation/paths.h"
#include "tests/foundation/test_support.h"

namespace foundation {
namespace {

using namespace Qt::StringLiterals;
using testing::ScriptedHost;

// A program folder, a store and settings on them, with a scripted host.
struct Fixture {
  // Members are built in declaration order, so dir exists before store and settings take its path.
  // The body then creates the program folder and attaches the host, so every later dialog call is
  // recorded.
  Fixture() : store(dir.path() + u"/config"_s), settings(store, u"Kardo"_s, app()) {
    QDir().mkpath(app());
    settings.set_host(&host);
  }
  // The trailing slash matters: expectations such as app() + "rel/" and the comparison with
  // app_path() rely on this exact form.
  QString app() const { return dir.path() + u"/app/"_s; }
  // Writes bypass AppSettings, so cached getters only see the value after InitSettings or through
  // methods that read the store themselves.
  void Set(const QString& key, const QString& value) {
    store.Write(u"Kardo"_s, u"INTERNAL"_s, key, value);
  }
  // "?" is returned for a missing key, so an expectation of "" shows that an empty value was
  // actually stored.
  QString Get(const QString& key) { return store.Read(u"Kardo"_s, u"INTERNAL"_s, key, u"?"_s); }

  QTemporaryDir dir;
  SettingsStore store;
  ScriptedHost host;
  AppSettings settings;
};

// Creates missing parent folders and overwrites any existing file. On a failed open, ASSERT_TRUE
// returns from this helper, not from the calling test.
void WriteFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

// An empty string is not absolute, and adding the separator is idempotent. ResolveAgainst joins a
// relative name to the base ("/app/" + "x.kdt" gives "/app/x.kdt") and returns an absolute name
// unchanged.
TEST(Paths, AbsoluteAndJoined) {
  EXPECT_TRUE(IsAbsolutePath(u"/data"_s));
  EXPECT_FALSE(IsAbsolutePath(u"data/x"_s));
  EXPECT_FALSE(IsAbsolutePath(u""_s));
  EXPECT_EQ(WithTrailingSeparator(u"/a"_s), u"/a/"_s);
  EXPECT_EQ(WithTrailingSeparator(u"/a/"_s), u"/a/"_s);
  EXPECT_EQ(ResolveAgainst(u"/app/"_s, u"x.kdt"_s), u"/app/x.kdt"_s);
  EXPECT_EQ(ResolveAgainst(u"/app"_s, u"/d/x.kdt"_s), u"/d/x.kdt"_s);
}

TEST(Paths, AppPathIsSeededWithShippedFiles) {
  QTemporaryDir dir;
  const QString share = dir.path() + u"/share"_s;
  WriteFile(share + u"/Kardo-DefaultSettings.ini"_s, "shipped");
  WriteFile(share + u"/English/Kardo.htm"_s, "help");
  const QString exe = dir.path() + u"/bin"_s;
  QDir().mkpath(exe);
  // The bin folder already holds an edited copy of the defaults. The candidate list below starts
  // with a folder that does not exist, so the shipped files come from share.
  WriteFile(exe + u"/Kardo-DefaultSettings.ini"_s, "edited by the user");

  // A writable folder of its own is the program folder; only missing files are added.
  EXPECT_EQ(ResolveAppPath(exe, dir.path() + u"/user"_s, {dir.path() + u"/none"_s, share}),
            exe + u'/');
  // The user's edited file must survive seeding unchanged.
  QFile kept(exe + u"/Kardo-DefaultSettings.ini"_s);
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), "edited by the user");
  // The help file, missing from bin, was copied in from share with its subfolder.
  EXPECT_TRUE(QFile::exists(exe + u"/English/Kardo.htm"_s));

  // An installed tree (share folder beside bin) uses the per-user folder.
  const QString root = dir.path() + u"/usr"_s;
  // A bin folder beside share/mevana marks an installed tree, so the per-user folder is chosen and
  // seeded instead of bin.
  QDir().mkpath(root + u"/bin"_s);
  QDir().mkpath(root + u"/share/mevana"_s);
  const QString user = dir.path() + u"/home/.local/share/Mevana"_s;
  EXPECT_EQ(ResolveAppPath(root + u"/bin"_s, user, {share}), user + u'/');
  EXPECT_TRUE(QFile::exists(user + u"/Kardo-DefaultSettings.ini"_s));
  // A second seeding from the same share reports 0, since every shipped file is already there.
  EXPECT_EQ(SeedFolder(user, share), 0);
}

TEST(AppSettings, LanguageRules) {
  Fixture f;
  // The language lives in the TKServer/Misc section, not in the Kardo section that Fixture::Set
  // uses.
  const auto lang = [&](const QString& v, bool ask) {
    f.store.Write(u"TKServer"_s, u"Misc"_s, u"language"_s, v);
    return f.settings.LanguageFromRegistry(ask);
  };
  // With no stored value, ask=false gives 0 and ask=true gives -1.
  EXPECT_EQ(f.settings.LanguageFromRegistry(false), 0);
  EXPECT_EQ(f.settings.LanguageFromRegistry(true), -1);
  // English spellings, "1" and an unrecognised value such as "fr" give 1. German spellings, padded
  // "de", "d" and "0" give 0.
  EXPECT_EQ(lang(u"ENGLISH"_s, false), 1);
  EXPECT_EQ(lang(u"eng"_s, true), 1);
  EXPECT_EQ(lang(u"  de  "_s, true), 0);
  EXPECT_EQ(lang(u"deu"_s, false), 0);
  EXPECT_EQ(lang(u"GERMAN"_s, false), 0);
  EXPECT_EQ(lang(u"d"_s, false), 0);
  EXPECT_EQ(lang(u"0"_s, false), 0);
  EXPECT_EQ(lang(u"1"_s, false), 1);
  EXPECT_EQ(lang(u"fr"_s, false), 1);

  // The stored language only takes effect after InitSettings, which also selects the table Text()
  // reads from.
  f.settings.LanguageToRegistry(u"eng"_s);
  f.settings.InitSettings([](const QString&, const QString&) {});
  EXPECT_TRUE(f.settings.language_english());
  EXPECT_EQ(f.settings.Text(text::kReady), u"Ready"_s);
  f.settings.LanguageToRegistry(u"deu"_s);
  f.settings.InitSettings([](const QString&, const QString&) {});
  EXPECT_EQ(f.settings.Text(text::kDevice), u"Gerät"_s);
}

TEST(AppSettings, FoldersFromTheStore) {
  Fixture f;
  // The padded absolute path is trimmed and gets a trailing slash. The placeholder resolves to the
  // program folder, and the extension is lowercased.
  f.Set(u"DataPath"_s, u"  /srv/rec  "_s);
  f.Set(u"IniPath"_s, u"<AppPath>"_s);
  f.Set(u"DataExt"_s, u".TXT"_s);
  f.settings.InitSettings([](const QString&, const QString&) {});
  EXPECT_EQ(f.settings.app_path(), f.app());
  EXPECT_EQ(f.settings.data_path(), u"/srv/rec/"_s);
  EXPECT_EQ(f.settings.ini_path(), f.app());
  EXPECT_EQ(f.settings.data_ext(), u".txt"_s);
  // The lookup file is placed in the ini folder, which here is the program folder.
  EXPECT_EQ(f.settings.LookUpFilePath(), f.app() + u"Kardo-LookUp.ini"_s);
  EXPECT_EQ(f.settings.system_folder(), f.store.folder() + u'/');

  // A relative value is resolved against the program folder, e.g. "rel" gives app() + "rel/". An
  // empty value gives the program folder itself.
  f.Set(u"DataPath"_s, u"rel"_s);
  EXPECT_EQ(f.settings.PathSetting(u"DataPath"_s), f.app() + u"rel/"_s);
  f.Set(u"DataPath"_s, u""_s);
  EXPECT_EQ(f.settings.PathSetting(u"DataPath"_s), f.app());

  // An unsupported extension such as ".csv" falls back to ".kdt", and the fallback is also written
  // back to the store.
  f.Set(u"DataExt"_s, u".csv"_s);
  EXPECT_EQ(f.settings.DataExtSetting(), u".kdt"_s);
  EXPECT_EQ(f.Get(u"DataExt"_s), u".kdt"_s);
}

TEST(AppSettings, LookUpFileFromTheShippedDefaults) {
  Fixture f;
  f.Set(u"IniPath"_s, f.dir.path() + u"/ini"_s);
  QDir().mkpath(f.dir.path() + u"/ini"_s);
  f.settings.InitSettings([](const QString&, const QString&) {});
  // Preparing the lookup file fails until a default settings file exists at DefaultSettingsPath().
  EXPECT_FALSE(f.settings.PrepareLookUpFile());  // no default settings file yet
  // Copies the shipped defaults from the MEVANA_DATA_DIR folder to where AppSettings looks for
  // them. After that, the lookup file is created in the configured ini folder.
  ASSERT_TRUE(QFile::copy(QStringLiteral(MEVANA_DATA_DIR "/Kardo-DefaultSettings.ini"),
                          f.settings.DefaultSettingsPath()));
  EXPECT_TRUE(f.settings.PrepareLookUpFile());
  EXPECT_TRUE(QFile::exists(f.dir.path() + u"/ini/Kardo-LookUp.ini"_s));
}

TEST(AppSettings, PathAnswers) {
  const QString app = u"/opt/app/"_s;
  // Quotes and surrounding blanks are stripped, and a relative answer is resolved against app with
  // a trailing slash.
  const auto eval = [&](const QString& a) { return EvaluatePathAnswer(a, app); };
  EXPECT_EQ(eval(u"Daten"_s).value, u"/opt/app/Daten/"_s);
  EXPECT_EQ(eval(u"\"/srv/rec\""_s).value, u"/srv/rec/"_s);
  EXPECT_EQ(eval(u"  /srv/rec/ "_s).kind, PathAnswer::Kind::kPath);
  // A ".." component or a leading backslash is refused.
  EXPECT_EQ(eval(u"sub/../x"_s).kind, PathAnswer::Kind::kRefused);
  EXPECT_EQ(eval(u"\\x"_s).kind, PathAnswer::Kind::kRefused);
  // Answers beginning with one of these characters, plus empty quotes, collapse to the
  // placeholder. This rule comes before the refusal: "..\x" starts with a dot and yields kAppPath,
  // not kRefused.
  for (const QString& punct : {u"<AppPath>"_s, u"<x"_s, u"..\\x"_s, u"./x"_s, u"@x"_s, u"[x"_s,
                               u"_x"_s, u"^x"_s, u"]x"_s, u"\"\""_s, u"?"_s}) {
    const PathAnswer a = eval(punct);
    EXPECT_EQ(a.kind, PathAnswer::Kind::kAppPath) << qPrintable(punct);
    EXPECT_EQ(a.value, u"<AppPath>"_s);
  }
}

TEST(AppSettings, EditPathSettingDialog) {
  Fixture f;
  f.settings.InitSettings([](const QString&, const QString&) {});
  f.settings.set_language_english(true);

  // Each EditPathSetting call consumes one queued input.
  f.host.inputs = {u"Daten"_s};
  EXPECT_TRUE(f.settings.EditPathSetting(u"DataPath"_s));
  EXPECT_EQ(f.host.titles.last(), u"Path of Kardo files"_s);
  // With nothing stored, the dialog offers the placeholder as its default.
  EXPECT_EQ(f.host.defaults.last(), u"<AppPath>"_s);
  EXPECT_TRUE(f.host.prompts.last().startsWith(
      u"Warning: Perform changes to this setting with care only !"_s));
  // The accepted answer is saved already resolved, and the cached data_path() is updated without
  // another InitSettings.
  EXPECT_EQ(f.Get(u"DataPath"_s), f.app() + u"Daten/"_s);
  EXPECT_EQ(f.settings.data_path(), f.app() + u"Daten/"_s);

  // Refused: message, nothing saved.
  f.host.inputs = {u"a/../b"_s};
  // A refused answer shows the message, returns false and keeps the previous folder.
  EXPECT_FALSE(f.settings.EditPathSetting(u"DataPath"_s));
  EXPECT_EQ(f.host.messages.last(),
            u"Relative path statements with \"..\" or beginning \"\\\" not allowed!"_s);
  EXPECT_EQ(f.settings.data_path(), f.app() + u"Daten/"_s);

  // Cancelled, empty or unchanged: nothing happens.
  f.host.inputs = {std::nullopt, u""_s, f.app() + u"Daten/"_s};
  // The three inputs are consumed in order: cancel (nullopt), empty, and the current value. Each
  // returns false without a message, so the count stays at 1.
  for (int i = 0; i < 3; ++i)
    EXPECT_FALSE(f.settings.EditPathSetting(u"DataPath"_s));
  EXPECT_EQ(f.host.messages.size(), 1);

  f.settings.set_language_english(false);
  // "<back>" starts with '<', so it is stored as the placeholder and ini_path() becomes the
  // program folder. The title is German because English was switched off.
  f.host.inputs = {u"<back>"_s};
  EXPECT_TRUE(f.settings.EditPathSetting(u"IniPath"_s));
  EXPECT_EQ(f.host.titles.last(), u"Kardo-LookUp.ini Datei-Pfad"_s);
  EXPECT_EQ(f.Get(u"IniPath"_s), u"<AppPath>"_s);
  EXPECT_EQ(f.settings.ini_path(), f.app());

  // A key that is not a path setting gets a beep and no dialog.
  EXPECT_FALSE(f.settings.EditPathSetting(u"Other"_s));
  EXPECT_EQ(f.host.beeps, 1);
}

TEST(AppSettings, DataExtensionChangeAsksFirst) {
  Fixture f;
  f.settings.InitSettings([](const QString&, const QString&) {});
  f.settings.set_language_english(true);
  // Asking for the current extension returns false without any dialog.
  EXPECT_FALSE(f.settings.ChangeDataExt(u".kdt"_s));
  EXPECT_TRUE(f.host.messages.isEmpty());

  // Cancel beeps and keeps ".kdt". The message names the new extension and warns that files with
  // the old one will be renamed.
  f.host.answers = {Answer::kCancel};
  EXPECT_FALSE(f.settings.ChangeDataExt(u".txt"_s));
  EXPECT_EQ(f.host.beeps, 1);
  EXPECT_EQ(f.settings.data_ext(), u".kdt"_s);
  EXPECT_EQ(f.host.titles.last(), u"Kardo File Extension"_s);
  EXPECT_TRUE(f.host.messages.last().contains(
      u"Should the Collector program process files with extension  .txt  from now on?"_s));
  EXPECT_TRUE(f.host.messages.last().contains(u"previous extension .kdt will be renamed"_s));

  // On OK, the extension is lowercased and both cached and stored.
  f.host.answers = {Answer::kOk};
  EXPECT_TRUE(f.settings.ChangeDataExt(u".TXT"_s));
  EXPECT_EQ(f.settings.data_ext(), u".txt"_s);
  EXPECT_EQ(f.Get(u"DataExt"_s), u".txt"_s);
}

TEST(AppSettings, TextEditorRules) {
  Fixture f;
  f.settings.InitSettings([](const QString&, const QString&) {});
  // With no stored editor, and also for "-", the default program name is returned.
  EXPECT_EQ(f.settings.TextEditorSetting(), u"Notepad.exe"_s);
  f.Set(u"TextEditor"_s, u"-"_s);
  EXPECT_EQ(f.settings.TextEditorSetting(), u"Notepad.exe"_s);

  // A path that does not exist is rejected with a German message, and the store is left untouched.
  // English was never switched on.
  f.host.inputs = {u"/no/such/editor"_s};
  EXPECT_FALSE(f.settings.EditTextEditor());
  EXPECT_EQ(f.host.messages.last(), u"/no/such/editor existiert nicht !"_s);
  EXPECT_EQ(f.Get(u"TextEditor"_s), u"-"_s);

  // A bare program name is accepted as given.
  f.host.inputs = {u"vi"_s};
  EXPECT_TRUE(f.settings.EditTextEditor());
  EXPECT_EQ(f.settings.TextEditorSetting(), u"vi"_s);
  EXPECT_TRUE(f.host.prompts.last().contains(u"\"-\" wählt das Standard-Programm NOTEPAD.EXE"_s));

  // Choosing the default, either by its name in any case or by "-", stores an empty value.
  // Whitespace-only input returns false.
  f.host.inputs = {u"NOTEPAD.EXE"_s};
  EXPECT_TRUE(f.settings.EditTextEditor());
  EXPECT_EQ(f.Get(u"TextEditor"_s), u""_s);
  f.host.inputs = {u"-"_s};
  EXPECT_TRUE(f.settings.EditTextEditor());
  EXPECT_EQ(f.Get(u"TextEditor"_s), u""_s);
  f.host.inputs = {u"  "_s};
  EXPECT_FALSE(f.settings.EditTextEditor());
}

#ifdef Q_OS_UNIX
TEST(AppSettings, OpenInEditorStartsTheConfiguredProgram) {
  Fixture f;
  f.settings.InitSettings([](const QString&, const QString&) {});
  // An "editor" that records what it was asked to open.
  const QString editor = f.dir.path() + u"/my editor.sh"_s;
  const QString seen = f.dir.path() + u"/seen.txt"_s;
  // The script writes to a temporary file and renames it, so the poll below never reads a
  // half-written result. Spaces in both the script path and the file path check that the file
  // arrives as one argument.
  WriteFile(editor, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + seen.toUtf8() + ".tmp\" && mv \"" +
                        seen.toUtf8() + ".tmp\" \"" + seen.toUtf8() + "\"\n");
  // Without the owner execute bit, the script could not be started as a program.
  QFile::setPermissions(editor, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  f.Set(u"TextEditor"_s, editor);
  const QString file = f.dir.path() + u"/a file.kdt"_s;
  ASSERT_TRUE(f.settings.OpenInEditor(file));
  QElapsedTimer t;
  t.start();
  // The editor runs on its own, so the test polls for up to 20 seconds for its output.
  while (!QFile::exists(seen) && t.elapsed() < 20000)
    QThread::msleep(20);
  QFile out(seen);
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(out.readAll()), file);
}
#endif

TEST(AppSettings, HelpFilePrefersTheNewerCandidate) {
  Fixture f;
  f.settings.InitSettings([](const QString&, const QString&) {});
  f.settings.set_language_english(true);
  // With no candidate file, HelpFile is empty and OpenHelp fails with a beep.
  EXPECT_EQ(f.settings.HelpFile(), QString());
  EXPECT_FALSE(f.settings.OpenHelp());
  EXPECT_EQ(f.host.beeps, 1);

  // In English the candidates are English/Kardo.htm and KardoHelp.htm in the program folder. A
  // single existing candidate is returned as is.
  const QString folder = f.app() + u"English/Kardo.htm"_s;
  const QString beside = f.app() + u"KardoHelp.htm"_s;
  WriteFile(folder, "a");
  EXPECT_EQ(f.settings.HelpFile(), folder);
  WriteFile(beside, "b");
  const QDateTime t0 = QDateTime::currentDateTime();
  const auto stamp = [](const QString& p, const QDateTime& t) {
    QFile file(p);
    // setFileTime needs an open file, hence the ReadWrite open.
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(t, QFileDevice::FileModificationTime));
  };
  // When both exist, the one with the later modification time wins.
  stamp(folder, t0.addSecs(60));
  stamp(beside, t0);
  EXPECT_EQ(f.settings.HelpFile(), folder);
  stamp(beside, t0.addSecs(60));  // a tie goes to the second candidate
  EXPECT_EQ(f.settings.HelpFile(), beside);
  f.settings.set_language_english(false);
  // In German, KardoHilfe.htm is chosen even though English/Kardo.htm carries a later stamp.
  WriteFile(f.app() + u"KardoHilfe.htm"_s, "c");
  EXPECT_EQ(f.settings.HelpFile(), f.app() + u"KardoHilfe.htm"_s);
}

TEST(AppSettings, FileDialogFilters) {
  // The key concatenates three-letter extensions, and the flag picks English or German labels.
  // "txtkdt" gives a Kardo entry listing *.kdt before *.txt, and that entry is preselected. An
  // empty or unknown key leaves only the all-files entry.
  EXPECT_EQ(FileDialogFilter(u"txtkdt"_s, true).filters,
            u"All Files (*);;Kardo Files (*.kdt *.txt)"_s);
  EXPECT_EQ(FileDialogFilter(u"txtkdt"_s, true).selected, u"Kardo Files (*.kdt *.txt)"_s);
  EXPECT_EQ(FileDialogFilter(u"txtkdp"_s, false).selected,
            u"Collector Batch-Dateien (*.kdp *.txt)"_s);
  EXPECT_EQ(FileDialogFilter(u"ini"_s, false).filters, u"Alle Dateien (*);;INI Dateien (*.ini)"_s);
  EXPECT_EQ(FileDialogFilter(u""_s, true).filters, u"All Files (*)"_s);
  EXPECT_EQ(FileDialogFilter(u"bogus"_s, true).filters, u"All Files (*)"_s);

  Fixture f;
  f.settings.set_language_english(true);
  // The host returns chosen_file as the user's pick and records the request, including the save
  // flag and the preselected filter.
  f.host.chosen_file = u"/x/y.csv"_s;
  EXPECT_EQ(f.settings.FileDialog(u"Export"_s, u"y.csv"_s, u"txtcsv"_s, true), u"/x/y.csv"_s);
  EXPECT_TRUE(f.host.last_request.save);
  EXPECT_EQ(f.host.last_request.selected_filter, u"CSV Files (*.csv *.txt)"_s);
}

}  // namespace
}  // namespace foundation
