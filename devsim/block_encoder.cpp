/*
 * Packs timed samples of up to four channel words into one fixed-size hex block: a header, the
 * initial words, then a nibble stream of change and repeat codes. Begin resets the encoder for a
 * format and a start time. Each Add validates a sample, plans the cheapest codes for what changed
 * and appends them, returning how many base intervals of the sample fit; this can be fewer than
 * asked, or zero once the stream is full. Runs of unchanged samples stay a pending count until the
 * next change or Finish writes them. Finish then fills in the header.
 */
#include "devsim/block_encoder.h"

#include <algorithm>
#include <stdexcept>

namespace devsim {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
// Channel words are 16 bits wide, so a delta plus or minus 65536 wraps to the same word.
constexpr std::int64_t kWordRange = 65536;

// Repeat codes. Record type 1: 0 = one interval, 10..12 = two to four, 13 N
// = nine to 24. Record types 2 and 3: control nibbles 0..6 = one to seven
// intervals, 7 N = eight to 23.
struct RunCodes {
  unsigned long_code;  // followed by N: long_min + N intervals
  std::int64_t long_min;
  std::int64_t long_max;
  std::int64_t short_max;  // longest run a single nibble can say
};
constexpr RunCodes kType1Runs{13, 9, 24, 4};
constexpr RunCodes kMaskRuns{7, 8, 23, 7};
const RunCodes& RunsOf(const BlockFormat& f) {
  return f.record_type == 1 ? kType1Runs : kMaskRuns;
}

// Code 15: set-point word, and with exponents the factor-set flags nibble.
int SetPointCost(const BlockFormat& f) {
  // The code nibble plus the four hex digits of the word make 5.
  return 5 + (f.with_exponents ? 1 : 0);
}

// Record type 1 has no word reduction, so the delta is the plain difference.
int Type1DeltaCost(std::int64_t d) {
  // These costs match PutType1Delta: one nibble up to ±4, code 9 plus one nibble up to ±12,
  // otherwise code 14 and a full word.
  const std::int64_t a = d < 0 ? -d : d;
  if (a == 0) return 0;
  if (a <= 4) return 1;
  if (a <= 12) return 2;
  return 5;  // absolute word
}

int MaskDeltaCost(std::int64_t d) {
  // These costs match PutDelta: -5..5 takes one nibble, ±6..21 two, a signed byte three, and
  // anything else a full word.
  if (d >= -5 && d <= 5) return 1;
  if ((d >= 6 && d <= 21) || (d >= -21 && d <= -6)) return 2;
  if (d >= -128 && d <= 127) return 3;
  return 5;  // absolute word
}

// The cheapest delta that makes the decoder's word arithmetic land on `to`.
// Decoding adds in 32 bits and then reduces: channels 1 and 3 by a remainder
// that keeps the sign of the dividend, so only an overflow past 65535 wraps;
// channel 2 by masking with 0xFFFF, which wraps both ways.
std::int64_t BestMaskDelta(std::int32_t from, std::int32_t to, int channel) {
  const std::int64_t plain = static_cast<std::int64_t>(to) - from;
  std::int64_t best = plain;
  const auto consider = [&](std::int64_t d) {
    if (MaskDeltaCost(d) < MaskDeltaCost(best)) best = d;
  };
  // Example: moving from 65530 to 3 is a plain delta of -65527, which costs five nibbles. Adding
  // 65536 gives 9, which costs two, and 65530 + 9 = 65539 reduces to 3 on every channel.
  consider(plain + kWordRange);
  // Only masking wraps downwards. On channel 2, moving from 3 to 65530 can be written as -9, and 3
  // - 9 = -6 masks to 65530; a remainder would keep it at -6.
  if (channel == 2) consider(plain - kWordRange);
  return best;
}

bool IsWord(std::int32_t w) {
  return w >= 0 && w < kWordRange;
}

}  // namespace

int BlockFormat::InitialNibbles() const {
  // Example: record type 3 with exponents has four words, so 16 digits plus four exponent nibbles
  // plus one flags nibble make 21. This matches the order used by WriteInitialValues.
  const int words = 1 + record_type;  // channel 1, channel 4, then 2 and 3 as the type has them
  // With exponents: one per word, plus the factor-set flags.
  return words * 4 + (with_exponents ? words + 1 : 0);
}

std::string BlockFormat::Check() const {
  if (record_type < 1 || record_type > 3) return "record type must be 1, 2 or 3";
  if (base_interval_s < 0 || base_interval_s > kMaxBaseInterval_s)
    return "base interval must be 0..32767 s";
  if (device_kind != 1 && device_kind != 2) return "device kind must be 1 or 2";
  for (const auto e : scale_exp) {
    if (e > 15) return "scale exponents must be 0..15";
  }
  return {};
}

bool FormatFromRecordType(int type_byte, BlockFormat& format) {
  // Accepted bytes are 1..3 and 17..19. The low two bits give the record type and bit value 16
  // marks exponents, so 18 is type 2 with exponents.
  if (!((type_byte >= 1 && type_byte <= 3) || (type_byte >= 17 && type_byte <= 19))) return false;
  format.record_type = type_byte & 3;
  format.with_exponents = (type_byte & 16) != 0;
  return true;
}

Sample DecodedForm(const Sample& sample, const BlockFormat& format) {
  Sample out = sample;
  // The encoder stores and compares each sample as the block will reconstruct it: channels the
  // type does not carry, and flags without exponents, get their fixed values.
  if (!format.Carries(2)) out.words.ch2 = recorder::kNoValue;
  if (!format.Carries(3)) out.words.ch3 = recorder::kNoValue;
  if (!format.with_exponents) out.factor_set_flags = kDefaultFactorSetFlags;
  return out;
}

void BlockEncoder::Begin(const BlockFormat& format, DeviceSeconds start, EncoderOptions options) {
  if (const std::string problem = format.Check(); !problem.empty())
    throw std::invalid_argument("block format: " + problem);
  // The start time goes into an eight-digit hex header field, so it must fit in 32 bits.
  if (start < 0 || start > 0xFFFFFFFFLL)
    throw std::invalid_argument("block start time does not fit into 32 bits");
  format_ = format;
  options_ = options;
  start_ = start;
  // Zero-filling the whole buffer makes the unused stream nibbles at the end of the block read as
  // 0.
  hex_.fill('0');
  used_ = 0;
  pending_units_ = 0;
  units_ = 0;
  samples_ = 0;
  has_codes_ = false;
  open_ = true;
  current_ = ChannelWords{};
  flags_ = kDefaultFactorSetFlags;
}

bool BlockEncoder::DecodesAll() const {
  // False only for device kind 2 when the block holds the initial values and nothing else: no code
  // written and no repeat pending.
  return samples_ == 0 || format_.device_kind != 2 || has_codes_ || pending_units_ > 0;
}

int BlockEncoder::RepeatCost(std::int64_t units) const {
  if (units <= 0) return 0;
  const RunCodes& r = RunsOf(format_);
  // Example, record type 1 with 30 intervals: one full run of 24 costs 2 nibbles. The remaining 6
  // is more than the single-nibble limit of 4, so it costs 2 more, 4 in all. FlushRepeats writes
  // 13 N, then 12 and 10.
  const std::int64_t rest = units % r.long_max;
  return static_cast<int>(2 * (units / r.long_max) + (rest == 0 ? 0 : rest <= r.short_max ? 1 : 2));
}

std::int64_t BlockEncoder::MaxRepeatUnits(int nibbles) const {
  if (nibbles <= 0) return 0;
  const RunCodes& r = RunsOf(format_);
  // The inverse of RepeatCost: each pair of nibbles carries one full long run, and an odd leftover
  // nibble one short code. Record type 1 with 5 nibbles gives 24×2 + 4 = 52 intervals.
  return r.long_max * (nibbles / 2) + r.short_max * (nibbles % 2);
}

void BlockEncoder::Validate(const Sample& s) const {
  const auto check_word = [](std::int32_t w, const char* name) {
    if (!IsWord(w)) throw std::invalid_argument(std::string(name) + " word is not 0..65535");
  };
  check_word(s.words.ch1, "channel 1");
  check_word(s.words.ch4, "channel 4");
  if (format_.Carries(2)) check_word(s.words.ch2, "channel 2");
  if (format_.Carries(3)) check_word(s.words.ch3, "channel 3");
  if (format_.with_exponents && s.factor_set_flags > 15)
    throw std::invalid_argument("factor-set flags must be 0..15");
  const int base = format_.base_interval_s;
  // With base 0, every sample must have duration 0 and counts as one interval. With base 60,
  // durations 60 and 120 are accepted and 90 is refused.
  if (base == 0 ? s.duration_s != 0 : (s.duration_s <= 0 || s.duration_s % base != 0))
    throw std::invalid_argument("sample duration must be a positive multiple of the base interval");
}

BlockEncoder::Change BlockEncoder::Plan(const Sample& s) const {
  Change c;
  // Channel 4 has no delta codes, so any change to it, or to the flags when they are stored, needs
  // the set-point code.
  c.set_point =
      s.words.ch4 != current_.ch4 || (format_.with_exponents && s.factor_set_flags != flags_);
  const std::int32_t from[3] = {current_.ch1, current_.ch2, current_.ch3};
  const std::int32_t to[3] = {s.words.ch1, s.words.ch2, s.words.ch3};
  if (format_.record_type == 1) {
    c.changes[0] = to[0] != from[0];
    c.delta[0] = static_cast<std::int64_t>(to[0]) - from[0];
    c.nibbles = (c.set_point ? SetPointCost(format_) : 0) + Type1DeltaCost(c.delta[0]);
    // Code 15 does not end the sample in record type 1: without a delta the
    // first repeat code after it does.
    c.takes_interval = c.changes[0];
    return c;
  }
  // Only the channels the type carries are compared: type 2 covers channels 1 and 2, and type 3
  // adds channel 3.
  for (int i = 0; i < format_.record_type; ++i) {
    c.changes[i] = to[i] != from[i];
    if (c.changes[i]) c.delta[i] = BestMaskDelta(from[i], to[i], i + 1);
  }
  const bool channel1 = c.set_point || c.changes[0];
  if (!channel1 && !c.changes[1] && !c.changes[2]) return c;  // nothing but a repeat
  c.takes_interval = true;
  c.nibbles = 1;  // control nibble
  if (channel1) c.nibbles += (c.set_point ? SetPointCost(format_) : 0) + MaskDeltaCost(c.delta[0]);
  for (int i = 1; i < format_.record_type; ++i) {
    if (c.changes[i]) c.nibbles += MaskDeltaCost(c.delta[i]);
  }
  return c;
}

std::int64_t BlockEncoder::Add(const Sample& sample) {
  if (!open_) throw std::logic_error("BlockEncoder::Add on a closed block");
  Validate(sample);
  const Sample s = DecodedForm(sample, format_);
  const int base = format_.base_interval_s;
  // The number of base intervals the sample spans: 300 s at a 60 s base gives 5.
  const std::int64_t units = base == 0 ? 1 : s.duration_s / base;
  std::int64_t taken = 0;

  if (samples_ == 0) {
    // Kind 1 starts with the first code; kind 2 reads the initial values as
    // a first sample of one interval.
    const std::int64_t in_initial = format_.device_kind == 2 ? 1 : 0;
    const int initial = format_.InitialNibbles();
    // The rest of the sample becomes pending repeats, capped by what the stream can still say
    // after the initial values.
    const std::int64_t repeats =
        std::min(units - in_initial, MaxRepeatUnits(kStreamCapacityNibbles - initial));
    WriteInitialValues(s);
    pending_units_ = repeats;
    taken = repeats + in_initial;
  } else {
    const Change c = Plan(s);
    if (c.nibbles == 0) {
      // The same words again: the run of repeats just grows.
      taken = std::min(units, MaxRepeatUnits(kStreamCapacityNibbles - used_) - pending_units_);
      if (taken <= 0) return 0;
      pending_units_ += taken;
    } else {
      // The change must fit together with the flush of the repeats it ends. If it does not, the
      // sample is refused whole (0 is returned) and the caller must finish the block.
      const int before = used_ + RepeatCost(pending_units_) + c.nibbles;
      if (before > kStreamCapacityNibbles) return 0;
      // In record type 1, a change that is only a set point takes no interval of its own, so all
      // of the sample's units go to repeats.
      const std::int64_t in_change = c.takes_interval ? 1 : 0;
      const std::int64_t repeats =
          std::min(units - in_change, MaxRepeatUnits(kStreamCapacityNibbles - before));
      // This returns before anything is written, so the encoder stays unchanged when not even one
      // interval fits.
      if (repeats + in_change == 0) return 0;
      FlushRepeats();
      WriteChange(c, s);
      pending_units_ = repeats;
      taken = repeats + in_change;
    }
  }
  // The stored words are the decoded form, so the next Plan compares against what the decoder will
  // hold.
  current_ = s.words;
  flags_ = s.factor_set_flags;
  units_ += taken;
  ++samples_;
  return taken;
}

void BlockEncoder::Put(unsigned nibble) {
  // Plan and the capacity checks keep the stream inside the block; this is
  // the last line of defence against a logic error overrunning it.
  if (used_ >= kStreamCapacityNibbles) throw std::logic_error("block stream overrun");
  // The stream starts after the header nibbles, which Finish fills in later.
  hex_[static_cast<std::size_t>(kHeaderNibbles + used_)] = kHexDigits[nibble & 15];
  ++used_;
}

void BlockEncoder::PutWord(std::uint32_t word) {
  // The most significant digit comes first.
  for (int shift = 12; shift >= 0; shift -= 4)
    Put((word >> shift) & 15);
}

void BlockEncoder::WriteInitialValues(const Sample& s) {
  const auto& e = format_.scale_exp;
  const bool exp = format_.with_exponents;
  PutWord(static_cast<std::uint32_t>(s.words.ch1));
  if (exp) Put(e[0]);
  PutWord(static_cast<std::uint32_t>(s.words.ch4));
  if (exp) {
    Put(e[3]);
    Put(s.factor_set_flags);
  }
  if (format_.record_type >= 2) {
    PutWord(static_cast<std::uint32_t>(s.words.ch2));
    if (exp) Put(e[1]);
  }
  if (format_.record_type == 3) {
    PutWord(static_cast<std::uint32_t>(s.words.ch3));
    if (exp) Put(e[2]);
  }
}

void BlockEncoder::PutType1Delta(std::int64_t d) {
  if (d >= 1 && d <= 4) {
    Put(static_cast<unsigned>(d));
    ++counts_.type1[static_cast<std::size_t>(d)];
  } else if (d >= -4 && d <= -1) {
    // Deltas -1..-4 use codes 5..8. The second nibble of code 9 is 0..7 for 5..12 upwards and
    // 8..15 for -5..-12 downwards.
    Put(static_cast<unsigned>(4 - d));
    ++counts_.type1[static_cast<std::size_t>(4 - d)];
  } else if (d >= 5 && d <= 12) {
    Put(9);
    Put(static_cast<unsigned>(d - 5));
    ++counts_.type1[9];
    ++counts_.type1_step_up;
  } else if (d >= -12 && d <= -5) {
    Put(9);
    Put(static_cast<unsigned>(3 - d));
    ++counts_.type1[9];
    ++counts_.type1_step_down;
  } else {
    Put(14);
    // Code 14 carries the target word itself, not the delta.
    PutWord(static_cast<std::uint32_t>(current_.ch1 + d));
    ++counts_.type1[14];
  }
}

void BlockEncoder::PutDelta(std::int64_t d, std::int32_t target) {
  unsigned code;
  if (d >= 0 && d <= 5) {
    code = static_cast<unsigned>(d);
    Put(code);
  } else if (d >= -5 && d <= -1) {
    // Deltas -1..-5 become codes 6..10. Codes 11 and 12 add a nibble holding the magnitude minus
    // 6, and code 13 adds a two's-complement byte, so -100 is written as 9C.
    code = static_cast<unsigned>(5 - d);
    Put(code);
  } else if (d >= 6 && d <= 21) {
    code = 11;
    Put(code);
    Put(static_cast<unsigned>(d - 6));
  } else if (d >= -21 && d <= -6) {
    code = 12;
    Put(code);
    Put(static_cast<unsigned>(-d - 6));
  } else if (d >= -128 && d <= 127) {
    code = 13;
    Put(code);
    const auto byte = static_cast<unsigned>(d) & 0xFF;
    Put(byte >> 4);
    Put(byte & 15);
  } else {
    code = 14;
    Put(code);
    // Because code 14 writes the target, a delta that BestMaskDelta shifted by ±65536 still ends
    // on the right word.
    PutWord(static_cast<std::uint32_t>(target));
  }
  ++counts_.delta[code];
}

void BlockEncoder::WriteChange(const Change& c, const Sample& s) {
  const auto set_point = [&] {
    Put(15);
    PutWord(static_cast<std::uint32_t>(s.words.ch4));
    if (format_.with_exponents) Put(s.factor_set_flags);
    // The flag change is counted only when the flags really differ, since a channel 4 change alone
    // also writes the set point.
    if (format_.with_exponents && s.factor_set_flags != flags_) ++counts_.flag_changes;
  };
  has_codes_ = true;
  if (format_.record_type == 1) {
    if (c.set_point) {
      set_point();
      ++counts_.type1[15];
    }
    if (c.changes[0]) PutType1Delta(c.delta[0]);
    return;
  }
  const bool channel1 = c.set_point || c.changes[0];
  // The control nibble has its high bit set, then one bit each for channel 1 (including a set
  // point), channel 2 and channel 3. Channels 1 and 3 changing gives 8|4|1 = 13.
  const unsigned control = 8 | (channel1 ? 4 : 0) | (c.changes[1] ? 2 : 0) | (c.changes[2] ? 1 : 0);
  Put(control);
  ++counts_.control[control];
  const std::int32_t to[3] = {s.words.ch1, s.words.ch2, s.words.ch3};
  for (int i = 0; i < 3; ++i) {
    if (i == 0 ? !channel1 : !c.changes[i]) continue;
    // A set point is written inside channel 1's slot, before that channel's delta.
    if (i == 0 && c.set_point) {
      set_point();
      ++counts_.delta[15];
    }
    PutDelta(c.delta[i], to[i]);
  }
}

void BlockEncoder::FlushRepeats() {
  std::int64_t k = pending_units_;
  pending_units_ = 0;
  // Clearing the count first means that a second flush writes nothing.
  if (k <= 0) return;
  has_codes_ = true;
  const bool type1 = format_.record_type == 1;
  const RunCodes& r = RunsOf(format_);
  auto& counts = type1 ? counts_.type1 : counts_.control;
  const auto put = [&](std::int64_t code) {
    Put(static_cast<unsigned>(code));
    ++counts[static_cast<std::size_t>(code)];
  };
  const auto long_run = [&](std::int64_t n) {
    put(r.long_code);
    Put(static_cast<unsigned>(n - r.long_min));
  };
  const auto short_run = [&](std::int64_t n) {
    if (type1) {
      // Record type 1 writes one interval as 0 and two to four as 10..12. The mask types write n -
      // 1, or the empty control mask 8 for a single interval when the option asks for it.
      put(n == 1 ? 0 : n + 8);
    } else {
      put(n == 1 && options_.empty_mask_for_lone_interval ? 8 : n - 1);
    }
  };
  for (; k >= r.long_max; k -= r.long_max)
    long_run(r.long_max);
  if (k >= r.long_min) {
    long_run(k);
  } else if (k > r.short_max) {  // type 1 only: five to eight intervals
    short_run(r.short_max);
    short_run(k - r.short_max);
  } else if (k > 0) {
    short_run(k);
  }
}

std::array<char, kBlockNibbles> BlockEncoder::Finish() {
  if (!open_) throw std::logic_error("BlockEncoder::Finish on a closed block");
  FlushRepeats();
  open_ = false;
  // The header goes into a copy, so hex_ keeps only the stream, and the closed block makes a
  // second Finish or Add throw.
  std::array<char, kBlockNibbles> out = hex_;
  const auto field = [&](std::size_t pos, std::uint32_t value, int digits) {
    for (int i = digits - 1; i >= 0; --i, value >>= 4)
      out[pos + static_cast<std::size_t>(i)] = kHexDigits[value & 15];
  };
  field(0, 0x8000u | static_cast<std::uint32_t>(format_.RecordTypeByte()), 4);
  // The header records how many stream nibbles were used.
  field(4, static_cast<std::uint32_t>(used_), 4);
  field(8, static_cast<std::uint32_t>(start_), 8);
  field(16, 0, 4);  // reserved
  field(20, static_cast<std::uint32_t>(format_.base_interval_s), 4);
  return out;
}

std::string BlockEncoder::FinishLine() {
  const DeviceSeconds start = start_;
  const auto hex = Finish();
  return RecordLine(start, std::string_view(hex.data(), hex.size()));
}

std::string RecordLine(DeviceSeconds start, std::string_view block_hex) {
  // The line is the formatted start time, then ';', then the block's hex digits.
  std::string line = recorder::FormatRecordTimeStamp(start);
  line.reserve(line.size() + 1 + block_hex.size());
  line += ';';
  line += block_hex;
  return line;
}

}  // namespace devsim
