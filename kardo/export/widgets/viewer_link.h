#pragma once
// What the export and statistics windows take from the viewer when they are
// opened from it: the file shown, the time window, the curve slots and the
// transformer factor choice, and the way back to the chart.

#include <QString>
#include <functional>

#include "recorder/curve_naming.h"
#include "recorder/device_time.h"

namespace kardo::export_widgets {

struct ViewerLink {
  QString file;  // the recorder data file shown; empty: none
  recorder::DeviceSeconds interval_start = 0;
  recorder::DeviceSeconds interval_end = 0;
  recorder::CurveTable slots;  // the viewer's four curve slots
  bool apply_factors = false;
  // Shows the chart at time `t` (the statistics' "{...}" time stamps).
  std::function<void(recorder::DeviceSeconds t)> show_chart_at;
};

}  // namespace kardo::export_widgets
