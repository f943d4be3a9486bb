/*
 * Tests ConnectionList on a six-line connection file written by the fixture. The kinds letters
 * select by whether a line has a phone number. Include and exclude alternatives are matched
 * case-insensitively, and a missing file and an unusable line are checked for their warnings.
 * MatchesAny is tested on its own.
 */
#include "collector/acquisition/connection_list.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "commlink/connection_file.h"

namespace collector::acquisition {
namespace {

using namespace Qt::StringLiterals;

class ConnectionListTest : public ::testing::Test {
 protected:
  ConnectionListTest() {
    QFile f(path_);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "TCP;10.0.0.1;4001;Nord Umspannwerk\r\n"
        "SERIAL;/dev/ttyS0;;Modem Nordhafen;9600;;;0401234\r\n"
        "\r\n"
        "SERIAL;/dev/ttyS1;;Süd direkt\r\n"
        "SERIAL;/dev/ttyS2;;Modem Süd;9600;;;  0891234  \r\n"
        "TCP;h;;broken line\r\n");
  }

  QString List(const QString& include, const QString& exclude, const QString& kinds) {
    return ConnectionList(include, exclude, kinds, path_);
  }

  QTemporaryDir dir_;
  QString path_ = commlink::ConnectionFilePath(dir_.path());
};

TEST_F(ConnectionListTest, KindsSelectByPhoneNumber) {
  EXPECT_EQ(List({}, {}, {}),
            u"Nord Umspannwerk\r\nModem Nordhafen\r\nSüd direkt\r\nModem Süd\r\n"_s);
  EXPECT_EQ(List({}, {}, u"m"_s), u"Modem Nordhafen\r\nModem Süd\r\n"_s);
  EXPECT_EQ(List({}, {}, u"D"_s), u"Nord Umspannwerk\r\nSüd direkt\r\n"_s);
  // Letters are case-insensitive, and giving both letters selects the same names as giving none.
  EXPECT_EQ(List({}, {}, u"dM"_s), List({}, {}, {}));
  EXPECT_EQ(List({}, {}, u"x"_s), QString());
}

TEST_F(ConnectionListTest, IncludeAlternativesThenExclude) {
  EXPECT_EQ(List(u"NORD|süd"_s, {}, {}),
            u"Nord Umspannwerk\r\nModem Nordhafen\r\nSüd direkt\r\nModem Süd\r\n"_s);
  EXPECT_EQ(List(u"nord|DIREKT"_s, u"hafen"_s, {}), u"Nord Umspannwerk\r\nSüd direkt\r\n"_s);
  // Including "modem" keeps both modems, and the exclude alternative "nord" then removes Modem
  // Nordhafen.
  EXPECT_EQ(List(u"modem"_s, u"x|nord"_s, u"M"_s), u"Modem Süd\r\n"_s);
}

TEST_F(ConnectionListTest, MissingFileGivesNothingAndReportsNothing) {
  // The list is filled beforehand, so isEmpty shows that a missing file clears it.
  QStringList warnings{u"stale"_s};
  EXPECT_EQ(ConnectionList({}, {}, {}, dir_.path() + u"/none.dat"_s, &warnings), QString());
  EXPECT_TRUE(warnings.isEmpty());
}

TEST_F(ConnectionListTest, UnusableLinesAreLeftOutWithAWarning) {
  QStringList warnings;
  ConnectionList({}, {}, {}, path_, &warnings);
  ASSERT_EQ(warnings.size(), 1);
  EXPECT_TRUE(warnings[0].contains(u"line 6"_s)) << warnings[0].toStdString();
}

TEST(MatchesAny, AlternativesAnywhereInTheName) {
  // The last argument selects case-insensitive matching.
  EXPECT_TRUE(MatchesAny(u"foo|Bar"_s, u"xxBARxx"_s, u"|"_s, true));
  EXPECT_FALSE(MatchesAny(u"foo|Bar"_s, u"xxBARxx"_s, u"|"_s, false));
  EXPECT_FALSE(MatchesAny(u"foo|baz"_s, u"bar"_s, u"|"_s, true));
  // An empty alternative (two separators in a row, or none at all) matches.
  EXPECT_TRUE(MatchesAny(u"foo||baz"_s, u"bar"_s, u"|"_s, true));
  EXPECT_TRUE(MatchesAny(QString(), u"bar"_s, u"|"_s, true));
  // Longer separators, and none: the whole text is one alternative.
  EXPECT_TRUE(MatchesAny(u"ab, cd"_s, u"xcdx"_s, u", "_s, false));
  // With an empty separator, "a|b" is one alternative, found only where the whole text occurs.
  EXPECT_FALSE(MatchesAny(u"a|b"_s, u"b"_s, QString(), false));
  EXPECT_TRUE(MatchesAny(u"a|b"_s, u"xa|bx"_s, QString(), false));
}

}  // namespace
}  // namespace collector::acquisition
