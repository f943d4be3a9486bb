#include "devsim/server/server.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include "devsim/server/serial_line.h"
#include "devsim/server/session.h"

namespace devsim::server {
namespace {

constexpr const char* kOk = "OK";

std::string ErrorReply(const std::string& text) {
  return "<<" + text + ">>";
}

}  // namespace

const char* const kUsage =
    "usage: devsim [options]\n"
    "Simulated devices behind a TCP port on 127.0.0.1 and, on request, a serial line.\n"
    "  --device DEVICE      a device, e.g. \"AA:type=TRQ-N,ver=2.5,name=Station "
    "5,grp=North,days=30\";\n"
    "                       may be given several times (default: one device AA)\n"
    "  --speed FACTOR       the simulated clock runs FACTOR times as fast (default 1)\n"
    "  --port N             TCP port (default 0: a free one; the port is printed)\n"
    "  --no-tcp             no TCP listener\n"
    "  --pty PATH           make a pty for a serial line and link PATH to it\n"
    "  --tty PATH           serve on an existing tty (e.g. one end of a socat pty pair)\n"
    "  --modem NUMBER       put a Hayes modem on the serial line that answers NUMBER;\n"
    "                       may be given several times\n"
    "  --guard-ms MS        guard time of the modem's +++ escape (default 1000)\n"
    "  --fault [tcp:|serial:]KEY=VALUE,...\n"
    "                       link faults: crc-rate (percent), crc, drop, stall (counts of\n"
    "                       replies), noise (bytes), delay (ms), baud (0: unthrottled)\n"
    "  --seed N             seed of the random link faults (default 1)\n"
    "Device keys: kind, type, ver, id, name, grp, knu1..knp2, fac, irange, dcf, days,\n"
    "  rec (fixed, grow, empty, off), rtypes, base, gaps, seed, clock, logbook, logcap,\n"
    "  logfmt (dot, ms), log-add (N new entries), log-text (one new entry);\n"
    "  faults errors, short, mute, header-changes, delay.\n"
    "Prints \"listening on 127.0.0.1:PORT\" and \"serial line at PATH\" when ready.\n";

std::string ParseCommandLine(const QStringList& args, ServerOptions& options) {
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i].toStdString();
      return true;
    };
    std::string v;
    bool ok = true;
    if (arg == "--no-tcp") {
      options.tcp = false;
      continue;
    }
    if (!value(v)) return arg.toStdString() + " needs a value (or is unknown)";
    const QString q = QString::fromStdString(v);
    if (arg == "--device") {
      // Devices speak 8-bit Latin-1; the terminal hands us UTF-8.
      options.devices.push_back(q.toLatin1().toStdString());
    } else if (arg == "--speed") {
      options.speed = q.toDouble(&ok);
      ok = ok && options.speed > 0;
    } else if (arg == "--port") {
      options.port = q.toUShort(&ok);
    } else if (arg == "--pty") {
      options.pty_link = q;
    } else if (arg == "--tty") {
      options.tty_path = q;
    } else if (arg == "--modem") {
      options.modem_numbers.push_back(v);
    } else if (arg == "--guard-ms") {
      options.guard_ms = q.toInt(&ok);
      ok = ok && options.guard_ms >= 0;
    } else if (arg == "--seed") {
      options.seed = q.toULongLong(&ok);
    } else if (arg == "--fault") {
      std::string_view list = v;
      const bool tcp = !list.starts_with("serial:"), serial = !list.starts_with("tcp:");
      if (!tcp || !serial) list.remove_prefix(list.find(':') + 1);
      for (LinkFaults* f :
           {tcp ? &options.tcp_faults : nullptr, serial ? &options.serial_faults : nullptr}) {
        if (!f) continue;
        if (std::string problem = SetLinkFaults(*f, list); !problem.empty())
          return "--fault: " + problem;
      }
    } else {
      return "unknown option " + arg.toStdString();
    }
    if (!ok) return arg.toStdString() + ": bad value " + v;
  }
  if (!options.pty_link.isEmpty() && !options.tty_path.isEmpty())
    return "--pty and --tty cannot be used together";
  if (!options.modem_numbers.empty() && options.pty_link.isEmpty() && options.tty_path.isEmpty())
    return "--modem needs a serial line (--pty or --tty)";
  return {};
}

Server::Server(QObject* parent) : QObject(parent) {}

Server::~Server() = default;

bool Server::Start(const ServerOptions& options, std::string* error) {
  bus_ =
      std::make_unique<Bus>(options.clock ? options.clock : ClockMs(LocalClockMs), options.speed);
  random_ = Random(options.seed);
  tcp_faults_ = options.tcp_faults;
  serial_faults_ = options.serial_faults;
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
    if (!tcp_->listen(QHostAddress::LocalHost, options.port)) {
      *error = "cannot listen on 127.0.0.1:" + std::to_string(options.port) + ": " +
               tcp_->errorString().toStdString();
      return false;
    }
  }
  if (!options.pty_link.isEmpty() || !options.tty_path.isEmpty()) {
    serial_ = std::make_unique<SerialLine>(*this);
    const bool opened = options.tty_path.isEmpty() ? serial_->OpenPty(options.pty_link, error)
                                                   : serial_->OpenTty(options.tty_path, error);
    if (!opened) return false;
    if (!options.modem_numbers.empty()) {
      ModemOptions modem;
      modem.numbers = options.modem_numbers;
      modem.guard_ms = options.guard_ms;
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
  while (QTcpSocket* socket = tcp_->nextPendingConnection()) {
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
  while (!command.empty() && command.back() == ' ')
    command.remove_suffix(1);
  const std::size_t space = command.find(' ');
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
    links = arrival ? std::vector<LinkFaults*>{arrival}
                    : std::vector<LinkFaults*>{&tcp_faults_, &serial_faults_};
  } else {
    return ErrorReply("unknown control command " + std::string(verb));
  }
  if (rest.empty()) return Describe(*links.front());
  for (LinkFaults* f : links) {
    if (std::string problem = SetLinkFaults(*f, rest); !problem.empty()) return ErrorReply(problem);
  }
  return kOk;
}

}  // namespace devsim::server
