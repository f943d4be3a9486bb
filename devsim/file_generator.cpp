#include "devsim/file_generator.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <optional>

#include "devsim/random.h"
#include "devsim/regulator_model.h"

namespace devsim {
namespace {

constexpr std::int64_t kHour_s = 3600;
// Two-digit years in record time stamps reach 2089; block times are 32 bits.
const DeviceSeconds kLastWritableTime = recorder::ToDeviceSeconds({2089, 12, 31, 23, 59, 59});
constexpr std::size_t kLineBytes = 532;
constexpr std::size_t kFlushBytes = std::size_t{4} << 20;

// Faults that go into one line each, in this order, from the middle of the file on.
constexpr unsigned kLineFaults[] = {kFaultShortLine, kFaultBadHex, kFaultTimeMismatch, kFaultBit15};

bool ValidTypeByte(int type_byte) {
  BlockFormat ignored;
  return FormatFromRecordType(type_byte, ignored);
}

// Collects record lines in one large buffer. Each line is held back until the
// next one arrives, so that a time-stamp fault can keep the order of the
// stamps and the last line can be cut short.
class LineWriter {
 public:
  LineWriter(std::ostream& out, unsigned faults, DeviceSeconds fault_from)
      : out_(out), faults_(faults), fault_from_(fault_from) {
    buffer_.reserve(kFlushBytes + kLineBytes);
  }

  void Write(std::string_view header_line) {
    buffer_.append(header_line);
    buffer_.append("\r\n");
  }

  void Push(DeviceSeconds start, const std::array<char, kBlockNibbles>& hex, int first_code) {
    if (held_) Emit(start);
    held_ = true;
    held_start_ = start;
    held_hex_ = hex;
    held_first_code_ = first_code;
  }

  // Writes what is held and flushes. Returns the faults that made it into the file.
  unsigned Finish(GeneratorResult& result) {
    if (held_) {
      if (faults_ & kFaultPartialLast) {
        const std::string stamp = recorder::FormatRecordTimeStamp(held_start_);
        buffer_.append(stamp).append(";").append(held_hex_.data(), kBlockNibbles / 2);
        applied_ |= kFaultPartialLast;
      } else {
        Emit(std::nullopt);
      }
      held_ = false;
    }
    Flush();
    result.records = lines_;
    result.bytes = bytes_;
    return applied_;
  }

 private:
  void Emit(std::optional<DeviceSeconds> next_start) {
    unsigned fault = 0;
    if (held_start_ >= fault_from_) {
      for (const unsigned f : kLineFaults) {
        if ((faults_ & f) && !(applied_ & f)) {
          fault = f;
          break;
        }
      }
    }
    DeviceSeconds stamp_time = held_start_;
    std::size_t hex_chars = kBlockNibbles;
    switch (fault) {
      case kFaultShortLine:
        hex_chars = kBlockNibbles - 1;
        break;
      case kFaultBadHex:
        held_hex_[static_cast<std::size_t>(held_first_code_)] = 'X';
        break;
      case kFaultTimeMismatch:
        // Off by up to an hour, but still before the next line's stamp.
        stamp_time += next_start
                          ? std::clamp<DeviceSeconds>((*next_start - held_start_) / 2, 1, kHour_s)
                          : kHour_s;
        break;
      case kFaultBit15:
        held_hex_[0] = '0';  // kind word 0x800n becomes 0x000n
        break;
      default:
        break;
    }
    applied_ |= fault;
    buffer_.append(recorder::FormatRecordTimeStamp(stamp_time));
    buffer_.push_back(';');
    buffer_.append(held_hex_.data(), hex_chars);
    buffer_.append("\r\n");
    ++lines_;
    if (buffer_.size() >= kFlushBytes) Flush();
  }

  void Flush() {
    out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    bytes_ += static_cast<std::int64_t>(buffer_.size());
    buffer_.clear();
  }

  std::ostream& out_;
  std::string buffer_;
  unsigned faults_;
  unsigned applied_ = 0;
  DeviceSeconds fault_from_;
  bool held_ = false;
  DeviceSeconds held_start_ = 0;
  std::array<char, kBlockNibbles> held_hex_{};
  int held_first_code_ = kHeaderNibbles;
  std::int64_t lines_ = 0;
  std::int64_t bytes_ = 0;
};

// The stretch of blocks that share one format.
BlockFormat PickFormat(const GeneratorOptions& options, Random& random) {
  BlockFormat f;
  const auto pick = [&](const std::vector<int>& list) {
    return list[static_cast<std::size_t>(
        random.Between(0, static_cast<std::int64_t>(list.size()) - 1))];
  };
  FormatFromRecordType(pick(options.record_types), f);
  f.base_interval_s = pick(options.base_intervals_s);
  f.device_kind = options.device_kind;
  if (f.with_exponents) {
    // Voltage in 0.1 V or 0.01 V, current in 1 mA or 0.1 mA, phase angle in
    // 0.1 or 0.01 degree, or the fixed codings (exponents 0..3); the set
    // point keeps its fixed coding with the tolerance.
    constexpr std::uint8_t kVoltage[] = {3, 8, 9};
    constexpr std::uint8_t kCurrent[] = {3, 6, 7};
    constexpr std::uint8_t kSetPoint[] = {0, 3};
    f.scale_exp = {kVoltage[random.Between(0, 2)], kCurrent[random.Between(0, 2)],
                   kVoltage[random.Between(0, 2)], kSetPoint[random.Between(0, 1)]};
  }
  return f;
}

}  // namespace

unsigned FaultFromName(std::string_view name) {
  if (name == "short-line") return kFaultShortLine;
  if (name == "bad-hex") return kFaultBadHex;
  if (name == "time-mismatch") return kFaultTimeMismatch;
  if (name == "bit15") return kFaultBit15;
  if (name == "partial-last") return kFaultPartialLast;
  return 0;
}

std::string CheckOptions(const GeneratorOptions& o) {
  if (o.device_kind != 1 && o.device_kind != 2) return "device kind must be 1 or 2";
  if (o.record_types.empty() ||
      !std::all_of(o.record_types.begin(), o.record_types.end(), ValidTypeByte))
    return "record types must be 1, 2, 3, 17, 18 or 19";
  if (o.base_intervals_s.empty() ||
      !std::all_of(o.base_intervals_s.begin(), o.base_intervals_s.end(),
                   [](int b) { return b >= 1 && b <= kMaxBaseInterval_s; }))
    return "base intervals must be 1..32767 s";
  if (o.duration_s <= 0 || o.duration_s > kLastWritableTime) return "duration out of range";
  const int longest_base = *std::max_element(o.base_intervals_s.begin(), o.base_intervals_s.end());
  if (o.start < 0 || o.start > kLastWritableTime - o.duration_s - longest_base)
    return "the time span must lie between 1990 and 2089";
  for (const std::string* text : {&o.id, &o.name, &o.grp}) {
    if (text->find_first_of(";\r\n") != std::string::npos)
      return "header texts must not contain ';' or line ends";
  }
  return {};
}

std::string HeaderLine(const GeneratorOptions& o) {
  const std::string id = o.id.empty() ? std::to_string(1000 + o.seed % 9000) : o.id;
  const bool analog = o.device_kind == 2;
  const std::string name =
      !o.name.empty() ? o.name : (analog ? "Analog recorder " : "Regulator ") + id;
  const std::string grp = o.grp.empty() ? "Simulation" : o.grp;
  std::string line = "id=" + id + (analog ? ";typ=TRQ-NK" : ";typ=TRQ-N") + ";ver=2;name=" + name +
                     ";grp=" + grp + ";knu1=100;knu2=110;kni1=200;kni2=400;knp1=20000;knp2=44000";
  if (analog) {
    line += ';';
    line += AnalogHeaderKeys();
  } else {
    line += ";cfu1=1;cfu2=2;cfu3=3";
  }
  return line;
}

GeneratorResult GenerateRecorderData(const GeneratorOptions& options, std::ostream& out,
                                     const SampleObserver& observer) {
  GeneratorResult result;
  // Decisions about the file's shape draw from their own generator, so that
  // the measured values do not change when, say, the gap rate does.
  Random decide(options.seed ^ 0x5DEECE66DULL);
  RegulatorModel model(options.seed, options.start);
  const DeviceSeconds end = options.start + options.duration_s;
  const bool stretches = options.record_types.size() > 1 || options.base_intervals_s.size() > 1;

  LineWriter lines(out, options.faults, options.start + options.duration_s / 2);
  lines.Write(HeaderLine(options));

  BlockEncoder encoder;
  BlockFormat format;
  EncoderOptions encoder_options;
  DeviceSeconds stretch_end = 0;
  const auto begin_stretch = [&] {
    format = PickFormat(options, decide);
    encoder_options.empty_mask_for_lone_interval = decide.OneIn(2);
    stretch_end = stretches ? model.time() + decide.Between(kHour_s, 8 * kHour_s) : end;
    encoder.Begin(format, model.time(), encoder_options);
  };
  bool any_block = false;
  const auto finish_block = [&] {
    if (!any_block) result.first_time = encoder.start_time();
    any_block = true;
    result.end_time = encoder.end_time();
    lines.Push(encoder.start_time(), encoder.Finish(), kHeaderNibbles + format.InitialNibbles());
  };
  // Adds the model's current reading as one sample and moves the model on.
  const auto add_reading = [&] {
    const Reading& r = model.reading();
    const Sample s{WordsFor(r, format), r.factor_set_flags, format.base_interval_s};
    if (encoder.Add(s) == 0) {
      finish_block();
      encoder.Begin(format, model.time(), encoder_options);
      encoder.Add(s);  // a new block always takes its first sample
    }
    if (observer) observer(model.time(), DecodedForm(s, format));
    model.Step(format.base_interval_s);
  };
  const auto close_block = [&] {
    if (encoder.empty()) return;
    // The initial sample of the analog family only decodes when a code follows.
    if (!encoder.DecodesAll()) add_reading();
    finish_block();
  };

  result.first_time = result.end_time = options.start;
  begin_stretch();
  while (model.time() + format.base_interval_s <= end) {
    if (model.time() >= stretch_end) {
      close_block();
      begin_stretch();
    } else if (options.gaps && decide.OneIn(20 * kHour_s / format.base_interval_s)) {
      close_block();
      const std::int64_t roll = decide.Between(0, 99);
      model.Skip(roll < 40   ? decide.Between(10, 600)
                 : roll < 80 ? decide.Between(600, 3 * kHour_s)
                             : decide.Between(3 * kHour_s, 12 * kHour_s));
      encoder.Begin(format, model.time(), encoder_options);
      continue;
    }
    add_reading();
  }
  close_block();
  result.faults_applied = lines.Finish(result);
  result.codes = encoder.counts();
  return result;
}

bool WriteRecorderFile(const std::filesystem::path& path, const GeneratorOptions& options,
                       GeneratorResult* result, std::string* error) {
  const auto fail = [&](const std::string& what) {
    if (error) *error = path.string() + ": " + what;
    return false;
  };
  if (const std::string problem = CheckOptions(options); !problem.empty()) return fail(problem);
  std::filesystem::path temp = path;
  temp += ".part";
  GeneratorResult r;
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return fail("cannot create " + temp.string());
    r = GenerateRecorderData(options, out);
    out.flush();
    if (!out) {
      out.close();
      std::error_code ignored;
      std::filesystem::remove(temp, ignored);
      return fail("write failed");
    }
  }
  std::error_code ec;
  std::filesystem::rename(temp, path, ec);
  if (ec) {
    std::filesystem::remove(temp, ec);
    return fail("cannot replace the file: " + ec.message());
  }
  if (result) *result = r;
  return true;
}

}  // namespace devsim
