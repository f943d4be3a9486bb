// Benchmark of the recorder data core on a generated one-year file at one
// second resolution (regulator, record type 3):
//   - full decode of the whole file into a null consumer, on one thread and
//     on all cores, against `wc -l` of the same page-cached file measured in
//     the same run;
//   - 1000 SeekRecord calls to random times;
//   - FileInfo;
//   - peak resident memory while decoding.
//
//   recorder_bench [--file PATH] [--keep] [--days N]
//
// Without --file the file is generated into the temporary folder first (and
// removed again unless --keep). Figures are printed; nothing is asserted.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "devsim/file_generator.h"
#include "recorder/curve_naming.h"
#include "recorder/curve_value.h"
#include "recorder/record_file.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Peak resident set size in kB since the last reset (Linux).
long PeakRssKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

void ResetPeakRss() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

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

// Best of `runs` timings of `wc -l` on the file.
double TimeWcL(const std::filesystem::path& file, int runs) {
  const std::string command = "wc -l '" + file.string() + "' > /dev/null";
  double best = 1e9;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    if (std::system(command.c_str()) != 0) return -1;
    best = std::min(best, Seconds(t0, Clock::now()));
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path path;
  bool keep = false;
  int days = 365;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--file" && i + 1 < argc) {
      path = argv[++i];
    } else if (arg == "--keep") {
      keep = true;
    } else if (arg == "--days" && i + 1 < argc) {
      days = std::atoi(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: recorder_bench [--file PATH] [--keep] [--days N]\n");
      return 2;
    }
  }

  const bool generated = path.empty();
  if (generated) {
    path = std::filesystem::temp_directory_path() / "recorder-bench-1y.kdt";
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
      std::fprintf(stderr, "recorder_bench: %s\n", error.c_str());
      return 1;
    }
    std::printf("generated %s: %lld records, %.1f MB in %.2f s\n", path.c_str(),
                static_cast<long long>(result.records), result.bytes / 1e6,
                Seconds(t0, Clock::now()));
  }

  recorder::RecordFile file;
  std::string error;
  if (!file.Open(path, &error)) {
    std::fprintf(stderr, "recorder_bench: %s\n", error.c_str());
    return 1;
  }
  recorder::DeviceHeader header;
  header.header_line = file.header_line();
  recorder::ParseDeviceHeader(header);
  recorder::CurveTable slots;
  recorder::CountEnabledSlots(slots, header, true);
  const double mb = static_cast<double>(file.Size()) / 1e6;

  // Warm the page cache, then the reference.
  TimeWcL(path, 1);
  const double wc = TimeWcL(path, 3);

  // FileInfo, median of repeated calls.
  std::vector<double> info_times;
  recorder::FileSummary summary;
  for (int i = 0; i < 200; ++i) {
    const auto t0 = Clock::now();
    summary = recorder::FileInfo(file, header, nullptr);
    info_times.push_back(Seconds(t0, Clock::now()));
  }

  // Full decode, best of three, for both kinds of consumer, on one thread and
  // on all cores.
  recorder::MessageThrottle messages(nullptr);
  ResetPeakRss();
  const long rss_before = PeakRssKb();
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  struct Run {
    const char* what;
    bool equidistant;
    unsigned threads;
    double best = 1e9;
    std::int64_t calls = 0;
  };
  std::vector<Run> runs = {{"chart consumer, 1 thread", false, 1},
                           {"per second, 1 thread", true, 1},
                           {"chart consumer, all threads", false, cores},
                           {"per second, all threads", true, cores}};
  for (int round = 0; round < 3; ++round) {
    for (Run& run : runs) {
      NullConsumer sink(run.equidistant);
      const auto t0 = Clock::now();
      recorder::DecodeWindow(file, *summary.first_time, *summary.end_time, sink, header, &messages,
                             {}, run.threads);
      run.best = std::min(run.best, Seconds(t0, Clock::now()));
      run.calls = sink.count;
    }
  }
  const long rss_peak = PeakRssKb();
  double decode = 1e9;  // the best full decode, for the target
  for (const Run& run : runs)
    decode = std::min(decode, run.best);

  // 1000 seeks to random times.
  std::mt19937_64 rng(7);
  std::uniform_int_distribution<recorder::DeviceSeconds> pick(*summary.first_time,
                                                              *summary.end_time);
  std::vector<double> seek_times;
  for (int i = 0; i < 1000; ++i) {
    const recorder::DeviceSeconds t = pick(rng);
    const auto t0 = Clock::now();
    recorder::SeekRecord(file, t);
    seek_times.push_back(Seconds(t0, Clock::now()));
  }

  std::printf("file: %.1f MB, %lld records, %s .. %s\n", mb,
              static_cast<long long>(summary.record_count),
              recorder::FormatIsoTime(*summary.first_time).c_str(),
              recorder::FormatIsoTime(*summary.end_time).c_str());
  std::printf("wc -l (reference):            %8.3f s  %8.0f MB/s\n", wc, mb / wc);
  for (const Run& run : runs) {
    std::printf("full decode, %-28s %8.3f s  %8.0f MB/s  %5.2fx wc -l  (%lld calls)\n",
                (std::string(run.what) + ":").c_str(), run.best, mb / run.best, run.best / wc,
                static_cast<long long>(run.calls));
  }
  std::printf("cores:                        %u\n", cores);
  std::printf("SeekRecord x1000:             median %.3f ms, max %.3f ms\n",
              Median(seek_times) * 1e3,
              *std::max_element(seek_times.begin(), seek_times.end()) * 1e3);
  std::printf("FileInfo:                     median %.3f ms\n", Median(info_times) * 1e3);
  std::printf("peak resident memory:         %.1f MB while decoding (%.1f MB before)\n",
              rss_peak / 1024.0, rss_before / 1024.0);
  std::printf("decode messages:              %llu\n",
              static_cast<unsigned long long>(messages.Total()));
  std::printf(
      "targets: decode <= 12x wc -l: %s; seek median < 1 ms: %s; FileInfo < 1 ms: %s; "
      "memory < 64 MB: %s\n",
      decode / wc <= 12 ? "met" : "MISSED", Median(seek_times) < 1e-3 ? "met" : "MISSED",
      Median(info_times) < 1e-3 ? "met" : "MISSED", rss_peak < 64 * 1024 ? "met" : "MISSED");

  if (generated && !keep) std::filesystem::remove(path);
  return 0;
}
