#pragma once
// A scripted device side for the component's tests: it listens on a free
// loopback port, runs its own event loop
// on a thread of its own, takes framed requests and answers each with the
// raw bytes its handler returns, so that tests can send damaged, broken-off
// or missing replies on purpose.

#include <QByteArray>
#include <QEventLoop>
#include <QHostAddress>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <memory>
#include <string>

#include "commlink/frame/frame.h"

namespace commlink::testing {

struct PeerAction {
  std::string bytes;     // sent as they are; use frame::EncodeFrame for a good reply
  bool hang_up = false;  // close the connection after sending
};

class FakePeer {
 public:
  using Handler = std::function<PeerAction(const std::string& request)>;

  // A TCP peer on 127.0.0.1 and a free port.
  static std::unique_ptr<FakePeer> Tcp(Handler handler) {
    auto peer = std::unique_ptr<FakePeer>(new FakePeer(std::move(handler)));
    peer->Start();
    return peer;
  }

  ~FakePeer() {
    thread_->quit();
    thread_->wait();
  }

  quint16 port() const { return port_; }
  int requests() const { return requests_; }
  int connections() const { return connections_; }

 private:
  explicit FakePeer(Handler handler) : handler_(std::move(handler)) {}

  void Start() {
    std::promise<quint16> ready;
    auto port = ready.get_future();
    thread_.reset(QThread::create([this, &ready] { Run(ready); }));
    thread_->start();
    port_ = port.get();
  }

  void Serve(QTcpSocket* socket) {
    ++connections_;
    auto parser = std::make_shared<frame::FrameParser>();
    QObject::connect(socket, &QIODevice::readyRead, socket, [this, socket, parser] {
      const QByteArray bytes = socket->readAll();
      parser->Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                   [&](frame::FrameParser::Event event, std::string_view payload) {
                     if (event != frame::FrameParser::Event::kFrame) return;
                     ++requests_;
                     const PeerAction action = handler_(std::string(payload));
                     socket->write(action.bytes.data(), static_cast<qint64>(action.bytes.size()));
                     if (action.hang_up) socket->disconnectFromHost();
                   });
    });
  }

  void Run(std::promise<quint16>& ready) {
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
      while (QTcpSocket* socket = server.nextPendingConnection())
        Serve(socket);
    });
    ready.set_value(server.serverPort());
    QEventLoop loop;
    loop.exec();
  }

  Handler handler_;
  std::unique_ptr<QThread> thread_;
  quint16 port_ = 0;
  std::atomic<int> requests_{0};
  std::atomic<int> connections_{0};
};

// The reply frame for `payload`.
inline PeerAction Answer(const std::string& payload) {
  return {frame::EncodeFrame(payload)};
}

}  // namespace commlink::testing
