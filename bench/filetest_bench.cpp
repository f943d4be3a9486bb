// Benchmark of the recorder file test and repair on a generated file at one
// second resolution with every fault the generator can put in:
//   - the test of the whole file, against reading its lines with the data
//     core's line reader in the same run;
//   - the repair under the test report, against a synced copy of the same
//     file through the atomic writer in the same run.
//
//   filetest_bench [--days N] [--runs N]
//
// Figures are printed (medians of the runs); nothing is asserted.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "collector/filetest/file_test.h"
#include "collector/filetest/repair.h"
#include "devsim/file_generator.h"
#include "recorder/atomic_file.h"
#include "recorder/record_file.h"

namespace {

namespace fs = std::filesystem;
namespace ft = collector::filetest;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

// Median of `runs` calls of `once`, which times itself when it returns a
// duration (to leave out its own set-up) and is timed whole otherwise.
template <typename F>
double Median(int runs, F&& once) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    if constexpr (std::is_same_v<decltype(once()), double>) {
      times.push_back(once());
    } else {
      once();
      times.push_back(Seconds(t0, Clock::now()));
    }
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int days = 120;
  int runs = 3;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      std::puts("usage: filetest_bench [--days N] [--runs N]");
      return 0;
    }
    if ((arg == "--days" || arg == "--runs") && i + 1 < argc) {
      (arg == "--days" ? days : runs) = std::max(1, std::atoi(argv[++i]));
    } else {
      std::fprintf(stderr, "filetest_bench: unknown argument %s\n", argv[i]);
      return 2;
    }
  }

  const fs::path dir =
      fs::temp_directory_path() / ("filetest-bench-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  const fs::path pristine = dir / "pristine";
  const fs::path file = dir / "st.kdt";
  devsim::GeneratorOptions options;
  options.start = *recorder::ParseUserTime("2024-01-01 00:00:00");
  options.duration_s = static_cast<std::int64_t>(days) * 86400;
  options.record_types = {3};
  for (const char* fault : {"short-line", "bad-hex", "time-mismatch", "bit15", "partial-last"})
    options.faults |= devsim::FaultFromName(fault);
  std::string error;
  devsim::GeneratorResult generated;
  if (!devsim::WriteRecorderFile(pristine, options, &generated, &error)) {
    std::fprintf(stderr, "filetest_bench: %s\n", error.c_str());
    return 1;
  }
  fs::copy_file(pristine, file);
  const double mb = static_cast<double>(generated.bytes) / 1e6;
  std::printf("file: %d days, %lld records, %.1f MB\n", days,
              static_cast<long long>(generated.records), mb);

  const double read_s = Median(runs, [&] {
    recorder::RecordFile in;
    in.Open(file, nullptr);
    std::string_view line;
    std::size_t total = 0;
    while (in.NextLine(line))
      total += line.size();
    if (total == 0) std::puts("(empty)");
  });
  // The report file is written once (its sync would blur the figure).
  const fs::path report_path = dir / "report.txt";
  const auto test = [&](bool to_file) {
    ft::TestReport report;
    if (to_file) report.Create(report_path, nullptr);
    ft::Counters counters;
    ft::RunControl control;
    ft::TestRecorderFile(file, report, counters, control);
    report.Close(nullptr);
  };
  test(true);
  const double test_s = Median(runs, [&] { test(false); });
  std::printf("test:   %.3f s (%.0f MB/s), %.2f x reading the lines (%.3f s)\n", test_s,
              mb / test_s, test_s / read_s, read_s);

  const double copy_s = Median(runs, [&] {
    recorder::WriteFileAtomically(
        dir / "copy.kdt",
        [&](recorder::AtomicFileWriter& out) {
          std::ifstream in(file, std::ios::binary);
          std::vector<char> buffer(1 << 20);
          while (in) {
            in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
            out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
          }
          return out.ok();
        },
        nullptr);
  });
  const double repair_s = Median(runs, [&] {
    fs::remove(file);
    fs::remove(dir / "st.kdt.bak");
    fs::copy_file(pristine, file);
    ft::RepairSession session;
    session.timestamp_choice = ft::kCodedFromReadable;
    ft::RunControl control;
    const auto t0 = Clock::now();
    ft::RepairRun(report_path, session, control);
    // Only the repair counts, not the copy that set it up.
    return Seconds(t0, Clock::now());
  });
  std::printf("repair: %.3f s, %.2f x a synced copy of the file (%.3f s)\n", repair_s,
              repair_s / copy_s, copy_s);

  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return 0;
}
