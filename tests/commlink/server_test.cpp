// The component against a scripted peer over loopback TCP: open and its
// errors, replies with every byte value, damaged,
// broken-off and missing replies, a dropped link, close during a request,
// and the request to end the client programs.

#include "commlink/server.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include "commlink/requests.h"
#include "fake_peer.h"

namespace commlink {
namespace {

using namespace Qt::StringLiterals;
using testing::Answer;
using testing::FakePeer;
using testing::PeerAction;

// A reply frame whose checksum does not match.
PeerAction Damaged(const std::string& payload) {
  std::string bytes = frame::EncodeFrame(payload);
  // The second byte from the end is toggled between '0' and '1' (any other byte becomes '0'), so
  // it always differs from what EncodeFrame wrote and the frame can no longer pass its check.
  bytes[bytes.size() - 2] = bytes[bytes.size() - 2] == '0' ? '1' : '0';
  return {bytes};
}

// The first half of a reply frame.
PeerAction Half(const std::string& payload, bool hang_up) {
  const std::string bytes = frame::EncodeFrame(payload);
  // Integer division keeps the cut inside the frame: an 11-byte frame sends its first 5 bytes and
  // the rest never comes. hang_up is passed through to say whether the peer then drops the link.
  return {bytes.substr(0, bytes.size() / 2), hang_up};
}

class ServerTest : public ::testing::Test {
 protected:
  // Writes a list with two entries, "Peer" and "Other", that both point at the fake peer, so
  // opening by any name in that list reaches the same peer.
  void UsePeer(FakePeer::Handler handler) {
    peer_ = FakePeer::Tcp(std::move(handler));
    Connection c;
    c.address = u"127.0.0.1"_s;
    c.port = peer_->port();
    c.name = u"Peer"_s;
    Connection other = c;
    other.name = u"Other"_s;
    ASSERT_EQ(WriteConnectionFile(ConnectionFilePath(dir_.path()), {c, other}, true), QString());
  }

  Handle OpenPeer() {
    // The name is given in lower case on purpose; the list spells it "Peer".
    const OpenResult r = server_.COpen(2, u"peer"_s);
    EXPECT_TRUE(r.ok()) << r.description.toStdString();
    return r.handle;
  }

  // One transmission, waited for.
  QString Send(Handle h, const QString& command) {
    EXPECT_TRUE(server_.CSend(h, command));
    // Polls in 100 ms slices until the status drops to 0. The loop has no limit of its own, so it
    // relies on the server ending every request within its timeout.
    while (server_.CStatus(h) != 0)
      server_.WaitForReply(h, 100);
    return server_.CReceive(h);
  }

  QTemporaryDir dir_;
  // Built from dir_'s path, so dir_ must stay declared before server_: members are initialised in
  // declaration order.
  Server server_{dir_.path()};
  std::unique_ptr<FakePeer> peer_;
};

std::string Echo(const std::string& request) {
  return request;
}

TEST_F(ServerTest, OpensByNameInAnyCaseAndReportsTheListSpelling) {
  UsePeer([](const std::string& r) { return Answer(Echo(r)); });
  server_.set_english(true);
  const Handle h = OpenPeer();
  EXPECT_NE(h, 0);
  // The name comes back as the list spells it, not as it was asked for.
  EXPECT_EQ(server_.CGetConnection(h), u"Peer"_s);
  EXPECT_EQ(server_.CGetPhoneNr(h), QString());
  EXPECT_EQ(server_.CTimeout(h), kDefaultTimeoutS);
  EXPECT_EQ(server_.CFrame(h), kFrameChecksum);
  server_.SetCTimeout(h, 4);
  server_.SetCDecimalComma(h, true);
  server_.SetCTranslate(h, 1);
  EXPECT_EQ(server_.CTimeout(h), 4);
  EXPECT_TRUE(server_.CDecimalComma(h));
  EXPECT_EQ(server_.CTranslate(h), 1);

  // Two connections at once get two handles; the empty name is the first.
  const OpenResult first = server_.COpen(2, u""_s);
  ASSERT_TRUE(first.ok());
  EXPECT_NE(first.handle, h);
  EXPECT_EQ(server_.CGetConnection(first.handle), u"Peer"_s);
}

TEST_F(ServerTest, UnknownNamesAndRefusedLinksGiveErrorNumbers) {
  UsePeer([](const std::string& r) { return Answer(r); });
  server_.set_english(true);
  OpenResult r = server_.COpen(2, u"Nowhere"_s);
  EXPECT_EQ(r.error, kErrorUnknownConnection);
  EXPECT_TRUE(r.description.contains(u"Nowhere"_s));

  // A port nobody listens on.
  quint16 closed_port;
  {
    // Listening on port 0 lets the system pick a free port. The probe closes when the block ends,
    // which leaves that port with no listener.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    closed_port = probe.serverPort();
  }
  Connection c;
  c.address = u"127.0.0.1"_s;
  c.port = closed_port;
  c.name = u"Refused"_s;
  // Replaces the list, so "Refused" is the only entry.
  ASSERT_EQ(WriteConnectionFile(ConnectionFilePath(dir_.path()), {c}, true), QString());
  r = server_.COpen(2, u"Refused"_s);
  EXPECT_EQ(r.error, kErrorLinkFailed);
  EXPECT_EQ(r.handle, 0);
  EXPECT_FALSE(r.description.isEmpty());

  Connection missing;
  missing.kind = LinkKind::kSerial;
  missing.address = dir_.path() + u"/no-such-tty"_s;
  missing.name = u"Missing"_s;
  // OpenConnection takes the entry itself and does not look it up in the list file.
  r = server_.OpenConnection(missing);
  EXPECT_EQ(r.error, kErrorLinkFailed);
  EXPECT_TRUE(r.description.contains(u"no-such-tty"_s)) << r.description.toStdString();
}

TEST_F(ServerTest, RepliesCarryEveryByteValue) {
  UsePeer([](const std::string& r) { return Answer(r + "|reply"); });
  const Handle h = OpenPeer();
  QString command;
  // Code points 1 to 255, leaving out 0. The peer echoes them with a suffix, so the reply has to
  // come back unchanged byte for byte.
  for (int c = 1; c < 256; ++c)
    command += QChar(c);
  EXPECT_EQ(Send(h, command), command + u"|reply"_s);
  EXPECT_FALSE(server_.CErrStatus(h));
  EXPECT_EQ(server_.CStatus(h), 0);
}

TEST_F(ServerTest, NoiseAroundTheReplyIsSkipped) {
  UsePeer([](const std::string& r) {
    // A valid frame with junk bytes before it and a line end after it.
    return PeerAction{"\xff\x7f noise\r\n" + frame::EncodeFrame(r) + "\r\n"};
  });
  const Handle h = OpenPeer();
  EXPECT_EQ(Send(h, u"AA:,VER"_s), u"AA:,VER"_s);
  EXPECT_FALSE(server_.CErrStatus(h));
}

TEST_F(ServerTest, DamagedReplyIsAChecksumError) {
  UsePeer([](const std::string& r) { return Damaged(r); });
  server_.set_english(true);
  const Handle h = OpenPeer();
  EXPECT_EQ(Send(h, u"AA:,VER"_s), u"<<Checksum error>>"_s);
  EXPECT_TRUE(server_.CErrStatus(h));
}

TEST_F(ServerTest, MissingAndBrokenOffRepliesEndWithinTheirTimeout) {
  std::atomic<int> n{0};
  // The first request gets no answer at all. Later ones get half a frame while the link stays
  // open.
  UsePeer([&n](const std::string& r) { return ++n == 1 ? PeerAction{} : Half(r, false); });
  server_.set_english(true);
  const Handle h = OpenPeer();
  // One second, which the elapsed-time checks below measure against.
  server_.SetCTimeout(h, 1);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(Send(h, u"silence"_s), u"<<No reply from the device>>"_s);
  EXPECT_FALSE(server_.CErrStatus(h));
  EXPECT_GE(clock.elapsed(), 1000);  // the timeout is waited out, not cut short

  clock.restart();
  // A frame that never ends becomes a checksum error once the timeout runs out, not a missing
  // reply.
  EXPECT_EQ(Send(h, u"never ends"_s), u"<<Checksum error>>"_s);
  EXPECT_TRUE(server_.CErrStatus(h));
  EXPECT_GE(clock.elapsed(), 1000);
}

TEST_F(ServerTest, LinkDroppedMidReplyIsReopenedByTheNextRequest) {
  std::atomic<int> n{0};
  // The first reply breaks off and the peer hangs up. The next request has to open a second link,
  // which connections() counts.
  UsePeer([&n](const std::string& r) { return ++n == 1 ? Half(r, true) : Answer(r); });
  const Handle h = OpenPeer();
  Send(h, u"first"_s);
  EXPECT_TRUE(server_.CErrStatus(h));
  EXPECT_EQ(Send(h, u"again"_s), u"again"_s);
  EXPECT_FALSE(server_.CErrStatus(h));
  EXPECT_EQ(peer_->connections(), 2);
}

TEST_F(ServerTest, OneRequestAtATimeAndCloseEndsARunningOne) {
  // The peer never answers, so the first request stays in progress.
  UsePeer([](const std::string&) { return PeerAction{}; });
  const Handle h = OpenPeer();
  ASSERT_TRUE(server_.CSend(h, u"unanswered"_s));
  EXPECT_EQ(server_.CStatus(h), 1);
  // Refused because a request is still running on this handle.
  EXPECT_FALSE(server_.CSend(h, u"second"_s));
  server_.CClose(h);
  // A closed or unknown handle never keeps a poll loop going.
  EXPECT_EQ(server_.CStatus(h), 0);
  // After CClose the handle counts as finished, so poll loops such as Send's end at once.
  EXPECT_TRUE(server_.WaitForReply(h, 10));
  EXPECT_FALSE(server_.CSend(h, u"x"_s));
  EXPECT_TRUE(server_.CReceive(h).endsWith(u">>"_s));
  EXPECT_FALSE(server_.CErrStatus(h));
}

TEST_F(ServerTest, OwnRequestsRepeatOnChecksumErrors) {
  std::atomic<int> n{0};
  UsePeer([&n](const std::string& r) {
    // The first two replies are damaged. requests() == 3 shows SearchDevices sent the same request
    // twice more before it got a usable reply.
    if (++n <= 2) return Damaged(r);
    if (r == kDeviceSearchCommand) return Answer("AA:North  [G1]\r\nAB:South  [G1]\r\n");
    return Answer("?");
  });
  const Handle h = OpenPeer();
  const DeviceSearch search = SearchDevices(server_, h, {});
  EXPECT_EQ(peer_->requests(), 3);
  EXPECT_EQ(search.devices, (QStringList{u"AA:North  [G1]"_s, u"AB:South  [G1]"_s}));
  EXPECT_TRUE(search.error.isEmpty());
}

TEST_F(ServerTest, SearchPassesAnErrorReplyOn) {
  // This reply ends in ">>". The search returns it as its error and lists no devices.
  UsePeer([](const std::string&) { return Answer("unknown word>>"); });
  const DeviceSearch search = SearchDevices(server_, OpenPeer(), {});
  EXPECT_TRUE(search.devices.isEmpty());
  EXPECT_EQ(search.error, u"unknown word>>"_s);
}

TEST_F(ServerTest, ConnectionTestProbesAnUnsavedEntry) {
  std::atomic<bool> device{true};
  UsePeer([&device](const std::string& r) {
    // Only the probe command gets kProbeReply, and only while device is true. Anything else gets
    // an empty answer.
    return Answer(r == kProbeCommand && device ? kProbeReply : "");
  });
  Connection c;
  c.address = u"127.0.0.1"_s;
  c.port = peer_->port();
  c.name = u"Unsaved"_s;
  ConnectionTest test = TestConnection(c, true, {});
  EXPECT_TRUE(test.link_open);
  EXPECT_TRUE(test.device_answers);
  device = false;
  test = TestConnection(c, true, {});
  EXPECT_TRUE(test.link_open);
  EXPECT_FALSE(test.device_answers);
  // Port 0 cannot be connected to, so even the link fails to open.
  c.port = 0;
  test = TestConnection(c, true, {});
  EXPECT_FALSE(test.link_open);
  EXPECT_FALSE(test.message.isEmpty());
}

TEST(TerminateApps, EveryClientSeesARequestOnceAndLaterClientsNotAtAll) {
  QTemporaryDir dir;
  // All three servers share one folder; that folder is what carries a terminate request between
  // them.
  Server a(dir.path()), b(dir.path());
  EXPECT_FALSE(a.CTerminateApps());
  ASSERT_TRUE(RequestTerminateApps(dir.path()));
  // Made after the first request, so it never sees that request, only the later one.
  Server late(dir.path());
  EXPECT_TRUE(a.CTerminateApps());
  // Each server reports a request once; asking again gives false until a new request is made.
  EXPECT_FALSE(a.CTerminateApps());
  EXPECT_TRUE(b.CTerminateApps());
  EXPECT_FALSE(late.CTerminateApps());
  ASSERT_TRUE(RequestTerminateApps(dir.path()));
  EXPECT_TRUE(a.CTerminateApps());
  EXPECT_TRUE(late.CTerminateApps());
}

}  // namespace
}  // namespace commlink
