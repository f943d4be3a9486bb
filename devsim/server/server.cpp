/*
 * Turns command-line arguments into ServerOptions and starts the simulator from them: it builds
 * the bus of devices, opens the TCP listener and the serial line, and gives each TCP connection a
 * Session of its own. The server holds the fault settings of both links and hands them to the
 * sessions it makes. Control carries out the control commands, changing those settings or the bus.
 * Start has to run before port, serial_path, bus or Control are used, since they work on the
 * listener, line and bus it makes.
 */
#include "devsim/server/server.h"

#include <QCommandLineParser>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "devsim/server/serial_line.h"
#include "devsim/server/session.h"

namespace devsim::server {
namespace {

constexpr const char* kOk = "OK";

// Error texts are wrapped in double angle brackets, e.g. "no device AB" becomes "<<no device
// AB>>".
std::string ErrorReply(const std::string& text) {
  return "<<" + text + ">>";
}

}  // namespace

namespace {

// What the options do not say: the keys of devices and faults, and what the
// program prints once it is ready.
const char kDescription[] =
    "Simulated devices behind a TCP port on 127.0.0.1 and, on request, a serial line.\n"
    "\n"
    "Device keys: kind, type, ver, id, name, grp, knu1..knp2, fac, irange, dcf, days,\n"
    "  rec (fixed, grow, empty, off), rtypes, base, gaps, seed, clock, logbook, logcap,\n"
    "  logfmt (dot, ms), log-add (N new entries), log-text (one new entry);\n"
    "  faults errors, short, mute, header-changes, delay.\n"
    "Link faults: crc-rate (percent), crc, drop, stall (counts of replies), noise (bytes),\n"
    "  delay (ms), baud (0: unthrottled).\n"
    "Prints \"listening on 127.0.0.1:PORT\" and \"serial line at PATH\" when ready.";

// The parser is declared before the options, so addHelpOption runs on a parser already built and
// addOptions in the body sees every option built; Usage and ParseCommandLine each make a fresh
// one.
struct CommandLine {
  CommandLine() {
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addOptions({device, speed, port, no_tcp, pty, tty, modem, guard, fault, seed});
  }
  QCommandLineParser parser;
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption device{
      "device",
      "A device, e.g. \"AA:type=TRQ-N,ver=2.5,name=Station 5,grp=North,days=30\"; may be given "
      "several times (default: one device AA).",
      "device"};
  const QCommandLineOption speed{
      "speed", "The simulated clock runs this many times as fast (default 1).", "factor"};
  const QCommandLineOption port{"port", "TCP port (default 0: a free one; it is printed).", "n"};
  const QCommandLineOption no_tcp{"no-tcp", "No TCP listener."};
  const QCommandLineOption pty{"pty", "Make a pty for a serial line and link this path to it.",
                               "path"};
  const QCommandLineOption tty{
      "tty", "Serve on an existing tty (e.g. one end of a socat pty pair).", "path"};
  const QCommandLineOption modem{
      "modem",
      "Put an AT-command modem on the serial line that answers this number; may be given "
      "several times.",
      "number"};
  const QCommandLineOption guard{"guard-ms", "Guard time of the modem's +++ escape (default 1000).",
                                 "ms"};
  const QCommandLineOption fault{"fault", "Link faults, [tcp:|serial:]KEY=VALUE,...", "faults"};
  const QCommandLineOption seed{"seed", "Seed of the random link faults (default 1).", "n"};
};

}  // namespace

std::string Usage() {
  return CommandLine().parser.helpText().replace("<executable_name>", "devsim").toStdString();
}

std::string ParseCommandLine(const QStringList& args, ServerOptions& options, bool* help) {
  CommandLine c;
  // The parser expects the program's name first.
  if (!c.parser.parse(QStringList{"devsim"} + args)) return c.parser.errorText().toStdString();
  if (help) *help = c.parser.isSet(c.help);
  // Shared by the numeric conversions below; check turns a false ok into a message naming the
  // option and its value, e.g. "--speed: bad value 0".
  bool ok = true;
  const auto check = [&](const QCommandLineOption& option) -> std::string {
    if (ok) return {};
    return "--" + option.names().front().toStdString() + ": bad value " +
           c.parser.value(option).toStdString();
  };
  options.tcp = !c.parser.isSet(c.no_tcp);
  for (const QString& d : c.parser.values(c.device)) {
    // Devices speak 8-bit Latin-1; the terminal hands us UTF-8.
    options.devices.push_back(d.toLatin1().toStdString());
  }
  if (c.parser.isSet(c.speed)) {
    options.speed = c.parser.value(c.speed).toDouble(&ok);
    // Zero or negative speeds are refused as well as text that is no number.
    ok = ok && options.speed > 0;
    if (auto problem = check(c.speed); !problem.empty()) return problem;
  }
  if (c.parser.isSet(c.port)) {
    // toUShort fails for anything outside 0..65535, e.g. 70000.
    options.port = c.parser.value(c.port).toUShort(&ok);
    if (auto problem = check(c.port); !problem.empty()) return problem;
  }
  if (c.parser.isSet(c.pty)) options.pty_link = c.parser.value(c.pty);
  if (c.parser.isSet(c.tty)) options.tty_path = c.parser.value(c.tty);
  for (const QString& number : c.parser.values(c.modem))
    options.modem_numbers.push_back(number.toStdString());
  if (c.parser.isSet(c.guard)) {
    options.guard_ms = c.parser.value(c.guard).toInt(&ok);
    ok = ok && options.guard_ms >= 0;
    if (auto problem = check(c.guard); !problem.empty()) return problem;
  }
  if (c.parser.isSet(c.seed)) {
    options.seed = c.parser.value(c.seed).toULongLong(&ok);
    if (auto problem = check(c.seed); !problem.empty()) return problem;
  }
  for (const QString& value : c.parser.values(c.fault)) {
    const std::string v = value.toStdString();
    std::string_view list = v;
    // A value without a prefix goes to both links; "tcp:" leaves out serial and "serial:" leaves
    // out tcp, and the prefix is cut at the first colon. E.g. "serial:crc=3" sets only
    // serial_faults.crc_burst to 3.
    const bool tcp = !list.starts_with("serial:"), serial = !list.starts_with("tcp:");
    if (!tcp || !serial) list.remove_prefix(list.find(':') + 1);
    for (LinkFaults* f :
         {tcp ? &options.tcp_faults : nullptr, serial ? &options.serial_faults : nullptr}) {
      if (!f) continue;
      if (std::string problem = SetLinkFaults(*f, list); !problem.empty())
        return "--fault: " + problem;
    }
  }
  if (!c.parser.positionalArguments().isEmpty()) {
    return "unexpected argument " + c.parser.positionalArguments().front().toStdString();
  }
  // A pty and a tty would both be the one serial line, so only one is allowed, and a modem needs
  // one of them.
  if (!options.pty_link.isEmpty() && !options.tty_path.isEmpty())
    return "--pty and --tty cannot be used together";
  if (!options.modem_numbers.empty() && options.pty_link.isEmpty() && options.tty_path.isEmpty())
    return "--modem needs a serial line (--pty or --tty)";
  return {};
}

Server::Server(QObject* parent) : QObject(parent) {}

Server::~Server() = default;

bool Server::Start(const ServerOptions& options, std::string* error) {
  // An empty clock means the local system clock, which the bus runs at the given speed.
  bus_ =
      std::make_unique<Bus>(options.clock ? options.clock : ClockMs(LocalClockMs), options.speed);
  random_ = Random(options.seed);
  tcp_faults_ = options.tcp_faults;
  serial_faults_ = options.serial_faults;
  // Without any --device one device AA is configured; the first device that fails stops the start,
  // its text quoted in the message.
  const std::vector<std::string> devices =
      options.devices.empty() ? std::vector<std::string>{"AA"} : options.devices;
  for (const std::string& device : devices) {
    if (std::string problem = bus_->Configure(device); !problem.empty()) {
      *error = "--device " + device + ": " + problem;
      return false;
    }
  }
  if (options.tcp) {
    tcp_ = new QTcpServer(this);
    connect(tcp_, &QTcpServer::newConnection, this, &Server::OnNewConnection);
    // Port 0 lets the system pick a free port, which port() then reports.
    if (!tcp_->listen(QHostAddress::LocalHost, options.port)) {
      *error = "cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " +
               tcp_->errorString().toStdString();
      return false;
    }
  }
  if (!options.pty_link.isEmpty() || !options.tty_path.isEmpty()) {
    serial_ = std::make_unique<SerialLine>(*this);
    // The pty is made only when no tty was given; ParseCommandLine already refuses both together.
    const bool opened = options.tty_path.isEmpty() ? serial_->OpenPty(options.pty_link, error)
                                                   : serial_->OpenTty(options.tty_path, error);
    if (!opened) return false;
    if (!options.modem_numbers.empty()) {
      ModemOptions modem;
      modem.numbers = options.modem_numbers;
      modem.guard_ms = options.guard_ms;
      // A serial baud fault above 0 also becomes the modem's connect rate; otherwise the modem
      // keeps its default.
      if (serial_faults_.baud > 0) modem.connect_rate = serial_faults_.baud;
      serial_->AddModem(modem);
    }
  }
  return true;
}

quint16 Server::port() const {
  return tcp_ ? tcp_->serverPort() : 0;
}

QString Server::serial_path() const {
  return serial_ ? serial_->path() : QString();
}

void Server::OnNewConnection() {
  // Takes every connection waiting at this signal, not just one.
  while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
    // Turns off Nagle's algorithm, so short reply frames go out at once instead of waiting for
    // more data.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto* session = new Session(
        *this, tcp_faults_, [socket](const QByteArray& bytes) { socket->write(bytes); },
        [socket] { socket->disconnectFromHost(); }, socket);
    connect(socket, &QTcpSocket::readyRead, session,
            [socket, session] { session->Feed(socket->readAll()); });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
  }
}

std::string Server::Control(std::string_view command, LinkFaults* arrival) {
  // Trailing spaces are dropped first, so "info AA " finds AA and "tcp " reports the state instead
  // of parsing an empty list.
  while (!command.empty() && command.back() == ' ')
    command.remove_suffix(1);
  const std::size_t space = command.find(' ');
  // The verb is the text up to the first space and the rest all after it, e.g. "device AA:days=5"
  // gives verb "device" and rest "AA:days=5".
  const std::string_view verb = command.substr(0, space);
  const std::string_view rest =
      space == std::string_view::npos ? std::string_view() : command.substr(space + 1);
  if (verb == "device") {
    const std::string problem = bus_->Configure(rest);
    return problem.empty() ? kOk : ErrorReply(problem);
  }
  if (verb == "info") {
    if (!rest.empty()) {
      Device* d = bus_->Find(rest);
      return d ? d->Info() : ErrorReply("no device " + std::string(rest));
    }
    std::string all;
    for (const auto& d : bus_->devices())
      all += (all.empty() ? "" : "\r\n") + d->Info();
    return all;
  }
  std::vector<LinkFaults*> links;
  if (verb == "tcp") {
    links = {&tcp_faults_};
  } else if (verb == "serial") {
    links = {&serial_faults_};
  } else if (verb == "link") {
    // Without an arrival link, "link" changes both links, and a state query then describes only
    // the TCP link, the first in the list.
    links = arrival ? std::vector<LinkFaults*>{arrival}
                    : std::vector<LinkFaults*>{&tcp_faults_, &serial_faults_};
  } else {
    return ErrorReply("unknown control command " + std::string(verb));
  }
  if (rest.empty()) return Describe(*links.front());
  for (LinkFaults* f : links) {
    // The first link that refuses the list ends the command; a link changed before it keeps its
    // change.
    if (std::string problem = SetLinkFaults(*f, rest); !problem.empty()) return ErrorReply(problem);
  }
  return kOk;
}

}  // namespace devsim::server
