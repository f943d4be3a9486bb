#pragma once
// Decoding of one recorder block (256 bytes as 512 hex digits) into timed
// samples of four channel words, and their hand-over to a consumer.

#include <array>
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

// One block decoded into its samples, not yet handed to a consumer.
//
// Decoding a block needs nothing from the blocks before it; emitting needs the
// running time and the header state (factors) they left behind. Keeping the
// two apart lets a long window be decoded on several threads and still be
// emitted in file order, call for call as ExtractData would emit it: the
// changes decoding makes to the header (scale exponents, factor-set flags,
// recomputed factors) are recorded and applied during Emit, at the sample
// where they happened.
//
// Fixed capacity, no allocation: a block has 488 nibbles after its header,
// each sample takes at least one, and each factor change at least six.
class DecodedBlock {
 public:
  // Decodes `block_text` (the 512 hex digits of a record line). `device_kind`
  // is the header's kind: the analog family's initial values form a sample.
  void Decode(std::string_view block_text, std::int16_t device_kind);
  // Emits what Decode found, exactly as ExtractData does.
  void Emit(DeviceSeconds t1, DeviceSeconds t2, DeviceSeconds& tn, DecodeContext& context,
            DeviceHeader& header, MessageThrottle* messages) const;

  // Channel words that exist are 16-bit patterns; which channels exist
  // follows from the record type, so a sample keeps just the patterns.
  struct Sample {
    std::uint16_t ch1, ch2, ch3, ch4;
    std::uint32_t duration_s;
  };
  struct HeaderEvent {
    enum What : std::uint8_t { kScaleExp, kFlags, kComputeFactors };
    std::uint16_t before_sample;  // applied before this sample is emitted
    What what;
    std::uint8_t channel;  // kScaleExp: 0..3
    std::int16_t value;    // the exponent, the flags, or hasExponents
  };
  static constexpr std::size_t kMaxSamples = 512;
  static constexpr std::size_t kMaxEvents = 256;

 private:
  enum class Outcome : std::uint8_t {
    kComplete,
    kNotReadable,     // invalid block header: nothing happens
    kBrokenInHeader,  // the block header itself is cut or not hex
    kBrokenInValues,  // the initial values are: the gap is still marked
    kBrokenInStream,  // a sample is: what came before it stays
  };
  Outcome outcome_ = Outcome::kComplete;
  DeviceSeconds start_ = 0;  // block start time
  DeviceSeconds end_ = 0;    // the second after the last complete sample
  std::uint32_t kind_word_ = 0;
  std::uint32_t base_ = 0;
  std::uint8_t channels_ = 1;   // record type without exponents: 1, 2 or 3
  std::uint16_t break_at_ = 0;  // first position that is not a hex digit
  char break_char_ = 0;         // the character there, 0 when the text ended
  std::uint16_t sample_count_ = 0;
  std::uint16_t event_count_ = 0;
  std::array<Sample, kMaxSamples> samples_;
  std::array<HeaderEvent, kMaxEvents> events_;
};

// Decodes one block and emits the seconds of [t1, t2] (both inclusive) to
// `context`. `tn` is the running time owned by the caller: the first second
// not yet accounted for (0: emit nothing). A gap between `tn` and the block
// start is marked by no-value emissions, up to t2 at most. Problems go to
// `messages` (may be null); a block that breaks off midway keeps what it
// emitted so far.
void ExtractData(std::string_view block_text, DeviceSeconds t1, DeviceSeconds t2, DeviceSeconds& tn,
                 DecodeContext& context, DeviceHeader& header, MessageThrottle* messages);

// The block start time written inside a block (nibbles 9-16), if readable.
std::optional<DeviceSeconds> BlockStartTime(std::string_view block_text);

}  // namespace recorder
