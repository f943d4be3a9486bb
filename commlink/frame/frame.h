#pragma once
// Framing of requests and replies on a link to the devices. The same frame
// travels both ways:
//
//   STX  escaped payload  ETX  four hex digits of the CRC  CR
//
// STX = 0x02, ETX = 0x03, CR = 0x0D. Payload bytes that would break a frame
// (STX, ETX, CR, LF and the escape byte DLE = 0x10 itself) are sent as DLE
// followed by the byte XOR 0x20. The CRC is CRC-16/CCITT (polynomial 0x1021,
// start value 0xFFFF) over the unescaped payload, written in upper-case hex.
// Bytes outside a frame (line noise, modem chatter) are skipped. A damaged
// frame is reported as a checksum error so that the request is repeated.
//
// Standard C++ only: the device simulator and the communication component
// both use it.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace commlink::frame {

inline constexpr char kStx = 0x02;
inline constexpr char kEtx = 0x03;
inline constexpr char kDle = 0x10;
inline constexpr char kFrameEnd = 0x0D;
inline constexpr std::size_t kCrcDigits = 4;
// Longest payload a parser accepts before it gives up on a frame.
inline constexpr std::size_t kDefaultMaxPayload = 1 << 20;

std::uint16_t Crc16(std::string_view data);

// The bytes of one frame carrying `payload`.
std::string EncodeFrame(std::string_view payload);

// Bytes on the line for a frame of `payload`, escapes included.
std::size_t FrameSize(std::string_view payload);

class FrameParser {
 public:
  enum class Event {
    kFrame,          // a complete frame with a correct checksum
    kChecksumError,  // a complete frame whose checksum does not match, or a broken escape
    kOverflow,       // a frame longer than the limit; it is dropped
  };
  using Handler = std::function<void(Event, std::string_view payload)>;

  explicit FrameParser(std::size_t max_payload = kDefaultMaxPayload) : max_payload_(max_payload) {}

  // Feeds received bytes; calls `handler` for every frame that completes.
  void Feed(std::string_view bytes, const Handler& handler);
  // Forgets a frame in progress (after a timeout, or a new request).
  void Reset();
  // Whether a frame has begun and not yet ended.
  bool InFrame() const { return state_ != State::kIdle; }
  // Bytes skipped outside frames so far.
  std::uint64_t skipped_bytes() const { return skipped_; }

 private:
  enum class State { kIdle, kPayload, kEscape, kCrc };
  void Finish(const Handler& handler);

  std::size_t max_payload_;
  State state_ = State::kIdle;
  std::string payload_;
  std::string crc_;
  bool broken_ = false;
  bool overflow_ = false;
  std::uint64_t skipped_ = 0;
};

}  // namespace commlink::frame
