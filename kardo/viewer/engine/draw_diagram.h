#pragma once
// The data part of drawing a chart (DrawDiagram): open the recorder data
// file, find the window, decode its records and collect the chart points,
// compressed for long windows, with the set-point line and the tap changes.
//
// A plain function with a progress-and-cancel callback, so that the window
// can run it on a worker thread (and drop results that a newer request has
// overtaken), and kardo-cli and the benchmark can run it as they are. It
// never shows anything: messages, the no-data case and the status texts come
// back as data.
//
// Usage from a window:
//
//   engine::ChartRequest request;
//   request.file = current_file;
//   request.start = picker_start;       // device seconds
//   request.hours = interval_hours;     // from the interval combo
//   request.compress = compress_action->isChecked();
//   request.apply_factors = knu_action->isChecked();
//   request.english = english;
//   request.curves = curve_table;       // the curve slot settings
//   engine::ChartCallbacks callbacks;
//   callbacks.progress = [&](double) { return !cancel_requested; };
//   callbacks.status = [&](engine::DrawStatus s) { post(StatusText(s, english)); };
//   engine::ChartResult result = engine::DrawDiagram(request, callbacks);
//   // on the UI thread: curve_table = result.curves_table; then draw
//   // result.data.curves, result.data.setpoint_line, result.data.tap_changes.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kardo/viewer/engine/chart_points.h"
#include "kardo/viewer/engine/chart_texts.h"
#include "recorder/curve_naming.h"
#include "recorder/device_header.h"
#include "recorder/messages.h"
#include "recorder/record_file.h"

namespace kardo::viewer::engine {

struct ChartRequest {
  std::filesystem::path file;
  // The interval: its start and its length in hours. The window covers the
  // seconds start .. start + hours * 3600 - 1 (the end is exclusive, so that
  // paging by one interval neither repeats nor skips a second).
  DeviceSeconds start = 0;
  double hours = 3.0;
  bool compress = true;        // "Ver&dichten ab 24h / 14Tagen(NK)" checked
  bool apply_factors = false;  // "&Knu, Kni anwenden" checked: transformer factors applied
  bool english = false;        // language of curve names and messages
  // The curve slot settings. Slots set up for another device kind than the
  // file's get their default choice (the result carries the updated table).
  recorder::CurveTable curves;
};

struct ChartCallbacks {
  // Called with the fraction done (0..1) at the start and then at least
  // every few milliseconds of work; returning false cancels the drawing,
  // which then ends with what was read so far.
  recorder::ProgressFn progress;
  // Called when the drawing moves on to another status text.
  std::function<void(DrawStatus)> status;
};

// A kind of decode problem met while reading: the first one, and how many
// there were in all.
struct DecodeProblem {
  recorder::Message first;
  std::uint64_t count = 0;
};

struct ChartResult {
  // Empty when the drawing ran; otherwise why the file could not be read
  // (naming the file). Nothing else is filled then.
  std::string error;

  recorder::DeviceHeader header;      // the parsed header line
  recorder::FileSummary summary;      // first and last record time of the file
  recorder::CurveTable curves_table;  // the request's curve table, updated for the file's kind

  DeviceSeconds t1 = 0, t2 = 0;  // the window, both inclusive
  int compression_s = 0;         // seconds per bucket, 0 = every sample
  int bucket_mode = kBucketBar;  // shape of the buckets when compression_s > 0

  ChartData data;  // curves, set-point line, tap changes

  // Regulator family: the curve whose Y axis carries the set-point and
  // tolerance lines (the first curve showing the voltage), -1 for none.
  int setpoint_curve = -1;

  bool cancelled = false;
  // Nothing was recorded in the window ("Keine Schreiberdaten verfügbar!").
  bool no_data = false;
  std::vector<DecodeProblem> problems;  // damaged records, one entry per kind
};

// Draws: opens `request.file`, decodes the window and collects the chart
// points with the compression of getBestCompress (or none when compression
// is off).
ChartResult DrawDiagram(const ChartRequest& request, const ChartCallbacks& callbacks = {});

// The curves a chart shows (the quick on/off boxes, SubsetCheck): those whose
// box is checked; all of them when no box of an existing curve is checked.
std::array<bool, 4> ShownCurves(const std::array<bool, 4>& checked, int curve_count);

}  // namespace kardo::viewer::engine
