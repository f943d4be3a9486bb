#include "commlink/link.h"

#include <algorithm>
#include <chrono>

#include "commlink/modem.h"
#include "commlink/stream.h"
#include "commlink/text.h"

namespace commlink {

using namespace Qt::StringLiterals;

namespace {

using Clock = std::chrono::steady_clock;

// Longest single wait of the worker, so that a close is noticed quickly.
constexpr int kSliceMs = 50;
constexpr int kBitsPerByte = 10;

// What a modem sends when the far end hung up; frames never hold a CR LF,
// so this cannot be part of a reply.
constexpr std::string_view kNoCarrier = "\r\nNO CARRIER";

constexpr Text kCannotOpen{"Verbindung kann nicht geöffnet werden: ", "Cannot open the link: "};

std::int64_t ElapsedMs(Clock::time_point since) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

}  // namespace

std::int64_t LineTimeMs(std::int64_t bytes, int baud) {
  if (baud <= 0) return 0;
  return (bytes * kBitsPerByte * 1000 + baud - 1) / baud;
}

Link::Link(Connection connection, bool english)
    : connection_(std::move(connection)), english_(english) {
  thread_ = std::thread([this] { Run(); });
}

Link::~Link() {
  Close();
}

void Link::Post(Job job) {
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return job_ == Job::kNone; });
    job_ = job;
  }
  posted_.notify_all();
}

OpenResult Link::Open() {
  Post(Job::kOpen);
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] { return job_ == Job::kNone; });
  return opened_;
}

bool Link::Start(std::string payload, int timeout_s) {
  {
    std::lock_guard lock(mutex_);
    if (job_ != Job::kNone || !thread_.joinable()) return false;
    request_ = std::move(payload);
    timeout_s_ = timeout_s;
    job_ = Job::kRequest;
  }
  posted_.notify_all();
  return true;
}

bool Link::busy() const {
  std::lock_guard lock(mutex_);
  return job_ != Job::kNone;
}

bool Link::Wait(int max_ms) {
  std::unique_lock lock(mutex_);
  return done_.wait_for(lock, std::chrono::milliseconds(max_ms),
                        [this] { return job_ == Job::kNone; });
}

Reply Link::reply() const {
  std::lock_guard lock(mutex_);
  return reply_;
}

void Link::Close() {
  if (!thread_.joinable()) return;
  closing_ = true;  // a running request or dial gives up at its next slice
  Post(Job::kStop);
  thread_.join();
}

void Link::Run() {
  stream_ = MakeStream(connection_);
  for (;;) {
    Job job;
    std::string request;
    int timeout_s;
    {
      std::unique_lock lock(mutex_);
      posted_.wait(lock, [this] { return job_ != Job::kNone; });
      job = job_;
      request = request_;
      timeout_s = timeout_s_;
    }
    if (job == Job::kStop) break;
    if (job == Job::kOpen) {
      const OpenResult opened = DoOpen();
      std::lock_guard lock(mutex_);
      opened_ = opened;
      job_ = Job::kNone;
    } else {
      Reply reply = Exchange(request, timeout_s);
      std::lock_guard lock(mutex_);
      reply_ = std::move(reply);
      job_ = Job::kNone;
    }
    done_.notify_all();
  }
  // A dial-up stream is open only while its call stands (a failed dial
  // closes it).
  if (stream_->IsOpen()) {
    if (connection_.dial_up()) HangUp(*stream_, !carrier_lost_);
    stream_->Close();
  }
  stream_.reset();
  {
    std::lock_guard lock(mutex_);
    job_ = Job::kNone;
  }
  done_.notify_all();
}

OpenResult Link::DoOpen() {
  OpenResult result;
  QString error;
  if (!stream_->Open(kOpenTimeoutMs, error)) {
    result.error = kErrorLinkFailed;
    result.description = Tr(kCannotOpen, english_) + error;
    return result;
  }
  if (!connection_.dial_up()) return result;
  QString detail;
  const DialOutcome outcome =
      Dial(*stream_, connection_.modem_setup, connection_.phone, closing_, english_, detail);
  if (outcome == DialOutcome::kConnected) return result;
  stream_->Close();
  result.error = outcome == DialOutcome::kNoModem ? kErrorNoModem : kErrorNotConnected;
  result.description = detail;
  return result;
}

bool Link::Reopen() {
  // A dial-up line that lost its carrier needs a new call, not a reopen.
  if (connection_.dial_up()) return false;
  QString error;
  for (int i = 0; i < kReopenTries && !closing_; ++i) {
    if (stream_->Open(kOpenTimeoutMs, error)) return true;
  }
  return false;
}

Reply Link::Exchange(const std::string& payload, int timeout_s) {
  Reply reply;
  // Bytes that came after an earlier request had given up must not pass for
  // this reply; on a dial-up line they may tell that the far end hung up.
  for (QByteArray stale = stream_->Read(0); !stale.isEmpty(); stale = stream_->Read(0)) {
    if (connection_.dial_up()) WatchCarrier(stale);
  }
  parser_.Reset();
  if (carrier_lost_ || (!stream_->IsOpen() && !Reopen())) {
    reply.status = Reply::Status::kLinkLost;
    return reply;
  }

  const std::string request = frame::EncodeFrame(payload);
  const int baud = connection_.line_baud();
  const std::int64_t base_ms = std::int64_t{std::max(timeout_s, 1)} * 1000 +
                               LineTimeMs(static_cast<std::int64_t>(request.size()), baud) +
                               kReplyMarginMs;
  const Clock::time_point start = Clock::now();
  if (!stream_->Write(QByteArray::fromStdString(request), static_cast<int>(base_ms))) {
    reply.status = stream_->IsOpen() ? Reply::Status::kNoReply : Reply::Status::kLinkLost;
    return reply;
  }

  std::int64_t received = 0;
  bool damaged = false;
  bool complete = false;
  const auto on_frame = [&](frame::FrameParser::Event event, std::string_view bytes) {
    if (complete) return;
    if (event == frame::FrameParser::Event::kFrame) {
      reply.payload.assign(bytes);
      complete = true;
    } else {
      damaged = true;
    }
  };
  for (;;) {
    if (closing_) {
      reply.status = Reply::Status::kClosed;
      return reply;
    }
    const std::int64_t left = base_ms + LineTimeMs(received, baud) - ElapsedMs(start);
    if (left <= 0) break;
    const QByteArray bytes =
        stream_->Read(static_cast<int>(std::min<std::int64_t>(left, kSliceMs)));
    if (bytes.isEmpty()) {
      if (!stream_->IsOpen()) break;
      continue;
    }
    received += bytes.size();
    if (connection_.dial_up()) WatchCarrier(bytes);
    parser_.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
                 on_frame);
    if (complete) {
      reply.status = Reply::Status::kOk;
      return reply;
    }
    // A damaged frame ends the request unless another frame has begun right
    // behind it (noise that looked like a frame start).
    if (damaged && !parser_.InFrame()) {
      reply.status = Reply::Status::kChecksumError;
      return reply;
    }
    if (carrier_lost_) break;
  }
  // Out of time, or the link went down: a reply that began and broke off is
  // damaged and worth repeating; no reply at all is reported as such.
  if (damaged || parser_.InFrame()) {
    reply.status = Reply::Status::kChecksumError;
  } else {
    reply.status =
        stream_->IsOpen() && !carrier_lost_ ? Reply::Status::kNoReply : Reply::Status::kLinkLost;
  }
  parser_.Reset();
  return reply;
}

void Link::WatchCarrier(const QByteArray& bytes) {
  modem_tail_ += bytes.toStdString();
  if (modem_tail_.find(kNoCarrier) != std::string::npos) carrier_lost_ = true;
  if (modem_tail_.size() > kNoCarrier.size())
    modem_tail_.erase(0, modem_tail_.size() - kNoCarrier.size());
}

}  // namespace commlink
