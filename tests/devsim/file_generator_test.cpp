/*
 * Checks the recorder-file generator against the recorder's own reader. Generated files are
 * decoded back and compared second by second with the samples the generator reports to its
 * observer. Their line layout, record kinds, code coverage, faults, headers and option checks are
 * tested too. Generate writes into a string through GenerateRecorderData, and Lines splits those
 * bytes on CRLF. TempDir gives each test its own directory, because the reader opens a file on
 * disk. The last test decodes the same damaged files with one thread and with three, and requires
 * identical results.
 */
#include "devsim/file_generator.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "decoded_seconds.h"
#include "recorder/device_header.h"
#include "recorder/record_file.h"

namespace devsim {
namespace {

namespace fs = std::filesystem;
using testing::AppendSeconds;
using testing::Second;
using testing::SecondsCollector;

// A per-test directory named by process id and test name, so tests and concurrent test processes
// don't collide; it is removed with its contents on destruction.
class TempDir {
 public:
  TempDir() {
    path_ = fs::temp_directory_path() /
            ("devsim-test-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing if removal fails.
    fs::remove_all(path_, ignored);
  }
  fs::path operator/(const std::string& name) const { return path_ / name; }

 private:
  fs::path path_;
};

// Requests all six record types from a fixed start; kind, length and seed vary per test.
GeneratorOptions Options(int kind, std::int64_t duration_s, std::uint64_t seed) {
  GeneratorOptions o;
  o.device_kind = kind;
  o.record_types = {1, 2, 3, 17, 18, 19};
  o.start = *recorder::ParseUserTime("2024-06-01 00:00:00");
  o.duration_s = duration_s;
  o.seed = seed;
  return o;
}

// The observer, if given, receives each generated sample with its start time; the result is copied
// out only when a pointer is passed.
std::string Generate(const GeneratorOptions& o, GeneratorResult* result = nullptr,
                     const SampleObserver& observer = {}) {
  std::ostringstream out;
  const GeneratorResult r = GenerateRecorderData(o, out, observer);
  if (result) *result = r;
  return out.str();
}

// A trailing CRLF yields no empty last line, while a final piece without CRLF is kept, which the
// partial-last fault test relies on.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t end = bytes.find("\r\n", pos);
    if (end == std::string::npos) {
      lines.push_back(bytes.substr(pos));
      break;
    }
    lines.push_back(bytes.substr(pos, end - pos));
    pos = end + 2;
  }
  return lines;
}

// The whole file decoded by the recorder's reader must give back every second
// the generator wrote, and no-value seconds in the gaps between blocks.
void CheckFileRoundTrip(const GeneratorOptions& o) {
  // The seconds the reader should emit: each sample expanded into its seconds, and one entry with
  // empty words and flags -1 for every second missing between samples.
  std::vector<Second> expected;
  GeneratorResult result;
  const std::string bytes = Generate(o, &result, [&](DeviceSeconds start, const Sample& s) {
    // Only gaps between samples are filled; the first sample starts the list with no leading fill.
    if (!expected.empty() && expected.back().t + 1 < start) {
      for (DeviceSeconds t = expected.back().t + 1; t < start; ++t)
        expected.push_back({t, {}, -1});
    }
    AppendSeconds(start, s, expected);
  });
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(expected.front().t, result.first_time);
  EXPECT_EQ(expected.back().t + 1, result.end_time);

  TempDir dir;
  const fs::path path = dir / "trip.kdt";
  // The temporary stream is flushed and closed at the end of the statement, before Open reads the
  // file.
  std::ofstream(path, std::ios::binary) << bytes;
  recorder::RecordFile file;
  std::string error;
  ASSERT_TRUE(file.Open(path, &error)) << error;
  recorder::DeviceHeader header;
  header.header_line = file.header_line();
  ASSERT_EQ(recorder::ParseDeviceHeader(header), o.device_kind);
  int messages = 0;
  // Counts every message the reader raises; a clean file must raise none.
  recorder::MessageThrottle throttle([&](const recorder::Message&) { ++messages; });
  SecondsCollector got;
  // The window is inclusive, from the first generated second to end_time - 1.
  const auto window =
      recorder::DecodeWindow(file, result.first_time, result.end_time - 1, got, header, &throttle);
  EXPECT_EQ(messages, 0);
  EXPECT_EQ(window.records_decoded, result.records);
  ASSERT_EQ(got.seconds.size(), expected.size());
  int gaps = 0;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    Second want = expected[i];
    // Gap entries take whatever flags the decoder reports; gaps counts each run of gap seconds
    // once, at its first second.
    if (want.flags < 0) {  // in a gap the flags are whatever the last block left
      want.flags = got.seconds[i].flags;
      gaps += want.t > 0 && (i == 0 || expected[i - 1].flags >= 0);
    }
    ASSERT_EQ(got.seconds[i], want)
        << "second " << i << " at " << recorder::FormatIsoTime(expected[i].t);
  }
  // At least one gap is required, so the no-value path is covered.
  EXPECT_GT(gaps, 0);
}

TEST(FileGenerator, RegulatorFileDecodesToWhatWasGenerated) {
  GeneratorOptions o = Options(1, 2 * 86400, 3);
  o.base_intervals_s = {1, 10};
  CheckFileRoundTrip(o);
}

TEST(FileGenerator, AnalogFileDecodesToWhatWasGenerated) {
  GeneratorOptions o = Options(2, 86400 + 3600, 4);
  o.base_intervals_s = {1, 5, 60};
  CheckFileRoundTrip(o);
}

// Each line after the header must be 530 characters: a 17-character time stamp, one separator,
// then uppercase hex. Blocks may not overlap, some gaps must occur, and the same seed must give
// the same bytes.
TEST(FileGenerator, FileShape) {
  GeneratorResult result;
  const GeneratorOptions o = Options(1, 3 * 86400, 11);
  const std::string bytes = Generate(o, &result);
  EXPECT_EQ(static_cast<std::int64_t>(bytes.size()), result.bytes);
  EXPECT_EQ(bytes.substr(bytes.size() - 2), "\r\n");
  const std::vector<std::string> lines = Lines(bytes);
  ASSERT_EQ(static_cast<std::int64_t>(lines.size()), result.records + 1);
  EXPECT_EQ(lines[0], HeaderLine(o));

  std::set<std::string> kinds;
  int gaps = 0;
  DeviceSeconds previous_end = -1;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    ASSERT_EQ(line.size(), 530u) << i;
    ASSERT_EQ(line.find_first_not_of("0123456789ABCDEF", 18), std::string::npos) << i;
    const auto stamp = recorder::ParseRecordTimeStamp(line.substr(0, 17));
    ASSERT_TRUE(stamp) << i;
    // The prefix stamp must equal the start time stored in the block itself.
    ASSERT_EQ(recorder::BlockStartTime(line.substr(18)), stamp) << i;
    ASSERT_GE(*stamp, previous_end) << "blocks must not overlap, line " << i;
    gaps += previous_end >= 0 && *stamp > previous_end;
    // The first four hex digits give the record kind; six distinct values must appear, one per
    // requested record type.
    kinds.insert(line.substr(18, 4));
    // Where this block ends: decode its last second.
    recorder::DeviceHeader header;
    header.kind = recorder::kKindRegulator;
    SecondsCollector got;
    // ExtractData moves tn to the end of the block's data; the far upper bound lets it decode the
    // whole block.
    DeviceSeconds tn = *stamp;
    recorder::ExtractData(std::string_view(line).substr(18), *stamp, *stamp + 1'000'000, tn, got,
                          header, nullptr);
    previous_end = tn;
  }
  // The last block ends exactly at the generator's reported end time.
  EXPECT_EQ(previous_end, result.end_time);
  EXPECT_GT(gaps, 0);
  EXPECT_EQ(kinds, (std::set<std::string>{"8001", "8002", "8003", "8011", "8012", "8013"}));

  // The same seed gives the same bytes; another seed other data.
  EXPECT_EQ(Generate(o), bytes);
  GeneratorOptions other = o;
  other.seed = 12;
  EXPECT_NE(Generate(other), bytes);
}

// For both kinds, a three-day file must use each of the 16 type-1 codes, control nibbles and delta
// codes, plus steps up and down and flag changes, so a decode check of such a file exercises every
// code.
TEST(FileGenerator, EveryCodeAppearsInATypicalFile) {
  for (const int kind : {1, 2}) {
    GeneratorResult result;
    Generate(Options(kind, 3 * 86400, 5), &result);
    const CodeCounts& c = result.codes;
    for (int code = 0; code < 16; ++code) {
      EXPECT_GT(c.type1[code], 0u) << "kind " << kind << " type 1 code " << code;
      EXPECT_GT(c.control[code], 0u) << "kind " << kind << " control nibble " << code;
      EXPECT_GT(c.delta[code], 0u) << "kind " << kind << " delta code " << code;
    }
    EXPECT_GT(c.type1_step_up, 0u);
    EXPECT_GT(c.type1_step_down, 0u);
    EXPECT_GT(c.flag_changes, 0u) << "kind " << kind;
  }
}

// All five faults are requested at once; faults_applied must report all of them, and each one must
// hit exactly one line.
TEST(FileGenerator, FaultsGoIntoOneLineEach) {
  GeneratorOptions o = Options(1, 86400, 6);
  o.faults = kFaultShortLine | kFaultBadHex | kFaultTimeMismatch | kFaultBit15 | kFaultPartialLast;
  GeneratorResult result;
  const std::string bytes = Generate(o, &result);
  EXPECT_EQ(result.faults_applied, o.faults);
  const std::vector<std::string> lines = Lines(bytes);
  ASSERT_GT(lines.size(), 10u);
  int short_lines = 0, bad_hex = 0, mismatches = 0, bit15 = 0;
  // The last line is skipped because the partial-last fault cuts it off.
  for (std::size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string& line = lines[i];
    short_lines += line.size() == 529;
    bad_hex += line.find_first_not_of("0123456789ABCDEF", 18) != std::string::npos;
    // Every record kind begins with hex 8, so a '0' in the first hex place marks the line whose
    // top bit was cleared.
    bit15 += line[18] == '0';
    mismatches += recorder::ParseRecordTimeStamp(line.substr(0, 17)) !=
                  recorder::BlockStartTime(line.substr(18));
  }
  EXPECT_EQ(short_lines, 1);
  EXPECT_EQ(bad_hex, 1);
  EXPECT_EQ(mismatches, 1);
  EXPECT_EQ(bit15, 1);
  // The last line breaks off: no line end, and shorter than a record line.
  EXPECT_NE(bytes.substr(bytes.size() - 2), "\r\n");
  EXPECT_LT(lines.back().size(), 530u);
  EXPECT_GT(lines.back().size(), 18u);

  // Readers notice the damaged blocks.
  TempDir dir;
  const fs::path path = dir / "faults.kdt";
  std::ofstream(path, std::ios::binary) << bytes;
  recorder::RecordFile file;
  ASSERT_TRUE(file.Open(path, nullptr));
  recorder::DeviceHeader header;
  header.header_line = file.header_line();
  recorder::ParseDeviceHeader(header);
  recorder::MessageThrottle throttle([](const recorder::Message&) {});
  SecondsCollector got;
  recorder::DecodeWindow(file, o.start, o.start + o.duration_s, got, header, &throttle);
  // Exactly one block is reported unreadable and at least one extraction error is raised, so
  // damage is reported rather than decoded silently.
  EXPECT_EQ(throttle.Count(recorder::MessageKind::kRecordNotReadable), 1u);
  EXPECT_GE(throttle.Count(recorder::MessageKind::kExtractDataError), 1u);
}

// Id and name survive header parsing, and the analog header parses its channel list and scale
// values.
TEST(FileGenerator, HeadersParseAsTheirDeviceKind) {
  recorder::DeviceHeader h;
  GeneratorOptions o = Options(1, 60, 1);
  o.id = "77";
  o.name = "Station Nord T2";
  h.header_line = HeaderLine(o);
  ASSERT_EQ(recorder::ParseDeviceHeader(h), recorder::kKindRegulator);
  EXPECT_EQ(h.id + "/" + h.name, "77/Station Nord T2");

  recorder::DeviceHeader a;
  a.header_line = HeaderLine(Options(2, 60, 1));
  ASSERT_EQ(recorder::ParseDeviceHeader(a), recorder::kKindAnalog);
  EXPECT_EQ(a.typ, "TRQ-NK");
  EXPECT_EQ(a.kan, (std::array<std::int16_t, 4>{1, 3, 2, 8}));
  EXPECT_DOUBLE_EQ(a.mbu1, 150);
  EXPECT_DOUBLE_EQ(a.imax, 20);
}

TEST(FileGenerator, RejectsBadOptionsWithoutLeavingFiles) {
  GeneratorOptions o = Options(1, 86400, 1);
  EXPECT_EQ(CheckOptions(o), "");
  // Applies one change to a copy of the good options, so each check tests a single bad field.
  const auto problem = [&](auto change) {
    GeneratorOptions bad = o;
    change(bad);
    return !CheckOptions(bad).empty();
  };
  EXPECT_TRUE(problem([](GeneratorOptions& b) { b.device_kind = 3; }));
  EXPECT_TRUE(problem([](GeneratorOptions& b) { b.record_types = {4}; }));
  EXPECT_TRUE(problem([](GeneratorOptions& b) { b.record_types.clear(); }));
  EXPECT_TRUE(problem([](GeneratorOptions& b) { b.base_intervals_s = {0}; }));
  EXPECT_TRUE(problem([](GeneratorOptions& b) { b.base_intervals_s = {32768}; }));
  EXPECT_TRUE(problem([](GeneratorOptions& b) { b.duration_s = 0; }));
  EXPECT_TRUE(problem([](GeneratorOptions& b) { b.start = -1; }));
  EXPECT_TRUE(
      problem([](GeneratorOptions& b) { b.start = *recorder::ParseUserTime("2089-12-31"); }));
  EXPECT_TRUE(problem([](GeneratorOptions& b) { b.name = "a;b"; }));

  TempDir dir;
  std::string error;
  // The parent directory does not exist, so the write fails and the error names the file.
  EXPECT_FALSE(WriteRecorderFile(dir / "missing" / "x.kdt", o, nullptr, &error));
  EXPECT_NE(error.find("x.kdt"), std::string::npos) << error;
  o.duration_s = 3600;
  GeneratorResult result;
  ASSERT_TRUE(WriteRecorderFile(dir / "ok.kdt", o, &result, &error)) << error;
  EXPECT_EQ(static_cast<std::int64_t>(fs::file_size(dir / "ok.kdt")), result.bytes);
  // Only ok.kdt exists afterwards, so the failed write left nothing behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir / ""), fs::directory_iterator()), 1);
}

// Everything a consumer can see of one emitted second, the header's factors
// included.
struct Seen {
  DeviceSeconds t;
  recorder::ChannelWords words;
  int flags;
  // Scale and kn are copied from the header at each emit, so any difference in how runs apply
  // factors shows up in the comparison.
  std::array<double, 4> scale;
  std::array<double, 4> kn;
  bool operator==(const Seen&) const = default;
};

// A decode sink that keeps every emitted second along with the header's current factors; whether
// it asks for equidistant output is chosen per run.
class Recorder final : public recorder::DecodeContext {
 public:
  explicit Recorder(bool equidistant) : equidistant_(equidistant) {}
  bool Equidistant() const override { return equidistant_; }
  void Emit(const recorder::ChannelWords& w, DeviceSeconds t, recorder::DeviceHeader& h) override {
    seen.push_back({t, w, h.factor_set_flags, h.scale_factor, h.channel_kn});
  }
  std::vector<Seen> seen;

 private:
  bool equidistant_;
};

// For both kinds and both sink modes, with and without cancellation, decoding a damaged 20-day
// file with one thread and with three must give identical seconds, messages, record counts and end
// times.
TEST(FileGenerator, SeveralDecodingThreadsGiveExactlyTheCallsOfOne) {
  TempDir dir;
  for (const int kind : {1, 2}) {
    GeneratorOptions o = Options(kind, 20 * 86400, 11);
    o.base_intervals_s = {1, 5, 60};
    o.faults = kFaultShortLine | kFaultBadHex | kFaultTimeMismatch | kFaultBit15;
    const fs::path path = dir / ("kind" + std::to_string(kind) + ".kdt");
    ASSERT_TRUE(WriteRecorderFile(path, o, nullptr, nullptr));
    for (const bool equidistant : {false, true}) {
      // The last run is cancelled midway through the window.
      for (const bool cancel : {false, true}) {
        std::vector<Seen> seen[2];
        std::vector<std::string> shown[2];
        recorder::WindowResult result[2];
        for (int run = 0; run < 2; ++run) {
          recorder::RecordFile file;
          ASSERT_TRUE(file.Open(path, nullptr));
          recorder::DeviceHeader header;
          header.header_line = file.header_line();
          // Factors are applied, so the header values are part of what is compared.
          header.apply_factors = true;
          recorder::ParseDeviceHeader(header);
          recorder::MessageThrottle throttle(
              [&, run](const recorder::Message& m) { shown[run].push_back(m.detail); });
          Recorder sink(equidistant);
          int calls = 0;
          // When cancelling, progress returns false on its third call, which stops the decode
          // midway.
          const recorder::ProgressFn progress = [&](double) { return !cancel || ++calls < 3; };
          // The window trims an hour at each end, so decoding starts and stops inside the file;
          // run 0 uses 1 thread and run 1 uses 3.
          result[run] = recorder::DecodeWindow(file, o.start + 3600, o.start + o.duration_s - 3600,
                                               sink, header, &throttle, progress, run == 0 ? 1 : 3);
          seen[run] = std::move(sink.seen);
        }
        SCOPED_TRACE("kind " + std::to_string(kind) + (equidistant ? ", equidistant" : "") +
                     (cancel ? ", cancelled" : ""));
        EXPECT_GT(seen[0].size(), 1000u);
        EXPECT_TRUE(seen[0] == seen[1]);
        EXPECT_EQ(shown[0], shown[1]);
        EXPECT_EQ(result[0].records_decoded, result[1].records_decoded);
        EXPECT_EQ(result[0].tn, result[1].tn);
        // Only the three-thread run's cancelled flag is checked.
        EXPECT_EQ(result[1].cancelled, cancel);
      }
    }
  }
}

}  // namespace
}  // namespace devsim
