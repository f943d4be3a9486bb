// The component against the device simulator on every transport: loopback
// TCP, a socat pty pair opened as a real tty, and the emulated modem on such
// a pair. Each test starts its own simulator (a free port, or its own pty
// pair) and stops it.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "commlink/requests.h"
#include "commlink/server.h"
#include "devsim/server/server_thread.h"
#include "pty_pair.h"
#include "recorder_reader.h"

namespace commlink {
namespace {

using namespace Qt::StringLiterals;
using devsim::server::ServerOptions;

class SimulatorLink : public ::testing::Test {
 protected:
  void StartSim(ServerOptions options) {
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
  }

  // The simulator on one end of a socat pty pair, without TCP.
  void StartOnTty(ServerOptions options) {
    pty_ = std::make_unique<testing::PtyPair>();
    ASSERT_TRUE(pty_->ok()) << "socat is installed by scripts/setup.sh";
    options.tcp = false;
    options.tty_path = pty_->device_end();
    StartSim(options);
  }

  // One device behind a modem that answers "0301234".
  void StartModemSim() {
    ServerOptions options;
    options.devices = {"AA:ver=2.5,days=0.2"};
    options.modem_numbers = {"0301234"};
    StartOnTty(options);
    server_.set_english(true);
  }

  Connection Tcp(const QString& name, int baud = 0) const {
    Connection c;
    c.address = u"127.0.0.1"_s;
    c.port = sim_.port();
    c.name = name;
    c.baud = baud;
    return c;
  }

  Connection Tty(const QString& name, const QString& phone = {}) const {
    Connection c;
    c.kind = LinkKind::kSerial;
    c.address = pty_->pc_end();
    c.baud = 38400;
    c.name = name;
    c.phone = phone;
    return c;
  }

  // Writes the list and opens `name` from it.
  Handle Open(const QList<Connection>& list, const QString& name) {
    EXPECT_EQ(WriteConnectionFile(ConnectionFilePath(dir_.path()), list, true), QString());
    const OpenResult r = server_.COpen(2, name);
    EXPECT_TRUE(r.ok()) << r.description.toStdString();
    return r.handle;
  }

  QString Ask(Handle h, const QString& command, int tries = 1) {
    return Request(server_, h, command, tries, {});
  }

  // Reads the whole recorder of `address` as the acquisition does.
  std::vector<std::string> ReadAll(Handle h, const std::string& address, bool old_dialect) {
    std::string error;
    const auto lines = devsim::testing::ReadRecorder(
        [&](const std::string& request) {
          return Ask(h, QString::fromLatin1(request), 3).toLatin1().toStdString();
        },
        address, old_dialect, {}, nullptr, &error);
    EXPECT_EQ(error, "");
    return lines;
  }

  std::vector<std::string> DeviceLines(const std::string& address) {
    std::vector<std::string> lines;
    sim_.WithBus([&](devsim::Bus& bus) { lines = bus.Find(address)->RecordLines(); });
    return lines;
  }

  std::unique_ptr<testing::PtyPair> pty_;
  devsim::server::ServerThread sim_;
  QTemporaryDir dir_;
  Server server_{dir_.path()};
};

TEST_F(SimulatorLink, TcpCarriesProbeQueriesSearchAndWholeRecorders) {
  ServerOptions options;
  options.devices = {"AA:ver=2.5,name=Nord,grp=G1,days=0.5,seed=5",
                     "BA:ver=1.3,name=Sued,grp=G1,days=0.5,seed=6"};
  StartSim(options);
  const Handle h = Open({Tcp(u"Sim"_s)}, u"sim"_s);
  EXPECT_EQ(Ask(h, QString::fromLatin1(kProbeCommand)), u"2"_s);
  EXPECT_EQ(Ask(h, u"AA:,VER@|-,dr, !"_s), u"2.5"_s);
  const DeviceSearch search = SearchDevices(server_, h, {});
  ASSERT_EQ(search.devices.size(), 2) << search.error.toStdString();
  EXPECT_TRUE(search.devices[0].startsWith(u"AA:Nord"_s));
  EXPECT_TRUE(search.devices[1].startsWith(u"BA:Sued"_s));

  // Every byte value of the new dialect's byte form gets through the framing.
  const auto fresh = ReadAll(h, "AA:", false);
  EXPECT_EQ(fresh, DeviceLines("AA"));
  EXPECT_GT(fresh.size(), 10u);
  EXPECT_EQ(ReadAll(h, "BA:", true), DeviceLines("BA"));
}

TEST_F(SimulatorLink, ThrottledLineGetsTheTimeItsBytesNeed) {
  ServerOptions options;
  options.devices = {"AA:ver=2.5,days=0.5"};
  options.tcp_faults.baud = 9600;
  StartSim(options);
  // One request of four blocks takes about 2 s at 9600 baud: far beyond a
  // timeout of 1 s, but the line-rate allowance of a link known to run at
  // 9600 baud covers it.
  const std::string request = devsim::testing::ReadRequest("AA:", false, {}, {}, 4);
  const Handle h = Open({Tcp(u"Slow"_s, 9600), Tcp(u"Fast"_s)}, u"Slow"_s);
  server_.SetCTimeout(h, 1);
  const QString reply = Ask(h, QString::fromLatin1(request));
  EXPECT_FALSE(server_.CErrStatus(h));
  EXPECT_EQ(devsim::testing::SplitGroup(reply.toLatin1().toStdString(), true).lines.size(), 4u);

  // The same request where the link is taken for a fast one breaks off.
  const Handle fast = server_.COpen(2, u"Fast"_s).handle;
  server_.SetCTimeout(fast, 1);
  Ask(fast, QString::fromLatin1(request));
  EXPECT_TRUE(server_.CErrStatus(fast));
}

TEST_F(SimulatorLink, SocatPairAsARealTty) {
  ServerOptions options;
  options.devices = {"AA:ver=2.5,days=0.2", "BA:ver=1.3,type=TRQ-NK,days=0.2"};
  StartOnTty(options);
  const Handle h = Open({Tty(u"Line"_s)}, u"Line"_s);
  EXPECT_EQ(Ask(h, QString::fromLatin1(kProbeCommand)), u"2"_s);
  EXPECT_EQ(Ask(h, u"BA:,VER"_s).left(6), u"TRQ-NK"_s);
  EXPECT_EQ(ReadAll(h, "AA:", false), DeviceLines("AA"));

  // Checksum errors on the line are repeated by the caller.
  EXPECT_EQ(sim_.Control("serial crc=1"), "OK");
  EXPECT_EQ(Ask(h, u"AA:,VER@|-,dr, !"_s, 2), u"2.5"_s);
}

TEST_F(SimulatorLink, ModemDialsHangsUpAndDialsAgain) {
  StartModemSim();

  EXPECT_EQ(
      WriteConnectionFile(ConnectionFilePath(dir_.path()),
                          {Tty(u"Office"_s, u"030 1234"_s), Tty(u"Wrong"_s, u"0309"_s)}, true),
      QString());
  OpenResult wrong = server_.COpen(2, u"Wrong"_s);
  EXPECT_EQ(wrong.error, kErrorNotConnected);
  EXPECT_TRUE(wrong.description.contains(u"NO CARRIER"_s)) << wrong.description.toStdString();

  for (int call = 0; call < 2; ++call) {
    const OpenResult r = server_.COpen(2, u"office"_s);
    ASSERT_TRUE(r.ok()) << r.description.toStdString();
    EXPECT_EQ(server_.CGetPhoneNr(r.handle), u"030 1234"_s);
    EXPECT_EQ(Ask(r.handle, QString::fromLatin1(kProbeCommand)), u"2"_s);
    EXPECT_EQ(Ask(r.handle, u"AA:,dirn_"_s), u"AA:Station AA"_s);
    server_.CClose(r.handle);  // escape, ATH: the modem takes the next call
  }
}

TEST_F(SimulatorLink, ModemThatLosesTheCarrierReportsTheLinkLost) {
  StartModemSim();
  const Handle h = Open({Tty(u"Office"_s, u"0301234"_s)}, u"Office"_s);
  EXPECT_EQ(sim_.Control("serial drop=1"), "OK");
  EXPECT_EQ(Ask(h, u"AA:,dirn_"_s, 3), u"<<Connection lost>>"_s);
  EXPECT_FALSE(server_.CErrStatus(h));
}

}  // namespace
}  // namespace commlink
