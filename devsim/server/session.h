#pragma once
// One conversation on a link: framed requests in, framed replies out, one
// at a time as a device bus works. The link's faults act here: damaged
// checksums, noise, slow replies, replies that break off, and the pacing of
// the bytes to a baud rate.

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>
#include <string>

#include "commlink/frame/frame.h"
#include "devsim/server/link_faults.h"

namespace devsim::server {

class Server;

class Session : public QObject {
  Q_OBJECT

 public:
  using WriteFn = std::function<void(const QByteArray&)>;
  using HangupFn = std::function<void()>;

  // `write` puts bytes on the line; `hangup` ends the connection (a reply
  // that drops). `faults` belong to the link and outlive the session.
  Session(Server& server, LinkFaults& faults, WriteFn write, HangupFn hangup,
          QObject* parent = nullptr);

  // Bytes from the PC.
  void Feed(const QByteArray& bytes);
  // The connection is over: forgets requests and output in progress.
  void Reset();

 private:
  void Next();
  void Transmit(const std::string& text);
  void Pace();
  void Sent();

  Server& server_;
  LinkFaults& faults_;
  WriteFn write_;
  HangupFn hangup_;
  commlink::frame::FrameParser parser_;
  std::deque<std::string> requests_;
  bool busy_ = false;
  QTimer delay_timer_;
  std::string delayed_reply_;
  // Output paced to the baud rate.
  QByteArray out_;
  qsizetype sent_ = 0;
  double bytes_per_ms_ = 0;
  QElapsedTimer pace_clock_;
  QTimer pace_timer_;
  bool hangup_after_ = false;
};

}  // namespace devsim::server
