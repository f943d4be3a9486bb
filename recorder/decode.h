#pragma once
// Decoding of one recorder block (256 bytes as 512 hex digits) into timed
// samples of four channel words, and their hand-over to a consumer.

#include <cstdint>
#include <optional>
#include <string_view>

#include "recorder/device_header.h"
#include "recorder/device_time.h"
#include "recorder/messages.h"

namespace recorder {

// A channel word or value that is not there.
inline constexpr std::int32_t kNoValue = -99999;
inline constexpr double kNoValueD = -99999.0;
// Channel 1 word of the call that tells a consumer to flush what it holds.
inline constexpr std::int32_t kFlushMark = -99998;

// Number of hex digits of a block, and the fixed positions inside it.
inline constexpr std::size_t kBlockHexDigits = 512;
inline constexpr std::size_t kBlockHeaderNibbles = 24;

// The four channel words of a sample: 16-bit patterns in 32-bit integers, or
// kNoValue. For the regulator family channel 1 is the voltage word (tap
// position in bits 15-10), 2 current, 3 phase angle, 4 set point (tolerance
// in bits 15-10).
struct ChannelWords {
  std::int32_t ch1 = kNoValue;
  std::int32_t ch2 = kNoValue;
  std::int32_t ch3 = kNoValue;
  std::int32_t ch4 = kNoValue;
  bool operator==(const ChannelWords&) const = default;
};

// The consumer side of decoding: the chart point collector, the CSV row
// writer, the statistics accumulator, or a tool's own.
class DecodeContext {
 public:
  virtual ~DecodeContext() = default;
  // Equidistant consumers get one call per second of a sample (and of a gap);
  // the others only the first and last second.
  virtual bool Equidistant() const = 0;
  // One emitted second. `header` carries the factors of the current block.
  virtual void Emit(const ChannelWords& words, DeviceSeconds t, DeviceHeader& header) = 0;
};

// Decodes one block and emits the seconds of [t1, t2] (both inclusive) to
// `context`. `tn` is the running time owned by the caller: the first second
// not yet accounted for (0: emit nothing). A gap between `tn` and the block
// start is marked by no-value emissions. Problems go to `messages` (may be
// null); a block that breaks off midway keeps what it emitted so far.
void ExtractData(std::string_view block_text, DeviceSeconds t1, DeviceSeconds t2, DeviceSeconds& tn,
                 DecodeContext& context, DeviceHeader& header, MessageThrottle* messages);

// The block start time written inside a block (nibbles 9-16), if readable.
std::optional<DeviceSeconds> BlockStartTime(std::string_view block_text);

}  // namespace recorder
