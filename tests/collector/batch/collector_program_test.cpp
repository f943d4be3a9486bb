// The collector program itself, headless, against the simulator: a batch
// file that updates every device and unloads, -b with -e, and a second start
// that hands its command line to the one that runs, which ends on SIGTERM.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "devsim/server/server_thread.h"
#include "foundation/settings_store.h"
#include "tests/commlink/simulator_connection.h"

namespace {

using namespace Qt::StringLiterals;

// Fixture that starts the device simulator with two devices, builds a config and a runtime folder
// under a temporary folder, and prepares an environment in which the collector program, launched
// as a child process, reaches the simulator and writes its data files there.
class CollectorProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    devsim::server::ServerOptions options;
    // The group and name given here become the folder and file names checked later, e.g.
    // North/AA_Station 5.kdt for device AA.
    options.devices = {"AA:ver=2.5,name=Station 5,grp=North,days=0.1",
                       "BA:type=TRQ-NK,ver=1.3,name=Tank 3,grp=South,days=0.1"};
    std::string error;
    // An ASSERT in SetUp ends the test before any launch; `error` tells why the simulator did not
    // start.
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    const QString config = dir_.path() + u"/config"_s;
    const QString runtime = dir_.path() + u"/runtime"_s;
    ASSERT_TRUE(QDir().mkpath(config) && QDir().mkpath(runtime) && QDir().mkpath(data_));
    // The runtime folder is limited to its owner, the mode expected of an XDG_RUNTIME_DIR.
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    ASSERT_EQ(commlink::testing::WriteSimulatorConnection(config, sim_.port()), QString());
    foundation::SettingsStore store(config);
    // data_ ends with a slash, so data_ + "North/..." in the tests forms a valid path.
    store.Write(u"Kardo"_s, u"INTERNAL"_s, u"DataPath"_s, data_);
    store.Write(u"TKServer"_s, u"Misc"_s, u"language"_s, u"eng"_s);
    env_ = QProcessEnvironment::systemEnvironment();
    env_.insert(u"MEVANA_CONFIG_DIR"_s, config);
    env_.insert(u"XDG_RUNTIME_DIR"_s, runtime);
    // Without DISPLAY the program has no X display to reach and must run headless.
    env_.remove(u"DISPLAY"_s);
  }

  // ASSERT_TRUE in this void helper returns only from Launch, so a caller goes on with a process
  // that never started and fails at its own checks.
  void Launch(QProcess& p, const QStringList& args) {
    p.setProcessEnvironment(env_);
    p.start(QStringLiteral(COLLECTOR_PROGRAM), args);
    ASSERT_TRUE(p.waitForStarted());
  }
  // Runs collector to its end; its standard output.
  QString RunToEnd(const QStringList& args, int expected_exit = 0) {
    QProcess p;
    Launch(p, args);
    // EXPECT rather than ASSERT, so the output gathered so far is still returned and shown by the
    // checks below after a 60 s timeout.
    EXPECT_TRUE(p.waitForFinished(60000));
    const QString out = QString::fromLocal8Bit(p.readAllStandardOutput());
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), expected_exit) << out.toStdString();
    return out;
  }
  // Polls at most 200 times with 100 ms waits, about 20 s in all; `out` keeps what earlier calls
  // read, so a later call also finds text that arrived before it.
  static bool WaitForOutput(QProcess& p, QString& out, const QString& part) {
    for (int i = 0; i < 200 && !out.contains(part); ++i) {
      p.waitForReadyRead(100);
      out += QString::fromLocal8Bit(p.readAllStandardOutput());
    }
    return out.contains(part);
  }

  devsim::server::ServerThread sim_;
  QTemporaryDir dir_;
  QString data_ = dir_.path() + u"/data/"_s;
  QProcessEnvironment env_;
};

TEST_F(CollectorProgram, BatchFileAndAutomaticUpdateRunHeadless) {
  const QString batch = dir_.path() + u"/update.kdp"_s;
  QFile f(batch);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(
      "' every device of the simulator\r\nFE=0\r\nUPDATE Simulator\r\nCONCLOSE\r\nEND "
      "UNLOADED\r\n");
  f.close();
  // The second run below depends on the files this first run creates.
  QString out = RunToEnd({batch});
  EXPECT_TRUE(out.contains(u"Creation performed - AA: (Simulator) --> North/AA_Station 5.kdt"_s))
      << out.toStdString();
  EXPECT_TRUE(out.contains(u"Creation performed - BA: (Simulator) --> South/BA_Tank 3.kdt"_s));
  EXPECT_TRUE(out.contains(u"Program terminated: update.kdp"_s));
  EXPECT_TRUE(QFile::exists(data_ + u"North/AA_Station 5.kdt"_s));

  // The files from the first run already exist, so this run reports an update instead of a
  // creation.
  out = RunToEnd({u"-b"_s, u"-e"_s, u"-v"_s, u"Simulator"_s});
  EXPECT_TRUE(out.contains(u"Update performed - AA: (Simulator)"_s)) << out.toStdString();
  // -b without -e would wait for more; a connection that cannot be opened ends it.
  out = RunToEnd({u"-b1"_s, u"-v"_s, u"Nowhere"_s}, 1);
  EXPECT_TRUE(out.contains(u"(Nowhere) "_s)) << out.toStdString();
}

TEST_F(CollectorProgram, ASecondStartHandsOverAndSigtermEndsTheFirst) {
  QProcess first;
  Launch(first, {u":LOGENTRY first instance"_s});
  QString out;
  // Waiting for the first instance's own log line ensures it is already running before the second
  // one starts.
  ASSERT_TRUE(WaitForOutput(first, out, u"first instance"_s)) << out.toStdString();

  const QString second = RunToEnd({u":LOGENTRY handed over:BEEP"_s});
  EXPECT_TRUE(second.contains(u"handed over to the Collector that runs"_s)) << second.toStdString();
  // The handed-over LOGENTRY shows up in the first instance's output, not in the second's.
  EXPECT_TRUE(WaitForOutput(first, out, u": handed over"_s)) << out.toStdString();

  first.terminate();
  ASSERT_TRUE(first.waitForFinished(10000));
  EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
  // 128 + 15 = 143, the exit code that stands for ending on signal 15, SIGTERM.
  EXPECT_EQ(first.exitCode(), 128 + 15);
}

}  // namespace
