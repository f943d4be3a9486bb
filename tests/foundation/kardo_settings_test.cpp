/*
 * Tests settings handling: reading and writing internal options by code, exporting to a text file
 * with two head lines and the COMMON and Settings0 to Settings9 sections, and importing such
 * files. Imports check the identification line, skip the INTERNAL and WORKFILES sections on
 * export, and stop at an embedded look-up section. Each test builds a Fixture, whose temporary
 * directory, store, scripted host and AppSettings form a fresh, isolated configuration. The host's
 * scripted answers stand in for the user at each confirmation, and the messages it records show
 * what boxes appeared. The shipped defaults file must import and then export to its own settings
 * part.
 */
#include "foundation/kardo_settings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/foundation/test_support.h"

namespace foundation {
namespace {

using namespace Qt::StringLiterals;
using testing::ScriptedHost;

// Members are built in declaration order: the temporary dir comes first because the store and the
// settings take their paths from it, and the host exists before the settings get a pointer to it.
// InitSettings gets a callback that does nothing.
struct Fixture {
  Fixture() : store(dir.path() + u"/config"_s), settings(store, u"Kardo"_s, dir.path()) {
    settings.set_host(&host);
    settings.InitSettings([](const QString&, const QString&) {});
  }
  QString Path(const QString& name) const { return dir.path() + u'/' + name; }
  QByteArray Read(const QString& name) const {
    QFile f(Path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  void Write(const QString& name, const QByteArray& bytes) const {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  // Reads under the "Kardo" application with "<missing>" as the default, so a key that is absent
  // is not mistaken for one stored as empty.
  QString Get(const QString& section, const QString& key) const {
    return store.Read(u"Kardo"_s, section, key, u"<missing>"_s);
  }

  QTemporaryDir dir;
  SettingsStore store;
  ScriptedHost host;
  AppSettings settings;
};

// The file without its first line, which holds the creation time.
QByteArray WithoutDateLine(const QByteArray& file) {
  // If there is no '\n', indexOf gives -1 and mid(0) returns the whole file unchanged.
  return file.mid(file.indexOf('\n') + 1);
}
// The file without its two head lines.
QByteArray AfterHead(const QByteArray& file) {
  return WithoutDateLine(WithoutDateLine(file));
}

// When nothing is stored, StoreSize reads 0, ExportWithHeader reads 1 and ExportNil reads empty.
// Numeric options are stored as text under INTERNAL, and text that is not a number reads back as
// 0.
TEST(KardoSettings, InternalOptions) {
  Fixture f;
  EXPECT_EQ(ReadOption(f.store, kOptionStoreSize), 0);
  EXPECT_EQ(ReadOption(f.store, kOptionExportWithHeader), 1);
  EXPECT_EQ(ReadTextOption(f.store, kOptionExportNil), u""_s);
  WriteOption(f.store, kOptionExportDeliCode, 1);
  EXPECT_EQ(f.Get(u"INTERNAL"_s, u"ExportDeliCode"_s), u"1"_s);
  EXPECT_EQ(ReadOption(f.store, kOptionExportDeliCode), 1);
  f.store.Write(u"Kardo"_s, u"INTERNAL"_s, u"ClipAsJPG"_s, u"2.5"_s);
  EXPECT_EQ(ReadOption(f.store, kOptionClipAsJpg), 2);  // halves to even
  f.store.Write(u"Kardo"_s, u"INTERNAL"_s, u"StoreSettings"_s, u"junk"_s);
  EXPECT_EQ(ReadOption(f.store, kOptionStoreSettings), 0);
  WriteTextOption(f.store, kOptionExportDateTime, u"yyyy-MM-dd"_s);
  EXPECT_EQ(ReadTextOption(f.store, kOptionExportDateTime), u"yyyy-MM-dd"_s);

  // Unknown codes, and text codes used as numbers, neither read nor write.
  WriteOption(f.store, 7, 5);
  WriteOption(f.store, kOptionExportNil, 5);
  WriteTextOption(f.store, kOptionStoreSize, u"x"_s);
  EXPECT_EQ(ReadOption(f.store, 7), 0);
  EXPECT_EQ(ReadOption(f.store, kOptionExportNil), 0);
  EXPECT_EQ(ReadTextOption(f.store, 103), u""_s);
  EXPECT_EQ(f.store.Entries(u"Kardo"_s, u"INTERNAL"_s).size(), 5);
}

// An empty export holds two head lines of equal length, then COMMON and Settings0 to Settings9,
// each as a header and a blank line with CRLF line ends, and one more CRLF at the end.
TEST(KardoSettings, EmptyExport) {
  Fixture f;
  ASSERT_TRUE(ExportSettings(f.settings, f.Path(u"empty.ini"_s)));
  const QByteArray file = f.Read(u"empty.ini"_s);
  const QList<QByteArray> lines = file.split('\n');
  ASSERT_GE(lines.size(), 2);
  EXPECT_TRUE(lines[0].startsWith(";Kardo Registry Settings Export V1.0, created "));
  EXPECT_EQ(lines[1].size(), lines[0].size());
  QByteArray expected;
  expected += "[COMMON]\r\n\r\n";
  for (int i = 0; i < 10; ++i)
    expected += "[Settings" + QByteArray::number(i) + "]\r\n\r\n";
  expected += "\r\n";
  EXPECT_EQ(AfterHead(file), expected);
}

// Values are written in quotes, and inner quotes are not escaped. Non-ASCII text is written as
// Latin-1 bytes. INTERNAL and WORKFILES are neither exported nor imported. Exporting again after
// the import gives the same bytes except for the first head line, so the second head line does not
// depend on the time.
TEST(KardoSettings, ExportImportRoundTrip) {
  Fixture f;
  f.store.Write(u"Kardo"_s, u"COMMON"_s, u"Shared"_s, u"x"_s);
  f.store.Write(u"Kardo"_s, u"Settings0"_s, u"DeskColor"_s, u"#F0F0F0"_s);
  f.store.Write(u"Kardo"_s, u"Settings0"_s, u"Title"_s, u"say \"hi\", ok"_s);
  f.store.Write(u"Kardo"_s, u"Settings9"_s, u"FontSize"_s, u"2"_s);
  f.store.Write(u"Kardo"_s, u"Settings9"_s, u"Name"_s, u"Gerät 5"_s);
  f.store.Write(u"Kardo"_s, u"INTERNAL"_s, u"DataPath"_s, u"/secret/"_s);
  f.store.Write(u"Kardo"_s, u"WORKFILES"_s, u"File_0_1"_s, u"/a.kdt"_s);
  ASSERT_TRUE(ExportSettings(f.settings, f.Path(u"one.ini"_s)));
  const QByteArray one = f.Read(u"one.ini"_s);
  EXPECT_TRUE(one.contains("Title=\"say \"hi\", ok\"\r\n"));
  EXPECT_TRUE(one.contains("Name=\"Ger\xE4t 5\"\r\n"));
  EXPECT_FALSE(one.contains("INTERNAL"));
  EXPECT_FALSE(one.contains("WORKFILES"));

  Fixture g;
  ASSERT_TRUE(ImportSettings(g.settings, f.Path(u"one.ini"_s), false));
  EXPECT_EQ(g.Get(u"Settings0"_s, u"Title"_s), u"say \"hi\", ok"_s);
  EXPECT_EQ(g.Get(u"Settings9"_s, u"Name"_s), u"Gerät 5"_s);
  EXPECT_EQ(g.Get(u"INTERNAL"_s, u"DataPath"_s), u"<missing>"_s);
  ASSERT_TRUE(ExportSettings(g.settings, g.Path(u"two.ini"_s)));
  EXPECT_EQ(WithoutDateLine(g.Read(u"two.ini"_s)), WithoutDateLine(one));
}

// An existing file is overwritten only after Ok. The defaults file is refused whatever the answer,
// an empty path fails, and a folder that does not exist gives a single "Cannot write file: " box.
TEST(KardoSettings, ExportAsksBeforeOverwriting) {
  Fixture f;
  f.settings.set_language_english(true);
  f.Write(u"old.ini"_s, "old");
  f.host.answers = {Answer::kCancel};
  EXPECT_FALSE(ExportSettings(f.settings, f.Path(u"old.ini"_s)));
  EXPECT_EQ(f.host.messages.last(), u"Overwrite existing file ?"_s);
  EXPECT_EQ(f.Read(u"old.ini"_s), "old");
  f.host.answers = {Answer::kOk};
  EXPECT_TRUE(ExportSettings(f.settings, f.Path(u"old.ini"_s)));
  EXPECT_TRUE(f.Read(u"old.ini"_s).startsWith(";Kardo"));

  // The shipped defaults are never overwritten.
  f.Write(u"Kardo-DefaultSettings.ini"_s, "defaults");
  EXPECT_FALSE(ExportSettings(f.settings, f.Path(u"Kardo-DefaultSettings.ini"_s)));
  EXPECT_EQ(f.host.messages.last(), u"Default file is not overwriteable !"_s);
  EXPECT_EQ(f.Read(u"Kardo-DefaultSettings.ini"_s), "defaults");
  EXPECT_FALSE(ExportSettings(f.settings, u""_s));

  const int before = f.host.messages.size();
  EXPECT_FALSE(ExportSettings(f.settings, f.Path(u"no/such/folder/x.ini"_s)));
  EXPECT_EQ(f.host.messages.size(), before + 1);
  EXPECT_TRUE(f.host.messages.last().startsWith(u"Cannot write file: "_s));
}

// Passing true asks before importing, and Cancel leaves the store untouched. Tabs around the key,
// '=' and value are trimmed. A missing closing quote is accepted, and a line without '=' is
// skipped. A section starting with "[-----" ends the import, so the Settings2 entry after it is
// dropped.
TEST(KardoSettings, ImportRulesAndBadFiles) {
  Fixture f;
  f.Write(u"hand.ini"_s,
          ";Kardo Registry Settings Export V1.0, created by hand\r\n"
          "[Settings2]\r\n"
          "\tKey\t=\t\"tabbed\"\r\n"
          "half=\"open\r\n"
          "no equals\r\n"
          "[INTERNAL]\r\n"
          "StoreSize=1\r\n"
          "[-----Kardo-LookUp.ini.GER]\r\n"
          "[Settings2]\r\n"
          "after=marker\r\n");
  f.host.answers = {Answer::kCancel};
  EXPECT_FALSE(ImportSettings(f.settings, f.Path(u"hand.ini"_s), true));
  EXPECT_EQ(f.Get(u"Settings2"_s, u"Key"_s), u"<missing>"_s);
  f.host.answers = {Answer::kOk};
  EXPECT_TRUE(ImportSettings(f.settings, f.Path(u"hand.ini"_s), true));
  EXPECT_EQ(f.Get(u"Settings2"_s, u"Key"_s), u"tabbed"_s);
  EXPECT_EQ(f.Get(u"Settings2"_s, u"half"_s), u"open"_s);
  EXPECT_EQ(f.Get(u"Settings2"_s, u"after"_s), u"<missing>"_s);
  EXPECT_EQ(ReadOption(f.store, kOptionStoreSize), 1);  // the file named INTERNAL itself

  // Without the identification line: "File Format Error" and nothing changes.
  QByteArray binary;
  // Because 37 and 256 share no factor, each run of 256 bytes holds every byte value, including
  // zero and control bytes.
  for (int i = 0; i < 4096; ++i)
    binary += static_cast<char>((i * 37) % 256);
  // Each of these lacks the identification line: the empty file, a plain section, and binary data.
  // Each must give exactly one "File Format Error" box and change nothing.
  const QByteArray bad[] = {"", "[Settings2]\r\nKey=changed\r\n", binary};
  for (const QByteArray& bytes : bad) {
    f.Write(u"bad.ini"_s, bytes);
    const int before = f.host.messages.size();
    EXPECT_FALSE(ImportSettings(f.settings, f.Path(u"bad.ini"_s), false));
    ASSERT_EQ(f.host.messages.size(), before + 1);
    EXPECT_EQ(f.host.messages.last(), u"File Format Error"_s);
    EXPECT_EQ(f.host.titles.last(), u"Import Settings"_s);
  }
  EXPECT_EQ(f.Get(u"Settings2"_s, u"Key"_s), u"tabbed"_s);
  EXPECT_FALSE(ImportSettings(f.settings, f.Path(u"missing.ini"_s), false));
  EXPECT_TRUE(f.host.messages.last().contains(u"missing.ini"_s));

  // Many entries, very long lines, binary after a valid start.
  QByteArray big = ";Kardo Registry Settings Export V1.0\r\n[Settings5]\r\n";
  for (int i = 0; i < 10000; ++i)
    big += "k" + QByteArray::number(i) + "=\"" + QByteArray::number(i) + "\"\r\n";
  big += QByteArray(300000, 'L') + "=long\r\n" + binary;
  f.Write(u"big.ini"_s, big);
  EXPECT_TRUE(ImportSettings(f.settings, f.Path(u"big.ini"_s), false));
  EXPECT_EQ(f.Get(u"Settings5"_s, u"k9999"_s), u"9999"_s);
  EXPECT_EQ(f.Get(u"Settings5"_s, QString(300000, u'L')), u"long"_s);
}

// Every Settings section of the shipped file holds more than 20 entries. The body of a fresh
// export, without its two head lines, must equal the shipped file's text before its first "[-----"
// section.
TEST(KardoSettings, ShippedDefaultsImport) {
  Fixture f;
  const QString shipped = QStringLiteral(MEVANA_DATA_DIR "/Kardo-DefaultSettings.ini");
  ASSERT_TRUE(QFile::exists(shipped));
  ASSERT_TRUE(ImportSettings(f.settings, shipped, false));
  for (int i = 0; i < 10; ++i) {
    EXPECT_GT(f.store.Entries(u"Kardo"_s, u"Settings"_s + QString::number(i)).size(), 20) << i;
  }
  // Nothing of the embedded look-up files reached the store.
  EXPECT_EQ(f.Get(u"COMMON"_s, u"SectionCoding"_s), u"<missing>"_s);
  EXPECT_EQ(f.Get(u"COMMON"_s, u"Titel"_s), u"<missing>"_s);
  // Its settings part is exactly what an export of those settings writes.
  ASSERT_TRUE(ExportSettings(f.settings, f.Path(u"again.ini"_s)));
  QFile file(shipped);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray text = file.readAll();
  EXPECT_EQ(AfterHead(f.Read(u"again.ini"_s)), AfterHead(text.left(text.indexOf("[-----"))));
}

}  // namespace
}  // namespace foundation
