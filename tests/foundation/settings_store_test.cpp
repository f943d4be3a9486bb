/*
 * Tests the INI-backed settings store through its public calls: defaults for missing entries, text
 * that survives a write and a reread, names matched without regard to case, any characters in
 * section and key names, damaged files, one bulk write, and two processes writing the same file at
 * once. Each test gets its own temporary folder, so stores never share a file. Opening a second
 * SettingsStore on the same folder checks what reached the disk, not what one object holds in
 * memory. The two boolean helpers are checked as plain text conversions.
 */
#include "foundation/settings_store.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "tests/foundation/test_support.h"

namespace foundation {
namespace {

using namespace Qt::StringLiterals;

// One app name for all tests; the store keeps its values in a file named after it, as checked in
// the first test.
const QString kApp = u"Kardo"_s;

TEST(SettingsStore, DefaultsAndRoundTrip) {
  QTemporaryDir dir;
  SettingsStore store(dir.path());
  // With no file yet, Read returns the default it is given, or an empty string when none is
  // passed.
  EXPECT_EQ(store.Read(kApp, u"INTERNAL"_s, u"DataPath"_s, u"dflt"_s), u"dflt"_s);
  EXPECT_EQ(store.Read(kApp, u"INTERNAL"_s, u"DataPath"_s), QString());

  // Each value holds something an INI writer may quote, split, escape or trim: commas, quotes, a
  // leading @, blanks at both ends, backslashes, non-ASCII letters and INI syntax characters. All
  // must come back unchanged, the empty string included.
  const QStringList values = {
      u""_s,           u"plain"_s,           u"a, b,c"_s,    u"say \"hi\""_s, u"@Variant(x)"_s,
      u"  blanks  "_s, u"C:\\data\\rec\\"_s, u"Gerät 5 °"_s, u"=;[x]#"_s};
  for (int i = 0; i < values.size(); ++i) {
    ASSERT_TRUE(store.Write(kApp, u"Settings1"_s, u"K"_s + QString::number(i), values[i]));
  }
  // A second store on the same folder reads the file afresh, so the round trip is proven through
  // the disk.
  SettingsStore again(dir.path());
  for (int i = 0; i < values.size(); ++i) {
    EXPECT_EQ(again.Read(kApp, u"Settings1"_s, u"K"_s + QString::number(i), u"?"_s), values[i]);
  }
  // The file name comes from the app name, and no file for any other name is created.
  EXPECT_TRUE(QFile::exists(dir.path() + u"/Kardo.ini"_s));
  EXPECT_FALSE(QFile::exists(dir.path() + u"/TKServer.ini"_s));

  // Remove finds section and key written in other letters, and the value then falls back to the
  // default.
  EXPECT_TRUE(store.Remove(kApp, u"settings1"_s, u"k1"_s));
  EXPECT_EQ(store.Read(kApp, u"Settings1"_s, u"K1"_s, u"gone"_s), u"gone"_s);
}

TEST(SettingsStore, BooleansAndNumbersAsText) {
  // True is written as -1 and false as 0; TextIsTrue reads -1 and 5 with blanks around it as true,
  // and 0, empty text and a word as false.
  EXPECT_EQ(BoolText(true), u"-1"_s);
  EXPECT_EQ(BoolText(false), u"0"_s);
  EXPECT_TRUE(TextIsTrue(u"-1"_s));
  EXPECT_TRUE(TextIsTrue(u" 5 "_s));
  EXPECT_FALSE(TextIsTrue(u"0"_s));
  EXPECT_FALSE(TextIsTrue(u""_s));
  EXPECT_FALSE(TextIsTrue(u"yes"_s));
}

TEST(SettingsStore, NamesMatchWithoutRegardToCase) {
  QTemporaryDir dir;
  SettingsStore store(dir.path());
  store.Write(kApp, u"INTERNAL"_s, u"DataPath"_s, u"/a/"_s);
  EXPECT_EQ(store.Read(kApp, u"internal"_s, u"DATAPATH"_s), u"/a/"_s);
  // A write in other letters replaces the value instead of adding a twin.
  store.Write(kApp, u"Internal"_s, u"datapath"_s, u"/b/"_s);
  EXPECT_EQ(store.Read(kApp, u"INTERNAL"_s, u"DataPath"_s), u"/b/"_s);
  // The spelling used by the first write is the one that is listed, for the section and for the
  // key.
  EXPECT_EQ(store.Sections(kApp), QStringList{u"INTERNAL"_s});
  ASSERT_EQ(store.Entries(kApp, u"INTERNAL"_s).size(), 1);
  EXPECT_EQ(store.Entries(kApp, u"INTERNAL"_s).front().first, u"DataPath"_s);
}

TEST(SettingsStore, AnyNameIsOneSectionOrKey) {
  QTemporaryDir dir;
  SettingsStore store(dir.path());
  // Slashes, backslashes and percent escapes, which settings back ends often treat as group
  // separators or encodings, must stay part of one name.
  const QString section = u"Station 5/North\\%2F"_s;
  const QString key = u"a/b\\c %25 d"_s;
  ASSERT_TRUE(store.Write(kApp, section, key, u"v"_s));
  ASSERT_TRUE(store.Write(kApp, u"General"_s, u"x"_s, u"g"_s));
  EXPECT_EQ(store.Read(kApp, section, key), u"v"_s);
  EXPECT_EQ(store.Read(kApp, u"General"_s, u"x"_s), u"g"_s);
  // Sections are listed in no promised order, so they are sorted before the comparison.
  QStringList sections = store.Sections(kApp);
  sections.sort();
  EXPECT_EQ(sections, (QStringList{u"General"_s, section}));
  const auto entries = store.Entries(kApp, section);
  ASSERT_EQ(entries.size(), 1);
  EXPECT_EQ(entries.front().first, key);

  // Empty section or key names make Write fail and make Read return the default.
  EXPECT_FALSE(store.Write(kApp, u""_s, u"k"_s, u"v"_s));
  EXPECT_FALSE(store.Write(kApp, u"s"_s, u""_s, u"v"_s));
  EXPECT_EQ(store.Read(kApp, u""_s, u"k"_s, u"d"_s), u"d"_s);
}

TEST(SettingsStore, DamagedFilesGiveDefaultsAndStayWritable) {
  QTemporaryDir dir;
  QFile file(dir.path() + u"/Kardo.ini"_s);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Headerless lines, a line without '=', tab-padded keys, a run of arbitrary bytes and a key of
  // 100000 characters must not stop the reading.
  QByteArray junk = "[unterminated\nno equals here\n\tkey\t=\tvalue\n[COMMON]\nlist=a, b\n";
  for (int i = 0; i < 5000; ++i)
    junk += static_cast<char>((i * 131) % 256);
  junk += "\n" + QByteArray(100000, 'k') + "=long\n";
  file.write(junk);
  file.close();

  SettingsStore store(dir.path());
  EXPECT_EQ(store.Read(kApp, u"COMMON"_s, u"missing"_s, u"d"_s), u"d"_s);
  // The list value reads back as 'a,b', without the blank that follows the comma in the file.
  EXPECT_EQ(store.Read(kApp, u"COMMON"_s, u"list"_s), u"a,b"_s);
  // Listing sections over the damaged file only has to return; its result is not checked.
  store.Sections(kApp);
  ASSERT_TRUE(store.Write(kApp, u"COMMON"_s, u"new"_s, u"1"_s));
  EXPECT_EQ(store.Read(kApp, u"COMMON"_s, u"new"_s), u"1"_s);
}

TEST(SettingsStore, ManyValuesInOneWrite) {
  QTemporaryDir dir;
  SettingsStore store(dir.path());
  // 10000 settings over ten sections: i % 10 picks the section, so Settings3 gets i = 3, 13, ...,
  // 9993, which is 1000 keys.
  QList<SettingsStore::Setting> many;
  for (int i = 0; i < 10000; ++i) {
    many.push_back(
        {u"Settings"_s + QString::number(i % 10), u"k"_s + QString::number(i), QString::number(i)});
  }
  // An entry with an empty section is skipped without making the whole write fail.
  many.push_back({u""_s, u"skipped"_s, u"x"_s});
  ASSERT_TRUE(store.WriteMany(kApp, many));
  EXPECT_EQ(store.Entries(kApp, u"Settings3"_s).size(), 1000);
  EXPECT_EQ(store.Read(kApp, u"Settings9"_s, u"k9999"_s), u"9999"_s);
}

TEST(SettingsStore, TwoProcessesWritingLoseNoKey) {
  QTemporaryDir dir;
  constexpr int kWrites = 150;
  QProcess a, b;
  // Each helper process writes kWrites keys, A0.. or B0.., into section Race of the same file and
  // exits with 2 if a write fails. Run at once, they must leave all 300 keys with their values.
  const QString helper = QStringLiteral(MEVANA_TEST_HELPER);
  a.start(helper, {u"write"_s, dir.path(), u"A"_s, QString::number(kWrites)});
  b.start(helper, {u"write"_s, dir.path(), u"B"_s, QString::number(kWrites)});
  // Each process gets up to five minutes.
  ASSERT_TRUE(a.waitForFinished(300000));
  ASSERT_TRUE(b.waitForFinished(300000));
  EXPECT_EQ(a.exitCode(), 0);
  EXPECT_EQ(b.exitCode(), 0);

  SettingsStore store(dir.path());
  EXPECT_EQ(store.Entries(kApp, u"Race"_s).size(), 2 * kWrites);
  for (int i = 0; i < kWrites; ++i) {
    EXPECT_EQ(store.Read(kApp, u"Race"_s, u"A"_s + QString::number(i)), QString::number(i));
    EXPECT_EQ(store.Read(kApp, u"Race"_s, u"B"_s + QString::number(i)), QString::number(i));
  }
}

TEST(SettingsStore, DefaultFolderFollowsTheEnvironment) {
  // main() points MEVANA_CONFIG_DIR into a temporary folder.
  EXPECT_EQ(SettingsStore().folder(), qEnvironmentVariable("MEVANA_CONFIG_DIR"));
  // The default folder is checked only for its fixed ending, as it does not follow the
  // environment.
  EXPECT_TRUE(SettingsStore::DefaultFolder().contains(u"/config/Mevana"_s));
}

}  // namespace
}  // namespace foundation
