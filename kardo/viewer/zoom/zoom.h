#pragma once
// Zoom and scaling inside a drawn window: the stack of mouse zooms that
// "Zoom Out" steps back through, the zoomed range made the new interval
// ("Zoom Range --> Full Range") and back ("Last Full Range"), and the
// voltage axis scaled to a band around the reference voltage.

#include <array>
#include <optional>
#include <string>

#include "kardo/viewer/engine/draw_diagram.h"

namespace kardo::viewer::zoom {

using recorder::DeviceSeconds;

inline constexpr int kMaxZoomLevel = 20;

// One mouse zoom: its time range (date values), its value range and the
// curve whose axis it was made on, and whether it was a box zoom (X and Y)
// or along the time axis only.
struct ZoomRange {
  bool box = false;
  double x_min = 0, x_max = 0;
  double y_min = 0, y_max = 0;
  int subset = 0;
};

// The zoom levels: 0 is the whole window; each finished mouse zoom goes one
// level up, at most to kMaxZoomLevel, where a further zoom replaces the top.
class ZoomStack {
 public:
  void ZoomIn(const ZoomRange& range);
  // One level down. False at level 0 (nothing to step back to: a beep).
  bool ZoomOut();
  // The chart has undone its zoom: level 0.
  void Reset() { level_ = 0; }

  int level() const { return level_; }
  bool zoomed() const { return level_ != 0; }
  // The range of the current level (level > 0).
  const ZoomRange& current() const { return entries_[static_cast<std::size_t>(level_)]; }

 private:
  std::array<ZoomRange, kMaxZoomLevel + 1> entries_{};
  int level_ = 0;
};

// An interval as the window's controls hold it: its start and the text of
// the interval combo.
struct Interval {
  DeviceSeconds start = 0;
  std::string period_text;
  bool operator==(const Interval&) const = default;
};

// The zoomed range as an interval: it starts at the zoom's start, and its
// length is the zoom's width in whole seconds ("5400 s", which the combo
// shows as "90 m"), or in hours when it is a whole number of them ("2 h").
Interval ZoomedInterval(double x_min, double x_max);

// The interval before "Zoom Range --> Full Range", which "Last Full Range"
// brings back.
class FullRange {
 public:
  void Save(const Interval& interval) { saved_ = interval; }
  bool available() const { return saved_.has_value(); }
  // The saved interval when it differs from `current`; none (a beep) when
  // nothing was saved or it is the interval shown.
  std::optional<Interval> Restore(const Interval& current) const;

 private:
  std::optional<Interval> saved_;
};

// The voltage axis scalings: the items of the scaling menu, automatic, +/-3,
// 5, 10 and 20 percent, and the tolerance band. The item codes minus 300
// are the half-band in percent (99: the tolerance band).
inline constexpr std::array<int, 6> kScaleItems{300, 303, 305, 310, 320, 399};
inline constexpr int kScaleAuto = 300;
inline constexpr int kScaleToleranceBand = 399;
// The tolerance band while the drawing shows none.
inline constexpr double kDefaultTolerancePct = 3;

// What the voltage axis is scaled against: the reference in percent (C),
// the axis unit per percent (F) and the tolerance band in percent.
struct VoltageReference {
  double reference_pct = 100;
  double units_per_pct = 1;
  double tolerance_pct = kDefaultTolerancePct;
};

// The reference of a drawing: 100 % is the devices' nominal 100 V secondary
// voltage, scaled by the voltage transformer factor when it is applied; the
// tolerance band is the last one the drawing's set-point line shows.
VoltageReference ReferenceOf(const engine::ChartResult& result);
// The curve whose axis the voltage scaling sets: the voltage curve of the
// regulator family, else the first curve.
int VoltageSubset(const engine::ChartResult& result);

struct AxisLimits {
  double min = 0;
  double max = 0;
  bool operator==(const AxisLimits&) const = default;
};

// The axis limits of scaling item `item` (one of kScaleItems): (C - p) * F
// to (C + p) * F, none for automatic scaling. For the tolerance band p is
// the band rounded up to a whole percent, so that the band always lies on
// the axis.
std::optional<AxisLimits> VoltageAxisLimits(int item, const VoltageReference& reference);

}  // namespace kardo::viewer::zoom
