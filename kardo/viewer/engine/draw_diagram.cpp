#include "kardo/viewer/engine/draw_diagram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace kardo::viewer::engine {
namespace {

// Quantity 0 of the regulator family is the voltage.
constexpr std::int16_t kVoltageQuantity = 0;

void Announce(const ChartCallbacks& callbacks, DrawStatus status) {
  if (callbacks.status) callbacks.status(status);
}

// The last second of a window of `hours` from `start`; at least `start`.
DeviceSeconds WindowEnd(DeviceSeconds start, double hours) {
  const double seconds = std::isfinite(hours) ? std::round(hours * 3600) : 0;
  if (seconds <= 1) return start;
  // A window longer than any file can hold is clipped rather than overflowed.
  constexpr double kLongest_s = 200.0 * 366 * 86400;
  return start + static_cast<DeviceSeconds>(seconds < kLongest_s ? seconds : kLongest_s) - 1;
}

}  // namespace

std::array<bool, 4> ShownCurves(const std::array<bool, 4>& checked, int curve_count) {
  std::array<bool, 4> shown{};
  bool any = false;
  for (int c = 0; c < curve_count && c < 4; ++c)
    any = any || checked[static_cast<std::size_t>(c)];
  for (int c = 0; c < curve_count && c < 4; ++c)
    shown[static_cast<std::size_t>(c)] = !any || checked[static_cast<std::size_t>(c)];
  return shown;
}

ChartResult DrawDiagram(const ChartRequest& request, const ChartCallbacks& callbacks) {
  ChartResult result;
  Announce(callbacks, DrawStatus::kSearching);

  recorder::RecordFile file;
  if (!file.Open(request.file, &result.error)) {
    Announce(callbacks, DrawStatus::kReady);
    return result;
  }
  recorder::DeviceHeader& header = result.header;
  header.header_line = file.header_line();
  recorder::ParseDeviceHeader(header, request.english);
  header.apply_factors = request.apply_factors;
  result.curves_table = request.curves;
  recorder::CountEnabledSlots(result.curves_table, header, request.english);

  // The throttle passes the first problem of each kind; counts come at the end.
  recorder::MessageThrottle messages([&](const recorder::Message& m) {
    result.problems.push_back({m, 0});
  });
  result.summary = recorder::FileInfo(file, header, &messages);

  // Decoding emits nothing while the running time is 0, so a window that
  // begins at the device epoch or before starts at its first second after.
  result.t1 = std::max<DeviceSeconds>(request.start, 1);
  result.t2 = std::max(result.t1, WindowEnd(request.start, request.hours));
  result.compression_s = NoCompress(request.compress) ? 0 : getBestCompress(request.hours);
  result.bucket_mode = ChooseBucketMode(request.hours, request.compress, header.kind);

  ChartData& data = result.data;
  ChartPointCollector collector(header, result.compression_s, result.bucket_mode, data);
  for (std::size_t c = 0; c < data.curves.size(); ++c) {
    ChartCurve& curve = data.curves[c];
    curve.label = result.curves_table.slots[static_cast<std::size_t>(curve.slot - 1)].display_name;
    if (header.kind == recorder::kKindRegulator && result.setpoint_curve < 0 &&
        curve.quantity == kVoltageQuantity) {
      result.setpoint_curve = static_cast<int>(c);
    }
  }
  // At most one point per second of the window (plus the gap marks), or the
  // fixed points of each bucket.
  const std::int64_t window_s = result.t2 - result.t1 + 1;
  collector.Reserve(result.compression_s > 0
                        ? (window_s / result.compression_s + 2) *
                              (result.bucket_mode == kBucketBox ? kBoxPoints : kBarPoints)
                        : window_s + 2);

  Announce(callbacks, DrawStatus::kReading);
  bool cancelled = callbacks.progress && !callbacks.progress(0);
  if (!cancelled) {
    const recorder::ProgressFn progress = [&](double fraction) {
      if (collector.Full()) return false;
      cancelled = callbacks.progress && !callbacks.progress(fraction);
      return !cancelled;
    };
    recorder::DecodeWindow(file, result.t1, result.t2, collector, header, &messages, progress);
  }
  collector.Finish();
  result.cancelled = cancelled;

  for (DecodeProblem& problem : result.problems)
    problem.count = messages.Count(problem.first.kind);
  result.no_data = !result.cancelled && data.samples == 0;
  Announce(callbacks, DrawStatus::kReady);
  return result;
}

}  // namespace kardo::viewer::engine
