/*
 * Turns bytes from the PC into framed requests and answers them one at a time. Feed queues each
 * complete frame, and Next takes the next request: control commands are answered at once, others
 * go to the bus. For each bus reply, Transmit applies the link's faults and writes the reply whole
 * or in paced slices, and Sent then starts the next request. busy_ keeps Feed from starting a
 * second reply while one is delayed or being paced, and Reset clears all of this when the
 * connection ends.
 */
#include "devsim/server/session.h"

#include "devsim/server/server.h"

namespace devsim::server {
namespace {

constexpr int kBitsPerByte = 10;  // start bit, 8 data bits, stop bit
// Pace polls at this interval and writes whatever the elapsed time has earned, so bytes leave in
// small bursts rather than one per tick.
constexpr int kPaceTick_ms = 2;

}  // namespace

Session::Session(Server& server, LinkFaults& faults, WriteFn write, HangupFn hangup,
                 QObject* parent)
    : QObject(parent),
      server_(server),
      faults_(faults),
      write_(std::move(write)),
      hangup_(std::move(hangup)) {
  delay_timer_.setSingleShot(true);
  delay_timer_.setTimerType(Qt::PreciseTimer);
  // busy_ stays set while this timer runs, so requests arriving meanwhile wait in the queue.
  connect(&delay_timer_, &QTimer::timeout, this, [this] { Transmit(delayed_reply_); });
  pace_timer_.setTimerType(Qt::PreciseTimer);
  pace_timer_.setInterval(kPaceTick_ms);
  connect(&pace_timer_, &QTimer::timeout, this, &Session::Pace);
}

void Session::Reset() {
  parser_.Reset();
  requests_.clear();
  delay_timer_.stop();
  pace_timer_.stop();
  out_.clear();
  sent_ = 0;
  hangup_after_ = false;
  busy_ = false;
}

void Session::Feed(const QByteArray& bytes) {
  parser_.Feed(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())),
               [this](commlink::frame::FrameParser::Event event, std::string_view payload) {
                 // A damaged request is not answered, as a device would not
                 // understand it: the PC's timeout repeats it.
                 if (event == commlink::frame::FrameParser::Event::kFrame)
                   requests_.emplace_back(payload);
               });
  if (!busy_) Next();
}

void Session::Next() {
  while (!requests_.empty()) {
    const std::string request = std::move(requests_.front());
    requests_.pop_front();
    if (request.starts_with(kControlPrefix)) {
      // Control replies bypass the faults, so that a test can always steer.
      write_(QByteArray::fromStdString(commlink::frame::EncodeFrame(
          server_.Control(std::string_view(request).substr(kControlPrefix.size()), &faults_))));
      continue;
    }
    const Reply reply = server_.bus().Respond(request);
    if (reply.silent) continue;
    busy_ = true;
    // For example, a 20-byte request frame at 9600 baud adds 20 * 10 * 1000 / 9600 = 20 ms in
    // integer arithmetic.
    int delay_ms = reply.delay_ms + faults_.delay_ms;
    // On a slow line the request itself took its time to arrive.
    if (faults_.baud > 0)
      delay_ms += static_cast<int>(commlink::frame::FrameSize(request) * kBitsPerByte * 1000 /
                                   static_cast<std::size_t>(faults_.baud));
    // With no delay and no baud, Transmit writes and calls Sent, which runs Next again before this
    // call returns, so the return below only ends the outer loop.
    if (delay_ms > 0) {
      delayed_reply_ = reply.text;
      delay_timer_.start(delay_ms);
    } else {
      Transmit(reply.text);
    }
    return;
  }
  // Reached only when the queue is empty, so the next Feed starts answering again.
  busy_ = false;
}

void Session::Transmit(const std::string& text) {
  std::string frame = commlink::frame::EncodeFrame(text);
  Random& random = server_.random();
  bool damage = false;
  // A pending burst damages each reply unconditionally and takes precedence over the random rate;
  // the rate damages a reply when a draw from Between(0, 99) falls below the percentage.
  if (faults_.crc_burst > 0) {
    --faults_.crc_burst;
    damage = true;
  } else if (faults_.crc_rate_pct > 0) {
    damage = random.Between(0, 99) < faults_.crc_rate_pct;
  }
  if (damage) {
    // The last checksum digit, changed to another hex digit.
    char& digit = frame[frame.size() - 2];
    // Flipping between '0' and '1' changes the digit even when it already was '0'.
    digit = digit == '0' ? '1' : '0';
  }
  std::string noise;
  for (int i = 0; i < faults_.noise; ++i) {
    char c = static_cast<char>(random.Between(0, 255));
    if (c == commlink::frame::kStx) c = '~';  // noise that starts a frame would be a frame fault
    noise += c;
  }
  // Noise goes in front, so the parser meets it before the frame's start byte.
  frame.insert(0, noise);
  hangup_after_ = false;
  // A pending drop is used before a pending stall. Both cut the frame after its noise to half its
  // length, e.g. 3 noise bytes and a 21-byte frame leave 3 + 10 = 13 bytes. Only a drop hangs up
  // afterwards.
  if (faults_.drop > 0 || faults_.stall > 0) {
    hangup_after_ = faults_.drop > 0;
    --(faults_.drop > 0 ? faults_.drop : faults_.stall);
    frame.resize(noise.size() + (frame.size() - noise.size()) / 2);
  }
  out_ = QByteArray::fromStdString(frame);
  sent_ = 0;
  if (faults_.baud > 0) {
    // 9600 baud gives 0.96 bytes per millisecond.
    bytes_per_ms_ = faults_.baud / (kBitsPerByte * 1000.0);
    pace_clock_.start();
    pace_timer_.start();
  } else {
    write_(out_);
    Sent();
  }
}

void Session::Pace() {
  const double elapsed_ms = static_cast<double>(pace_clock_.nsecsElapsed()) / 1e6;
  // Measured from the start of the reply rather than per tick, so timer jitter does not add up;
  // capped at the buffer's size.
  const auto due = std::min(out_.size(), static_cast<qsizetype>(elapsed_ms * bytes_per_ms_));
  if (due > sent_) {
    write_(out_.mid(sent_, due - sent_));
    sent_ = due;
  }
  if (sent_ == out_.size()) {
    pace_timer_.stop();
    Sent();
  }
}

void Session::Sent() {
  out_.clear();
  if (hangup_after_) {
    hangup_after_ = false;
    // Reset comes before hangup_, and Next is not called, so nothing queued is answered on a
    // dropped connection.
    Reset();
    hangup_();
    return;
  }
  Next();
}

}  // namespace devsim::server
