#pragma once
// Packs timed samples of the four channel words into one recorder block: the
// device side of block decoding. Given the same block format and samples, the
// block decodes second by second to exactly the words that went in.
//
// A block is 256 bytes, written as 512 hex digits: a 24-nibble header (kind
// word, stream length, start time, reserved word, base interval), then the
// initial values and the delta-coded sample stream. The encoder always picks
// the shortest codes. Runs of unchanged samples are held back and written as
// repeat codes only when the run ends, so that consecutive equal samples cost
// no more than one long sample.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "recorder/decode.h"
#include "recorder/device_time.h"

namespace devsim {

using recorder::ChannelWords;
using recorder::DeviceSeconds;

inline constexpr int kBlockNibbles = 512;
inline constexpr int kHeaderNibbles = 24;
// Nibbles left for initial values and sample stream.
inline constexpr int kStreamCapacityNibbles = kBlockNibbles - kHeaderNibbles;
inline constexpr int kMaxBaseInterval_s = 32767;
// Factor-set flags of blocks without scale exponents.
inline constexpr std::uint8_t kDefaultFactorSetFlags = 8;

struct BlockFormat {
  int record_type = 3;          // 1: channel 1 only, 2: channels 1-2, 3: channels 1-3 (plus 4)
  bool with_exponents = false;  // record types 17..19: scale exponents and factor-set flags
  std::array<std::uint8_t, 4> scale_exp{};  // channel 1..4, 0..15; used with exponents only
  int base_interval_s = 1;                  // 0..32767
  int device_kind = 1;  // 2: the initial values are the first sample of one base interval

  // The record type byte of the block kind word: 1..3, or 17..19 with exponents.
  int RecordTypeByte() const { return record_type + (with_exponents ? 16 : 0); }
  // Whether the block carries channel 2 or 3 at all.
  bool Carries(int channel) const { return channel == 1 || channel == 4 || channel <= record_type; }
  // Nibbles taken by the initial values (and exponents) at the start of the stream.
  int InitialNibbles() const;
  // Empty when the format can be encoded, else what is wrong with it.
  std::string Check() const;
};

// Record type byte (1..3, 17..19) to a format with default exponents.
bool FormatFromRecordType(int type_byte, BlockFormat& format);

struct Sample {
  // 16-bit words (0..65535) of the channels the record type carries; the
  // others are ignored and decode as no value.
  ChannelWords words;
  std::uint8_t factor_set_flags = kDefaultFactorSetFlags;  // 0..15; with exponents only
  // Seconds the words hold: a positive multiple of the base interval (0 when
  // the base interval is 0: such blocks hold samples that last no time).
  std::int64_t duration_s = 1;
};

// The words and flags that decoding gives back for `sample` in `format`:
// channels the type does not carry have no value, and blocks without
// exponents always have flags 8.
Sample DecodedForm(const Sample& sample, const BlockFormat& format);

// How often each code was written, for checking that generated data uses all
// of them.
struct CodeCounts {
  std::array<std::uint64_t, 16> type1{};    // record type 1: code E
  std::uint64_t type1_step_up = 0;          // code 9 with N < 8
  std::uint64_t type1_step_down = 0;        // code 9 with N >= 8
  std::array<std::uint64_t, 16> control{};  // record types 2, 3: control nibble C
  std::array<std::uint64_t, 16> delta{};    // record types 2, 3: delta code D
  std::uint64_t flag_changes = 0;           // code 15 that changed the factor-set flags
};

struct EncoderOptions {
  // Write a lone unchanged base interval in record types 2 and 3 as an empty
  // mask sample (control nibble 8) instead of the repeat code 0. Both are one
  // nibble and mean the same; devices write either.
  bool empty_mask_for_lone_interval = false;
};

class BlockEncoder {
 public:
  // Starts a new, empty block at `start`. The format must pass Check().
  void Begin(const BlockFormat& format, DeviceSeconds start, EncoderOptions options = {});

  // Appends `sample` at end_time(). Returns how many base intervals of it the
  // block took: all of them, a leading part (the block is then full; the
  // caller starts a new block at end_time() with the rest), or 0 when not even
  // its first base interval fits. An empty block always takes at least one.
  // With a base interval of 0 every sample counts as one interval of no time.
  // Throws std::invalid_argument for words or durations that cannot be encoded.
  std::int64_t Add(const Sample& sample);

  // Closes the block and returns its 512 upper-case hex digits; the unused
  // tail is '0'. The encoder then stays closed until the next Begin.
  std::array<char, kBlockNibbles> Finish();
  // The same, as a full record line "dd.mm.yy hh:mm:ss;" + 512 hex digits.
  std::string FinishLine();

  const BlockFormat& format() const { return format_; }
  DeviceSeconds start_time() const { return start_; }
  // The second after the last sample taken so far.
  DeviceSeconds end_time() const { return start_ + units_ * format_.base_interval_s; }
  // Samples taken, each counted once even when it was merged into a run.
  std::int64_t samples() const { return samples_; }
  bool empty() const { return samples_ == 0; }
  // Stream nibbles that Finish would write (initial values included).
  int stream_nibbles() const { return used_ + RepeatCost(pending_units_); }
  // False for a block whose samples decoding would not give back: a block of
  // the analog family that holds nothing beyond its initial values. Decoding
  // only reads the initial sample when a code follows it, so such a block
  // needs one more base interval before it is worth closing.
  bool DecodesAll() const;

  const CodeCounts& counts() const { return counts_; }

  // Nibbles needed to repeat the current words for `units` base intervals,
  // and the most units that `nibbles` can hold.
  int RepeatCost(std::int64_t units) const;
  std::int64_t MaxRepeatUnits(int nibbles) const;

 private:
  // Cost of the codes that bring the current state to `s` (before any repeat).
  struct Change {
    int nibbles = 0;
    bool takes_interval = false;        // the change codes end one sample of one base interval
    bool set_point = false;             // code 15 is needed
    std::int64_t delta[3] = {0, 0, 0};  // per channel 1..3, as the arithmetic applies it
    bool changes[3] = {false, false, false};
  };
  Change Plan(const Sample& s) const;
  void WriteChange(const Change& change, const Sample& s);
  void WriteInitialValues(const Sample& s);
  void FlushRepeats();
  void Put(unsigned nibble);
  void PutWord(std::uint32_t word);
  void PutType1Delta(std::int64_t d);
  void PutDelta(std::int64_t d, std::int32_t target);
  void Validate(const Sample& s) const;

  BlockFormat format_;
  EncoderOptions options_;
  DeviceSeconds start_ = 0;
  std::array<char, kBlockNibbles> hex_{};
  int used_ = 0;                    // stream nibbles written (from nibble 25 on)
  std::int64_t pending_units_ = 0;  // unchanged base intervals not yet written
  std::int64_t units_ = 0;          // base intervals taken
  std::int64_t samples_ = 0;
  bool has_codes_ = false;  // anything written after the initial values
  bool open_ = false;
  ChannelWords current_;
  std::uint8_t flags_ = kDefaultFactorSetFlags;
  CodeCounts counts_;
};

// "dd.mm.yy hh:mm:ss;" + block: the 530 characters of a record line (no line end).
std::string RecordLine(DeviceSeconds start, std::string_view block_hex);

}  // namespace devsim
