/*
 * Gives tests two byte transports behind one Write and Read interface, loopback TCP through
 * QTcpSocket and a raw tty through POSIX calls, plus Ask, which encodes a request as a frame,
 * writes it and feeds what comes back to a FrameParser until the first frame or checksum error,
 * the deadline or a closed peer. A parser can be passed in so that partial-frame state carries
 * over between calls; otherwise each call uses a fresh one. TtyTransport adds ReadUntil for the
 * unframed modem dialogue.
 */
#pragma once
// Clients for the simulator in tests: framed requests over loopback TCP or
// over a tty, with a deadline on every reply.

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpSocket>
#include <string>

#include "commlink/frame/frame.h"

namespace devsim::server::testing {

// What came back for one request.
struct Answer {
  // The default is kTimeout, so an Ask that runs out its deadline returns it unchanged.
  enum Kind { kFrame, kChecksumError, kTimeout, kClosed } kind = kTimeout;
  std::string text;
  bool ok() const { return kind == kFrame; }
};

// Byte transport under the framing; reads give up after `timeout_ms`.
class Transport {
 public:
  virtual ~Transport() = default;
  virtual void Write(const std::string& bytes) = 0;
  // Some bytes, "" after the deadline; `closed` when the peer went away.
  virtual std::string Read(int timeout_ms, bool& closed) = 0;
};

class TcpTransport : public Transport {
 public:
  explicit TcpTransport(quint16 port) {
    socket_.connectToHost(QHostAddress::LocalHost, port);
    connected_ = socket_.waitForConnected(5000);
  }
  bool connected() const { return connected_; }
  void Write(const std::string& bytes) override {
    socket_.write(bytes.data(), static_cast<qint64>(bytes.size()));
    socket_.flush();
  }
  std::string Read(int timeout_ms, bool& closed) override {
    // Buffered bytes are returned without waiting; when the wait fails, the socket state tells a
    // timeout from a lost connection.
    if (socket_.bytesAvailable() == 0 && !socket_.waitForReadyRead(timeout_ms))
      closed = socket_.state() != QAbstractSocket::ConnectedState;
    return socket_.readAll().toStdString();
  }

 private:
  QTcpSocket socket_;
  bool connected_ = false;
};

class TtyTransport : public Transport {
 public:
  explicit TtyTransport(const std::string& path) {
    // Raw mode keeps the line discipline from echoing or translating framed bytes; a failed open
    // leaves fd_ at -1, which open() reports.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY);
    termios t{};
    if (fd_ >= 0 && tcgetattr(fd_, &t) == 0) {
      cfmakeraw(&t);
      tcsetattr(fd_, TCSANOW, &t);
    }
  }
  ~TtyTransport() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool open() const { return fd_ >= 0; }
  void Write(const std::string& bytes) override {
    std::size_t done = 0;
    // Loops until all bytes are out, giving up on the first failed or zero write.
    while (done < bytes.size()) {
      const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
      if (n <= 0) return;
      done += static_cast<std::size_t>(n);
    }
  }
  std::string Read(int timeout_ms, bool& closed) override {
    pollfd p{fd_, POLLIN, 0};
    // A poll timeout or error returns "" without setting closed; a read of 0 or an error does set
    // it.
    if (::poll(&p, 1, timeout_ms) <= 0) return {};
    char buffer[4096];
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n <= 0) {
      closed = true;
      return {};
    }
    return std::string(buffer, static_cast<std::size_t>(n));
  }
  // Reads until `wanted` has come, or the deadline; returns all read.
  std::string ReadUntil(const std::string& wanted, int timeout_ms) {
    std::string got;
    QElapsedTimer clock;
    clock.start();
    bool closed = false;
    // Each read is given only the time left, so the whole wait stays within timeout_ms; it also
    // stops once the peer is gone.
    while (got.find(wanted) == std::string::npos && clock.elapsed() < timeout_ms && !closed)
      got += Read(static_cast<int>(timeout_ms - clock.elapsed()), closed);
    return got;
  }

 private:
  int fd_ = -1;
};

// One framed request, one answer.
inline Answer Ask(Transport& line, const std::string& request, int timeout_ms = 3000,
                  commlink::frame::FrameParser* parser = nullptr) {
  commlink::frame::FrameParser own;
  // A caller's parser keeps leftover bytes and an open frame for the next Ask.
  commlink::frame::FrameParser& p = parser ? *parser : own;
  line.Write(commlink::frame::EncodeFrame(request));
  Answer answer;
  bool done = false;
  QElapsedTimer clock;
  clock.start();
  while (!done) {
    const qint64 left = timeout_ms - clock.elapsed();
    if (left <= 0) break;
    bool closed = false;
    const std::string bytes = line.Read(static_cast<int>(left), closed);
    // Only the first event counts; later frames in the same bytes are dropped.
    p.Feed(bytes, [&](commlink::frame::FrameParser::Event event, std::string_view payload) {
      if (done) return;
      done = true;
      answer.text = std::string(payload);
      answer.kind = event == commlink::frame::FrameParser::Event::kFrame ? Answer::kFrame
                                                                         : Answer::kChecksumError;
    });
    // A close is reported only if no frame or error came first.
    if (closed && !done) {
      answer.kind = Answer::kClosed;
      return answer;
    }
  }
  return answer;
}

}  // namespace devsim::server::testing
