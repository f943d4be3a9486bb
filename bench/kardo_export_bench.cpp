// Benchmark of the CSV export and the statistics on a generated one-year file
// at one-second resolution (regulator, record type 3):
//   - equidistant export of one month (31 days, three curves) against pandas'
//     to_csv writing the same rows with the same formatting, measured in the
//     same run (bench/to_csv_reference.py; needs python3 with pandas);
//   - statistics over the whole year against a full decode of the file;
//   - peak resident memory of both runs.
//
//   kardo_export_bench [--file PATH] [--keep] [--days N] [--runs N]
//
// Without --file the file is generated into the temporary folder first (and
// removed again unless --keep). Figures are printed; nothing is asserted.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "kardo/export/engine/export_writer.h"
#include "kardo/export/engine/statistics.h"
#include "recorder/curve_naming.h"
#include "recorder/record_file.h"
#include "year_file_support.h"

namespace {

using namespace bench;
namespace engine = kardo::export_engine;

constexpr recorder::DeviceSeconds kMonth_s = 31 * 86400;

// Best wall-clock and best processor time of repeated runs. Processor time
// counts every thread (decoding runs on several) and is never less than the
// wall time a run would take alone on one core.
struct Timing {
  double wall = 1e9;
  double cpu = 1e9;
  template <class Run>
  void Measure(Run&& run) {
    const auto t0 = Clock::now();
    const double c0 = CpuSeconds();
    run();
    cpu = std::min(cpu, CpuSeconds() - c0);
    wall = std::min(wall, Seconds(t0, Clock::now()));
  }
};

// A Python that has pandas: the one on the PATH, else the system's own.
std::string PythonWithPandas() {
  for (const char* python : {"python3", "/usr/bin/python3"}) {
    const std::string probe = std::string(python) + " -c 'import pandas' > /dev/null 2>&1";
    if (std::system(probe.c_str()) == 0) return python;
  }
  return {};
}

// pandas' best times; negative when they cannot be measured.
Timing PandasToCsv(const std::filesystem::path& exported, int runs) {
  Timing t{-1, -1};
  const std::string python = PythonWithPandas();
  if (python.empty()) return t;
  const auto out = exported.parent_path() / "kardo-export-bench-pandas.csv";
  const auto timing = exported.parent_path() / "kardo-export-bench-pandas.txt";
  const std::string command = python + " '" + MEVANA_TO_CSV_REFERENCE + "' '" + exported.string() +
                              "' '" + out.string() + "' " + std::to_string(runs) + " > '" +
                              timing.string() + "'";
  if (std::system(command.c_str()) == 0) {
    if (std::FILE* f = std::fopen(timing.c_str(), "r")) {
      if (std::fscanf(f, "%lf %lf", &t.wall, &t.cpu) != 2) t = {-1, -1};
      std::fclose(f);
    }
  }
  std::filesystem::remove(out);
  std::filesystem::remove(timing);
  return t;
}

const char* Met(bool met) {
  return met ? "met" : "MISSED";
}

}  // namespace

int main(int argc, char** argv) {
  YearFileArgs args;
  if (const auto exit_code = ParseYearFileArgs(argc, argv, "kardo_export_bench", true, args)) {
    return *exit_code;
  }
  std::filesystem::path path = args.path;
  const int runs = args.runs;
  const auto temp = std::filesystem::temp_directory_path();
  const bool generated = path.empty();
  if (generated) {
    path = YearFilePath();
    if (!WriteYearFile(path, args.days, "kardo_export_bench")) return 1;
  }

  recorder::RecordFile file;
  recorder::DeviceHeader header;
  std::string error;
  if (!engine::OpenSource(path, file, header, true, &error)) {
    std::fprintf(stderr, "kardo_export_bench: %s\n", error.c_str());
    return 1;
  }
  const recorder::FileSummary summary = recorder::FileInfo(file, header, nullptr);
  if (!summary.first_time || !summary.end_time) {
    std::fprintf(stderr, "kardo_export_bench: %s holds no records\n", path.c_str());
    return 1;
  }
  const recorder::DeviceSeconds first = *summary.first_time;
  const recorder::DeviceSeconds end = *summary.end_time;
  recorder::CurveTable slots;
  recorder::CountEnabledSlots(slots, header, true);

  // Reference of the statistics: a full decode, every second emitted.
  Timing decode;
  for (int run = 0; run < runs; ++run) {
    NullConsumer sink(true);
    decode.Measure([&] { recorder::DecodeWindow(file, first, end - 1, sink, header, nullptr); });
  }

  engine::StatisticsRequest stats_request;
  stats_request.source = path;
  stats_request.from = first;
  stats_request.to = end;
  Timing stats;
  engine::StatisticsRun stats_run;
  ResetPeakRss();
  for (int run = 0; run < runs; ++run)
    stats.Measure([&] { stats_run = engine::RunStatistics(stats_request, 0, {}, nullptr); });
  const long stats_rss = PeakRssKb();

  engine::ExportRequest export_request;
  export_request.source = path;
  export_request.destination = temp / "kardo-export-bench-month.csv";
  export_request.from = first;
  export_request.to = std::min(end, first + kMonth_s) - 1;
  export_request.format.equidistant = true;
  Timing exported;
  engine::ExportResult export_result;
  ResetPeakRss();
  for (int run = 0; run < runs; ++run) {
    recorder::CurveTable export_slots;
    exported.Measure(
        [&] { export_result = engine::RunExport(export_request, export_slots, {}, nullptr); });
  }
  const long export_rss = PeakRssKb();
  const double mb =
      static_cast<double>(std::filesystem::file_size(export_request.destination)) / 1e6;
  const Timing pandas = PandasToCsv(export_request.destination, runs);

  const double seconds = static_cast<double>(stats_run.record.seconds);
  std::printf("file: %.1f MB, %lld records, %s .. %s\n", static_cast<double>(file.Size()) / 1e6,
              static_cast<long long>(summary.record_count), recorder::FormatIsoTime(first).c_str(),
              recorder::FormatIsoTime(end).c_str());
  std::printf("times: best of %d, wall clock and CPU time of the process (all threads)\n", runs);
  std::printf("full decode, every second (reference): %6.3f s wall  %6.3f s CPU  (%.1f M s)\n",
              decode.wall, decode.cpu, seconds / 1e6);
  std::printf(
      "statistics, whole file:                 %6.3f s wall  %6.3f s CPU  %.2fx / %.2fx decode\n",
      stats.wall, stats.cpu, stats.wall / decode.wall, stats.cpu / decode.cpu);
  std::printf(
      "export, one month equidistant:          %6.3f s wall  %6.3f s CPU  %.0f / %.0f MB/s  "
      "(%lld rows, %.1f MB)\n",
      exported.wall, exported.cpu, mb / exported.wall, mb / exported.cpu,
      static_cast<long long>(export_result.lines_written), mb);
  const bool have_pandas = pandas.wall > 0;
  if (have_pandas) {
    std::printf(
        "pandas to_csv, same rows (reference):   %6.3f s wall  %6.3f s CPU  export %.1fx / %.1fx "
        "faster\n",
        pandas.wall, pandas.cpu, pandas.wall / exported.wall, pandas.cpu / exported.cpu);
  } else {
    std::printf("pandas to_csv (reference):              not measured (no python3 with pandas)\n");
  }
  std::printf("peak resident memory:                   statistics %.1f MB, export %.1f MB\n",
              static_cast<double>(stats_rss) / 1024, static_cast<double>(export_rss) / 1024);
  // Absolute figures from CPU time, which other users of the machine do not
  // stretch; ratios from both clocks of the same run.
  std::printf(
      "targets: statistics < 1.5 s CPU: %s; statistics <= 4x decode: %s; export >= 150 MB/s "
      "CPU: %s; export >= 10x pandas: %s; memory < 64 MB: %s\n",
      Met(stats.cpu < 1.5), Met(stats.wall / decode.wall <= 4 && stats.cpu / decode.cpu <= 4),
      Met(mb / exported.cpu >= 150),
      have_pandas ? Met(pandas.wall / exported.wall >= 10 && pandas.cpu / exported.cpu >= 10)
                  : "not measured",
      Met(stats_rss < 64 * 1024 && export_rss < 64 * 1024));

  std::filesystem::remove(export_request.destination);
  if (generated && !args.keep) std::filesystem::remove(path);
  return 0;
}
