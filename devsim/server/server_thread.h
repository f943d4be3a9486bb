#pragma once
// The simulator in a thread of its own, for tests and benchmarks in the same
// process: start it, read its port, talk to it over loopback, steer it,
// stop it.
//
//   devsim::server::ServerThread sim;
//   devsim::server::ServerOptions options;
//   options.devices = {"AA:ver=2.5", "BA:ver=1.3,type=TRQ-NK"};
//   std::string error;
//   ASSERT_TRUE(sim.Start(options, &error)) << error;
//   socket.connectToHost(QHostAddress::LocalHost, sim.port());
//   sim.Control("device AA:errors=2");

#include <QObject>
#include <QString>
#include <QThread>
#include <functional>
#include <memory>
#include <string>

#include "devsim/server/server.h"

namespace devsim::server {

class ServerThread {
 public:
  ServerThread();
  ~ServerThread();
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;

  // Starts the thread and the server in it. False with a message.
  bool Start(const ServerOptions& options, std::string* error);
  // Stops the server and the thread (also done on destruction).
  void Stop();

  quint16 port() const { return port_; }
  QString serial_path() const { return serial_path_; }

  // A control command as in a "@sim " frame, without the prefix; "link"
  // means both links. Returns its answer.
  std::string Control(const std::string& command);
  // Runs `work` in the server's thread with its bus, and waits for it: for
  // reading what the devices hold, e.g. Device::RecordLines().
  void WithBus(const std::function<void(Bus&)>& work);

 private:
  void Run(const std::function<void()>& work);

  QThread thread_;
  std::unique_ptr<QObject> context_;  // lives in the thread
  Server* server_ = nullptr;          // owned by the thread
  quint16 port_ = 0;
  QString serial_path_;
};

}  // namespace devsim::server
