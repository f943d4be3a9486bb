#pragma once
// The connection list "cmmconn.dat": the links the component can open, one
// per line, fields separated by ";". Tabs count as blanks, lines and fields
// are trimmed, empty lines are skipped, a missing field is empty.
//
//   field 1  link kind: "TCP" or "SERIAL" (either case)
//   field 2  TCP: host name or address; SERIAL: device path (/dev/ttyUSB0, COM3)
//   field 3  TCP: port 1..65535; SERIAL: empty
//   field 4  connection name (required; matched without regard to case)
//   field 5  baud rate. SERIAL: the port's rate, empty means 9600. TCP: the
//            rate of the serial line behind a serial-to-Ethernet server, used
//            only to give long replies enough time; empty means a fast link
//   field 6  modem set-up command sent before dialling (dial-up only, e.g.
//            "ATE1V1X4"); empty: none
//   field 7  description (free text, shown in the connection dialog)
//   field 8  phone number; not empty: an AT-command modem on this line dials it
//   field 9+ kept as they are when the list is rewritten
//
// Example:
//   TCP;192.168.10.20;4001;Substation North;9600;;serial server port 1;
//   SERIAL;/dev/ttyUSB0;;Office modem;19200;ATE1V1;;0049301234567
//
// The file is UTF-8 with CR LF line ends (a file that is not valid UTF-8 is
// read as Latin-1). Lines the component cannot use are skipped with a
// warning naming the line; they never stop the rest of the list. Writes go
// to a temporary file in the same folder that replaces the list atomically.

#include <QList>
#include <QString>
#include <QStringList>

namespace commlink {

inline constexpr char kConnectionFileName[] = "cmmconn.dat";
inline constexpr int kDefaultSerialBaud = 9600;

enum class LinkKind { kTcp, kSerial };

struct Connection {
  LinkKind kind = LinkKind::kTcp;
  QString address;  // host or device path
  int port = 0;     // TCP only
  int baud = 0;     // 0: default (SERIAL) or a fast link (TCP)
  QString name;
  QString modem_setup;
  QString description;
  QString phone;
  QStringList extra_fields;  // fields 9 and on

  bool dial_up() const { return !phone.isEmpty(); }
  // The serial rate in use: for timeouts, 0 means no line limit.
  int line_baud() const {
    return kind == LinkKind::kSerial && baud == 0 ? kDefaultSerialBaud : baud;
  }
};

// The component's configuration folder: $MEVANA_CONFIG_DIR when set (tests
// point it at a temporary folder), else "Mevana" in the user's config folder.
// The settings files live here too.
QString DefaultConfigFolder();
QString ConnectionFilePath(const QString& folder);

struct ConnectionFile {
  bool exists = false;
  QList<Connection> connections;  // in file order
  QStringList warnings;           // one per skipped line, naming file and line
};

// The fields of one line, split at ";", tabs as blanks, each trimmed.
QStringList SplitConnectionLine(const QString& line);

// What keeps `connection` from being opened or written; empty when usable.
QString ConnectionProblem(const Connection& connection, bool english);

// Reads the list; a missing file gives an empty list with exists = false.
ConnectionFile ReadConnectionFile(const QString& path, bool english = true);

// The line that stands for `connection` in the file (without line end).
QString FormatConnectionLine(const Connection& connection);

// Writes the whole list through a temporary file and an atomic replace. The
// old list stays untouched on any failure. Refuses unusable entries and two
// entries of the same name. Empty, or what went wrong.
QString WriteConnectionFile(const QString& path, const QList<Connection>& connections,
                            bool english);

// The first connection called `name` (trimmed, either case), or null.
const Connection* FindConnection(const QList<Connection>& connections, const QString& name);

}  // namespace commlink
