#pragma once
// The device simulator on the network and on serial lines: one TCP listener
// on the loopback address and, on request, a serial line (a pty of its own,
// or an existing tty such as one end of a socat pair), optionally behind
// an AT-command modem. Every request and reply travels in one frame of the link
// framing; the bus of simulated devices answers.
//
// Control commands travel in frames too and begin with "@sim ":
//   @sim device AA:key=value,...   add or change a device (keys: devsim/bus.h,
//                                  Device::Set)
//   @sim link key=value,...        faults of the link the command came in on
//   @sim tcp key=value,...         faults of the TCP link
//   @sim serial key=value,...      faults of the serial line
//   @sim info [AA]                 state of one device, or of all (one per line)
//   @sim link | tcp | serial       state of a link's faults
// The answer is "OK", the state asked for, or an error text "<<...>>".

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/bus.h"
#include "devsim/random.h"
#include "devsim/server/link_faults.h"

class QTcpServer;

namespace devsim::server {

inline constexpr std::string_view kControlPrefix = "@sim ";

struct ServerOptions {
  std::vector<std::string> devices;  // "AA:key=value,..."; none: one device AA
  double speed = 1;                  // simulated clock against the PC clock
  ClockMs clock;                     // the PC clock; empty: the system clock
  bool tcp = true;
  quint16 port = 0;                        // 0: a free port
  QString pty_link;                        // make a pty and link this path to it
  QString tty_path;                        // or serve on an existing tty
  std::vector<std::string> modem_numbers;  // a modem on the serial line when not empty
  int guard_ms = 1000;
  LinkFaults tcp_faults, serial_faults;
  std::uint64_t seed = 1;  // for random faults
};

// Reads the program's options (without the program name). "" when they are
// usable, otherwise what is wrong; `help` tells whether --help or -h was given.
std::string ParseCommandLine(const QStringList& args, ServerOptions& options, bool* help = nullptr);
// The usage text --help prints.
std::string Usage();

class SerialLine;

class Server : public QObject {
  Q_OBJECT

 public:
  explicit Server(QObject* parent = nullptr);
  ~Server() override;

  // Builds the bus and opens the links. False with a message.
  bool Start(const ServerOptions& options, std::string* error);

  quint16 port() const;
  // The tty the PC opens for the serial line ("" without one).
  QString serial_path() const;

  Bus& bus() { return *bus_; }
  Random& random() { return random_; }
  LinkFaults& tcp_faults() { return tcp_faults_; }
  LinkFaults& serial_faults() { return serial_faults_; }

  // Carries out a control command (without its "@sim " prefix). `arrival`
  // is the link it came in on: "link" changes that one, or both when null.
  std::string Control(std::string_view command, LinkFaults* arrival);

 private:
  void OnNewConnection();

  std::unique_ptr<Bus> bus_;
  Random random_{1};
  LinkFaults tcp_faults_, serial_faults_;
  QTcpServer* tcp_ = nullptr;
  std::unique_ptr<SerialLine> serial_;
};

}  // namespace devsim::server
