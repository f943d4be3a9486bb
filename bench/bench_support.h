#pragma once
// What the data-core benchmarks share: timing, peak resident memory, a null
// decode consumer, and the generated one-year file they run on.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devsim/file_generator.h"
#include "recorder/decode.h"

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// CPU time of the calling thread: on a shared, busy machine it shows what a
// run costs better than the wall clock, which counts the other users' turns.
inline double ThreadCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// Best wall-clock and best CPU time of repeated runs.
struct Timing {
  double wall = 1e9;
  double cpu = 1e9;
  template <class Run>
  void Measure(Run&& run) {
    const auto t0 = Clock::now();
    const double c0 = ThreadCpuSeconds();
    run();
    cpu = std::min(cpu, ThreadCpuSeconds() - c0);
    wall = std::min(wall, Seconds(t0, Clock::now()));
  }
};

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

// Counts what decoding emits, so that the work cannot be optimised away.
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

// A regulator's file at one-second resolution (record type 3) from
// 2025-01-01 on, written into the temporary folder. Prints what it made;
// false with a message when it could not.
inline bool GenerateSecondsFile(const std::filesystem::path& path, int days, const char* program) {
  devsim::GeneratorOptions options;
  options.device_kind = 1;
  options.record_types = {3};
  options.base_intervals_s = {1};
  options.start = recorder::ToDeviceSeconds({2025, 1, 1, 0, 0, 0});
  options.duration_s = static_cast<std::int64_t>(days) * 86400;
  options.seed = 2026;
  std::string error;
  devsim::GeneratorResult result;
  const auto t0 = Clock::now();
  if (!devsim::WriteRecorderFile(path, options, &result, &error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return false;
  }
  std::printf("generated %s: %lld records, %.1f MB in %.2f s\n", path.c_str(),
              static_cast<long long>(result.records), static_cast<double>(result.bytes) / 1e6,
              Seconds(t0, Clock::now()));
  return true;
}

}  // namespace bench
