#pragma once
// One open connection. Its stream (and modem) live on a worker thread of
// their own (a plain thread: the Qt devices are used with their blocking
// calls only, which need no event loop), so that a request never blocks the thread that started it:
// the owner starts a request and polls for its end, or waits for it in slices while its window
// keeps processing events.
//
// Timing of a request, measured on a monotonic clock: the reply must begin
// and keep coming so that it completes within
//   timeout + line time of the request + line time of the bytes received + margin
// where the line time is bytes x 10 bits / baud (0 on a fast link). A slow
// line thus gets the time its bytes need, a reply that stops halfway runs
// out after the timeout, and a peer that never answers after the timeout.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "commlink/connection_file.h"
#include "commlink/frame/frame.h"
#include "commlink/server_api.h"

namespace commlink {

class Stream;

// Time a TCP connection or a serial port gets to come up.
inline constexpr int kOpenTimeoutMs = 5000;
// Attempts at reopening a direct link that went down before a request (a
// serial-to-Ethernet server that dropped an idle connection).
inline constexpr int kReopenTries = 1;
// Added to every reply deadline for the peer's turnaround and scheduling.
inline constexpr int kReplyMarginMs = 250;

// Milliseconds `bytes` take on a line of `baud` with start and stop bit;
// 0 for a fast link (baud 0).
std::int64_t LineTimeMs(std::int64_t bytes, int baud);

struct Reply {
  enum class Status {
    kOk,
    kChecksumError,  // a frame came with a bad checksum, or broke off
    kNoReply,        // nothing came in time
    kLinkLost,       // the link is down and could not be reopened
    kClosed,         // the link was closed while the request ran
  };
  Status status = Status::kClosed;
  std::string payload;  // the reply text when kOk
};

class Link {
 public:
  Link(Connection connection, bool english);
  ~Link();
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  const Connection& connection() const { return connection_; }

  // Opens the stream and, for dial-up, dials. Blocks until done.
  OpenResult Open();
  // Starts a request. False when one is still running.
  bool Start(std::string payload, int timeout_s);
  bool busy() const;
  // Waits up to `max_ms` for the running request to end; true when none runs.
  bool Wait(int max_ms);
  // The reply of the last request that ended.
  Reply reply() const;
  // Ends a running request, hangs up and stops the worker.
  void Close();

 private:
  enum class Job { kNone, kOpen, kRequest, kStop };

  void Run();
  OpenResult DoOpen();
  Reply Exchange(const std::string& payload, int timeout_s);
  bool Reopen();
  // Notices the modem's report that the far end hung up.
  void WatchCarrier(const QByteArray& bytes);
  void Post(Job job);

  const Connection connection_;
  const bool english_;
  std::thread thread_;
  std::atomic<bool> closing_{false};

  mutable std::mutex mutex_;
  std::condition_variable done_;
  std::condition_variable posted_;
  Job job_ = Job::kNone;  // waiting or running; kNone when idle
  std::string request_;
  int timeout_s_ = 0;
  Reply reply_;
  OpenResult opened_;

  // Worker thread only.
  std::unique_ptr<Stream> stream_;
  frame::FrameParser parser_;
  bool carrier_lost_ = false;
  std::string modem_tail_;  // the last bytes seen on a dial-up line
};

}  // namespace commlink
