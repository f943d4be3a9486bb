/*
 * Implements both stream kinds over Qt devices. A shared base class does the blocking writes and
 * reads through whichever device a subclass exposes, and the TCP and serial subclasses only open,
 * test and close their own device. MakeStream chooses the kind from the connection, and every kind
 * other than TCP gets a serial port. Streams are returned unopened, so the caller must call Open
 * before Write or Read.
 */
#include "commlink/stream.h"

#include <QDeadlineTimer>
#include <QSerialPort>
#include <QTcpSocket>

namespace commlink {

using namespace Qt::StringLiterals;

namespace {

// Write and read over any Qt device with blocking waits.
class DeviceStream : public Stream {
 public:
  bool Write(const QByteArray& bytes, int timeout_ms) override {
    QIODevice& d = device();
    if (!IsOpen() || d.write(bytes) != bytes.size()) return false;
    // Qt may only queue the bytes. The loop waits until the device's outgoing buffer is empty, and
    // each wait uses what is left of one shared deadline, so several partial flushes together
    // never exceed timeout_ms. A pipe that drops during a wait ends the loop with false.
    const QDeadlineTimer deadline(timeout_ms);
    while (d.bytesToWrite() > 0) {
      if (deadline.hasExpired() ||
          !d.waitForBytesWritten(static_cast<int>(deadline.remainingTime())) || !IsOpen()) {
        return false;
      }
    }
    return true;
  }

  QByteArray Read(int timeout_ms) override {
    QIODevice& d = device();
    // It waits only when nothing is buffered, so bytes already received come back at once. After
    // the first bytes arrive, readAll returns what is there without waiting for more, and a closed
    // pipe skips the wait.
    if (d.bytesAvailable() == 0 && IsOpen()) d.waitForReadyRead(timeout_ms);
    return d.readAll();
  }

 protected:
  virtual QIODevice& device() = 0;
};

class TcpStream final : public DeviceStream {
 public:
  TcpStream(QString host, int port) : host_(std::move(host)), port_(static_cast<quint16>(port)) {}

  bool Open(int timeout_ms, QString& error) override {
    // Aborting first drops any earlier connection, so Open can be called again on the same object.
    socket_.abort();
    socket_.connectToHost(host_, port_);
    if (!socket_.waitForConnected(timeout_ms)) {
      error = host_ + u':' + QString::number(port_) + u": "_s + socket_.errorString();
      socket_.abort();
      return false;
    }
    // Requests are short and answered at once: do not hold them back.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    return true;
  }
  bool IsOpen() const override { return socket_.state() == QAbstractSocket::ConnectedState; }
  void Close() override {
    socket_.disconnectFromHost();
    // A graceful disconnect gets up to one second to finish before the abort discards whatever is
    // still pending.
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.waitForDisconnected(1000);
    socket_.abort();
  }

 protected:
  QIODevice& device() override { return socket_; }

 private:
  QString host_;
  quint16 port_;
  QTcpSocket socket_;
};

class SerialStream final : public DeviceStream {
 public:
  SerialStream(QString path, int baud) : path_(std::move(path)), baud_(baud) {}

  bool Open(int /*timeout_ms*/, QString& error) override {
    // Closing first lets the same object reopen the port.
    port_.close();
    port_.setPortName(path_);
    if (!port_.open(QIODevice::ReadWrite)) {
      error = path_ + u": "_s + port_.errorString();
      return false;
    }
    if (!port_.setBaudRate(baud_) || !port_.setDataBits(QSerialPort::Data8) ||
        !port_.setParity(QSerialPort::NoParity) || !port_.setStopBits(QSerialPort::OneStop) ||
        !port_.setFlowControl(QSerialPort::NoFlowControl)) {
      error = path_ + u": "_s + port_.errorString();
      port_.close();
      return false;
    }
    // Drops bytes left in the port buffers, so stale input is not read as part of the next reply.
    port_.clear();
    return true;
  }
  bool IsOpen() const override {
    // A port whose device became unavailable can still count as open in Qt, but it reports a
    // resource error, and that counts as down here.
    return port_.isOpen() && port_.error() != QSerialPort::ResourceError;
  }
  void Close() override { port_.close(); }

 protected:
  QIODevice& device() override { return port_; }

 private:
  QString path_;
  int baud_;
  QSerialPort port_;
};

}  // namespace

std::unique_ptr<Stream> MakeStream(const Connection& connection) {
  if (connection.kind == LinkKind::kTcp)
    return std::make_unique<TcpStream>(connection.address, connection.port);
  return std::make_unique<SerialStream>(connection.address, connection.line_baud());
}

}  // namespace commlink
