/*
 * Tests reading, writing and looking up the semicolon-separated connection list that
 * ConnectionFilePath places in a folder. ListFile gives each test its own temporary folder and
 * writes raw bytes to the list's path, so tests can feed exact line ends, blanks, encodings and
 * faults. ReadConnectionFile returns the parsed connections, whether the file exists and a warning
 * for each skipped line. WriteConnectionFile returns an error text that is empty on success.
 */
#include "commlink/connection_file.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "commlink/link.h"

namespace commlink {
namespace {

using namespace Qt::StringLiterals;

// path is initialised from dir, which is declared first and therefore already exists.
struct ListFile {
  QTemporaryDir dir;
  QString path = ConnectionFilePath(dir.path());

  // Opening WriteOnly truncates the file, so a second Write replaces the first content. An ASSERT
  // failure here returns only from Write.
  void Write(const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
};

// Field order, traced from the serial line: kind, address, port (empty for serial), name, baud,
// modem setup, description, phone, then any further fields. Kind is matched regardless of case,
// blanks and tabs around fields are trimmed, and empty or blank-only lines are skipped without a
// warning.
TEST(ConnectionFile, ReadsFieldsWithBlanksTabsAndMissingFields) {
  ListFile f;
  f.Write(
      "tcp ;\t127.0.0.1 ; 4001 ;  North \t; 9600;;Port 1\r\n"
      "\r\n"
      "   \t \r\n"
      "SERIAL;/dev/ttyS0;;Office;19200;ATE1;Modem;  0301234 ;x;y\n");
  const ConnectionFile file = ReadConnectionFile(f.path);
  EXPECT_TRUE(file.exists);
  EXPECT_TRUE(file.warnings.isEmpty()) << file.warnings.join(u'\n').toStdString();
  ASSERT_EQ(file.connections.size(), 2);
  const Connection& tcp = file.connections[0];
  EXPECT_EQ(tcp.kind, LinkKind::kTcp);
  EXPECT_EQ(tcp.address, u"127.0.0.1"_s);
  EXPECT_EQ(tcp.port, 4001);
  EXPECT_EQ(tcp.name, u"North"_s);
  EXPECT_EQ(tcp.baud, 9600);
  EXPECT_EQ(tcp.description, u"Port 1"_s);
  EXPECT_FALSE(tcp.dial_up());
  const Connection& modem = file.connections[1];
  EXPECT_EQ(modem.kind, LinkKind::kSerial);
  EXPECT_EQ(modem.modem_setup, u"ATE1"_s);
  EXPECT_EQ(modem.phone, u"0301234"_s);
  EXPECT_TRUE(modem.dial_up());
  EXPECT_EQ(modem.extra_fields, (QStringList{u"x"_s, u"y"_s}));
}

TEST(ConnectionFile, SkipsUnusableLinesWithAWarningNamingTheLine) {
  ListFile f;
  f.Write(
      "TCP;host;4001;Good\r\n"
      "UDP;host;4001;Kind\r\n"
      "TCP;host;;NoPort\r\n"
      "TCP;host;70000;BigPort\r\n"
      "TCP;;4001;NoHost\r\n"
      "SERIAL;/dev/ttyS0;;;9600\r\n"
      "SERIAL;/dev/ttyS0;;BadBaud;fast\r\n"
      "just text\r\n"
      "SERIAL;/dev/ttyS1;;AlsoGood\r\n");
  const ConnectionFile file = ReadConnectionFile(f.path);
  ASSERT_EQ(file.connections.size(), 2);
  EXPECT_EQ(file.connections[0].name, u"Good"_s);
  EXPECT_EQ(file.connections[1].name, u"AlsoGood"_s);
  // A serial entry without a baud falls back to kDefaultSerialBaud when asked for its line baud.
  EXPECT_EQ(file.connections[1].line_baud(), kDefaultSerialBaud);
  ASSERT_EQ(file.warnings.size(), 7);
  EXPECT_TRUE(file.warnings[0].startsWith(f.path + u": line 2: "_s))
      << file.warnings[0].toStdString();
  EXPECT_TRUE(file.warnings[6].contains(u"line 8"_s));
}

TEST(ConnectionFile, MissingFileIsAnEmptyListWithoutWarnings) {
  QTemporaryDir dir;
  const ConnectionFile file = ReadConnectionFile(ConnectionFilePath(dir.path()));
  EXPECT_FALSE(file.exists);
  EXPECT_TRUE(file.connections.isEmpty());
  EXPECT_TRUE(file.warnings.isEmpty());
}

// The second file holds a byte sequence that is not valid UTF-8, so it is read as Latin-1 and
// yields the same name.
TEST(ConnectionFile, ReadsUtf8AndFallsBackToLatin1) {
  ListFile f;
  f.Write("TCP;h;1;M\xc3\xbcnchen\r\n");
  EXPECT_EQ(ReadConnectionFile(f.path).connections[0].name, u"München"_s);
  f.Write("TCP;h;1;M\xfcnchen\r\n");
  EXPECT_EQ(ReadConnectionFile(f.path).connections[0].name, u"München"_s);
}

TEST(ConnectionFile, WriteAndReadGiveTheSameListWithExtraFieldsKept) {
  ListFile f;
  Connection a;
  a.kind = LinkKind::kTcp;
  a.address = u"10.0.0.5"_s;
  a.port = 4001;
  a.name = u"Süd"_s;
  a.description = u"Umspannwerk"_s;
  Connection b;
  b.kind = LinkKind::kSerial;
  b.address = u"/dev/ttyUSB0"_s;
  b.baud = 19200;
  b.name = u"Modem"_s;
  b.modem_setup = u"ATE1V1"_s;
  b.phone = u"0049 30 1234"_s;
  b.extra_fields = {u"kept"_s};
  ASSERT_EQ(WriteConnectionFile(f.path, {a, b}, true), QString());
  QFile raw(f.path);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  EXPECT_TRUE(raw.readAll().endsWith("\r\n"));
  const ConnectionFile file = ReadConnectionFile(f.path);
  ASSERT_EQ(file.connections.size(), 2);
  // The round trip is compared through the formatted line, which covers every field, including the
  // kept extra one.
  EXPECT_EQ(FormatConnectionLine(file.connections[0]), FormatConnectionLine(a));
  EXPECT_EQ(FormatConnectionLine(file.connections[1]), FormatConnectionLine(b));
}

TEST(ConnectionFile, WriteRefusesBadEntriesAndLeavesTheOldListWhole) {
  ListFile f;
  f.Write("TCP;h;1;Old\r\n");
  Connection ok;
  ok.address = u"h"_s;
  ok.port = 1;
  ok.name = u"One"_s;
  Connection twin = ok;
  twin.name = u" one "_s;
  // " one " equals "One" after trimming and ignoring case, so the pair counts as a duplicate name.
  EXPECT_FALSE(WriteConnectionFile(f.path, {ok, twin}, true).isEmpty());
  // A semicolon inside a field would split it on reading, so the write is refused.
  Connection semicolon = ok;
  semicolon.description = u"a;b"_s;
  EXPECT_FALSE(WriteConnectionFile(f.path, {semicolon}, true).isEmpty());
  // Both refused writes leave the earlier file as it was.
  EXPECT_EQ(ReadConnectionFile(f.path).connections[0].name, u"Old"_s);

  // A folder that cannot be written: the error names the file.
  const QString locked = f.dir.path() + u"/locked"_s;
  ASSERT_TRUE(QDir().mkpath(locked));
  QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
  const QString error = WriteConnectionFile(ConnectionFilePath(locked), {ok}, true);
  // Write permission is restored before checking the result, so the temporary folder can still be
  // removed.
  QFile::setPermissions(locked,
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  if (getuid() != 0) {  // root writes anywhere
    EXPECT_TRUE(error.contains(ConnectionFilePath(locked))) << error.toStdString();
  }
}

TEST(ConnectionFile, FindsNamesTrimmedAndRegardlessOfCase) {
  Connection a;
  a.name = u"Station North"_s;
  const QList<Connection> list{a};
  // The match returns a pointer into the given list; a partial name does not match.
  EXPECT_EQ(FindConnection(list, u"  station NORTH "_s), &list[0]);
  EXPECT_EQ(FindConnection(list, u"Station"_s), nullptr);
}

TEST(LineTime, TenBitsPerByteRoundedUpAndZeroOnAFastLink) {
  // Ten bits per byte: 960 bytes are 9600 bits, 1000 ms at 9600 baud. One byte takes about 1.04
  // ms, rounded up to 2. A baud of 0 gives 0.
  EXPECT_EQ(LineTimeMs(960, 9600), 1000);
  EXPECT_EQ(LineTimeMs(1, 9600), 2);
  EXPECT_EQ(LineTimeMs(100000, 0), 0);
}

}  // namespace
}  // namespace commlink
