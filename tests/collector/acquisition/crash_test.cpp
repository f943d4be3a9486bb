// Updates killed at random moments: after each kill, the file holds at most
// a torn last line and no record twice; after the next update it passes the
// file test and holds exactly the device's recorder.

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>

#include "collector/acquisition/data_file.h"
#include "foundation/device_header_query.h"
#include "recorder/record_line_check.h"
#include "tests/collector/acquisition/acquisition_fixture.h"

namespace collector::acquisition {
namespace {

using namespace Qt::StringLiterals;

constexpr int kKillsPerDevice = 25;

class CrashTest : public testing::AcquisitionTest {
 protected:
  // Starts the update in its own process; `kill_after_ms` < 0 lets it end.
  void RunUpdate(const QString& address, int kill_after_ms) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"MEVANA_CONFIG_DIR"_s, store_.folder());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(MEVANA_TEST_HELPER),
            {u"--connection"_s, u"Simulator"_s, u"--address"_s, address, u"--file"_s, path_,
             u"--header-mode"_s, u"1"_s, u"--app-path"_s, dir_.path()});
    ASSERT_TRUE(p.waitForStarted());
    if (kill_after_ms >= 0 && !p.waitForFinished(kill_after_ms)) {
      p.kill();  // SIGKILL
      ASSERT_TRUE(p.waitForFinished(60000));
      return;
    }
    ASSERT_TRUE(p.state() == QProcess::NotRunning || p.waitForFinished(60000));
    if (kill_after_ms < 0) {
      ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
  }

  // What a kill may leave: no file, an empty one, or a header, complete
  // accepted records in rising time order, and perhaps a torn last line.
  void ExpectAtMostATornLastLine() {
    const QByteArray bytes = Read(path_);
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() <= 2) return;  // nothing or a header line
    lines.removeFirst();
    lines.removeLast();  // a torn line, or the empty rest after the last LF
    std::string previous;
    for (const QByteArray& with_cr : lines) {
      ASSERT_TRUE(with_cr.endsWith('\r'));
      const std::string line = with_cr.chopped(1).toStdString();
      ASSERT_EQ(recorder::CheckRecordLine(line, false), "") << line;
      const std::string time =
          line.substr(6, 2) + line.substr(3, 2) + line.substr(0, 2) + line.substr(8, 9);
      ASSERT_LT(previous, time) << "a record twice or out of order";
      previous = time;
    }
  }

  // A file as an earlier update may have left it.
  void Prepare(QRandomGenerator& random, const std::vector<std::string>& complete) {
    QFile::remove(path_);
    const int kind = static_cast<int>(random.bounded(4));
    if (kind == 0) return;  // a new file
    const auto keep = static_cast<std::size_t>(random.bounded(static_cast<int>(complete.size())));
    std::string bytes;
    for (std::size_t i = 0; i <= keep; ++i)
      bytes += (i == 0 && kind == 3 ? "id=0;name=Replaced;typ=TRQ-N" : complete[i]) + "\r\n";
    if (kind == 2 && keep + 1 < complete.size()) {
      bytes += complete[keep + 1].substr(0, random.bounded(1, 531));
    }
    Write(path_, QByteArray::fromStdString(bytes));
  }

  QString path_ = DataPath(u"crash.kdt"_s);
};

TEST_F(CrashTest, KilledUpdatesLoseAndDoubleNothing) {
  Start({"AA:ver=2.5,days=0.5,seed=21,delay=5", "BA:ver=1.3,days=0.5,seed=22,delay=5"});
  const quint32 seed = QRandomGenerator::global()->generate();
  QRandomGenerator random(seed);
  SCOPED_TRACE("seed " + std::to_string(seed));
  state_.headerMode = kHeaderOverwrite;
  log_.switches().unattended = true;

  for (const QString& address : {u"AA"_s, u"BA"_s}) {
    bool old = false;
    std::vector<std::string> complete = DeviceLines(address.toStdString());
    complete.insert(complete.begin(),
                    foundation::ReadDeviceHeader(ecl_, log_, address + u':', old).toStdString());
    // How long a whole creation takes, to kill within it.
    QFile::remove(path_);
    QElapsedTimer clock;
    clock.start();
    RunUpdate(address, -1);
    const int whole_ms = static_cast<int>(clock.elapsed());
    ASSERT_EQ(Lines(path_), complete);

    for (int kill = 0; kill < kKillsPerDevice; ++kill) {
      SCOPED_TRACE(address.toStdString() + " kill " + std::to_string(kill));
      Prepare(random, complete);
      RunUpdate(address, static_cast<int>(random.bounded(whole_ms + whole_ms / 5 + 1)));
      ExpectAtMostATornLastLine();
      ASSERT_TRUE(UpdateDataFile(ctx_, path_, address));
      EXPECT_EQ(TestDataFile(ctx_, path_, 0), QString());
      ASSERT_EQ(Lines(path_), complete);
    }
  }
}

}  // namespace
}  // namespace collector::acquisition
