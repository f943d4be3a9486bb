// The command channel and the header query with the real component against
// the device simulator on a free loopback port: the probe, headers of both
// dialects and both factor branches, and the texts that link faults and
// device faults end in, each within its timeout.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "devsim/server/server_thread.h"
#include "foundation/device_header_query.h"
#include "foundation/ecl_modul.h"
#include "tests/commlink/simulator_connection.h"
#include "tests/foundation/test_support.h"

namespace foundation {
namespace {

using namespace Qt::StringLiterals;

// This is the text a request ends in once all its tries fail.
const QString kRepeated = QString::fromLatin1(kRepeatedChecksumError);

class ChannelEndToEnd : public ::testing::Test {
 protected:
  // Starts four simulated devices: a new-dialect one (AA), two old basic ones with stored (BA) and
  // derived (CA) factors, and one outside the basic family (DA). SetUp then writes a "simulator"
  // connection for the simulator's port into the store folder and opens the channel. Any failed
  // ASSERT stops the test before its body.
  void SetUp() override {
    settings_.set_host(&host_);
    devsim::server::ServerOptions options;
    options.devices = {"AA:ver=2.5,name=Nord,days=0.2", "BA:ver=1.3,type=TRQ-NK,fac=1,days=0.2",
                       "CA:ver=1.1,type=TRQ-N,fac=0,irange=5,days=0.2",
                       "DA:ver=1.2,type=PWM-N,days=0.2"};
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    ASSERT_EQ(commlink::testing::WriteSimulatorConnection(store_.folder(), sim_.port()), QString());
    ecl_.set_connectionName(u"simulator"_s);
    ASSERT_TRUE(ecl_.OpenServer(true)) << ecl_.last_open_error().description.toStdString();
  }

  // tries is taken by value, so each call starts with a fresh count. show_errors decides whether a
  // failure also reaches the host as a message.
  QString Send(const QString& command, std::int16_t tries = kRequestTries,
               bool show_errors = false) {
    return ecl_.SendCommand(command, true, show_errors, tries);
  }

  // Fails the test unless the simulator acknowledges the control command with "OK".
  void Control(const std::string& command) { ASSERT_EQ(sim_.Control(command), "OK") << command; }

  // Gives an empty string when no log file exists, which is how the tests assert that nothing was
  // logged.
  QString LogText() const {
    QFile f(log_.path());
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }

  // Members are destroyed in reverse order, so ecl_ closes its connection before sim_ stops. dir_
  // must come before store_, whose folder it provides.
  devsim::server::ServerThread sim_;
  QTemporaryDir dir_;
  SettingsStore store_{dir_.path() + u"/config"_s};
  testing::ScriptedHost host_;
  AppSettings settings_{store_, u"Collector"_s, dir_.path() + u'/'};
  LogFile log_{settings_};
  ECL_Modul ecl_{settings_, log_};
  bool old_ = false;
};

TEST_F(ChannelEndToEnd, ProbeAndHeadersOfBothDialectsAndFactorBranches) {
  // The name was set as "simulator" but is reported as "Simulator".
  EXPECT_EQ(ecl_.connectionName(), u"Simulator"_s);
  EXPECT_FALSE(ecl_.IsDialUpConnection());
  EXPECT_TRUE(ecl_.ProbeDevice());

  std::string aa_header;
  sim_.WithBus([&](devsim::Bus& bus) { aa_header = bus.Find("AA")->HeaderLine(); });
  // AA answers in the new dialect with the simulator's own header line, and old_ stays false.
  EXPECT_EQ(ReadDeviceHeader(ecl_, log_, u"AA:"_s, old_), QString::fromStdString(aa_header));
  EXPECT_FALSE(old_);

  // Both old devices get an assembled header that declares typ=TRQ-N and ver=1, whether the
  // factors were stored (BA) or derived (CA).
  for (const QString& address : {u"BA:"_s, u"CA:"_s}) {
    const QString header = ReadDeviceHeader(ecl_, log_, address, old_);
    EXPECT_TRUE(old_);
    EXPECT_TRUE(IsValidHeader(header)) << header.toStdString();
    EXPECT_TRUE(header.startsWith(u"id="_s)) << header.toStdString();
    EXPECT_TRUE(header.contains(u";typ=TRQ-N;ver=1;knu1="_s)) << header.toStdString();
    EXPECT_TRUE(header.contains(u";knp2="_s)) << header.toStdString();
  }
  // DA is outside the basic family and gets the not-creatable text. None of these reads logs
  // anything.
  EXPECT_EQ(ReadDeviceHeader(ecl_, log_, u"DA:"_s, old_), QString::fromLatin1(kHeaderNotCreatable));
  EXPECT_EQ(LogText(), QString());
}

TEST_F(ChannelEndToEnd, ChecksumBurstsAreRepeatedUntilTheTriesRunOut) {
  Control("link crc=2");
  // tries is passed by reference and counted down by the repetitions caused by the two corrupted
  // replies, ending at 0.
  std::int16_t tries = kRequestTries;
  EXPECT_EQ(ecl_.SendCommand(u"AA:,VER@|-,dr, !"_s, false, false, tries), u"2.5"_s);
  EXPECT_EQ(tries, 0);

  Control("link crc=3");
  // Three corruptions outlast the tries. With show_errors the host shows the text, and the next
  // request succeeds once the burst is used up.
  EXPECT_EQ(Send(u"AA:,VER@|-,dr, !"_s, kRequestTries, true), kRepeated);
  EXPECT_EQ(host_.messages, QStringList{kRepeated});
  EXPECT_EQ(Send(u"AA:,VER@|-,dr, !"_s), u"2.5"_s);

  // The probe has one try only.
  Control("link crc=1");
  // A single corrupted reply is enough to fail the probe, since it has one try.
  EXPECT_FALSE(ecl_.ProbeDevice());
  EXPECT_TRUE(ecl_.ProbeDevice());
}

TEST_F(ChannelEndToEnd, DroppedRepliesAreRepeatedOverANewConnection) {
  Control("link drop=1");
  // One dropped reply is recovered by repeating the request. Three drops exhaust the tries.
  EXPECT_EQ(Send(u"AA:,dirn_"_s), u"AA:Nord"_s);
  Control("link drop=3");
  EXPECT_EQ(Send(u"AA:,dirn_"_s), kRepeated);
  EXPECT_EQ(Send(u"AA:,dirn_"_s), u"AA:Nord"_s);
}

TEST_F(ChannelEndToEnd, GarbageBetweenFramesIsPassedOver) {
  // Garbage between frames must not cost a try, so even a single try succeeds every time.
  Control("link noise=200");
  for (int i = 0; i < 20; ++i)
    EXPECT_EQ(Send(u"AA:,dirn_"_s, kSingleTry), u"AA:Nord"_s);
}

TEST_F(ChannelEndToEnd, ReplyThatNeverEndsGivesUpWithinItsTimeout) {
  // Shortens the connection's reply timeout so the stalled replies below are abandoned quickly.
  ecl_.ServerObject()->SetCTimeout(ecl_.ConnectionHandle(), 1);
  Control("link stall=1");
  // With one try, a single stall already ends in the repeated-error text.
  EXPECT_EQ(Send(u"AA:,dirn_"_s, kSingleTry), kRepeated);
  EXPECT_EQ(Send(u"AA:,dirn_"_s), u"AA:Nord"_s);

  Control("link stall=3");
  EXPECT_EQ(Send(u"AA:,dirn_"_s), kRepeated);
  EXPECT_EQ(Send(u"AA:,dirn_"_s), u"AA:Nord"_s);
}

TEST_F(ChannelEndToEnd, DeviceErrorsAndSilentDevices) {
  Control("device AA:errors=1");
  // A device error ends in ">>" and is shown with a "Fehlermeldung: " prefix.
  const QString error = Send(u"AA:,dirn_"_s, kRequestTries, true);
  EXPECT_TRUE(error.endsWith(u">>"_s)) << error.toStdString();
  EXPECT_EQ(host_.messages, QStringList{u"Fehlermeldung: "_s + error});

  // A device that does not answer: the component's own text after the probe
  // timeout, not a checksum error, and no repetition.
  for (const char* address : {"AA", "BA", "CA", "DA"})
    Control(std::string("device ") + address + ":mute=1");
  EXPECT_FALSE(ecl_.ProbeDevice());
  // After the probe times out, the connection's timeout is back at the work value.
  EXPECT_EQ(ecl_.ServerObject()->CTimeout(ecl_.ConnectionHandle()), kWorkTimeoutS);
}

TEST_F(ChannelEndToEnd, HeaderThatKeepsChangingIsARepeatedReadError) {
  // Unattended mode writes the notes and the final error to the log file.
  log_.switches().unattended = true;
  Control("device AA:header-changes=1");
  const QString header = ReadDeviceHeader(ecl_, log_, u"AA:"_s, old_);
  EXPECT_EQ(header, u"<<-Repeated header read error->> (AA:Simulator)"_s);
  // Two read errors are noted before the third gives up, and the device is named by address and
  // connection name.
  EXPECT_EQ(LogText().count(u"  Note: header read error (AA:Simulator)\r\n"_s), 2);
  EXPECT_TRUE(LogText().endsWith(u": <<-Repeated header read error->> (AA:Simulator)\r\n"_s));
}

}  // namespace
}  // namespace foundation
