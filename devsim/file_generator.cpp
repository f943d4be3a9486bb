/*
 * Generates a simulated recorder file: a header line, then one time-stamped hex line per block
 * that a RecorderStream produces over the configured span, with selected faults injected.
 * GenerateRecorderData advances the stream to the end of the span, closes it, and hands each block
 * to a LineWriter. The LineWriter buffers output and always holds one line back, so that faults
 * can see the next line's start or cut the last line short. WriteRecorderFile validates the
 * options first and then writes the whole file through WriteFileAtomically.
 */
#include "devsim/file_generator.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "recorder/atomic_file.h"

namespace devsim {
namespace {

constexpr std::int64_t kHour_s = 3600;
// Two-digit years in record time stamps reach 2089; block times are 32 bits.
const DeviceSeconds kLastWritableTime = recorder::ToDeviceSeconds({2089, 12, 31, 23, 59, 59});
constexpr std::size_t kLineBytes = 532;
// Emit flushes once the buffer reaches this size, so the buffer can grow at most one line past it.
// That is why the constructor reserves this plus one line.
constexpr std::size_t kFlushBytes = std::size_t{4} << 20;

// Faults that go into one line each, in this order, from the middle of the file on.
constexpr unsigned kLineFaults[] = {kFaultShortLine, kFaultBadHex, kFaultTimeMismatch, kFaultBit15};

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

  // The line held so far is written only now, with this block's start passed along as the start of
  // the line that follows it.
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
      // The partial-last fault writes the stamp, ';' and only the first half of the hex digits,
      // with no line end.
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
    // Only lines starting at or after fault_from get a fault, and each line gets at most one. Each
    // fault is used once, in kLineFaults order. With short-line and bad-hex both set, the first
    // eligible line is cut short and the next one gets the bad digit.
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
        // The character at the block's first code position becomes 'X'.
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
  if (std::string problem = CheckRecorderOptions(o); !problem.empty()) return problem;
  // The start must leave room for the span plus the longest base interval, so that the last
  // block's times stay within kLastWritableTime.
  if (o.duration_s <= 0 || o.duration_s > kLastWritableTime) return "duration out of range";
  const int longest_base = *std::max_element(o.base_intervals_s.begin(), o.base_intervals_s.end());
  if (o.start > kLastWritableTime - o.duration_s - longest_base)
    return "the time span must lie between 1990 and 2089";
  // Header texts are joined with ';' into one line, so these characters would break its fields.
  for (const std::string* text : {&o.id, &o.name, &o.grp, &o.typ}) {
    if (text->find_first_of(";\r\n") != std::string::npos)
      return "header texts must not contain ';' or line ends";
  }
  return {};
}

std::string FormatFactor(double value) {
  char buffer[64];
  // The value is rounded to three decimals, then trailing zeros and a bare '.' are stripped. For
  // example, 1.500 gives "1.5", 2.000 gives "2", and a tiny negative value that rounds to "-0.000"
  // ends as "0". The '.' stops the stripping, so 100 keeps its zeros.
  const auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
  if (ec != std::errc()) return "0";
  std::string text(buffer, end);
  while (text.back() == '0')
    text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text == "-0" ? "0" : text;
}

std::string HeaderLine(const GeneratorOptions& o) {
  // Without an id, one in 1000..9999 is derived from the seed: seed 1 gives "1001".
  const std::string id = o.id.empty() ? std::to_string(1000 + o.seed % 9000) : o.id;
  const bool analog = o.device_kind == 2;
  const std::string name =
      !o.name.empty() ? o.name : (analog ? "Analog recorder " : "Regulator ") + id;
  const std::string grp = o.grp.empty() ? "Simulation" : o.grp;
  const std::string typ = !o.typ.empty() ? o.typ : analog ? "TRQ-NK" : "TRQ-N";
  const HeaderFactors& f = o.factors;
  std::string line = "id=" + id + ";typ=" + typ + ";ver=2;name=" + name + ";grp=" + grp +
                     ";knu1=" + FormatFactor(f.knu1) + ";knu2=" + FormatFactor(f.knu2) +
                     ";kni1=" + FormatFactor(f.kni1) + ";kni2=" + FormatFactor(f.kni2) +
                     ";knp1=" + FormatFactor(f.knp1) + ";knp2=" + FormatFactor(f.knp2);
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
  // Line faults start at the middle of the span.
  LineWriter lines(out, options.faults, options.start + options.duration_s / 2);
  lines.Write(HeaderLine(options));

  bool any_block = false;
  // If the stream delivers no block, both times stay at the start.
  result.first_time = result.end_time = options.start;
  const BlockSink sink = [&](const RecordedBlock& block) {
    if (!any_block) result.first_time = block.start;
    any_block = true;
    result.end_time = block.end;
    lines.Push(block.start, block.hex, block.first_code);
  };
  RecorderStream stream(options, observer);
  stream.AdvanceTo(options.start + options.duration_s, sink);
  stream.Close(sink);
  result.faults_applied = lines.Finish(result);
  result.codes = stream.counts();
  return result;
}

bool WriteRecorderFile(const std::filesystem::path& path, const GeneratorOptions& options,
                       GeneratorResult* result, std::string* error) {
  const auto fail = [&](const std::string& what) {
    if (error) *error = path.string() + ": " + what;
    return false;
  };
  // Option problems are prefixed with the path, while write errors are passed on as
  // WriteFileAtomically reports them. `result` is only filled on success.
  if (const std::string problem = CheckOptions(options); !problem.empty()) return fail(problem);
  GeneratorResult r;
  std::string write_error;
  const bool written = recorder::WriteFileAtomically(
      path,
      [&](recorder::AtomicFileWriter& out) {
        r = GenerateRecorderData(options, out.stream());
        return out.ok();
      },
      &write_error);
  if (!written) {
    if (error) *error = write_error;
    return false;
  }
  if (result) *result = r;
  return true;
}

}  // namespace devsim
