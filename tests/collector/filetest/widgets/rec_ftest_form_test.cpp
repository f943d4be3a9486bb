/*
 * Drives the file test form the way a user would, through its named child widgets. A scripted host
 * stands in for dialogs and message boxes, and a temporary folder holds the config, the record
 * files and the report. Each test builds a fresh Fixture, fills line edits and radio buttons, and
 * clicks buttons with QTest. It then checks the written report, the log box, the messages the host
 * recorded and the files on disk.
 */
#include "collector/filetest/widgets/rec_ftest_form.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "collector/filetest/repair.h"
#include "foundation/log_file.h"
#include "foundation/paths.h"
#include "tests/collector/filetest/test_files.h"
#include "tests/foundation/scripted_host.h"

namespace collector::filetest::widgets {
namespace {

using namespace Qt::StringLiterals;
using collector::filetest::testing::Join;
using collector::filetest::testing::LateStamp;
using collector::filetest::testing::Line;
using collector::filetest::testing::TempFolder;

// Converts a filesystem path into the QString form that the line edits and settings take.
QString Q(const std::filesystem::path& p) {
  return QString::fromStdString(p.string());
}

// Members are built in declaration order, so dir exists before store and settings take paths
// inside it. The form is made last, in the body, after the language and host are set, so its
// captions and dialogs use them.
struct Fixture {
  explicit Fixture(bool english = true)
      : store(Q(dir / "config")), settings(store, u"Collector"_s, Q(dir.path()) + u'/') {
    settings.set_language_english(english);
    settings.set_host(&host);
    form = std::make_unique<RecFTestForm>(settings);
  }
  // Looks a control up by object name. A missing one fails the test with its name but still
  // returns null, so a call made through it right after would crash.
  template <typename W>
  W* Control(const char* name) const {
    W* w = form->findChild<W*>(QLatin1StringView(name));
    EXPECT_NE(w, nullptr) << name;
    return w;
  }
  void Click(const char* button) const {
    QTest::mouseClick(Control<QPushButton>(button), Qt::LeftButton);
  }
  // The log box gives plain text with "\n" line ends, while the kept activity log uses "\r\n"; the
  // tests convert before comparing.
  QString Log() const { return Control<QPlainTextEdit>("TextLog")->toPlainText(); }

  TempFolder dir;
  foundation::SettingsStore store;
  foundation::testing::ScriptedHost host;
  foundation::AppSettings settings;
  std::unique_ptr<RecFTestForm> form;
};

TEST(RecFTestForm, TestRunWritesTheReportAndShowsTheFindings) {
  Fixture f;
  EXPECT_EQ(f.form->windowTitle(), u"RecFTest V1.05 - Test and Repair of Kardo Recorder Files"_s);
  const auto file =
      f.dir.Write("st.kdt", Join({testing::kHeader, Line(1), LateStamp(Line(2)), Line(3)}));
  f.Control<QRadioButton>("OptionFileList")->setChecked(true);
  // The path is padded with blanks, so the run only finds the file if the form trims the file list
  // entry.
  f.Control<QLineEdit>("TextEntry2")->setText(u"  "_s + Q(file) + u"  "_s);
  const auto output = f.dir / "out.txt";
  f.Control<QLineEdit>("TextOutput")->setText(Q(output));

  f.Click("CommandTest");

  const auto report = testing::SplitLines(TempFolder::Read(output));
  ASSERT_EQ(report.size(), 10u);
  // Compares only the prefix: "Testing File " is 13 characters, followed by the full path.
  EXPECT_EQ(report[1].substr(0, 13 + file.string().size()), "Testing File " + file.string());
  EXPECT_EQ(report[9], "Ready, 1 files processed, 1 with inner/outer timestamp differences");
  // The log box shows the lines the run wrote, and the kept text matches it.
  EXPECT_EQ(f.Log(),
            QString::fromLatin1(f.form->activity_log().text()).replace(u"\r\n"_s, u"\n"_s));
  // The log box ends with the same closing line as the report.
  EXPECT_TRUE(f.Log().endsWith(QString::fromStdString(report[9])));
  // Exactly one message box is shown after the run: the hint that repair can adjust the differing
  // time stamps.
  ASSERT_EQ(f.host.messages.size(), 1);
  EXPECT_EQ(f.host.messages[0],
            u"1 File(s) found with inner/outer timestamp differences.\n"
            "\"REPAIR\" can be used directly for timestamp modification."_s);
}

TEST(RecFTestForm, AbortAndCloseDuringARun) {
  Fixture f;
  std::vector<std::string> lines{testing::kHeader};
  // Two files of 250 lines each keep the run going long enough for the host's event hook to fire
  // while it is still running.
  for (int i = 0; i < 250; ++i)
    lines.push_back(Line(i));
  f.dir.Write("a.kdt", Join(lines));
  f.dir.Write("b.kdt", Join(lines));
  f.Control<QLineEdit>("TextEntry0")->setText(Q(f.dir.path()));
  f.Control<QLineEdit>("TextOutput")->setText(Q(f.dir / "out.txt"));
  QStringList captions;
  bool closed = true;
  // Each time the hook fires, it records the Exit button's caption and tries to close the form.
  f.host.on_events = [&] {
    captions << f.Control<QPushButton>("CommandExit")->text();
    closed = f.form->close();  // refused while running; counts as an abort
  };

  f.Click("CommandTest");

  // A single "&ABORT" caption means the hook fired once, during the run, and the first close
  // attempt ended the run.
  EXPECT_EQ(captions, QStringList{u"&ABORT"_s});
  EXPECT_FALSE(closed);
  EXPECT_TRUE(f.Log().endsWith(u"\nTerminated by user"_s)) << f.Log().toStdString();
  // After the abort, the Exit caption and the Test button are restored, and no summary message
  // appears.
  EXPECT_EQ(f.Control<QPushButton>("CommandExit")->text(), u"E&XIT"_s);
  EXPECT_TRUE(f.Control<QPushButton>("CommandTest")->isEnabled());
  EXPECT_TRUE(f.host.messages.isEmpty());
}

TEST(RecFTestForm, RepairWithTheOutputFileAsksFirst) {
  Fixture f;
  const std::string damaged = Join({testing::kHeader, Line(1), LateStamp(Line(2)), Line(3)});
  const auto file = f.dir.Write("st.kdt", damaged);
  f.Control<QLineEdit>("TextEntry0")->setText(Q(f.dir.path()));
  const auto output = f.dir / "out.txt";
  f.Control<QLineEdit>("TextOutput")->setText(Q(output));
  f.Click("CommandTest");

  // The output file, whatever the letter case: the strong warning.
  const QString shouted = Q(f.dir.path()) + u"/OUT.TXT"_s;
  // The output file named in upper case still draws the strong warning, and answering Cancel
  // leaves the record file untouched.
  f.host.chosen_file = shouted;
  f.host.answers = {foundation::Answer::kCancel};
  f.Click("CommandRepair");
  EXPECT_EQ(f.host.titles.last(), u"Repairing"_s);
  EXPECT_EQ(
      f.host.messages.last(),
      u"WARNING: Proceed repairing with command file = output file "_s + shouted +
          u" ?\nIF USING AUTOMATIC GENERATED FILE THEN ALL FAULTY RECORDS WILL BE DELETED !"_s);
  EXPECT_EQ(TempFolder::Read(file), damaged);

  f.host.chosen_file = Q(output);
  f.host.answers = {foundation::Answer::kOk};
  // The input answers the time stamp prompt with "2", padded with a blank; the form offers "1" as
  // its default.
  f.host.inputs = {u" 2"_s};
  f.Click("CommandRepair");
  EXPECT_EQ(f.host.last_request.title, u"Select Repair Command File"_s);
  EXPECT_EQ(f.host.defaults.last(), u"1"_s);
  EXPECT_TRUE(
      f.host.prompts.last().startsWith(u"How to process different inner and outer timestamps ?"_s));
  // The repaired file equals the lines before LateStamp shifted one of them, so the late readable
  // stamp was rewritten to match its record.
  EXPECT_EQ(TempFolder::Read(file), Join({testing::kHeader, Line(1), Line(2), Line(3)}));
  EXPECT_TRUE(f.Log().endsWith(u"OK\nReady, 1 File(s) repaired"_s)) << f.Log().toStdString();
}

TEST(RecFTestForm, HelpAndCaptionsInBothLanguages) {
  Fixture english;
  english.store.Write(u"Kardo"_s, u"COLLECTOR"_s, u"SupportAddress"_s, u"help@example.org"_s);
  english.Click("CommandHelp");
  for (const QString& part :
       {u"RecFTest V1.05 - Test and Repair"_s, u"REPAIRING OF RECORDER FILES"_s,
        u"ADJUSTMENT OF DIFFERENT INNER AND OUTER TIMESTAMPS"_s, u"help@example.org"_s,
        u"\"<ERR..\""_s, u"\"<OK!..\""_s, u"REP.."_s}) {
    EXPECT_TRUE(english.Log().contains(part)) << part.toStdString();
  }
  // The help text goes to the log box the same way a run's lines do, and it matches the kept
  // activity log once line ends are converted.
  EXPECT_EQ(english.Log(),
            QString::fromLatin1(english.form->activity_log().text()).replace(u"\r\n"_s, u"\n"_s));

  // With English turned off, the title, captions and help text are German.
  Fixture german(false);
  EXPECT_EQ(german.form->windowTitle(),
            u"RecFTest V1.05 - Test und Reparatur von Kardo Schreiberdateien"_s);
  EXPECT_EQ(german.Control<QPushButton>("CommandExit")->text(), u"&BEENDEN"_s);
  EXPECT_EQ(german.Control<QRadioButton>("OptionPathList")->text(), u"&Pfad-Liste:"_s);
  german.Click("CommandHelp");
  EXPECT_TRUE(german.Log().contains(u"ÄUSSERER ZEITSTEMPEL"_s));
}

}  // namespace
}  // namespace collector::filetest::widgets
