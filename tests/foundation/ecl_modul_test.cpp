// The command channel against a scripted component: what it sends, how
// often, which boxes it shows, and the connection state it leaves.

#include "foundation/ecl_modul.h"

#include <gtest/gtest.h>

#include "tests/foundation/ecl_fixture.h"

namespace foundation {
namespace {

using namespace Qt::StringLiterals;
using EclTest = testing::EclFixture;

// The fixed texts the channel returns instead of a reply, built with fromLatin1 to compare against
// its exact output.
const QString kNoServer = QString::fromLatin1(kNoServerConnected);
const QString kRepeated = QString::fromLatin1(kRepeatedChecksumError);

// A command that is empty or only whitespace returns an empty string whether connected or not,
// even with both flags on. Nothing is sent, no try is used and no box is shown.
TEST_F(EclTest, BlankCommandNeverTouchesTheServer) {
  std::int16_t tries = 3;
  EXPECT_EQ(Send(u"  \t "_s, tries), QString());
  Connect();
  EXPECT_EQ(Send(QString(), tries), QString());
  EXPECT_EQ(Send(u"   "_s, tries, true, true), QString());
  EXPECT_TRUE(server_.sent.isEmpty());
  EXPECT_EQ(tries, 3);
  EXPECT_TRUE(host_.messages.isEmpty());
}

// Without Connect() the channel answers kNoServer at once. It never even creates a component, and
// the tries stay untouched.
TEST_F(EclTest, WithoutAConnectionEveryRequestIsTheNoServerText) {
  std::int16_t tries = 3;
  EXPECT_EQ(Send(u"AA:,VER"_s, tries, true, true), kNoServer);
  EXPECT_EQ(tries, 3);
  EXPECT_TRUE(host_.messages.isEmpty());
  EXPECT_EQ(server_.creations, 0);
}

// Two damaged replies are queued, but with kSingleTry only one transmission happens and the second
// entry stays unused. With tries at 0 the next call sends nothing yet still returns kRepeated.
TEST_F(EclTest, SingleTryWithAChecksumErrorSendsExactlyOnce) {
  Connect();
  server_.damaged = {true, true};
  std::int16_t tries = kSingleTry;
  EXPECT_EQ(Send(u"1,1,+,!"_s, tries, false, true), kRepeated);
  EXPECT_EQ(server_.sent.size(), 1);
  EXPECT_EQ(tries, 0);
  EXPECT_EQ(host_.messages, QStringList{kRepeated});

  // No tries left: nothing is sent at all.
  EXPECT_EQ(Send(u"1,1,+,!"_s, tries), kRepeated);
  EXPECT_EQ(server_.sent.size(), 1);
}

// Trace: {true, true, false} makes the first two replies come back damaged (CErrStatus true) and
// the third good, so three sends use all of kRequestTries. With three damaged entries the tries
// run out first: kRepeated comes back, the good fourth entry is never reached, and sent grows from
// 3 to 6.
TEST_F(EclTest, ChecksumErrorsAreRepeatedWhileTriesLast) {
  Connect();
  server_.reply = [](const QString& c) { return c + u" ok"_s; };
  server_.damaged = {true, true, false};
  std::int16_t tries = kRequestTries;
  EXPECT_EQ(Send(u"AA:,VER"_s, tries), u"AA:,VER ok"_s);
  EXPECT_EQ(server_.sent, QStringList(3, u"AA:,VER"_s));
  EXPECT_EQ(tries, 0);

  server_.damaged = {true, true, true, false};
  tries = kRequestTries;
  EXPECT_EQ(Send(u"AA:,VER"_s, tries), kRepeated);
  EXPECT_EQ(server_.sent.size(), 6);
  EXPECT_TRUE(host_.messages.isEmpty());  // showErrors was off
}

// A reply in "<<...>>" form is returned unchanged. A box appears only when the fourth argument is
// true, with the German prefix. The single transmission brings the tries from 3 to 2.
TEST_F(EclTest, ErrorRepliesAreReturnedAndShownOnlyWhenAsked) {
  Connect();
  settings_.set_language_english(true);
  server_.reply = [](const QString&) { return u"<<unknown word>>"_s; };
  std::int16_t tries = 3;
  EXPECT_EQ(Send(u"AA:,bad"_s, tries), u"<<unknown word>>"_s);
  EXPECT_TRUE(host_.messages.isEmpty());
  tries = 3;
  EXPECT_EQ(Send(u"AA:,bad"_s, tries, false, true), u"<<unknown word>>"_s);
  // The German prefix is used in both languages.
  EXPECT_EQ(host_.messages, QStringList{u"Fehlermeldung: <<unknown word>>"_s});
  EXPECT_EQ(tries, 2);
}

// busy_polls = 5 makes CStatus report "running" five times. With events allowed the host runs
// events once per busy poll, so 5 times; with the third argument false it runs none.
TEST_F(EclTest, EventsRunBetweenPollsOnlyWhenAllowed) {
  Connect();
  server_.busy_polls = 5;
  server_.reply = [](const QString&) { return u"x"_s; };
  std::int16_t tries = 3;
  EXPECT_EQ(Send(u"AA:,fread"_s, tries, false), u"x"_s);
  EXPECT_EQ(host_.events, 0);
  tries = 3;
  EXPECT_EQ(Send(u"AA:,fread"_s, tries, true), u"x"_s);
  EXPECT_EQ(host_.events, 5);
}

// The first event run closes the connection. The wait stops there, after 1 of 1000 busy polls,
// returns kNoServer and leaves the state at kStateNoServer.
TEST_F(EclTest, AHandlerThatClosesTheConnectionEndsTheWait) {
  Connect();
  server_.busy_polls = 1000;
  host_.on_events = [this] { ecl_.CloseServer(); };
  std::int16_t tries = 3;
  EXPECT_EQ(Send(u"AA:,fread"_s, tries, true), kNoServer);
  EXPECT_EQ(host_.events, 1);
  EXPECT_EQ(ecl_.ServerState(), kStateNoServer);
}

// The inner Send reaches the fake's CSend while the outer request is still polling, so it lands in
// refused and gets kLinkBusy with its tries unchanged. The outer call still receives its own
// reply.
TEST_F(EclTest, ARequestFromAHandlerDuringAWaitIsRefusedAndNeverGetsTheOtherReply) {
  Connect();
  server_.busy_polls = 3;
  server_.reply = [](const QString& command) { return u"reply to "_s + command; };
  QString inner;
  std::int16_t inner_tries = 3;
  host_.on_events = [&] {
    if (inner.isEmpty()) inner = Send(u"AA:,timer"_s, inner_tries, true);
  };
  std::int16_t tries = 3;
  EXPECT_EQ(Send(u"AA:,fread"_s, tries, true), u"reply to AA:,fread"_s);
  EXPECT_EQ(inner, QString::fromLatin1(kLinkBusy));
  EXPECT_EQ(inner_tries, 3);  // not counted as a transmission
  EXPECT_EQ(server_.sent, QStringList{u"AA:,fread"_s});
  EXPECT_EQ(server_.refused, QStringList{u"AA:,timer"_s});
  // Once the link is free again the same request goes through.
  EXPECT_EQ(Send(u"AA:,timer"_s, inner_tries), u"reply to AA:,timer"_s);
}

// COpen gets the stored name as set, and connectionName is then replaced by CGetConnection's text.
// The handle 7 comes from the fake. Opening sets frame 4, timeout 10 and translate 0 on the link.
// A second CloseServer does not call CClose again.
TEST_F(EclTest, SuccessfulOpenTakesTheServersNameAndSetsTheLink) {
  ecl_.set_connectionName(u"peer north"_s);
  ASSERT_TRUE(ecl_.OpenServer(false));
  EXPECT_EQ(server_.open_names, QStringList{u"peer north"_s});
  EXPECT_EQ(ecl_.connectionName(), u"Peer North"_s);
  EXPECT_EQ(ecl_.ServerState(), kStateConnected);
  EXPECT_EQ(ecl_.ConnectionHandle(), 7);
  EXPECT_EQ(server_.frame, 4);
  EXPECT_EQ(server_.timeout, 10);
  EXPECT_EQ(server_.translate, 0);

  ecl_.CloseServer();
  EXPECT_EQ(server_.closes, 1);
  EXPECT_EQ(ecl_.ServerState(), kStateNoServer);
  EXPECT_EQ(ecl_.ServerObject(), nullptr);
  ecl_.CloseServer();
  EXPECT_EQ(server_.closes, 1);
}

// A quiet open of a server that always refuses makes two attempts and shows no box. It leaves the
// component created but unconnected and records the refusal in last_open_error. server_ = {}
// resets all script counters.
TEST_F(EclTest, QuietOpenOfARefusingServerGivesUpWithoutABox) {
  server_.refused_opens = -1;
  EXPECT_FALSE(ecl_.OpenServer(true));
  EXPECT_EQ(server_.opens, 2);  // the first refusal is retried silently
  EXPECT_TRUE(host_.messages.isEmpty());
  EXPECT_EQ(ecl_.ServerState(), kStateCreated);
  EXPECT_EQ(ecl_.last_open_error().error, commlink::kErrorLinkFailed);

  // One refusal only: the silent second attempt connects.
  server_ = {};
  server_.refused_opens = 1;
  EXPECT_TRUE(ecl_.OpenServer(true));
  EXPECT_EQ(server_.opens, 2);
  EXPECT_TRUE(host_.messages.isEmpty());
}

// Trace with a server that always refuses: the first refusal is retried silently, and each later
// one shows a box. Four Retry answers lead to attempts 3, 4 and 5, and the fifth refusal ends it,
// giving four boxes. After Cancel only two attempts and one German box remain.
TEST_F(EclTest, InteractiveOpenAsksRetryOrCancelAndStopsAfterFiveAttempts) {
  settings_.set_language_english(true);
  server_.refused_opens = -1;
  host_.answers = {Answer::kRetry, Answer::kRetry, Answer::kRetry, Answer::kRetry};
  EXPECT_FALSE(ecl_.OpenServer(false));
  EXPECT_EQ(server_.opens, kOpenAttempts);
  ASSERT_EQ(host_.messages.size(), 4);
  EXPECT_TRUE(host_.messages[0].startsWith(u"Error 1002"_s)) << host_.messages[0].toStdString();
  EXPECT_TRUE(host_.messages[0].contains(u"Connection refused"_s));

  server_ = {};
  server_.refused_opens = -1;
  host_.messages.clear();
  host_.answers = {Answer::kCancel};
  settings_.set_language_english(false);
  EXPECT_FALSE(ecl_.OpenServer(false));
  EXPECT_EQ(server_.opens, 2);
  ASSERT_EQ(host_.messages.size(), 1);
  EXPECT_TRUE(host_.messages[0].startsWith(u"Fehler 1002"_s));
}

// The factory returns nullptr for the first failed_creations calls. Failed creations show no box
// and never reach COpen, and only when all kOpenAttempts fail does the open fail.
TEST_F(EclTest, ComponentsThatCannotBeCreatedAreRetriedSilently) {
  server_.failed_creations = kOpenAttempts;
  EXPECT_FALSE(ecl_.OpenServer(false));
  EXPECT_EQ(server_.creations, kOpenAttempts);
  EXPECT_EQ(server_.opens, 0);
  EXPECT_TRUE(host_.messages.isEmpty());
  EXPECT_EQ(ecl_.ServerState(), kStateNoServer);

  server_ = {};
  server_.failed_creations = kOpenAttempts - 1;
  EXPECT_TRUE(ecl_.OpenServer(false));
}

// A probe needs a connection, sends "1,1,+,!" once with timeout 4 in force, and passes only on the
// exact reply "2". The trailing space in "2 " fails it, and a damaged reply fails without a
// resend. Afterwards timeout 10 is restored and frame stays 4. A phone number that is not blank
// makes it a dial-up link, and then the probe uses 6.
TEST_F(EclTest, ProbeUsesOneTryAndTheShortTimeoutThenRestoresIt) {
  EXPECT_FALSE(ecl_.ProbeDevice());
  Connect();
  server_.reply = [](const QString& c) { return c == u"1,1,+,!" ? u"2"_s : QString(); };
  EXPECT_TRUE(ecl_.ProbeDevice());
  EXPECT_EQ(server_.timeouts_sent, QList<int>{4});
  EXPECT_EQ(server_.timeout, 10);
  EXPECT_EQ(server_.frame, 4);

  server_.damaged = {true};
  EXPECT_FALSE(ecl_.ProbeDevice());
  EXPECT_EQ(server_.sent.size(), 2);

  server_.reply = [](const QString&) { return u"2 "_s; };
  EXPECT_FALSE(ecl_.ProbeDevice());

  server_.phone = u"  "_s;
  EXPECT_FALSE(ecl_.IsDialUpConnection());
  server_.phone = u" 0301234 "_s;
  EXPECT_TRUE(ecl_.IsDialUpConnection());
  ecl_.ProbeDevice();
  EXPECT_EQ(server_.timeouts_sent.last(), 6);
  EXPECT_EQ(server_.timeout, 10);
}

// While connected, a blank name or one equal up to case and outer spaces keeps the link with no
// close or open. A different name closes the link and opens the new name as given.
TEST_F(EclTest, ConnectToKeepsTheOpenConnectionForAnEmptyOrEqualName) {
  Connect();
  EXPECT_TRUE(ecl_.ConnectTo(u"   "_s));
  EXPECT_TRUE(ecl_.ConnectTo(u" PEER north "_s));
  EXPECT_EQ(server_.opens, 0);
  EXPECT_EQ(server_.closes, 0);
  EXPECT_EQ(ecl_.connectionName(), u"Peer North"_s);

  EXPECT_TRUE(ecl_.ConnectTo(u"South"_s));
  EXPECT_EQ(server_.closes, 1);
  EXPECT_EQ(server_.open_names.last(), u"South"_s);
}

// While closed, a name equal to the stored one opens again, passing the stored spelling rather
// than the argument's.
TEST_F(EclTest, ConnectToOpensTheNamedOrDefaultConnectionWhenClosed) {
  // The same name as before, but closed: it is opened again.
  ecl_.set_connectionName(u"Peer North"_s);
  EXPECT_TRUE(ecl_.ConnectTo(u"peer NORTH"_s));
  EXPECT_EQ(server_.open_names, QStringList{u"Peer North"_s});
  ecl_.CloseServer();
  // An empty name while closed forgets the old name: the component's default.
  EXPECT_TRUE(ecl_.ConnectTo(QString()));
  EXPECT_EQ(server_.open_names.last(), QString());
}

// When unattended, the failed open shows no box and logs the connection name in parentheses with
// the description. The new name is kept although the open failed.
TEST_F(EclTest, ConnectToReportsAFailureWithTheConnectionName) {
  log_.switches().unattended = true;
  server_.refused_opens = -1;
  EXPECT_FALSE(ecl_.ConnectTo(u"South"_s));
  EXPECT_EQ(server_.opens, 2);
  EXPECT_TRUE(host_.messages.isEmpty());
  EXPECT_TRUE(LogText().contains(u": Fehler: (South) Connection refused\r\n"_s))
      << LogText().toStdString();
  EXPECT_EQ(ecl_.connectionName(), u"South"_s);
}

// An empty choice from the dialog changes nothing. A chosen connection that fails leaves the name
// as it was but the old link no longer connected. A successful choice takes its name from
// CGetConnection.
TEST_F(EclTest, ChooseConnectionChangesNothingWhenCancelledOrFailing) {
  EXPECT_FALSE(ecl_.ChooseConnection());  // no dialog in a headless program
  UseDialog();
  Connect();
  EXPECT_FALSE(ecl_.ChooseConnection());
  EXPECT_EQ(server_.closes, 0);
  EXPECT_EQ(ecl_.ServerState(), kStateConnected);

  dialog_.chosen_connection = u"South"_s;
  server_.refused_opens = -1;
  host_.answers = {Answer::kCancel};
  EXPECT_FALSE(ecl_.ChooseConnection());
  EXPECT_EQ(ecl_.connectionName(), u"Peer North"_s);
  EXPECT_NE(ecl_.ServerState(), kStateConnected);

  server_.refused_opens = 0;
  server_.opened_as = u"South"_s;
  EXPECT_TRUE(ecl_.ChooseConnection());
  EXPECT_EQ(ecl_.connectionName(), u"South"_s);
  ecl_.EditConnectionList();
  EXPECT_EQ(dialog_.edits, 1);
}

// Without a connection the dialog returns an empty string and beeps once. The timeout and decimal
// comma that the dialog changed are restored afterwards, while connectionName is read again and
// picks up "Renamed".
TEST_F(EclTest, DeviceSelectionRestoresTheLinkSettings) {
  UseDialog();
  EXPECT_EQ(ecl_.SelectDeviceDialog(u"Select Device"_s), QString());
  EXPECT_EQ(host_.beeps, 1);
  Connect();
  server_.decimal_comma = true;
  dialog_.chosen_device = u"AB:South  [G1]"_s;
  dialog_.while_selecting = [this](commlink::ServerApi& s, commlink::Handle h) {
    s.SetCTimeout(h, 30);
    s.SetCDecimalComma(h, false);
    server_.opened_as = u"Renamed"_s;
  };
  EXPECT_EQ(ecl_.SelectDeviceDialog(u"Select Device"_s), u"AB:South  [G1]"_s);
  EXPECT_EQ(dialog_.caption, u"Select Device"_s);
  EXPECT_EQ(server_.timeout, 10);
  EXPECT_TRUE(server_.decimal_comma);
  EXPECT_EQ(ecl_.connectionName(), u"Renamed"_s);
}

// Text before a first colon is upper-cased. No colon, or nothing before it, gives an empty prefix.
TEST(DeviceAddress, PrefixIsTheUpperCasedTextBeforeTheFirstColon) {
  EXPECT_EQ(DevicePrefix(u"ab:North:x  [G]"_s), u"AB"_s);
  EXPECT_EQ(DevicePrefix(u"North"_s), QString());
  EXPECT_EQ(DevicePrefix(u":x"_s), QString());
}

// By these lists, blank text is valid, and so is a single letter, a doubled letter (in either
// case) or a letter and one digit, optionally followed by one colon, with outer spaces ignored.
// Two different letters, extra characters after the colon, and non-ASCII letters or digits are
// rejected.
TEST(DeviceAddress, ValidAddresses) {
  for (const QString& valid :
       {u""_s, u"  "_s, u"A"_s, u"aa:"_s, u"AA"_s, u"a7"_s, u"B7:"_s, u"c:"_s, u" AA: "_s}) {
    EXPECT_TRUE(IsDeviceAddress(valid)) << valid.toStdString();
  }
  for (const QString& invalid : {u"AB"_s, u"ab:"_s, u"A12"_s, u"7A"_s, u":"_s, u"A:B"_s, u"A::"_s,
                                 u"AA:x"_s, u"Ä"_s, u"A٣"_s, u"AA::"_s}) {
    EXPECT_FALSE(IsDeviceAddress(invalid)) << invalid.toStdString();
  }
}

}  // namespace
}  // namespace foundation
