#pragma once
// What the data core benchmarks share: the generated one-year file at one
// second resolution (regulator, record type 3) they all measure on, timing,
// and the peak resident memory of the process.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "devsim/file_generator.h"
#include "recorder/decode.h"
#include "recorder/device_time.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Processor time of the process, all threads: less disturbed than the
// wall clock on a machine that others are using too.
inline double CpuSeconds() {
  return static_cast<double>(std::clock()) / CLOCKS_PER_SEC;
}

inline double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

// Peak resident set size in kB since the last reset (Linux).
inline long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

inline void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// Takes the emitted seconds of a decode and does next to nothing with them:
// the decode alone, as the reference for what consumers add.
class NullConsumer final : public recorder::DecodeContext {
 public:
  explicit NullConsumer(bool equidistant) : equidistant_(equidistant) {}
  bool Equidistant() const override { return equidistant_; }
  void Emit(const recorder::ChannelWords& w, recorder::DeviceSeconds,
            recorder::DeviceHeader&) override {
    ++count;
    check += w.ch1;
  }
  std::int64_t count = 0;
  std::int64_t check = 0;

 private:
  bool equidistant_;
};

// The command line of the benchmarks on the year file:
//   PROGRAM [--file PATH] [--keep] [--days N] [--runs N]
// (--runs only where `with_runs`).
struct YearFileArgs {
  std::filesystem::path path;  // empty: the generated year file
  bool keep = false;           // keep a generated file
  int days = 365;
  int runs = 3;
};

// Reads the command line into `args`. Returns the exit code when the program
// is to end at once: 0 after --help, 2 after anything it does not know.
inline std::optional<int> ParseYearFileArgs(int argc, char** argv, const char* program,
                                            bool with_runs, YearFileArgs& args) {
  const std::string usage = std::string("usage: ") + program +
                            " [--file PATH] [--keep] [--days N]" +
                            (with_runs ? " [--runs N]" : "") + "\n";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--file" && i + 1 < argc) {
      args.path = argv[++i];
    } else if (arg == "--keep") {
      args.keep = true;
    } else if (arg == "--days" && i + 1 < argc) {
      args.days = std::atoi(argv[++i]);
    } else if (with_runs && arg == "--runs" && i + 1 < argc) {
      args.runs = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--help" || arg == "-h") {
      std::fputs(usage.c_str(), stdout);
      return 0;
    } else {
      std::fputs(usage.c_str(), stderr);
      return 2;
    }
  }
  return std::nullopt;
}

// Where the benchmarks put the generated file.
inline std::filesystem::path YearFilePath() {
  return std::filesystem::temp_directory_path() / "recorder-bench-1y.kdt";
}

// The options of the benchmark file: `days` of one-second regulator data
// from 2025-01-01 on.
inline devsim::GeneratorOptions YearFileOptions(int days) {
  devsim::GeneratorOptions options;
  options.device_kind = 1;
  options.record_types = {3};
  options.base_intervals_s = {1};
  options.start = recorder::ToDeviceSeconds({2025, 1, 1, 0, 0, 0});
  options.duration_s = static_cast<std::int64_t>(days) * 86400;
  options.seed = 2026;
  return options;
}

// Generates the benchmark file at `path` and says so. False (with the
// problem printed) when it cannot be written.
inline bool WriteYearFile(const std::filesystem::path& path, int days, const char* program) {
  std::string error;
  devsim::GeneratorResult result;
  const auto t0 = Clock::now();
  if (!devsim::WriteRecorderFile(path, YearFileOptions(days), &result, &error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return false;
  }
  std::printf("generated %s: %lld records, %.1f MB in %.2f s\n", path.c_str(),
              static_cast<long long>(result.records), static_cast<double>(result.bytes) / 1e6,
              Seconds(t0, Clock::now()));
  return true;
}

}  // namespace bench
