// Benchmark of drawing a chart on the generated one-year file at one-second
// resolution (regulator, record type 3), each window twice: the data part
// alone (as the viewer's worker thread, kardo-cli chart and this program run
// it), and the whole drawing, with the result handed to the viewer's chart
// component and rendered offscreen at 1400 x 860 pixels:
//   - opening the file and having the 3 h window at its end ready (what the
//     viewer shows after a jump to the end): open, header, file summary,
//     search, decode, points, chart;
//   - a 7-day window with compression (900 s box buckets);
//   - the whole year in one window (900 s box buckets), against a full decode
//     of the same file into a null consumer measured in the same run;
//   - peak resident memory while drawing the year into the chart.
//
//   viewer_bench [--file PATH] [--keep] [--days N]
//
// Without --file the file is generated into the temporary folder first (and
// removed again unless --keep); a file that another benchmark kept there is
// reused when it spans the same days. Figures are printed; nothing is
// asserted.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>

#include "kardo/viewer/chart/chart_widget.h"
#include "kardo/viewer/chart_show.h"
#include "kardo/viewer/engine/draw_diagram.h"
#include "recorder/curve_naming.h"
#include "recorder/record_file.h"
#include "year_file_support.h"

namespace {

namespace engine = kardo::viewer::engine;
using bench::Clock;
using bench::CpuSeconds;
using bench::Median;
using bench::Seconds;

struct Timed {
  double best = 1e9;
  double median = 0;
  double cpu = 1e9;         // least processor time of a run
  std::int64_t points = 0;  // per curve, of the last run
};

constexpr int kChartWidth = 1400;
constexpr int kChartHeight = 860;

// Draws `runs` times; with `chart` the result also goes to the chart, which
// renders it, as the window does when a drawing has finished.
Timed TimeDrawing(const engine::ChartRequest& request, int runs,
                  kardo::viewer::chart::ChartWidget* chart = nullptr) {
  Timed t;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    const double cpu0 = CpuSeconds();
    const engine::ChartResult r = engine::DrawDiagram(request);
    if (chart) {
      kardo::viewer::ShowChartResult(r, {}, {}, request.english, *chart);
      if (chart->Render(kChartWidth, kChartHeight).isNull()) {
        std::fprintf(stderr, "viewer_bench: the chart did not render\n");
        std::exit(1);
      }
    }
    times.push_back(Seconds(t0, Clock::now()));
    t.cpu = std::min(t.cpu, CpuSeconds() - cpu0);
    if (!r.error.empty()) {
      std::fprintf(stderr, "viewer_bench: %s\n", r.error.c_str());
      std::exit(1);
    }
    t.points = r.data.PointCount();
  }
  t.best = *std::min_element(times.begin(), times.end());
  t.median = Median(times);
  return t;
}

// Does the file at `path` hold `days` of data from the benchmark's start?
bool SpansDays(const std::filesystem::path& path, int days) {
  recorder::RecordFile file;
  if (!file.Open(path, nullptr)) return false;
  recorder::DeviceHeader header;
  header.header_line = file.header_line();
  recorder::ParseDeviceHeader(header);
  const recorder::FileSummary s = recorder::FileInfo(file, header, nullptr);
  const auto options = bench::YearFileOptions(days);
  return s.first_time == options.start && s.end_time == options.start + options.duration_s;
}

const char* Verdict(bool met) {
  return met ? "met" : "MISSED";
}

void PrintWindow(const char* what, const Timed& data, const Timed& shown) {
  std::printf(
      "%-30s data %8.2f ms  with chart %8.2f ms  (least cpu %8.2f / %8.2f ms; %lld points)\n", what,
      data.median * 1e3, shown.median * 1e3, data.cpu * 1e3, shown.cpu * 1e3,
      static_cast<long long>(shown.points));
}

}  // namespace

int main(int argc, char** argv) {
  bench::YearFileArgs args;
  if (const auto exit_code = bench::ParseYearFileArgs(argc, argv, "viewer_bench", false, args)) {
    return *exit_code;
  }
  // The chart renders without a screen.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  std::filesystem::path path = args.path;
  const bool keep = args.keep;
  const int days = args.days;

  bool remove_after = false;
  if (path.empty()) {
    path = bench::YearFilePath();
    if (SpansDays(path, days)) {
      std::printf("reusing %s\n", path.c_str());
    } else {
      if (!bench::WriteYearFile(path, days, "viewer_bench")) return 1;
      remove_after = !keep;
    }
  }

  recorder::RecordFile file;
  std::string error;
  if (!file.Open(path, &error)) {
    std::fprintf(stderr, "viewer_bench: %s\n", error.c_str());
    return 1;
  }
  recorder::DeviceHeader header;
  header.header_line = file.header_line();
  recorder::ParseDeviceHeader(header);
  const recorder::FileSummary summary = recorder::FileInfo(file, header, nullptr);
  if (!summary.first_time || !summary.last_time || !summary.end_time) {
    std::fprintf(stderr, "viewer_bench: %s holds no records\n", path.c_str());
    return 1;
  }
  recorder::CurveTable slots;
  recorder::CountEnabledSlots(slots, header, true);
  const double mb = static_cast<double>(file.Size()) / 1e6;

  engine::ChartRequest request;
  request.file = path;
  request.english = true;
  request.compress = true;

  kardo::viewer::chart::ChartWidget chart;
  chart.resize(kChartWidth, kChartHeight);

  // The 3 h window with the newest data at three quarters of it.
  request.hours = 3;
  request.start = *summary.last_time - 3 * 3600 * 3 / 4;
  const Timed end_window = TimeDrawing(request, 21);
  const Timed end_window_shown = TimeDrawing(request, 21, &chart);

  request.hours = 7 * 24;
  request.start = *summary.first_time + (*summary.end_time - *summary.first_time) / 2;
  const Timed week = TimeDrawing(request, 7);
  const Timed week_shown = TimeDrawing(request, 7, &chart);

  // Reference: the whole file decoded into a null consumer.
  double decode = 1e9;
  double decode_cpu = 1e9;
  for (int run = 0; run < 3; ++run) {
    bench::NullConsumer sink(false);
    recorder::DeviceHeader h = header;
    const auto t0 = Clock::now();
    const double cpu0 = CpuSeconds();
    recorder::DecodeWindow(file, *summary.first_time, *summary.end_time, sink, h, nullptr);
    decode = std::min(decode, Seconds(t0, Clock::now()));
    decode_cpu = std::min(decode_cpu, CpuSeconds() - cpu0);
  }

  request.start = *summary.first_time;
  request.hours = static_cast<double>(*summary.end_time - *summary.first_time) / 3600;
  const Timed year = TimeDrawing(request, 3);
  // The chart holds the previous drawing until the next one replaces it, as
  // in the window.
  chart.Reset({});
  bench::ResetPeakRss();
  const long rss_before = bench::PeakRssKb();
  const Timed year_shown = TimeDrawing(request, 3, &chart);
  const long rss_peak = bench::PeakRssKb();

  std::printf("file: %.1f MB, %lld records, %s .. %s\n", mb,
              static_cast<long long>(summary.record_count),
              recorder::FormatIsoTime(*summary.first_time).c_str(),
              recorder::FormatIsoTime(*summary.end_time).c_str());
  PrintWindow("open + 3 h window at the end:", end_window, end_window_shown);
  PrintWindow("7-day window, 900 s boxes:", week, week_shown);
  PrintWindow("whole year, 900 s boxes:", year, year_shown);
  std::printf("full decode (reference):       %8.2f ms  (cpu %8.2f ms)\n", decode * 1e3,
              decode_cpu * 1e3);
  std::printf("whole year against full decode: data %.2fx, with chart %.2fx (cpu: %.2fx, %.2fx)\n",
              year.median / decode, year_shown.median / decode, year.cpu / decode_cpu,
              year_shown.cpu / decode_cpu);
  std::printf(
      "peak resident memory:          %.1f MB while drawing the year into the chart "
      "(%.1f MB before)\n",
      rss_peak / 1024.0, rss_before / 1024.0);
  std::printf(
      "targets (with chart): 3 h < 100 ms: %s; 7 days < 150 ms: %s; year < 1 s: %s; "
      "memory < 300 MB: %s\n",
      Verdict(end_window_shown.median < 0.1), Verdict(week_shown.median < 0.15),
      Verdict(year_shown.median < 1), Verdict(rss_peak < 300 * 1024));

  if (remove_after) std::filesystem::remove(path);
  return 0;
}
