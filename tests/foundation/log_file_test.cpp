/*
 * Tests the log: each line is stamped and goes to the file as Latin-1 with CRLF endings and to a
 * screen view, where screen-only lines use "; " instead of ": " and the oldest text is dropped
 * past a limit. It also checks per-event switches stored under COLLECTOR, reports that become
 * boxes or log lines when running unattended, and shortening of a large file. A helper process
 * shows that the file survives a failed or interrupted shortening. The fixture fixes the clock, so
 * each stamp is predictable and can be rebuilt by Stamp().
 */
#include "foundation/log_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "tests/foundation/test_support.h"

namespace foundation {
namespace {

using namespace Qt::StringLiterals;
using testing::ScriptedHost;

// An in-memory LogView. LogFile trims and appends only through Length, RemoveFirst and Append.
class TextView : public LogView {
 public:
  qsizetype Length() const override { return text.size(); }
  void RemoveFirst(qsizetype count) override { text.remove(0, count); }
  void Append(const QString& t) override { text += t; }
  QString text;
};

struct LogFixture {
  LogFixture() : store(dir.path() + u"/config"_s), settings(store, u"Collector"_s, dir.path()) {
    settings.set_host(&host);
    settings.InitSettings([](const QString&, const QString&) {});
    log.set_view(&view);
    log.set_clock([] { return QDateTime(QDate(2024, 3, 9), QTime(7, 5, 3)); });
  }
  QByteArray FileBytes() const {
    QFile f(log.path());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QString Stamp() const {
    return QDate(2024, 3, 9).toString(settings.date_formats().date_format) + u" 07:05:03"_s;
  }
  void WriteLog(const QByteArray& bytes) const {
    QFile f(log.path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }

  QTemporaryDir dir;
  SettingsStore store;
  ScriptedHost host;
  AppSettings settings;
  LogFile log{settings};
  TextView view;
};

// The log file is named after the application in the settings. Screen entries are joined by "\n"
// with no trailing newline, and the line written with true reaches only the screen.
TEST(LogFile, LinesGoToFileAndScreen) {
  LogFixture f;
  EXPECT_EQ(f.log.path(), f.settings.app_path() + u"Collector.log"_s);
  f.log.WriteLogLine(u"Update performed: Gerät 5"_s);
  f.log.WriteLogLine(u"screen only"_s, true);
  f.log.WriteLogLine(u"second"_s);
  const QString stamp = f.Stamp();
  EXPECT_EQ(f.FileBytes(),
            (stamp + u": Update performed: Gerät 5\r\n"_s + stamp + u": second\r\n"_s).toLatin1());
  EXPECT_EQ(f.view.text, stamp + u": Update performed: Gerät 5\n"_s + stamp + u"; screen only\n"_s +
                             stamp + u": second"_s);
}

// Tracing with L = kScreenLogLimit and S = stamp length: the first write adds 1+S+3 characters
// with no drop, since L is not above the limit. The second write drops kScreenLogDrop characters,
// leaving L - kScreenLogDrop plus both entries.
TEST(LogFile, ScreenLogDropsItsOldestText) {
  LogFixture f;
  f.view.text = QString(kScreenLogLimit, u'x');
  f.log.WriteLogLine(u"a"_s, true);
  EXPECT_EQ(f.view.text.size(), kScreenLogLimit + 1 + f.Stamp().size() + 3);
  f.log.WriteLogLine(u"b"_s, true);  // now above the limit
  EXPECT_EQ(f.view.text.size(), kScreenLogLimit - kScreenLogDrop + 2 * (1 + f.Stamp().size() + 3));
  EXPECT_TRUE(f.view.text.endsWith(u"; b"_s));
}

// By default events 1 to 3 are off, 4 to 6 are on, and unknown events are off. no_log disables an
// event only when the second argument is true. A stored "0" turns event 4 off, an out-of-range
// value clears the stored value back to the default, and non-numeric text reads as off.
TEST(LogFile, EventSwitches) {
  LogFixture f;
  for (int e = 1; e <= 3; ++e)
    EXPECT_FALSE(f.log.LogEventEnabled(e, false)) << e;
  for (int e = 4; e <= 6; ++e)
    EXPECT_TRUE(f.log.LogEventEnabled(e, false)) << e;
  EXPECT_FALSE(f.log.LogEventEnabled(99, false));

  f.log.SetLogEvent(1, 1);
  EXPECT_TRUE(f.log.LogEventEnabled(1, true));
  f.log.switches().no_log = true;
  EXPECT_FALSE(f.log.LogEventEnabled(1, true));
  EXPECT_TRUE(f.log.LogEventEnabled(1, false));
  f.log.switches().no_log = false;

  // Event 4 off: the update result stays on screen with "; " and is not in the file.
  f.log.SetLogEvent(kLogUpdateResult, 0);
  EXPECT_EQ(f.store.Read(u"Kardo"_s, u"COLLECTOR"_s, u"LogEvent4"_s), u"0"_s);
  f.log.WriteLogLine(u"Update performed"_s, !f.log.LogEventEnabled(kLogUpdateResult, true));
  EXPECT_TRUE(f.FileBytes().isEmpty());
  EXPECT_EQ(f.view.text, f.Stamp() + u"; Update performed"_s);

  f.log.SetLogEvent(kLogUpdateResult, -9);  // back to the default
  EXPECT_EQ(f.store.Read(u"Kardo"_s, u"COLLECTOR"_s, u"LogEvent4"_s, u"?"_s), u""_s);
  EXPECT_TRUE(f.log.LogEventEnabled(kLogUpdateResult, true));
  f.store.Write(u"Kardo"_s, u"COLLECTOR"_s, u"LogEvent5"_s, u"off"_s);
  EXPECT_FALSE(f.log.LogEventEnabled(kLogTimeSync, false));
}

// With a user present, the full text goes to a box, nothing is logged, and the box's answer is
// returned. When unattended, no box appears, Ok comes back, and only the first line is logged
// behind the indented title. With an empty title every line is logged, split at LF or CRLF. In the
// last call the fifth argument suppresses both the log line and the box.
TEST(LogFile, ReportsAreBoxesOrLogLines) {
  LogFixture f;
  f.host.answers = {Answer::kCancel};
  EXPECT_EQ(f.log.ReportMessage(u"first\r\nsecond"_s, Buttons::kOkCancel, Icon::kQuestion,
                                u"Error"_s, false, true, false),
            Answer::kCancel);
  EXPECT_EQ(f.host.messages, QStringList{u"first\r\nsecond"_s});
  EXPECT_TRUE(f.FileBytes().isEmpty());

  f.log.switches().unattended = true;
  EXPECT_EQ(f.log.ReportMessage(u"first\r\nsecond"_s, Buttons::kOk, Icon::kCritical, u"Error"_s,
                                false, true, false),
            Answer::kOk);
  EXPECT_EQ(f.FileBytes(), (f.Stamp() + u":   Error: first\r\n"_s).toLatin1());

  f.WriteLog({});
  f.log.ReportMessage(u"a\nb\r\nc"_s, Buttons::kYesNo, Icon::kNone, u""_s, false, false, true);
  const QString s = f.Stamp();
  EXPECT_EQ(f.FileBytes(), (s + u": a\r\n"_s + s + u": b\r\n"_s + s + u": c\r\n"_s).toLatin1());
  f.WriteLog({});
  f.log.ReportMessage(u"quiet"_s, Buttons::kOk, Icon::kNone, u"t"_s, true, false, true);
  EXPECT_TRUE(f.FileBytes().isEmpty());
  EXPECT_EQ(f.host.messages.size(), 1);
}

// Numbered lines of `width` bytes each (CR LF included) up to `total` bytes.
QByteArray NumberedLog(qint64 total, int width) {
  QByteArray log;
  for (int n = 0; log.size() < total; ++n) {
    QByteArray line = QByteArray::number(n).rightJustified(8, '0');
    line += QByteArray(width - 10, '.') + "\r\n";
    log += line;
  }
  log.truncate(total);
  return log;
}

// 499999 bytes is left as it is. At 600000 bytes the log is cut to the lines from 225000 on,
// behind a marker line that carries the stamp.
TEST(LogFile, ShortenKeepsTheLastLines) {
  LogFixture f;
  f.WriteLog(NumberedLog(499999, 100));
  EXPECT_FALSE(f.log.ShortenLog());
  EXPECT_EQ(f.FileBytes().size(), 499999);

  const QByteArray full = NumberedLog(600000, 100);
  f.WriteLog(full);
  EXPECT_TRUE(f.log.ShortenLog());
  const QByteArray shortened = f.FileBytes();
  const QByteArray marker =
      "----- LOG-DATEI GEK\xDCRZT UM 125000 BYTES: " + f.Stamp().toLatin1() + " -----\r\n";
  ASSERT_TRUE(shortened.startsWith(marker));
  // K = 225000: the line of bytes 224900..224999 ends exactly at K and goes;
  // the first kept line starts at 225000.
  EXPECT_EQ(shortened.mid(marker.size()), full.mid(225000));

  // A line that straddles K is kept whole.
  const QByteArray odd = NumberedLog(600000, 70);
  f.WriteLog(odd);
  ASSERT_TRUE(f.log.ShortenLog());
  const qsizetype start = odd.lastIndexOf('\n', 225000 - 1) + 1;
  EXPECT_EQ(f.FileBytes().mid(marker.size()), odd.mid(start));
  EXPECT_LT(start, 225000);

  // A log without any line end is kept as it is, behind the marker.
  f.WriteLog(QByteArray(510000, 'z'));
  ASSERT_TRUE(f.log.ShortenLog());
  EXPECT_EQ(f.FileBytes().size(), marker.size() + 510000);
}

#ifdef Q_OS_UNIX
// The work file cannot be written, or the process dies while writing it:
// the old log stays whole and no work file is left in its place.
TEST(LogFile, ShortenNeverLosesTheLog) {
  // The helper is run with a die flag. With "0" it must exit with code 3, and with "1" it must
  // crash. Either way the log bytes must stay exactly as written.
  LogFixture f;
  const QByteArray full = NumberedLog(600000, 100);
  for (const char* die : {"0", "1"}) {
    f.WriteLog(full);
    const testing::HelperResult r =
        testing::RunHelper({u"shorten"_s, f.dir.path(), u"100000"_s, QString::fromLatin1(die)});
    if (die[0] == '1') {
      EXPECT_TRUE(r.crashed);
    } else {
      EXPECT_EQ(r.exit_code, 3);
    }
    EXPECT_EQ(f.FileBytes(), full) << die;
  }
}
#endif

// ShowLog returns false and beeps once.
TEST(LogFile, ShowLog) {
  LogFixture f;
  EXPECT_FALSE(f.log.ShowLog());
  EXPECT_EQ(f.host.beeps, 1);
}

}  // namespace
}  // namespace foundation
