#include "recorder/decode.h"

#include <array>
#include <string>

#include "recorder/curve_value.h"

namespace recorder {
namespace {

// Hex digit values; 0xFF marks a character that is not a hex digit. Upper and
// lower case are both accepted on reading.
constexpr std::array<std::uint8_t, 256> MakeHexTable() {
  std::array<std::uint8_t, 256> t{};
  for (auto& v : t)
    v = 0xFF;
  for (int c = 0; c < 10; ++c)
    t['0' + c] = static_cast<std::uint8_t>(c);
  for (int c = 0; c < 6; ++c) {
    t['A' + c] = static_cast<std::uint8_t>(10 + c);
    t['a' + c] = static_cast<std::uint8_t>(10 + c);
  }
  return t;
}
constexpr std::array<std::uint8_t, 256> kHex = MakeHexTable();

// Thrown inside the decoder only, when the block text runs out or holds a
// character that is not a hex digit. Caught at the end of ExtractData.
struct BlockBroken {
  std::size_t nibble;  // 0-based position in the block
  char found;          // the offending character, 0 when the block ended
};

class NibbleReader {
 public:
  explicit NibbleReader(std::string_view text)
      : data_(text.data()), size_(text.size() < kBlockHexDigits ? text.size() : kBlockHexDigits) {}

  std::uint32_t Nibble() {
    if (pos_ >= size_) throw BlockBroken{pos_, 0};
    const std::uint8_t v = kHex[static_cast<unsigned char>(data_[pos_])];
    if (v == 0xFF) throw BlockBroken{pos_, data_[pos_]};
    ++pos_;
    return v;
  }
  std::uint32_t Byte() {
    const std::uint32_t hi = Nibble();
    return hi << 4 | Nibble();
  }
  std::uint32_t Word() {
    const std::uint32_t hi = Byte();
    return hi << 8 | Byte();
  }
  std::uint32_t Long() {
    const std::uint32_t hi = Word();
    return hi << 16 | Word();
  }
  std::size_t pos() const { return pos_; }

 private:
  const char* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Emits the seconds of a sample [t0, t0 + r) that fall into [t1, t2].
inline void EmitSample(const ChannelWords& w, DeviceSeconds t0, DeviceSeconds r, DeviceSeconds t1,
                       DeviceSeconds t2, bool equidistant, DecodeContext& context,
                       DeviceHeader& header) {
  const DeviceSeconds first = t0 > t1 ? t0 : t1;
  const DeviceSeconds end = t0 + r - 1;
  const DeviceSeconds last = end < t2 ? end : t2;
  if (first > last) return;
  if (equidistant) {
    for (DeviceSeconds t = first; t <= last; ++t)
      context.Emit(w, t, header);
  } else {
    context.Emit(w, first, header);
    if (last > first) context.Emit(w, last, header);
  }
}

// Reads a new set-point word (and, with exponents, new factor-set flags).
inline void ReadSetPoint(NibbleReader& in, bool has_exp, ChannelWords& w, DeviceHeader& header) {
  w.ch4 = static_cast<std::int32_t>(in.Word());
  if (has_exp) {
    header.factor_set_flags = static_cast<std::int16_t>(in.Nibble());
    ComputeFactors(true, header);
  }
}

// One sample of record type 1: returns its duration in base intervals.
inline std::uint32_t DecodeType1Sample(NibbleReader& in, bool has_exp, ChannelWords& w,
                                       DeviceHeader& header) {
  for (;;) {
    const std::uint32_t e = in.Nibble();
    switch (e) {
      case 0:
        return 1;
      case 1:
      case 2:
      case 3:
      case 4:
        w.ch1 += static_cast<std::int32_t>(e);
        return 1;
      case 5:
      case 6:
      case 7:
      case 8:
        w.ch1 -= static_cast<std::int32_t>(e) - 4;
        return 1;
      case 9: {
        const auto n = static_cast<std::int32_t>(in.Nibble());
        if (n < 8) {
          w.ch1 += n + 5;
        } else {
          w.ch1 -= n - 3;
        }
        return 1;
      }
      case 10:
      case 11:
      case 12:
        return e - 8;
      case 13:
        return in.Nibble() + 9;
      case 14:
        w.ch1 = static_cast<std::int32_t>(in.Word());
        return 1;
      default:  // 15: new set point; the sample goes on with the next code
        ReadSetPoint(in, has_exp, w, header);
        break;
    }
  }
}

// One delta code of a mask sample applied to channel word `v`. Code 15 on
// channel 1 carries a new set point and is followed by channel 1's real delta.
inline void ApplyDelta(NibbleReader& in, std::int32_t& v, bool channel1, bool has_exp,
                       ChannelWords& w, DeviceHeader& header) {
  for (;;) {
    const auto d = static_cast<std::int32_t>(in.Nibble());
    if (d == 0) return;
    if (d <= 5) {
      v += d;
    } else if (d <= 10) {
      v -= d - 5;
    } else if (d == 11) {
      v += static_cast<std::int32_t>(in.Nibble()) + 6;
    } else if (d == 12) {
      v -= static_cast<std::int32_t>(in.Nibble()) + 6;
    } else if (d == 13) {
      const auto b = static_cast<std::int32_t>(in.Byte());
      v += b >= 128 ? b - 256 : b;
    } else if (d == 14) {
      v = static_cast<std::int32_t>(in.Word());
    } else {  // 15
      if (!channel1) return;
      ReadSetPoint(in, has_exp, w, header);
      continue;
    }
    return;
  }
}

// One sample of record types 2 and 3: returns its duration in base intervals.
inline std::uint32_t DecodeMaskSample(NibbleReader& in, bool has_exp, ChannelWords& w,
                                      DeviceHeader& header) {
  const std::uint32_t c = in.Nibble();
  if (c < 7) return c + 1;
  if (c == 7) return in.Nibble() + 8;
  if (c & 4) {
    ApplyDelta(in, w.ch1, true, has_exp, w, header);
    w.ch1 %= 65536;
    w.ch4 %= 65536;
  }
  if (c & 2) {
    ApplyDelta(in, w.ch2, false, has_exp, w, header);
    w.ch2 &= 0xFFFF;
  }
  if (c & 1) {
    ApplyDelta(in, w.ch3, false, has_exp, w, header);
    w.ch3 %= 65536;
  }
  return 1;
}

std::string DescribeBreak(const BlockBroken& b) {
  std::string text = "block broke off at hex digit " + std::to_string(b.nibble + 1) + ": ";
  if (b.found == 0) return text + "the block ends there";
  const auto c = static_cast<unsigned char>(b.found);
  if (c >= 0x20 && c < 0x7F) return text + "'" + std::string(1, b.found) + "' is not a hex digit";
  return text + "character " + std::to_string(c) + " is not a hex digit";
}

}  // namespace

std::optional<DeviceSeconds> BlockStartTime(std::string_view block_text) {
  if (block_text.size() < 16) return std::nullopt;
  try {
    NibbleReader in(block_text.substr(8, 8));
    return static_cast<DeviceSeconds>(in.Long());
  } catch (const BlockBroken&) {
    return std::nullopt;
  }
}

void ExtractData(std::string_view block_text, DeviceSeconds t1, DeviceSeconds t2, DeviceSeconds& tn,
                 DecodeContext& context, DeviceHeader& header, MessageThrottle* messages) {
  NibbleReader in(block_text);
  ChannelWords w;
  DeviceSeconds t = 0;   // start of the next sample
  bool started = false;  // block header accepted, samples may follow
  try {
    const std::uint32_t kind_word = in.Word();
    const std::uint32_t stream_length = in.Word();
    const auto block_start = static_cast<DeviceSeconds>(in.Long());
    in.Word();  // reserved
    const std::uint32_t base = in.Word();
    const std::uint32_t record_type = kind_word & 0xFF;
    const bool type_ok =
        (record_type >= 1 && record_type <= 3) || (record_type >= 17 && record_type <= 19);
    if ((kind_word & 0x8000) == 0 || base > 32767 || !type_ok) {
      if (messages) {
        messages->Report(MessageKind::kRecordNotReadable,
                         "block kind word " + std::to_string(kind_word) + ", base interval " +
                             std::to_string(base));
      }
      return;
    }
    const bool has_exp = (record_type & 16) != 0;
    const std::uint32_t type = record_type & 3;
    const bool equidistant = context.Equidistant();

    // A gap before the block: mark it with no-value emissions.
    if (tn > 0 && tn < block_start) {
      const ChannelWords none;
      while (tn < block_start) {
        context.Emit(none, tn, header);
        ++tn;
        if (!equidistant && tn < block_start - 1) tn = block_start - 1;
      }
    }

    // Initial values.
    w.ch1 = static_cast<std::int32_t>(in.Word());
    if (has_exp) header.scale_exp[0] = static_cast<std::int16_t>(in.Nibble());
    w.ch4 = static_cast<std::int32_t>(in.Word());
    if (has_exp) {
      header.scale_exp[3] = static_cast<std::int16_t>(in.Nibble());
      header.factor_set_flags = static_cast<std::int16_t>(in.Nibble());
    }
    if (type >= 2) {
      w.ch2 = static_cast<std::int32_t>(in.Word());
      if (has_exp) header.scale_exp[1] = static_cast<std::int16_t>(in.Nibble());
    }
    if (type == 3) {
      w.ch3 = static_cast<std::int32_t>(in.Word());
      if (has_exp) header.scale_exp[2] = static_cast<std::int16_t>(in.Nibble());
    }
    ComputeFactors(has_exp, header);

    // Nibbles of the stream counted from nibble 25, initial values included.
    auto consumed = [&in] { return in.pos() - kBlockHeaderNibbles; };
    t = block_start;
    started = true;
    if (header.kind == kKindAnalog && consumed() < stream_length) {
      // The analog family's initial values are a sample of their own.
      if (tn >= 1) EmitSample(w, t, base, t1, t2, equidistant, context, header);
      t += base;
    }
    while (consumed() < stream_length) {
      const std::uint32_t units = type == 1 ? DecodeType1Sample(in, has_exp, w, header)
                                            : DecodeMaskSample(in, has_exp, w, header);
      const DeviceSeconds r = static_cast<DeviceSeconds>(units) * base;
      if (tn >= 1) EmitSample(w, t, r, t1, t2, equidistant, context, header);
      t += r;
    }
  } catch (const BlockBroken& broken) {
    if (messages) messages->Report(MessageKind::kExtractDataError, DescribeBreak(broken));
    // What was decoded up to the break stays accounted for, so that the next
    // block does not mark the same seconds again as a gap.
  }
  if (started && tn < t) tn = t;
}

}  // namespace recorder
