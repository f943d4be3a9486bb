// recgen: writes realistic recorder data files from the simulated regulator,
// for tests, benchmarks and demonstrations.

#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "devsim/file_generator.h"
#include "recorder/device_time.h"

namespace {

constexpr const char* kUsage =
    "usage: recgen --out FILE [options]\n"
    "  --kind 1|2            device family: 1 regulator (default), 2 four analog channels\n"
    "  --type T[,T...]|mixed record types 1, 2, 3, 17, 18, 19 (default: mixed = all six)\n"
    "  --base S[,S...]       base interval(s) in seconds, 1..32767 (default 1)\n"
    "  --start TIME          \"YYYY-MM-DD hh:mm:ss\" or \"dd.mm.yyyy hh:mm:ss\"\n"
    "                        (default 2024-01-01 00:00:00)\n"
    "  --duration D          e.g. 1y, 30d, 12h, 90m, 3600s (default 1d)\n"
    "  --seed N              seed of the simulation (default 1)\n"
    "  --no-gaps             no gaps between blocks\n"
    "  --fault F             short-line, bad-hex, time-mismatch, bit15 or partial-last;\n"
    "                        may be given several times\n"
    "  --id X, --name X, --grp X   header fields\n";

// The whole text must be consumed, so "12x" and "" fail. Negative numbers pass here and are
// rejected by the callers.
bool ParseInt(std::string_view text, std::int64_t& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// Splits on commas, and each piece must be a number from 0 to 1000000. An empty piece, as in
// "1,,2" or a trailing comma, fails. Out is cleared first, so after a failure it holds only the
// pieces read so far.
bool ParseIntList(std::string_view text, std::vector<int>& out) {
  out.clear();
  while (true) {
    const std::size_t comma = text.find(',');
    std::int64_t v = 0;
    if (!ParseInt(text.substr(0, comma), v) || v < 0 || v > 1000000) return false;
    out.push_back(static_cast<int>(v));
    if (comma == std::string_view::npos) return true;
    text.remove_prefix(comma + 1);
  }
}

// The last character picks the unit, and text without a suffix counts as seconds. For example,
// "90m" gives 90 × 60 = 5400. A bare "d" leaves empty text, which fails.
bool ParseDuration(std::string_view text, std::int64_t& seconds) {
  std::int64_t unit = 1;
  if (!text.empty()) {
    switch (text.back()) {
      case 'y':
        unit = 365 * 86400;
        break;
      case 'd':
        unit = 86400;
        break;
      case 'h':
        unit = 3600;
        break;
      case 'm':
        unit = 60;
        break;
      case 's':
        unit = 1;
        break;
      default:
        unit = 0;
        break;
    }
    // An unknown last character keeps the text whole and the unit at 1, so ParseInt rejects that
    // character.
    if (unit != 0)
      text.remove_suffix(1);
    else
      unit = 1;
  }
  std::int64_t n = 0;
  // The limit is divided by the unit so that n × unit stays within 200 years and cannot overflow.
  // For 'y' this allows n ≤ 200.
  if (!ParseInt(text, n) || n <= 0 || n > 200LL * 365 * 86400 / unit) return false;
  seconds = n * unit;
  return true;
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "recgen: %s\n", message.c_str());
  // Every error gives exit code 2.
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  devsim::GeneratorOptions options;
  options.record_types = {1, 2, 3, 17, 18, 19};
  options.start = *recorder::ParseUserTime("2024-01-01 00:00:00");
  std::string out;

  // Options are applied from left to right, so a later option overrides an earlier one, except
  // --fault, whose flags are ORed together.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (arg == "--no-gaps") {
      options.gaps = false;
      continue;
    }
    // Every option except --help and --no-gaps takes a value. The check comes before the name is
    // matched, so an unknown last option is reported as a missing value.
    if (i + 1 >= argc) return Fail("missing value after " + std::string(arg) + "\n" + kUsage);
    const std::string_view value = argv[++i];
    std::int64_t n = 0;
    if (arg == "--out") {
      out = value;
    } else if (arg == "--kind") {
      if (!ParseInt(value, n) || (n != 1 && n != 2)) return Fail("--kind must be 1 or 2");
      options.device_kind = static_cast<int>(n);
    } else if (arg == "--type") {
      if (value == "mixed") {
        options.record_types = {1, 2, 3, 17, 18, 19};
      } else if (!ParseIntList(value, options.record_types)) {
        return Fail("--type must be 1, 2, 3, 17, 18, 19, a list of them, or mixed");
      }
    } else if (arg == "--base") {
      if (!ParseIntList(value, options.base_intervals_s))
        return Fail("--base must be seconds 1..32767, or a list of them");
    } else if (arg == "--start") {
      const auto t = recorder::ParseUserTime(value);
      if (!t) return Fail("cannot read the time \"" + std::string(value) + "\"");
      options.start = *t;
    } else if (arg == "--duration") {
      if (!ParseDuration(value, options.duration_s))
        return Fail("cannot read the duration \"" + std::string(value) + "\"");
    } else if (arg == "--seed") {
      if (!ParseInt(value, n) || n < 0) return Fail("--seed must be a number 0 or above");
      options.seed = static_cast<std::uint64_t>(n);
    } else if (arg == "--fault") {
      const unsigned fault = devsim::FaultFromName(value);
      // FaultFromName returns 0 for a name it does not know.
      if (fault == 0) return Fail("unknown fault \"" + std::string(value) + "\"");
      options.faults |= fault;
    } else if (arg == "--id") {
      options.id = value;
    } else if (arg == "--name") {
      options.name = value;
    } else if (arg == "--grp") {
      options.grp = value;
    } else {
      return Fail("unknown option " + std::string(arg) + "\n" + kUsage);
    }
  }
  // This check runs after the loop, so --help still works without --out.
  if (out.empty()) return Fail(std::string("--out FILE is required\n") + kUsage);
  if (const std::string problem = devsim::CheckOptions(options); !problem.empty())
    return Fail(problem);

  devsim::GeneratorResult result;
  std::string error;
  if (!devsim::WriteRecorderFile(out, options, &result, &error)) return Fail(error);
  // If not every requested fault was applied, only a warning is printed, and the exit code stays
  // 0.
  if (result.faults_applied != options.faults)
    std::fprintf(stderr, "recgen: warning: the file is too short for every fault asked for\n");
  std::printf(
      "recgen: %s: %lld records, %s .. %s, %lld bytes\n", out.c_str(),
      static_cast<long long>(result.records), recorder::FormatIsoTime(result.first_time).c_str(),
      recorder::FormatIsoTime(result.end_time).c_str(), static_cast<long long>(result.bytes));
  return 0;
}
