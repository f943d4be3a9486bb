// The commlink tool run as an engineer runs it, against the devsim program
// started on a free loopback port, with its own configuration folder.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "commlink/server.h"

namespace {

using namespace Qt::StringLiterals;

// exit_code stays -1 when the tool did not finish within the wait or crashed.
struct CliResult {
  int exit_code = -1;
  QString out;
  QString err;
};

class CommlinkCli : public ::testing::Test {
 protected:
  // Port 0 lets devsim pick a free port, which it prints. Its output is polled up to 100 times,
  // 100 ms each, until the listening line appears.
  void SetUp() override {
    sim_.start(QStringLiteral(DEVSIM),
               {u"--port"_s, u"0"_s, u"--device"_s, u"AA:ver=2.5,name=Nord,days=0.1"_s});
    ASSERT_TRUE(sim_.waitForStarted(10000));
    static const QRegularExpression kListening(u"listening on 127\\.0\\.0\\.1:(\\d+)"_s);
    QString said;
    for (int i = 0; i < 100 && !kListening.match(said).hasMatch(); ++i) {
      sim_.waitForReadyRead(100);
      said += QString::fromUtf8(sim_.readAllStandardOutput());
    }
    const QRegularExpressionMatch m = kListening.match(said);
    ASSERT_TRUE(m.hasMatch()) << said.toStdString();
    port_ = m.captured(1);
  }
  // terminate asks devsim to stop, and kill follows if it has not ended within five seconds.
  void TearDown() override {
    sim_.terminate();
    if (!sim_.waitForFinished(5000)) sim_.kill();
    sim_.waitForFinished(5000);
  }

  void WriteList(const QByteArray& text) {
    QFile f(dir_.path() + u"/cmmconn.dat"_s);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }

  // MEVANA_CONFIG_DIR points the tool at this test's folder, so it reads only the connection list
  // written here.
  CliResult Cli(const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"MEVANA_CONFIG_DIR"_s, dir_.path());
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(COMMLINK_CLI), args);
    CliResult r;
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) return r;
    r.exit_code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
  }

  QTemporaryDir dir_;
  QProcess sim_;
  QString port_;
};

TEST_F(CommlinkCli, ListsConnectionsAndWarnsAboutBadLines) {
  CliResult r = Cli({u"list"_s});
  // Without cmmconn.dat the tool exits with 1 and names the file.
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.contains(u"cmmconn.dat"_s)) << r.err.toStdString();

  WriteList("TCP;127.0.0.1;" + port_.toLatin1() +
            ";Sim;;;simulator\r\nWHAT;x;1;Odd\r\nSERIAL;/dev/ttyS9;;Modem;9600;;;0301234\r\n");
  r = Cli({u"list"_s});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, u"Sim\ttcp\t127.0.0.1:"_s + port_ +
                       u"\tsimulator\nModem\tdial-up\t/dev/ttyS9 @9600 dial 0301234\n"_s);
  EXPECT_TRUE(r.err.contains(u"line 2"_s)) << r.err.toStdString();
}

TEST_F(CommlinkCli, ProbesAndSendsAndFailsLoudly) {
  WriteList("TCP;127.0.0.1;" + port_.toLatin1() + ";Sim\r\n");
  // The connection name is matched without regard to case.
  CliResult r = Cli({u"probe"_s, u"SIM"_s});
  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
  EXPECT_EQ(r.out, u"Sim: a device answers\n"_s);

  r = Cli({u"send"_s, u"Sim"_s, u"AA:,VER@|-,dr, !"_s});
  EXPECT_EQ(r.exit_code, 0) << r.err.toStdString();
  // 2.5 is the version devsim was started with.
  EXPECT_EQ(r.out, u"2.5\n"_s);

  // Nobody answers at "ZZ:": the component's text, after the timeout given.
  r = Cli({u"send"_s, u"Sim"_s, u"ZZ:,VER"_s, u"--timeout"_s, u"1"_s});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_EQ(r.out, QString());
  EXPECT_EQ(r.err, u"commlink: <<No reply from the device>>\n"_s);

  r = Cli({u"probe"_s, u"Elsewhere"_s});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.err.contains(u"Elsewhere"_s)) << r.err.toStdString();

  // Missing arguments and a non-numeric --tries both give exit code 2.
  EXPECT_EQ(Cli({u"send"_s, u"Sim"_s}).exit_code, 2);
  EXPECT_EQ(Cli({u"probe"_s, u"Sim"_s, u"--tries"_s, u"x"_s}).exit_code, 2);
}

// A commlink::Server on the same folder sees the request once: the first check is true and the
// second false.
TEST_F(CommlinkCli, TerminateAppsReachesEveryClient) {
  commlink::Server client(dir_.path());
  EXPECT_EQ(Cli({u"terminate-apps"_s}).exit_code, 0);
  EXPECT_TRUE(client.CTerminateApps());
  EXPECT_FALSE(client.CTerminateApps());
}

}  // namespace
