/*
 * Keeps the mouse-zoom stack, turns a zoomed date range into an interval and derives voltage-axis
 * limits. ReferenceOf and VoltageSubset read a drawn ChartResult, and VoltageAxisLimits combines
 * the reference with a scaling menu item.
 */
#include "kardo/viewer/zoom/zoom.h"

#include <cmath>

namespace kardo::viewer::zoom {

void ZoomStack::ZoomIn(const ZoomRange& range) {
  // At kMaxZoomLevel the level stays put and the top entry is overwritten; entries_[0] is never
  // written, since level 0 is the whole window.
  level_ = std::min(level_ + 1, kMaxZoomLevel);
  entries_[static_cast<std::size_t>(level_)] = range;
}

bool ZoomStack::ZoomOut() {
  if (level_ == 0) return false;
  // The entry left behind is not cleared; the next ZoomIn overwrites it.
  --level_;
  return true;
}

Interval ZoomedInterval(double x_min, double x_max) {
  const auto width_s =
      static_cast<long long>(std::round((x_max - x_min) * recorder::kSecondsPerDay));
  // Whole hours are written as hours: the combo carries seconds over into
  // hours only from 180 minutes on, and a zoom to 10:00-12:00 means "2 h".
  const std::string text = width_s > 0 && width_s % 3600 == 0
                               ? std::to_string(width_s / 3600) + " h"
                               : std::to_string(width_s) + " s";
  return {recorder::SecondsFromDateValue(x_min), text};
}

std::optional<Interval> FullRange::Restore(const Interval& current) const {
  // Equality compares both the start and the text, so the same start with another period still
  // restores.
  if (!saved_ || *saved_ == current) return std::nullopt;
  return saved_;
}

VoltageReference ReferenceOf(const engine::ChartResult& result) {
  VoltageReference reference;
  // Without the transformer factor channel_kn is 1: the axis is in
  // secondary volts.
  reference.units_per_pct = result.header.channel_kn[0];
  const auto& line = result.data.setpoint_line;
  // Searches from the end so the last valid tolerance wins; if none is found, kDefaultTolerancePct
  // stays.
  for (auto it = line.rbegin(); it != line.rend(); ++it) {
    if (it->setpoint != recorder::kNoValueD && it->tolerance_pct > 0) {
      reference.tolerance_pct = it->tolerance_pct;
      break;
    }
  }
  return reference;
}

int VoltageSubset(const engine::ChartResult& result) {
  // A negative setpoint_curve, meaning no voltage curve, falls back to curve 0.
  return result.setpoint_curve >= 0 ? result.setpoint_curve : 0;
}

std::optional<AxisLimits> VoltageAxisLimits(int item, const VoltageReference& reference) {
  // Example: item 305 with reference 100 and factor 1 gives p = 5 and the limits 95 to 105;
  // kScaleAuto gives p = 0 and so no limits.
  double p = item - kScaleAuto;
  if (p <= 0) return std::nullopt;
  // For item 399, p = 99 is replaced by the tolerance rounded up: 2.5 gives 3, and the epsilon
  // keeps 3.0000000001 at 3.
  if (item == kScaleToleranceBand) p = std::ceil(reference.tolerance_pct - 1e-9);
  return AxisLimits{(reference.reference_pct - p) * reference.units_per_pct,
                    (reference.reference_pct + p) * reference.units_per_pct};
}

}  // namespace kardo::viewer::zoom
