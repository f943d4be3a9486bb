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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "recorder/curve_naming.h"
#include "recorder/curve_value.h"
#include "recorder/record_file.h"
#include "year_file_support.h"

namespace {

using bench::Clock;
using bench::Median;
using bench::NullConsumer;
using bench::PeakRssKb;
using bench::ResetPeakRss;
using bench::Seconds;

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
  bench::YearFileArgs args;
  if (const auto exit_code = bench::ParseYearFileArgs(argc, argv, "recorder_bench", false, args)) {
    return *exit_code;
  }
  std::filesystem::path path = args.path;
  const bool keep = args.keep;
  const int days = args.days;

  const bool generated = path.empty();
  if (generated) {
    path = bench::YearFilePath();
    if (!bench::WriteYearFile(path, days, "recorder_bench")) return 1;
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
