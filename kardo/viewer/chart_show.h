#pragma once
// Hands a drawing's result to the chart: the curves, the set-point line with
// its tolerance band, the tap-change marks and the titles. The window and
// `kardo-cli chart --png` both draw through here, so that a picture from the
// command line is the chart the window shows.

#include <array>

#include "kardo/viewer/chart/chart_widget.h"
#include "kardo/viewer/engine/draw_diagram.h"
#include "recorder/curve_naming.h"

namespace kardo::viewer {

// Tap changes drawn as marks at most; a longer window would be a wall of
// lines (the tap position curve shows them there).
inline constexpr std::size_t kMaxTapMarks = 300;

// The chart's titles from the look-up file (or its defaults) for the drawn
// data from `source` (the file's 8-bit name, or the device online).
chart::Titles TitlesFor(const engine::ChartResult& result, const recorder::TitleSource& source,
                        recorder::LookUpFile& lookup);

// Replaces the chart's content with `result`. `checked` are the quick on/off
// boxes of curves 1..4.
void ShowChartResult(const engine::ChartResult& result, const chart::Titles& titles,
                     const std::array<bool, 4>& checked, bool english, chart::ChartWidget& chart);

// Renders `result` into a picture file (png, jpg, bmp, pdf or svg by the
// extension) without a display: the chart the window would show for the
// file `file`, with the default titles and skin. Creates the application
// object on the offscreen platform when there is none. False with the
// reason in `error` when the picture cannot be written.
bool RenderChartFile(const engine::ChartResult& result, const std::string& file, const QString& out,
                     int width, int height, bool english, QString* error);

// The empty chart shown before a file is drawn (CreateSimpleSGraph).
void ShowEmptyChart(chart::ChartWidget& chart);

}  // namespace kardo::viewer
