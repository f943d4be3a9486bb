/*
 * Packs payloads into frames for a byte stream and unpacks them again. EncodeFrame writes STX, the
 * payload with control bytes escaped as DLE plus the byte XOR 0x20, ETX, the CRC-16 of the
 * unescaped payload as upper-case hex digits, and a frame-end byte; FrameSize predicts that
 * length. FrameParser takes arbitrary chunks through Feed, keeps its progress across calls in
 * state_, payload_ and crc_, and hands each finished, broken or oversized frame to the handler
 * through Finish.
 */
#include "commlink/frame/frame.h"

#include <array>

namespace commlink::frame {
namespace {

// Entry i is the CRC of byte i shifted in most significant bit first, using the polynomial 0x1021.
constexpr std::array<std::uint16_t, 256> MakeCrcTable() {
  std::array<std::uint16_t, 256> table{};
  for (unsigned i = 0; i < 256; ++i) {
    auto crc = static_cast<std::uint16_t>(i << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
    table[i] = crc;
  }
  return table;
}
constexpr std::array<std::uint16_t, 256> kCrcTable = MakeCrcTable();

// '\n' is escaped as well as the framing bytes, so an encoded frame contains no raw newline.
bool NeedsEscape(char c) {
  return c == kStx || c == kEtx || c == kDle || c == kFrameEnd || c == '\n';
}

// Both hex cases are accepted on receipt, although the encoder writes upper case.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

std::uint16_t Crc16(std::string_view data) {
  // Starts at 0xFFFF, with no bit reflection and no final XOR.
  std::uint16_t crc = 0xFFFF;
  for (const char c : data) {
    crc = static_cast<std::uint16_t>(
        (crc << 8) ^ kCrcTable[((crc >> 8) ^ static_cast<unsigned char>(c)) & 0xFF]);
  }
  return crc;
}

std::size_t FrameSize(std::string_view payload) {
  // STX, ETX, the CRC digits and the frame end. For example, "A\nB" costs 3 + kCrcDigits + 1 + 2 +
  // 1 bytes.
  std::size_t size = 2 + kCrcDigits + 1;
  for (const char c : payload)
    size += NeedsEscape(c) ? 2 : 1;
  return size;
}

std::string EncodeFrame(std::string_view payload) {
  std::string frame;
  frame.reserve(FrameSize(payload));
  frame += kStx;
  for (const char c : payload) {
    if (NeedsEscape(c)) {
      frame += kDle;
      frame += static_cast<char>(c ^ 0x20);
    } else {
      frame += c;
    }
  }
  frame += kEtx;
  // The CRC covers the raw payload, not its escaped form.
  const std::uint16_t crc = Crc16(payload);
  for (int shift = 12; shift >= 0; shift -= 4)
    frame += "0123456789ABCDEF"[(crc >> shift) & 15];
  frame += kFrameEnd;
  return frame;
}

void FrameParser::Reset() {
  state_ = State::kIdle;
  payload_.clear();
  crc_.clear();
  broken_ = false;
  overflow_ = false;
}

// Precedence is overflow first, then a broken frame or a wrong digit count, then a non-hex digit,
// then a CRC mismatch. The payload is moved out and the parser reset before the handler runs, so
// the handler receives the data even on error and the parser is idle whatever it does.
void FrameParser::Finish(const Handler& handler) {
  Event event = Event::kFrame;
  if (overflow_) {
    event = Event::kOverflow;
  } else if (broken_ || crc_.size() != kCrcDigits) {
    event = Event::kChecksumError;
  } else {
    unsigned crc = 0;
    for (const char c : crc_) {
      const int v = HexValue(c);
      if (v < 0) {
        event = Event::kChecksumError;
        break;
      }
      crc = crc << 4 | static_cast<unsigned>(v);
    }
    if (event == Event::kFrame && crc != Crc16(payload_)) event = Event::kChecksumError;
  }
  const std::string payload = std::move(payload_);
  Reset();
  if (handler) handler(event, payload);
}

void FrameParser::Feed(std::string_view bytes, const Handler& handler) {
  for (const char c : bytes) {
    // A new STX always starts a new frame: the one in progress was cut off.
    if (c == kStx) {
      if (state_ != State::kIdle) {
        broken_ = true;
        Finish(handler);
      }
      state_ = State::kPayload;
      continue;
    }
    switch (state_) {
      case State::kIdle:
        // Bytes between frames are only counted, never reported.
        ++skipped_;
        break;
      case State::kPayload:
        if (c == kEtx) {
          state_ = State::kCrc;
        } else if (c == kDle) {
          state_ = State::kEscape;
        } else if (c == kFrameEnd) {
          broken_ = true;  // the frame ended without ETX and CRC
          Finish(handler);
        } else if (payload_.size() >= max_payload_) {
          overflow_ = true;
        } else {
          payload_ += c;
        }
        break;
      case State::kEscape:
        if (c == kFrameEnd || c == kEtx) {
          broken_ = true;
          Finish(handler);
          break;
        }
        if (payload_.size() >= max_payload_) {
          overflow_ = true;
        } else {
          payload_ += static_cast<char>(c ^ 0x20);
        }
        state_ = State::kPayload;
        break;
      case State::kCrc:
        if (c == kFrameEnd) {
          Finish(handler);
        } else if (crc_.size() < kCrcDigits) {
          crc_ += c;
        } else {
          // Surplus CRC digits mark the frame broken, but it is reported only at the frame end.
          broken_ = true;
        }
        break;
    }
  }
}

}  // namespace commlink::frame
