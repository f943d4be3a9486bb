#include "recorder/decode.h"

#include <array>
#include <cstring>
#include <string>

#include "recorder/curve_value.h"

namespace recorder {
namespace {

// The block as nibble values, converted in one pass that the compiler can
// vectorise. Decoding then reads ahead freely: the codes are decoded without
// a branch per code kind, by computing the candidate results and picking one,
// because the recorded codes are close to random and mispredicted branches
// would cost more than the whole decode. Reads past the block end land in
// the zero padding (a zero nibble ends every code), and whether a sample used
// a nibble that is not really there is checked once per sample against
// `first_bad` before the sample is emitted.
constexpr std::size_t kPadNibbles = 32;

// The two passes over whole blocks below run twice as wide where the
// processor has 256-bit vectors; the choice is made once, when the program
// is loaded. The sanitizer build keeps the one plain version: what it checks
// does not depend on the vector width.
#if defined(__x86_64__) && defined(__ELF__) && !defined(__SANITIZE_ADDRESS__)
#define MEVANA_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define MEVANA_VECTOR_CLONES
#endif

// The block header and the two initial words every record type has.
constexpr std::size_t kBlockHexDigitsBeforeStream = kBlockHeaderNibbles + 8;
constexpr std::size_t kPositions = kBlockHexDigits + kPadNibbles;

struct Nibbles {
  // Four more zeros, so that every position has the nibbles an operand reads.
  std::array<std::uint8_t, kPositions + 4> v;
  // Length in nibbles of the code that would start at each position, for the
  // record type at hand: one load instead of two on the decoder's critical
  // path from one code to the next.
  std::array<std::uint8_t, kPositions> length;
  // The change a code at each position makes to a channel word, worked out
  // for all positions in one pass that vectorises: a 16-bit pattern to add,
  // or, for an absolute word (the codes of length 5), the word itself.
  std::array<std::uint16_t, kPositions> operand;
  // First position that holds no hex digit or lies past the end of the text;
  // kBlockHexDigits for a whole, clean block.
  std::size_t first_bad = kBlockHexDigits;
  char bad_char = 0;  // the character at first_bad, 0 when the text ended there
};

MEVANA_VECTOR_CLONES void ToNibbles(std::string_view text, Nibbles& n) {
  const std::size_t size = text.size() < kBlockHexDigits ? text.size() : kBlockHexDigits;
  // Copied first into a local array of fixed size: with a known trip count
  // and no possible aliasing between source and target the conversion loop
  // vectorises at the usual optimisation level too.
  alignas(16) std::array<std::uint8_t, kBlockHexDigits> raw{};
  if (size > 0) std::memcpy(raw.data(), text.data(), size);
  std::uint8_t bad = 0;  // 8 bits wide, so that the vector lanes stay bytes
  for (std::size_t i = 0; i < kBlockHexDigits; ++i) {
    const std::uint8_t c = raw[i];
    const auto digit = static_cast<std::uint8_t>(c - '0');
    const auto letter = static_cast<std::uint8_t>((c | 0x20) - 'a');
    bad |= static_cast<std::uint8_t>((digit >= 10) & (letter >= 6));
    // '0'-'9' give 0-9, 'A'-'F' and 'a'-'f' give 10-15; anything else some
    // value below 16 that first_bad keeps from being used. The zeros past
    // the end of a short text count as bad, and first_bad is `size` anyway.
    n.v[i] = static_cast<std::uint8_t>(((c & 0xF) + 9 * (c >> 6)) & 0xF);
  }
  for (std::size_t i = kBlockHexDigits; i < n.v.size(); ++i)
    n.v[i] = 0;
  for (std::size_t i = size; i < kBlockHexDigits; ++i)
    n.v[i] = 0;
  n.first_bad = size;
  n.bad_char = 0;
  if (bad != 0) {
    for (std::size_t i = 0; i < size; ++i) {
      const char c = text[i];
      const bool hex = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
      if (!hex) {
        n.first_bad = i;
        n.bad_char = c;
        break;
      }
    }
  }
}

// Duration in base intervals of the type 1 codes E; code 13 adds its operand.
constexpr std::uint32_t kT1Units[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 3, 4, 9, 1, 1};

// Fills Nibbles::length and Nibbles::operand. Written as plain arithmetic
// without table look-ups so that it vectorises.
MEVANA_VECTOR_CLONES void ComputeCodes(Nibbles& n, bool type1) {
  // 16-bit lanes throughout: the results are 16-bit patterns anyway (a
  // negative step is its two's complement). Choices are made with masks
  // rather than conditions, which the vectoriser would not take.
  using U16 = std::uint16_t;
  const auto all = [](bool condition) { return static_cast<U16>(-static_cast<int>(condition)); };
  if (type1) {
    for (std::size_t i = 0; i < kPositions; ++i) {
      const std::uint8_t e = n.v[i];
      n.length[i] = static_cast<std::uint8_t>(1 + (e == 9) + (e == 13) + 4 * (e == 14));
    }
    for (std::size_t i = 0; i < kPositions; ++i) {
      const U16 e = n.v[i];
      const U16 x = n.v[i + 1];
      const auto word = static_cast<U16>(x << 12 | n.v[i + 2] << 8 | n.v[i + 3] << 4 | n.v[i + 4]);
      // 1..4: +E; 5..8: -(E - 4); 9 with N: +5..+12 or -5..-12; 14: the word.
      const auto step = static_cast<U16>(((x + 5) & all(x < 8)) | ((3 - x) & all(x >= 8)));
      n.operand[i] = static_cast<U16>((e & all(static_cast<U16>(e - 1) < 4)) |
                                      ((4 - e) & all(static_cast<U16>(e - 5) < 4)) |
                                      (step & all(e == 9)) | (word & all(e == 14)));
    }
  } else {
    for (std::size_t i = 0; i < kPositions; ++i) {
      const std::uint8_t d = n.v[i];
      n.length[i] =
          static_cast<std::uint8_t>(1 + (d == 11) + (d == 12) + 2 * (d == 13) + 4 * (d == 14));
    }
    for (std::size_t i = 0; i < kPositions; ++i) {
      const U16 d = n.v[i];
      const U16 x = n.v[i + 1];
      const auto byte = static_cast<U16>(x << 4 | n.v[i + 2]);
      const auto word = static_cast<U16>(byte << 8 | n.v[i + 3] << 4 | n.v[i + 4]);
      const auto signed_byte = static_cast<U16>((byte ^ 0x80) - 0x80);
      // 1..5: +D; 6..10: -(D - 5); 11, 12 with N: +-(N + 6); 13: a signed
      // byte; 14: the word; 0 and 15: no change.
      n.operand[i] = static_cast<U16>((d & all(static_cast<U16>(d - 1) < 5)) |
                                      ((5 - d) & all(static_cast<U16>(d - 6) < 5)) |
                                      ((x + 6) & all(d == 11)) | ((-x - 6) & all(d == 12)) |
                                      (signed_byte & all(d == 13)) | (word & all(d == 14)));
    }
  }
}

class Stream {
 public:
  explicit Stream(const Nibbles& n)
      : v_(n.v.data()), length_(n.length.data()), operand_(n.operand.data()) {}

  // Length of the code at the current position (see Nibbles::length).
  std::uint32_t CodeLength() const { return length_[pos_]; }
  // Applies the code at the current position to a 16-bit channel word (see
  // Nibbles::operand); codes of length 5 carry an absolute word.
  std::int32_t Applied(std::int32_t x) const {
    const std::int32_t operand = operand_[pos_];
    return length_[pos_] == 5 ? operand : (x + operand) & 0xFFFF;
  }

  std::uint32_t At(std::size_t offset) const { return v_[pos_ + offset]; }
  std::uint32_t WordAt(std::size_t offset) const {
    const std::uint8_t* p = v_ + pos_ + offset;
    return static_cast<std::uint32_t>(p[0]) << 12 | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 4 | p[3];
  }
  std::uint32_t Nibble() { return v_[pos_++]; }
  std::uint32_t Word() {
    const std::uint32_t w = WordAt(0);
    pos_ += 4;
    return w;
  }
  void Skip(std::size_t n) { pos_ += n; }
  std::size_t pos() const { return pos_; }

 private:
  const std::uint8_t* v_;
  const std::uint8_t* length_;
  const std::uint16_t* operand_;
  std::size_t pos_ = 0;
};

// The codes of a sample. A new set point arrives through `on_flags`, which
// gets the new factor-set flags of a block with exponents.
template <class OnFlags>
inline void ReadSetPoint(Stream& in, bool has_exp, ChannelWords& w, const OnFlags& on_flags) {
  w.ch4 = static_cast<std::int32_t>(in.Word());
  if (has_exp) on_flags(in.Nibble());
}

// One sample of record type 1; returns its duration in base intervals.
template <class OnFlags>
inline std::uint32_t Type1Sample(Stream& in, bool has_exp, ChannelWords& w,
                                 const OnFlags& on_flags) {
  std::uint32_t e = in.At(0);
  while (e == 15) {  // a new set point; the sample goes on with the next code
    in.Skip(1);
    ReadSetPoint(in, has_exp, w, on_flags);
    e = in.At(0);
  }
  const std::uint32_t units = kT1Units[e] + (e == 13 ? in.At(1) : 0);
  // The device's register is 16 bits wide: a step below 0 or above 0xFFFF wraps.
  w.ch1 = in.Applied(w.ch1);
  in.Skip(in.CodeLength());
  return units;
}

// One delta code D for channel word `x`: read (and skipped) when `present`,
// applied when also `apply`. The result wraps to the 16 bits of the device's
// register.
inline void Delta(Stream& in, bool present, bool apply, std::int32_t& x) {
  // Channels without a delta are common enough in runs that this branch is
  // cheaper than computing a result to throw away.
  if (!present) return;
  x = apply ? in.Applied(x) : x;
  in.Skip(in.CodeLength());
}

// One sample of record types 2 and 3; returns its duration in base intervals.
// Record type 2 has no channel 3: a delta for it (a damaged block) is read so
// that the stream stays in step, but the word keeps no value.
template <class OnFlags>
inline std::uint32_t MaskSample(Stream& in, bool has_exp, bool has_ch3, ChannelWords& w,
                                const OnFlags& on_flags) {
  const std::uint32_t c = in.At(0);
  const std::uint32_t n = in.At(1);
  const bool mask = c >= 8;
  const std::uint32_t units = mask ? 1 : c == 7 ? n + 8 : c + 1;
  in.Skip(c == 7 ? 2 : 1);
  const bool on1 = mask && (c & 4);
  const bool on2 = mask && (c & 2);
  const bool on3 = mask && (c & 1);
  // Channel 1 only: code 15 brings a new set point, then its real delta.
  while (on1 && in.At(0) == 15) {
    in.Skip(1);
    ReadSetPoint(in, has_exp, w, on_flags);
  }
  Delta(in, on1, on1, w.ch1);
  Delta(in, on2, on2, w.ch2);
  Delta(in, on3, on3 && has_ch3, w.ch3);
  return units;
}

}  // namespace

void DecodedBlock::Decode(std::string_view block_text, std::int16_t device_kind) {
  Nibbles n;
  ToNibbles(block_text, n);
  Stream in(n);
  // Kept in locals while decoding and stored at the end: the compiler cannot
  // keep members in registers across the stores into the sample array.
  std::size_t count = 0;
  std::size_t events = 0;
  DeviceSeconds end = 0;
  const auto finish = [&](Outcome outcome) {
    outcome_ = outcome;
    sample_count_ = static_cast<std::uint16_t>(count);
    event_count_ = static_cast<std::uint16_t>(events);
    end_ = end;
  };
  break_at_ = static_cast<std::uint16_t>(n.first_bad);
  break_char_ = n.bad_char;
  // Header changes are recorded, not made: they happen when the block is
  // emitted. The capacities cannot be reached (see kMaxEvents, kMaxSamples).
  const auto event = [&](HeaderEvent::What what, std::uint8_t channel, std::uint32_t value) {
    if (events < kMaxEvents) {
      events_[events++] = {static_cast<std::uint16_t>(count), what, channel,
                           static_cast<std::int16_t>(value)};
    }
  };
  const auto on_flags = [&event](std::uint32_t flags) {
    event(HeaderEvent::kFlags, 0, flags);
    event(HeaderEvent::kComputeFactors, 0, 1);
  };
  ChannelWords w;  // channels the record type lacks stay without value
  Sample* const out = samples_.data();
  // No bounds check: the stream starts at nibble 33 at the earliest, every
  // sample takes at least one nibble, and the loop ends once a sample passes
  // first_bad (at most 512), so a block has fewer than 490 samples.
  static_assert(kMaxSamples >= kBlockHexDigits - kBlockHexDigitsBeforeStream + 2);
  const auto add = [&](std::uint32_t duration_s) {
    out[count++] = {static_cast<std::uint16_t>(w.ch1), static_cast<std::uint16_t>(w.ch2),
                    static_cast<std::uint16_t>(w.ch3), static_cast<std::uint16_t>(w.ch4),
                    duration_s};
    end += duration_s;
  };

  kind_word_ = in.Word();
  const std::uint32_t stream_length = in.Word();
  const std::uint32_t start_hi = in.Word();
  start_ = static_cast<DeviceSeconds>(start_hi << 16 | in.Word());
  end = start_;
  in.Word();  // reserved
  base_ = in.Word();
  if (in.pos() > n.first_bad) return finish(Outcome::kBrokenInHeader);
  const std::uint32_t record_type = kind_word_ & 0xFF;
  const bool type_ok =
      (record_type >= 1 && record_type <= 3) || (record_type >= 17 && record_type <= 19);
  if ((kind_word_ & 0x8000) == 0 || base_ > 32767 || !type_ok) {
    return finish(Outcome::kNotReadable);
  }
  const bool has_exp = (record_type & 16) != 0;
  const std::uint32_t type = record_type & 3;
  channels_ = static_cast<std::uint8_t>(type);
  ComputeCodes(n, type == 1);

  // Initial values.
  w.ch1 = static_cast<std::int32_t>(in.Word());
  if (has_exp) event(HeaderEvent::kScaleExp, 0, in.Nibble());
  w.ch4 = static_cast<std::int32_t>(in.Word());
  if (has_exp) {
    event(HeaderEvent::kScaleExp, 3, in.Nibble());
    event(HeaderEvent::kFlags, 0, in.Nibble());
  }
  if (type >= 2) {
    w.ch2 = static_cast<std::int32_t>(in.Word());
    if (has_exp) event(HeaderEvent::kScaleExp, 1, in.Nibble());
  }
  if (type == 3) {
    w.ch3 = static_cast<std::int32_t>(in.Word());
    if (has_exp) event(HeaderEvent::kScaleExp, 2, in.Nibble());
  }
  if (in.pos() > n.first_bad) return finish(Outcome::kBrokenInValues);
  event(HeaderEvent::kComputeFactors, 0, has_exp ? 1 : 0);

  // Nibbles of the stream counted from nibble 25, initial values included.
  const std::size_t stream_end = kBlockHeaderNibbles + stream_length;
  // The analog family's initial values are a sample of their own.
  if (device_kind == kKindAnalog && in.pos() < stream_end) add(base_);
  // A sample that runs into a bad character or past the end breaks the block
  // off. What was decoded up to there stays accounted for, so that the next
  // block does not mark the same seconds again as a gap.
  if (type == 1) {
    while (in.pos() < stream_end) {
      const std::uint32_t units = Type1Sample(in, has_exp, w, on_flags);
      if (in.pos() > n.first_bad) return finish(Outcome::kBrokenInStream);
      add(units * base_);
    }
  } else {
    while (in.pos() < stream_end) {
      const std::uint32_t units = MaskSample(in, has_exp, type == 3, w, on_flags);
      if (in.pos() > n.first_bad) return finish(Outcome::kBrokenInStream);
      add(units * base_);
    }
  }
  finish(Outcome::kComplete);
}

namespace {

void Apply(const DecodedBlock::HeaderEvent& e, DeviceHeader& header) {
  switch (e.what) {
    case DecodedBlock::HeaderEvent::kScaleExp:
      header.scale_exp[e.channel] = e.value;
      break;
    case DecodedBlock::HeaderEvent::kFlags:
      header.factor_set_flags = e.value;
      break;
    case DecodedBlock::HeaderEvent::kComputeFactors:
      ComputeFactors(e.value != 0, header);
      break;
  }
}

// Emits the seconds of a sample [t0, t0 + r) that fall into [t1, t2].
inline void EmitSample(const ChannelWords& words, DeviceSeconds t0, DeviceSeconds r,
                       DeviceSeconds t1, DeviceSeconds t2, bool equidistant, DecodeContext& context,
                       DeviceHeader& header) {
  const DeviceSeconds first = t0 > t1 ? t0 : t1;
  const DeviceSeconds end = t0 + r - 1;
  const DeviceSeconds last = end < t2 ? end : t2;
  if (first > last) return;
  if (equidistant) {
    for (DeviceSeconds t = first; t <= last; ++t)
      context.Emit(words, t, header);
  } else {
    context.Emit(words, first, header);
    if (last > first) context.Emit(words, last, header);
  }
}

std::string DescribeBreak(std::size_t at, char bad_char) {
  std::string text = "block broke off at hex digit " + std::to_string(at + 1) + ": ";
  if (bad_char == 0) return text + "the block ends there";
  const auto c = static_cast<unsigned char>(bad_char);
  if (c >= 0x20 && c < 0x7F) return text + "'" + std::string(1, bad_char) + "' is not a hex digit";
  return text + "character " + std::to_string(c) + " is not a hex digit";
}

}  // namespace

void DecodedBlock::Emit(DeviceSeconds t1, DeviceSeconds t2, DeviceSeconds& tn,
                        DecodeContext& context, DeviceHeader& header,
                        MessageThrottle* messages) const {
  const auto broken = [&] {
    if (messages)
      messages->Report(MessageKind::kExtractDataError, DescribeBreak(break_at_, break_char_));
  };
  if (outcome_ == Outcome::kNotReadable) {
    if (messages) {
      messages->Report(MessageKind::kRecordNotReadable,
                       "block kind word " + std::to_string(kind_word_) + ", base interval " +
                           std::to_string(base_));
    }
    return;
  }
  if (outcome_ == Outcome::kBrokenInHeader) return broken();
  const bool equidistant = context.Equidistant();

  // A gap before the block is marked like a sample without values from the
  // running time to the second before the block, and like a sample only
  // inside the window: a damaged block whose start lies years ahead must not
  // flood the consumer with seconds nobody asked for.
  if (tn > 0 && tn < start_) {
    EmitSample(ChannelWords{}, tn, start_ - tn, t1, t2, equidistant, context, header);
    tn = start_;
  }

  const bool emit = tn >= 1;
  std::size_t e = 0;
  DeviceSeconds t = start_;
  for (std::size_t i = 0; i < sample_count_; ++i) {
    while (e < event_count_ && events_[e].before_sample <= i)
      Apply(events_[e++], header);
    const Sample& sample = samples_[i];
    if (emit) {
      const ChannelWords words{sample.ch1, channels_ >= 2 ? sample.ch2 : kNoValue,
                               channels_ == 3 ? sample.ch3 : kNoValue, sample.ch4};
      EmitSample(words, t, sample.duration_s, t1, t2, equidistant, context, header);
    }
    t += sample.duration_s;
  }
  // Changes after the last sample: those of a block without samples, or of
  // the sample a break cut short.
  while (e < event_count_)
    Apply(events_[e++], header);
  if (outcome_ == Outcome::kBrokenInValues) return broken();
  if (outcome_ == Outcome::kBrokenInStream) broken();
  if (tn < end_) tn = end_;
}

std::optional<DeviceSeconds> BlockStartTime(std::string_view block_text) {
  if (block_text.size() < 16) return std::nullopt;
  Nibbles n;
  ToNibbles(block_text.substr(8, 8), n);
  if (n.first_bad < 8) return std::nullopt;
  Stream in(n);
  const std::uint32_t hi = in.Word();
  return static_cast<DeviceSeconds>(hi << 16 | in.Word());
}

void ExtractData(std::string_view block_text, DeviceSeconds t1, DeviceSeconds t2, DeviceSeconds& tn,
                 DecodeContext& context, DeviceHeader& header, MessageThrottle* messages) {
  // One per thread: the block's sample arrays are too large to set up for
  // every call.
  thread_local DecodedBlock block;
  block.Decode(block_text, header.kind);
  block.Emit(t1, t2, tn, context, header, messages);
}

}  // namespace recorder
