/*
 * Reads, checks and writes the connection list file, and finds entries in it. ReadConnectionFile
 * decodes the bytes, splits each line with SplitConnectionLine, maps the fields onto a Connection
 * and keeps only entries that ConnectionProblem accepts; each rejected line adds a warning and
 * reading goes on. WriteConnectionFile runs the same check on every entry, adds a case-insensitive
 * duplicate-name test, turns entries back into lines with FormatConnectionLine and saves
 * everything in one commit. Messages come in German or English from the Text pairs, chosen by the
 * english flag.
 */
#include "commlink/connection_file.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>
#include <QStringDecoder>

#include "commlink/text.h"

namespace commlink {

using namespace Qt::StringLiterals;

namespace {

// Lines are padded to this many fields so that indexes 0..7 always exist; anything past it goes to
// extra_fields.
constexpr int kFieldCount = 8;
constexpr int kMaxPort = 65535;

constexpr Text kNoName{"kein Verbindungsname (Feld 4)", "no connection name (field 4)"};
constexpr Text kBadKind{"Verbindungsart muss TCP oder SERIAL sein (Feld 1)",
                        "link kind must be TCP or SERIAL (field 1)"};
constexpr Text kNoHost{"kein Host (Feld 2)", "no host (field 2)"};
constexpr Text kNoDevice{"keine Schnittstelle (Feld 2)", "no serial device (field 2)"};
constexpr Text kBadPort{"Port muss 1 bis 65535 sein (Feld 3)", "port must be 1 to 65535 (field 3)"};
constexpr Text kBadBaud{"Baudrate muss eine positive Zahl sein (Feld 5)",
                        "baud rate must be a positive number (field 5)"};
constexpr Text kSeparator{"Feld enthält \";\" oder einen Zeilenumbruch",
                          "a field holds \";\" or a line break"};
constexpr Text kDuplicate{"Verbindungsname doppelt: ", "connection name used twice: "};
constexpr Text kLine{"Zeile", "line"};
constexpr Text kSkipped{"übersprungen", "skipped"};
constexpr Text kCannotRead{"Datei kann nicht gelesen werden: ", "Cannot read file: "};
constexpr Text kCannotWrite{"Datei kann nicht geschrieben werden: ", "Cannot write file: "};

QString KindText(LinkKind kind) {
  return kind == LinkKind::kTcp ? u"TCP"_s : u"SERIAL"_s;
}

// A positive number, or 0 for an empty field; -1 when the field holds
// anything else.
int NumberField(const QString& field) {
  // An empty field maps to 0, which callers read as "not given". A zero, negative or non-numeric
  // field maps to -1. So a port of "0" or "abc" fails the 1..65535 check, and a baud of "-5" fails
  // the baud check.
  if (field.isEmpty()) return 0;
  bool ok = false;
  const int value = field.toInt(&ok);
  return ok && value > 0 ? value : -1;
}

// A ';' or a line break inside a field would split or end the line on the next write, so such a
// field makes the entry unusable.
bool HoldsSeparator(const QString& field) {
  return field.contains(u';') || field.contains(u'\n') || field.contains(u'\r');
}

// Strict UTF-8 is tried first. If any sequence is invalid, the whole file is decoded again as
// Latin-1, which maps every byte to a character and cannot fail. A file that mixes both is read
// entirely as Latin-1.
QString DecodeFile(const QByteArray& bytes) {
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString text = utf8(bytes);
  if (utf8.hasError()) text = QString::fromLatin1(bytes);
  return text;
}

}  // namespace

// A non-empty environment variable takes precedence; otherwise a fixed subfolder of the generic
// config location is used. The folder is not created here.
QString DefaultConfigFolder() {
  const QString env = qEnvironmentVariable("MEVANA_CONFIG_DIR");
  if (!env.isEmpty()) return env;
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u"/Mevana"_s;
}

QString ConnectionFilePath(const QString& folder) {
  return folder + u'/' + QString::fromLatin1(kConnectionFileName);
}

// Tabs become spaces before trimming, so tab-padded fields trim too. For example " TCP ;\thost\t;
// 4001 " gives ["TCP", "host", "4001"]. An empty line gives a single empty field, which
// ReadConnectionFile skips.
QStringList SplitConnectionLine(const QString& line) {
  QString text = line;
  text.replace(u'\t', u' ');
  QStringList fields = text.trimmed().split(u';');
  for (QString& f : fields)
    f = f.trimmed();
  return fields;
}

// The checks run in a fixed order, and the first failure is returned: separators in any text field
// (including extra fields), then the name, then the address (the message depends on the kind),
// then the port (TCP only), then the baud. A baud of 0 passes, and a SERIAL entry's port is never
// checked.
QString ConnectionProblem(const Connection& c, bool english) {
  for (const QString* field : {&c.address, &c.name, &c.modem_setup, &c.description, &c.phone}) {
    if (HoldsSeparator(*field)) return Tr(kSeparator, english);
  }
  for (const QString& field : c.extra_fields) {
    if (HoldsSeparator(field)) return Tr(kSeparator, english);
  }
  if (c.name.trimmed().isEmpty()) return Tr(kNoName, english);
  if (c.address.trimmed().isEmpty())
    return Tr(c.kind == LinkKind::kTcp ? kNoHost : kNoDevice, english);
  if (c.kind == LinkKind::kTcp && (c.port < 1 || c.port > kMaxPort)) return Tr(kBadPort, english);
  if (c.baud < 0) return Tr(kBadBaud, english);
  return {};
}

ConnectionFile ReadConnectionFile(const QString& path, bool english) {
  ConnectionFile result;
  QFile file(path);
  // A missing file is not an error: exists stays false and there are no warnings. An existing file
  // that cannot be opened gives exists = true and one warning.
  if (!file.exists()) return result;
  result.exists = true;
  if (!file.open(QIODevice::ReadOnly)) {
    result.warnings << Tr(kCannotRead, english) + path;
    return result;
  }
  // Splitting at '\n' leaves the '\r' of CR LF endings on each line; the trim in
  // SplitConnectionLine removes it.
  const QStringList lines = DecodeFile(file.readAll()).split(u'\n');
  for (qsizetype i = 0; i < lines.size(); ++i) {
    QStringList f = SplitConnectionLine(lines[i]);
    if (f.size() == 1 && f[0].isEmpty()) continue;
    while (f.size() < kFieldCount)
      f << QString();
    Connection c;
    // An unknown kind still lets the fields be parsed, but the bad-kind message takes precedence
    // over ConnectionProblem below.
    const QString kind = f[0].toUpper();
    QString problem;
    if (kind == u"TCP") {
      c.kind = LinkKind::kTcp;
    } else if (kind == u"SERIAL") {
      c.kind = LinkKind::kSerial;
    } else {
      problem = Tr(kBadKind, english);
    }
    c.address = f[1];
    // The port is read only for TCP. A value in field 3 of a SERIAL line is dropped and is lost
    // when the list is rewritten.
    if (c.kind == LinkKind::kTcp) c.port = NumberField(f[2]);
    c.name = f[3];
    c.baud = NumberField(f[4]);
    c.modem_setup = f[5];
    c.description = f[6];
    c.phone = f[7];
    c.extra_fields = f.mid(kFieldCount);
    if (problem.isEmpty()) problem = ConnectionProblem(c, english);
    if (!problem.isEmpty()) {
      result.warnings << path + u": "_s + Tr(kLine, english) + u' ' + QString::number(i + 1) +
                             u": "_s + problem + u" - "_s + Tr(kSkipped, english);
      continue;
    }
    // Duplicate names are not rejected on reading; FindConnection then returns the first of them.
    result.connections << c;
  }
  return result;
}

// The inverse of reading: the port is written only for TCP, and the baud only when positive. A
// baud of 0 therefore goes out as an empty field and reads back as 0. Extra fields are appended
// unchanged.
QString FormatConnectionLine(const Connection& c) {
  QStringList f{KindText(c.kind),
                c.address,
                c.kind == LinkKind::kTcp ? QString::number(c.port) : QString(),
                c.name,
                c.baud > 0 ? QString::number(c.baud) : QString(),
                c.modem_setup,
                c.description,
                c.phone};
  f << c.extra_fields;
  return f.join(u';');
}

QString WriteConnectionFile(const QString& path, const QList<Connection>& connections,
                            bool english) {
  QSet<QString> names;
  QByteArray text;
  for (const Connection& c : connections) {
    const QString problem = ConnectionProblem(c, english);
    // The first bad entry stops the write before anything touches the disk; the message starts
    // with that entry's name.
    if (!problem.isEmpty()) return c.name + u": "_s + problem;
    // Names are compared trimmed and upper-cased, so "north" and " North " clash.
    const QString folded = c.name.trimmed().toUpper();
    if (names.contains(folded)) return Tr(kDuplicate, english) + c.name;
    names.insert(folded);
    // Every line, the last one included, ends in CR LF.
    text += FormatConnectionLine(c).toUtf8() + "\r\n";
  }
  // QSaveFile writes to a temporary file and renames it on commit. A failed open, a short write
  // (caught by the size compare) or a failed commit leaves the old list in place.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
    return Tr(kCannotWrite, english) + path;
  return {};
}

// The trimmed name is compared against stored names as they are; names read from the file are
// already trimmed. The returned pointer points into the list and is valid only while the list is
// unchanged.
const Connection* FindConnection(const QList<Connection>& connections, const QString& name) {
  const QString wanted = name.trimmed();
  for (const Connection& c : connections) {
    if (c.name.compare(wanted, Qt::CaseInsensitive) == 0) return &c;
  }
  return nullptr;
}

}  // namespace commlink
