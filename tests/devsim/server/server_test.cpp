// The simulator over loopback TCP: framing, the command families end to
// end, control commands, link faults, and the program started as a child.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include "devsim/server/server_thread.h"
#include "recorder_reader.h"
#include "test_client.h"

namespace devsim::server {
namespace {

using testing::Answer;
using testing::TcpTransport;

// Qt's networking wants an application object, for every test of this program.
class QtEnvironment : public ::testing::Environment {
 public:
  // QCoreApplication keeps references to argc and argv for its whole life, so they are static; the
  // application lives from the first test to the last.
  void SetUp() override {
    static int argc = 1;
    static char name[] = "devsim_server_tests";
    static char* argv[] = {name, nullptr};
    app_ = std::make_unique<QCoreApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QCoreApplication> app_;
};
// Registration runs at static initialization, and googletest takes ownership of the environment.
const auto* const kQt = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

class ServerTest : public ::testing::Test {
 protected:
  // Starts the simulator with the given device specs and connects a fresh TCP client to the port
  // it chose.
  void Start(std::vector<std::string> devices) {
    ServerOptions options;
    options.devices = std::move(devices);
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    ASSERT_NE(sim_.port(), 0);
    client_ = std::make_unique<TcpTransport>(sim_.port());
    ASSERT_TRUE(client_->connected());
  }
  Answer Ask(const std::string& request, int timeout_ms = 3000) {
    return testing::Ask(*client_, request, timeout_ms);
  }
  // A non-frame answer fails the test but its text is still returned, empty after a timeout.
  std::string Text(const std::string& request) {
    const Answer a = Ask(request);
    EXPECT_TRUE(a.ok()) << request;
    return a.text;
  }

  ServerThread sim_;
  std::unique_ptr<TcpTransport> client_;
};

TEST_F(ServerTest, CommandFamiliesAnswerOverTheLink) {
  Start({"AA:ver=2.5,name=Station 5,grp=North,days=0.3", "BA:ver=1.3,type=TRQ-NK,days=0.3"});
  EXPECT_EQ(Text("1,1,+,!"), "2");
  EXPECT_EQ(Text("AA:,VER@|-,dr, !"), "2.5");
  EXPECT_TRUE(Text("AA:,fl rec.h").starts_with("id="));
  EXPECT_EQ(Text("BA:,VER").substr(0, 6), "TRQ-NK");
  // The all-devices request joins the two devices' replies with CR LF.
  EXPECT_EQ(Text("all,recact?-,if,dirn_,gruppe%+ '  [%n]',eif,na"),
            "AA:Station 5  [North]\r\nBA:Station BA  [Simulation]");
  EXPECT_FALSE(Text("AA:time-, 0,+, !").empty());
  EXPECT_TRUE(Text("AA:,what").ends_with(">>"));

  // The whole recorder, in both dialects, through the framing.
  const auto send = [&](const std::string& r) { return Text(r); };
  // AA is read in the new dialect with byte-form lines, BA in the old; the expected lines come
  // straight from the bus device, so the framed read must reproduce the recorder exactly.
  for (const auto& [address, old] : {std::pair{"AA", false}, std::pair{"BA", true}}) {
    std::vector<std::string> expected;
    sim_.WithBus([&](Bus& bus) { expected = bus.Find(address)->RecordLines(); });
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(devsim::testing::ReadRecorder(send, std::string(address) + ":", old), expected);
  }
}

TEST_F(ServerTest, ControlCommandsSteerDevicesAndLinks) {
  Start({"AA"});
  // errors=1 makes the next request answer "<<device busy>>" once; the rename shows on the request
  // after it.
  EXPECT_EQ(Text("@sim device AA:errors=1,name=Renamed"), "OK");
  EXPECT_EQ(Text("AA:,dirn_"), "<<device busy>>");
  EXPECT_EQ(Text("AA:,dirn_"), "AA:Renamed");
  // A device command for an absent address adds it.
  EXPECT_EQ(Text("@sim device BA:ver=1.3"), "OK");
  EXPECT_EQ(Text("BA:,VER@|-,dr, !"), "1.3");
  EXPECT_NE(Text("@sim info AA").find("name=Renamed"), std::string::npos);
  EXPECT_TRUE(Text("@sim device AA:days=3").ends_with(">>"));
  EXPECT_TRUE(Text("@sim link crc=x").ends_with(">>"));
  EXPECT_TRUE(Text("@sim nonsense").ends_with(">>"));
  // A link setting sent over TCP shows in the tcp report while serial stays at delay=0.
  EXPECT_EQ(Text("@sim link delay=5"), "OK");
  EXPECT_NE(Text("@sim tcp").find("delay=5"), std::string::npos);
  EXPECT_NE(Text("@sim serial").find("delay=0"), std::string::npos);
  // The same through the in-process handle.
  EXPECT_EQ(sim_.Control("device AA:mute=1"), "OK");
  EXPECT_EQ(Ask("1,1,+,!", 300).kind, Answer::kTimeout);
}

TEST_F(ServerTest, ChecksumFaultsAreDetectedByTheParser) {
  Start({"AA"});
  // crc=2 spoils the next two replies and the third is clean; crc-rate=100 spoils every one, and
  // at 50 the expected count in 40 is 20.
  ASSERT_EQ(Text("@sim link crc=2"), "OK");
  EXPECT_EQ(Ask("1,1,+,!").kind, Answer::kChecksumError);
  EXPECT_EQ(Ask("1,1,+,!").kind, Answer::kChecksumError);
  EXPECT_EQ(Text("1,1,+,!"), "2");
  ASSERT_EQ(Text("@sim link crc-rate=100"), "OK");
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(Ask("1,1,+,!").kind, Answer::kChecksumError);
  ASSERT_EQ(Text("@sim link crc-rate=50"), "OK");
  int errors = 0;
  for (int i = 0; i < 40; ++i)
    errors += Ask("1,1,+,!").kind == Answer::kChecksumError;
  EXPECT_GT(errors, 5);
  EXPECT_LT(errors, 35);
}

TEST_F(ServerTest, DropClosesTheConnectionMidReply) {
  Start({"AA:days=0.2"});
  // drop=1 cuts a recorder group read and closes the connection, so a new client is made before
  // going on.
  ASSERT_EQ(Text("@sim link drop=1"), "OK");
  const Answer a = Ask("AA:,fread.#/~^^^^@ rec 0 10,!+ %6!");
  EXPECT_EQ(a.kind, Answer::kClosed);
  // A new connection works again.
  client_ = std::make_unique<TcpTransport>(sim_.port());
  EXPECT_EQ(Text("1,1,+,!"), "2");
}

TEST_F(ServerTest, StalledReplyNeverEndsButTheNextRequestIsAnswered) {
  Start({"AA"});
  // With stall the reply never completes; one parser is shared by the Asks so its open frame
  // carries over and the next frame breaks it off as a checksum error; Ask stops at that first
  // event, so a third request is needed for a clean reply.
  ASSERT_EQ(Text("@sim link stall=1"), "OK");
  commlink::frame::FrameParser parser;
  EXPECT_EQ(testing::Ask(*client_, "AA:,dirn_", 300, &parser).kind, Answer::kTimeout);
  EXPECT_TRUE(parser.InFrame());
  // The next frame breaks the stalled one off: one checksum error, then the reply.
  Answer a = testing::Ask(*client_, "AA:,dirn_", 3000, &parser);
  EXPECT_EQ(a.kind, Answer::kChecksumError);
  a = testing::Ask(*client_, "AA:,dirn_", 3000, &parser);
  EXPECT_EQ(a.text, "AA:Station AA");
}

TEST_F(ServerTest, NoiseDelaysSilenceAndThrottling) {
  Start({"AA:days=0.1", "BA:mute=1"});
  // noise=50 puts at least 50 stray bytes before the frame, which the parser skips.
  ASSERT_EQ(Text("@sim link noise=50"), "OK");
  commlink::frame::FrameParser parser;
  EXPECT_EQ(testing::Ask(*client_, "AA:,dirn_", 3000, &parser).text, "AA:Station AA");
  EXPECT_GE(parser.skipped_bytes(), 50u);
  ASSERT_EQ(Text("@sim link noise=0,delay=150"), "OK");
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Text("1,1,+,!"), "2");
  EXPECT_GE(clock.elapsed(), 150);
  ASSERT_EQ(Text("@sim link delay=0"), "OK");
  // A mute device and an unknown address both look like a timeout.
  EXPECT_EQ(Ask("BA:,dirn_", 300).kind, Answer::kTimeout);  // a mute device
  EXPECT_EQ(Ask("CA:,dirn_", 300).kind, Answer::kTimeout);  // no such device
  // Paced bytes still make whole frames (the timing is the benchmark's).
  ASSERT_EQ(Text("@sim link baud=460800"), "OK");
  // A new device answers an old-dialect read with an error ending in ">>"; a group of 3 in the new
  // dialect splits into 3 byte-form lines.
  const Answer group = Ask("AA:,fread#/~^^^^@ rec 0 10,!+ %6!");
  EXPECT_TRUE(group.ok());
  EXPECT_TRUE(group.text.ends_with(">>"));  // a new device refuses the old dialect
  const Answer ok = Ask("AA:,fread.#/~^^^^@ rec 0 3,!+ %6!");
  EXPECT_EQ(devsim::testing::SplitGroup(ok.text, true).lines.size(), 3u);
}

TEST_F(ServerTest, DamagedRequestsAreNotAnswered) {
  Start({"AA"});
  std::string frame = commlink::frame::EncodeFrame("1,1,+,!");
  // Flipping the low bit of the second-to-last byte damages the frame; the simulator sends nothing
  // within 300 ms and the next clean request is answered.
  frame[frame.size() - 2] ^= 1;
  client_->Write(frame);
  bool closed = false;
  EXPECT_EQ(client_->Read(300, closed), "");
  EXPECT_EQ(Text("1,1,+,!"), "2");
}

TEST(ServerProgram, StartsOnAFreePortAndPrintsIt) {
  QProcess sim;
  // --port 0 lets the program pick a free port, which it prints as its first line; the --fault
  // setting must show in the tcp report.
  sim.start(DEVSIM_PROGRAM, {"--port", "0", "--device", "AA:ver=2.5,name=Station 5,grp=North",
                             "--fault", "tcp:delay=1"});
  ASSERT_TRUE(sim.waitForStarted(5000));
  ASSERT_TRUE(sim.waitForReadyRead(10000));
  const QString line = QString::fromLocal8Bit(sim.readLine()).trimmed();
  const auto match = QRegularExpression(R"(^listening on 127\.0\.0\.1:(\d+)$)").match(line);
  ASSERT_TRUE(match.hasMatch()) << line.toStdString();
  TcpTransport client(static_cast<quint16>(match.captured(1).toUInt()));
  ASSERT_TRUE(client.connected());
  EXPECT_EQ(testing::Ask(client, "AA:,dirn_").text, "AA:Station 5");
  EXPECT_NE(testing::Ask(client, "@sim tcp").text.find("delay=1"), std::string::npos);
  // terminate sends SIGTERM, and the program must then exit normally with code 0.
  sim.terminate();
  ASSERT_TRUE(sim.waitForFinished(5000));
  EXPECT_EQ(sim.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(sim.exitCode(), 0);
}

TEST(ServerProgram, BadOptionsAreRefusedWithAMessage) {
  // Each of these argument lists must make the program exit non-zero with text on standard error.
  for (const QStringList& args : {QStringList{"--bogus"}, QStringList{"--device", "AA:type=X"},
                                  QStringList{"--modem", "123"}, QStringList{"--port"}}) {
    QProcess sim;
    sim.start(DEVSIM_PROGRAM, args);
    ASSERT_TRUE(sim.waitForFinished(10000));
    EXPECT_NE(sim.exitCode(), 0) << args.join(' ').toStdString();
    EXPECT_FALSE(sim.readAllStandardError().isEmpty());
  }
}

}  // namespace
}  // namespace devsim::server
