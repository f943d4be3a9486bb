#pragma once
// The byte pipe under a link: a TCP connection or a serial port. Requests,
// replies and modem chatter all travel over this one small interface, so a
// modem can sit on a serial port or behind a serial-to-Ethernet server alike.
//
// A stream is used only by the thread that created it (a link's worker) and
// uses the blocking calls of the Qt devices, which need no event loop.

#include <QByteArray>
#include <QString>
#include <memory>

#include "commlink/connection_file.h"

namespace commlink {

class Stream {
 public:
  virtual ~Stream() = default;
  // Opens the pipe; false with a description in `error`.
  virtual bool Open(int timeout_ms, QString& error) = 0;
  // Whether the pipe is still up (a peer that closed or a port that went
  // away make it false).
  virtual bool IsOpen() const = 0;
  virtual void Close() = 0;
  // Sends `bytes`, waiting up to `timeout_ms` for them to leave. False when
  // the pipe failed or the time ran out.
  virtual bool Write(const QByteArray& bytes, int timeout_ms) = 0;
  // What has arrived, waiting up to `timeout_ms` for the first byte. Empty
  // when nothing came in time or the pipe is down (see IsOpen).
  virtual QByteArray Read(int timeout_ms) = 0;
};

// The stream for the transport of `connection` (not yet open).
std::unique_ptr<Stream> MakeStream(const Connection& connection);

}  // namespace commlink
