// The simulator on a serial line: its own pty, a socat pty pair, and the
// emulated modem on the pty.

#include <gtest/gtest.h>
#include <signal.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include "devsim/server/server_thread.h"
#include "test_client.h"

namespace devsim::server {
namespace {

using testing::Answer;
using testing::TtyTransport;

class SerialTest : public ::testing::Test {
 protected:
  void Start(ServerOptions options) {
    if (options.devices.empty()) options.devices = {"AA:days=0.1"};
    options.tcp = false;
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
  }
  QString Link() const { return dir_.filePath("tty"); }

  QTemporaryDir dir_;
  ServerThread sim_;
};

TEST_F(SerialTest, PtyCarriesFramedTraffic) {
  ServerOptions options;
  options.pty_link = Link();
  Start(options);
  EXPECT_EQ(sim_.serial_path(), Link());
  {
    TtyTransport line(Link().toStdString());
    ASSERT_TRUE(line.open());
    EXPECT_EQ(testing::Ask(line, "1,1,+,!").text, "2");
    EXPECT_EQ(testing::Ask(line, "AA:,dirn_").text, "AA:Station AA");
  }
  // The PC may close and open the line again.
  TtyTransport again(Link().toStdString());
  EXPECT_EQ(testing::Ask(again, "AA:RecACT-?,!").text, "1");
  sim_.Stop();
  EXPECT_FALSE(QFileInfo(Link()).isSymLink());  // the link goes with the simulator
}

TEST_F(SerialTest, RefusesToReplaceAFileThatIsNotALink) {
  QFile file(Link());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  ServerOptions options;
  options.pty_link = Link();
  options.tcp = false;
  std::string error;
  EXPECT_FALSE(sim_.Start(options, &error));
  EXPECT_NE(error.find("not a link"), std::string::npos);
  EXPECT_TRUE(QFileInfo(Link()).isFile());
}

TEST_F(SerialTest, ModemDialsCarriesFramesAndHangsUp) {
  ServerOptions options;
  options.pty_link = Link();
  options.modem_numbers = {"0711 555"};
  options.guard_ms = 100;
  Start(options);
  TtyTransport line(Link().toStdString());
  ASSERT_TRUE(line.open());
  line.Write("AT\r");
  EXPECT_NE(line.ReadUntil("OK\r\n", 3000).find("OK"), std::string::npos);
  line.Write("ATE0\r");
  line.ReadUntil("OK\r\n", 3000);
  // Frames before the connection go nowhere.
  EXPECT_EQ(testing::Ask(line, "1,1,+,!", 200).kind, Answer::kTimeout);
  line.Write("ATDT999\r");
  EXPECT_EQ(line.ReadUntil("NO CARRIER\r\n", 3000), "\r\nNO CARRIER\r\n");
  line.Write("ATDT0711555\r");
  EXPECT_EQ(line.ReadUntil("CONNECT 9600\r\n", 3000), "\r\nCONNECT 9600\r\n");
  EXPECT_EQ(testing::Ask(line, "1,1,+,!").text, "2");
  EXPECT_EQ(testing::Ask(line, "AA:,dirn_").text, "AA:Station AA");

  // Escape with guard times, then hang up.
  QThread::msleep(200);
  line.Write("+++");
  EXPECT_EQ(line.ReadUntil("OK\r\n", 3000), "\r\nOK\r\n");
  line.Write("ATH\r");
  EXPECT_EQ(line.ReadUntil("OK\r\n", 3000), "\r\nOK\r\n");
  EXPECT_EQ(testing::Ask(line, "1,1,+,!", 200).kind, Answer::kTimeout);

  // A connection that drops mid-reply ends with NO CARRIER.
  line.Write("ATD0711555\r");
  line.ReadUntil("CONNECT 9600\r\n", 3000);
  EXPECT_EQ(sim_.Control("serial drop=1"), "OK");
  line.Write(commlink::frame::EncodeFrame("AA:,dirn_"));
  EXPECT_NE(line.ReadUntil("NO CARRIER\r\n", 3000).find("\r\nNO CARRIER\r\n"), std::string::npos);
  line.Write("AT\r");
  EXPECT_EQ(line.ReadUntil("OK\r\n", 3000), "\r\nOK\r\n");
}

// The way the communication component's serial tests run: socat makes a
// pty pair, the simulator serves one end, the PC opens the other.
TEST_F(SerialTest, ServesOneEndOfASocatPair) {
  const QString socat = QStandardPaths::findExecutable("socat");
  ASSERT_FALSE(socat.isEmpty()) << "socat is installed by scripts/setup.sh";
  const QString a = dir_.filePath("a"), b = dir_.filePath("b");
  QProcess pair;
  pair.start(socat, {"pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
  ASSERT_TRUE(pair.waitForStarted(5000));
  for (int i = 0; i < 100 && !(QFileInfo::exists(a) && QFileInfo::exists(b)); ++i)
    QThread::msleep(20);
  ServerOptions options;
  options.tty_path = a;
  Start(options);
  TtyTransport line(b.toStdString());
  ASSERT_TRUE(line.open());
  EXPECT_EQ(testing::Ask(line, "1,1,+,!").text, "2");
  EXPECT_EQ(testing::Ask(line, "AA:,VER@|-,dr, !").text, "2.5");
  sim_.Stop();
  pair.terminate();
  pair.waitForFinished(5000);
}

}  // namespace
}  // namespace devsim::server
