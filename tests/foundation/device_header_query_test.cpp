// The header query against a scripted device: both dialects, the assembled
// header of old devices, and the confirmation by two equal answers.

#include "foundation/device_header_query.h"

#include <gtest/gtest.h>

#include "tests/foundation/ecl_fixture.h"

namespace foundation {
namespace {

using namespace Qt::StringLiterals;

// The identity part of the header that the scripted old device returns. kFactors below is appended
// to it behind a marker naming the factor branch.
constexpr char kIdentity[] = "id=AA17;name=Nord;grp=Netz;typ=TRQ-N;ver=1;";
constexpr char kFactors[] = "knu1=1;knu2=100;kni1=1;kni2=200;knp1=1;knp2=346";

class HeaderQuery : public testing::EclFixture {
 protected:
  // A device at "AA:" with the given version answer, type answer and
  // stored-factors answer.
  void OldDevice(const QString& type, const QString& stored) {
    // Answers exact commands the way an old device would: version 1.31, the given type text, the
    // identity, and the stored-factors flag. The two factor commands answer with distinct markers,
    // so a test can see which branch ran. Any other command gets "<<unexpected>>".
    server_.reply = [type, stored](const QString& c) -> QString {
      if (c == u"AA:,VER@|-,dr, !") return u"1.31"_s;
      if (c == u"AA:,VER") return type;
      if (c.startsWith(u"AA:,gruppe-,station% ")) return QString::fromLatin1(kIdentity);
      if (c == u"AA:,regPN_fac-?,!") return stored;
      if (c.startsWith(u"AA:,regPN_fac-,regIN_fac-,regUN_fac-,!+ ")) return u"stored:"_s + kFactors;
      if (c.startsWith(u"AA:,regknu-,regirange-,regkni-,*,du,pick 3,"))
        return u"derived:"_s + kFactors;
      return u"<<unexpected>>"_s;
    };
  }

  bool old_ = false;
};

TEST_F(HeaderQuery, NewDeviceDeliversTheHeaderReadyMade) {
  Connect();
  server_.reply = [](const QString& c) {
    if (c == u"AA:,VER@|-,dr, !") return u"2.5"_s;
    if (c == u"AA:,fl rec.h") return u"id=AA17;typ=TRQ-NB;ver=2.5;"_s;
    return u"<<unexpected>>"_s;
  };
  // old_ is set beforehand to show that the query resets it for a new-dialect device.
  old_ = true;
  EXPECT_EQ(QueryDeviceHeader(ecl_, u"AA:"_s, old_), u"id=AA17;typ=TRQ-NB;ver=2.5;"_s);
  EXPECT_FALSE(old_);
  // A new device costs exactly two commands: the version and a read of the header it keeps ready.
  EXPECT_EQ(server_.sent, (QStringList{u"AA:,VER@|-,dr, !"_s, u"AA:,fl rec.h"_s}));
}

TEST_F(HeaderQuery, OldDeviceOfAnyBasicVariantGetsAnAssembledHeader) {
  Connect();
  // A type with a variant suffix and version ("TRQ-NK 1.31") still counts as the basic family. A
  // stored flag of 1 selects the stored-factor command.
  OldDevice(u"TRQ-NK 1.31"_s, u"1"_s);
  EXPECT_EQ(QueryDeviceHeader(ecl_, u"AA:"_s, old_),
            QString::fromLatin1(kIdentity) + u"stored:"_s + kFactors);
  EXPECT_TRUE(old_);
  ASSERT_EQ(server_.sent.size(), 5);
  // The identity template always declares typ=TRQ-N and ver=1, whatever variant the device
  // reported.
  EXPECT_EQ(server_.sent[2], u"AA:,gruppe-,station% 'id=%g;name=%n;grp=%$;typ=TRQ-N;ver=1;"_s);
  EXPECT_EQ(server_.sent[4],
            u"AA:,regPN_fac-,regIN_fac-,regUN_fac-,!+ "
            u"'knu1=%&!;knu2=%!;kni1=%&!;kni2=%!;knp1=%&!;knp2=%!'"_s);
}

TEST_F(HeaderQuery, OldDeviceWithoutStoredFactorsGetsDerivedOnes) {
  Connect();
  // A flag of 0 and a device error both lead to the command that derives the factors from the
  // device's registers.
  for (const QString& stored : {u"0"_s, u"<<unknown word>>"_s}) {
    server_.sent.clear();
    OldDevice(u"TRQ-N"_s, stored);
    EXPECT_EQ(QueryDeviceHeader(ecl_, u"AA:"_s, old_),
              QString::fromLatin1(kIdentity) + u"derived:"_s + kFactors);
    EXPECT_EQ(server_.sent.last(),
              u"AA:,regknu-,regirange-,regkni-,*,du,pick 3,*,3,sqrt,*,sw,pick 3,!+ "
              u"'knu1=%&!;knu2=%!;kni1=%&!;kni2=%!;knp1=%&!;knp2=%!'"_s);
  }
}

TEST_F(HeaderQuery, OldDevicesOutsideTheBasicFamilyHaveNoHeader) {
  Connect();
  OldDevice(u"PWM-N 1.2"_s, u"1"_s);
  const QString header = QueryDeviceHeader(ecl_, u"AA:"_s, old_);
  EXPECT_EQ(header, u"<<header not createable / Header nicht erstellbar>>"_s);
  EXPECT_FALSE(IsValidHeader(header));
  // The query stops after the version and type commands.
  EXPECT_EQ(server_.sent.size(), 2);
}

TEST_F(HeaderQuery, AnErrorInTheFirstPartIsNotGluedToTheFactors) {
  Connect();
  OldDevice(u"TRQ-N"_s, u"1"_s);
  const auto device = server_.reply;
  server_.reply = [device](const QString& c) {
    // Only the identity request fails. Its error must come back alone, without the factor part
    // appended.
    return c.startsWith(u"AA:,gruppe-") ? u"<<stack underflow>>"_s : device(c);
  };
  const QString header = QueryDeviceHeader(ecl_, u"AA:"_s, old_);
  EXPECT_EQ(header, u"<<stack underflow>>"_s);
  EXPECT_FALSE(IsValidHeader(header));
}

TEST_F(HeaderQuery, TwoEqualAnswersConfirmTheHeader) {
  Connect();
  OldDevice(u"TRQ-NB"_s, u"1"_s);
  const QString header = ReadDeviceHeader(ecl_, log_, u"AA:"_s, old_);
  EXPECT_EQ(header, QString::fromLatin1(kIdentity) + u"stored:"_s + kFactors);
  EXPECT_TRUE(old_);
  EXPECT_TRUE(IsValidHeader(header));
  // The query runs twice and the two equal answers are accepted: 2 × 5 commands, nothing logged.
  EXPECT_EQ(server_.sent.size(), 10);
  EXPECT_EQ(LogText(), QString());
}

TEST_F(HeaderQuery, AnswersThatDifferThreeTimesGiveTwoNotesAndTheRepeatedReadError) {
  Connect();
  log_.switches().unattended = true;
  int n = 0;
  server_.reply = [&n](const QString& c) {
    // Version "2" selects the new dialect, and every header answer differs through the counter.
    // The 12 commands are six queries of two commands: three pairs, each disagreeing.
    return c.endsWith(u"VER@|-,dr, !") ? u"2"_s : u"id=AA;n="_s + QString::number(++n);
  };
  const QString header = ReadDeviceHeader(ecl_, log_, u"AA:"_s, old_);
  // The connection name "peer north" appears as "Peer North" in the texts.
  EXPECT_EQ(header, u"<<-Repeated header read error->> (AA:Peer North)"_s);
  EXPECT_FALSE(IsValidHeader(header));
  EXPECT_EQ(server_.sent.size(), 12);
  const QStringList lines = LogText().split(u"\r\n"_s, Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 3) << LogText().toStdString();
  EXPECT_TRUE(lines[0].endsWith(u":   Note: header read error (AA:Peer North)"_s));
  EXPECT_TRUE(lines[1].endsWith(u":   Note: header read error (AA:Peer North)"_s));
  EXPECT_TRUE(lines[2].endsWith(u": <<-Repeated header read error->> (AA:Peer North)"_s));
}

TEST_F(HeaderQuery, OneDisagreementIsNotedAndReadAgain) {
  Connect();
  int n = 0;
  server_.reply = [&n](const QString& c) {
    if (c.endsWith(u"VER@|-,dr, !")) return u"3"_s;
    // The first answer disagrees with the second. After one logged note, the next two agree on the
    // good header.
    return ++n == 1 ? u"id=AA;glitch"_s : u"id=AA;good"_s;
  };
  EXPECT_EQ(ReadDeviceHeader(ecl_, log_, u"AA:"_s, old_), u"id=AA;good"_s);
  EXPECT_FALSE(old_);
  EXPECT_EQ(LogText().count(u"Note: header read error"_s), 1);
}

TEST_F(HeaderQuery, ChannelFailuresComeBackAsAnInvalidHeader) {
  // Not connected: every request fails alike, so both queries agree.
  const QString header = ReadDeviceHeader(ecl_, log_, u"AA:"_s, old_);
  EXPECT_TRUE(header.endsWith(u">>"_s));
  EXPECT_FALSE(IsValidHeader(header));
  EXPECT_EQ(LogText(), QString());

  Connect();
  // Every frame arrives damaged, so no read can give a valid header.
  server_.damaged = std::deque<bool>(100, true);
  server_.reply = [](const QString&) { return u"2"_s; };
  EXPECT_FALSE(IsValidHeader(ReadDeviceHeader(ecl_, log_, u"AA:"_s, old_)));
}

TEST(HeaderValidity, BlankAndErrorResultsAreInvalid) {
  // Blank text, a trailing ">>" and the repeated-read-error text are all invalid.
  EXPECT_TRUE(IsValidHeader(u"id=1;typ=TRQ-N"_s));
  EXPECT_FALSE(IsValidHeader(u"  "_s));
  EXPECT_FALSE(IsValidHeader(u"id=1>>"_s));
  EXPECT_FALSE(IsValidHeader(u"<<-Repeated header read error->> (AA:x)"_s));
}

}  // namespace
}  // namespace foundation
