/*
 * Checks three pieces of window state. It covers how the command line is split into a settings
 * slot and a file name, how the recent-file list of each slot is kept in the settings store, and
 * how the stored window placement is read back. Each test works in its own temporary folder, so
 * nothing carries over between tests.
 */
#include "kardo/viewer/window_state.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace kardo::viewer {
namespace {

using namespace Qt::StringLiterals;

TEST(CommandLine, SlotDigitFileQuotesAndRelativeNames) {
  const QString app = u"/opt/kardo/"_s;
  // A single leading digit followed by a space or the end of the text selects the slot. The rest,
  // with whitespace and quotes stripped, is the file, and names without a leading slash get the
  // program folder put in front.
  EXPECT_EQ(CommandLineEval(u"3"_s, app).settings_slot, 3);
  EXPECT_EQ(CommandLineEval(u"3"_s, app).file, QString());
  const CommandLine full = CommandLineEval(u"3 /data/a b.kdt"_s, app);
  EXPECT_EQ(full.settings_slot, 3);
  EXPECT_EQ(full.file, u"/data/a b.kdt"_s);
  // A digit followed directly by more text is part of the name.
  const CommandLine named = CommandLineEval(u"35 name.kdt"_s, app);
  EXPECT_EQ(named.settings_slot, 0);
  EXPECT_EQ(named.file, u"/opt/kardo/35 name.kdt"_s);
  EXPECT_EQ(CommandLineEval(u"\t\"/data/x.kdt\" "_s, app).file, u"/data/x.kdt"_s);
  EXPECT_EQ(CommandLineEval(u"7 \"rel.kdt\""_s, app).file, u"/opt/kardo/rel.kdt"_s);
  EXPECT_EQ(CommandLineEval(QString(), app).file, QString());
}

TEST(WorkFiles, NewestFirstWithoutTwinsOrVanishedFiles) {
  QTemporaryDir dir;
  foundation::SettingsStore store(dir.filePath(u"cfg"_s));
  QStringList files;
  for (int i = 0; i < 7; ++i) {
    files << dir.filePath(u"f%1.kdt"_s.arg(i));
    QFile f(files.last());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  }
  // Nothing stored: the first entry is the sample in the program folder.
  EXPECT_EQ(WorkFiles(store, 2, u"/app/"_s)[0], u"/app/Kardo-TestData.kdt"_s);
  // Six saves into a list of five keep files[5] down to files[1] and drop files[0]; File_2_1 in
  // WORKFILES holds the newest entry of slot 2.
  for (int i = 0; i < 6; ++i)
    SaveLastFiles(store, 2, files[i]);
  QStringList listed = WorkFiles(store, 2, u"/app/"_s);
  EXPECT_EQ(listed, (QStringList{files[5], files[4], files[3], files[2], files[1]}));
  EXPECT_EQ(store.Read(u"Kardo"_s, u"WORKFILES"_s, u"File_2_1"_s), files[5]);

  // Entry 3 again: it moves to the head, without a twin.
  SaveLastFiles(store, 2, files[3]);
  listed = WorkFiles(store, 2, u"/app/"_s);
  EXPECT_EQ(listed[0], files[3]);
  EXPECT_EQ(listed.count(files[3]), 1);
  QFile::remove(files[1]);
  // Before this save the list reads 3, 5, 4, 2, 1; with files[1] gone it becomes 6, 3, 5, 4, 2,
  // still five entries.
  SaveLastFiles(store, 2, files[6]);
  listed = WorkFiles(store, 2, u"/app/"_s);
  EXPECT_EQ(listed[0], files[6]);
  EXPECT_FALSE(listed.contains(files[1]));  // its file is gone
  // Slot 0, read next, was never saved to, so its second entry is an empty string.
  EXPECT_EQ(listed.size(), 5);
  // Another slot keeps its own list.
  EXPECT_EQ(WorkFiles(store, 0, u"/app/"_s)[1], QString());
  // A blank name is not saved, so the head of slot 2 stays files[6].
  SaveLastFiles(store, 2, u"  "_s);
  EXPECT_EQ(WorkFiles(store, 2, u"/app/"_s)[0], files[6]);
}

TEST(WindowPlacement, OnlyPositiveValuesCount) {
  QTemporaryDir dir;
  foundation::SettingsStore store(dir.path());
  EXPECT_FALSE(ReadWindowPlacement(store).left.has_value());
  WriteWindowPlacement(store, QRect(10, 20, 800, 600));
  // A stored left of 0 reads back as no value, while the positive top, width and height are kept.
  store.Write(u"Kardo"_s, u"INTERNAL"_s, u"WindowLeft"_s, u"0"_s);
  const WindowPlacement p = ReadWindowPlacement(store);
  EXPECT_FALSE(p.left.has_value());
  EXPECT_EQ(p.top, 20);
  EXPECT_EQ(p.width, 800);
  EXPECT_EQ(p.height, 600);
}

}  // namespace
}  // namespace kardo::viewer
