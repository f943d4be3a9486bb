/*
 * Turns an engine chart result into the chart widget's content. Device seconds become date values,
 * 8-bit texts become Latin-1 strings, and each engine curve becomes one subset. The set-point
 * steps become three reference lines and the tap changes become dashed marks. ShowChartResult
 * begins with Reset, so nothing from an earlier drawing survives, and only then sets the time
 * range, curves and annotations. RenderChartFile runs the same path on an off-screen widget, so a
 * saved picture matches what the window shows.
 */
#include "kardo/viewer/chart_show.h"

#include <QApplication>
#include <memory>

namespace kardo::viewer {
namespace {

using namespace Qt::StringLiterals;

QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

chart::Titles TitlesFor(const engine::ChartResult& result, const recorder::TitleSource& source,
                        recorder::LookUpFile& lookup) {
  const recorder::ChartTitles t = recorder::ComputeChartTitles(lookup, result.header, source);
  return {Latin1(t.main), Latin1(t.sub), Latin1(t.footer), {}, {}};
}

void ShowChartResult(const engine::ChartResult& result, const chart::Titles& titles,
                     const std::array<bool, 4>& checked, bool english, chart::ChartWidget& chart) {
  chart.Reset(titles);
  // The range ends one second after t2, so a point stamped at t2 still lies inside the shown range
  // rather than on its edge.
  chart.SetTimeRange(recorder::DateValueFromSeconds(result.t1),
                     recorder::DateValueFromSeconds(result.t2 + 1));
  const engine::ChartData& data = result.data;
  std::vector<chart::Subset> subsets;
  subsets.reserve(data.curves.size());
  for (const engine::ChartCurve& curve : data.curves) {
    chart::Subset s;
    s.label = Latin1(curve.label);
    s.x.reserve(curve.points.size());
    s.y.reserve(curve.points.size());
    for (const engine::ChartPoint& p : curve.points) {
      s.x.push_back(recorder::DateValueFromSeconds(p.t));
      // The engine's float no-value marker becomes the chart's kNoValue, which breaks the line at
      // that point.
      s.y.push_back(p.v == engine::kNoValueF ? chart::kNoValue : static_cast<double>(p.v));
    }
    subsets.push_back(std::move(s));
  }
  const int curve_count = static_cast<int>(subsets.size());
  chart.SetSubsets(std::move(subsets));
  // ShownCurves always yields four flags, but only the first curve_count are passed on, so the
  // list matches the subsets one to one.
  const std::array<bool, 4> shown = engine::ShownCurves(checked, curve_count);
  chart.SetShownSubsets(std::vector<bool>(shown.begin(), shown.begin() + curve_count));

  // The three lines share the same x values, one per step. Only the upper tolerance line is
  // labelled, so the tolerance text appears once. A step without a set point puts kNoValue into
  // all three lines, breaking them together.
  if (result.setpoint_curve >= 0 && !data.setpoint_line.empty()) {
    chart::ReferenceLine setpoint{result.setpoint_curve,
                                  {},
                                  {},
                                  Latin1(engine::SetPointLabel(english)),
                                  chart::kSetPointColor};
    chart::ReferenceLine high{result.setpoint_curve,
                              {},
                              {},
                              Latin1(engine::ToleranceLabel(english)),
                              chart::kToleranceColor};
    chart::ReferenceLine low{result.setpoint_curve, {}, {}, {}, chart::kToleranceColor};
    for (const engine::SetPointStep& step : data.setpoint_line) {
      const double x = recorder::DateValueFromSeconds(step.t);
      const bool has = step.setpoint != recorder::kNoValueD;
      for (chart::ReferenceLine* line : {&setpoint, &high, &low})
        line->x.push_back(x);
      setpoint.y.push_back(has ? step.setpoint : chart::kNoValue);
      high.y.push_back(has ? engine::ToleranceHigh(step) : chart::kNoValue);
      low.y.push_back(has ? engine::ToleranceLow(step) : chart::kNoValue);
    }
    chart.SetReferenceLines({std::move(setpoint), std::move(high), std::move(low)});
  }

  // The first entry is the position in force at the window start, not a change.
  if (data.tap_changes.size() > 1 && data.tap_changes.size() <= kMaxTapMarks + 1) {
    std::vector<chart::VerticalLine> marks;
    for (std::size_t i = 1; i < data.tap_changes.size(); ++i) {
      const engine::TapChange& change = data.tap_changes[i];
      // A change to no position leaves a gap with no mark. The next valid change is still marked.
      if (change.tap == recorder::kNoValue) continue;
      marks.push_back({recorder::DateValueFromSeconds(change.t), QString::number(change.tap),
                       chart::kTapSymbolColor, chart::kTapTextColor, true});
    }
    chart.SetVerticalLines(std::move(marks));
  }
  if (result.no_data) chart.SetMessage(Latin1(engine::NoDataMessage(english)));
}

bool RenderChartFile(const engine::ChartResult& result, const std::string& file, const QString& out,
                     int width, int height, bool english, QString* error) {
  // Holds an application only when this call made one. Since chart is declared later, it is
  // destroyed before the application.
  std::unique_ptr<QApplication> app;
  if (!QApplication::instance()) {
    // The picture needs no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps references to argc and argv, which must outlive it.
    static int argc = 1;
    static char name[] = "kardo";
    static char* argv[] = {name, nullptr};
    app = std::make_unique<QApplication>(argc, argv);
  }
  chart::ChartWidget chart;
  chart.resize(width, height);
  recorder::LookUpFile no_lookup;  // the default titles
  recorder::TitleSource source;
  source.file = file;
  ShowChartResult(result, TitlesFor(result, source, no_lookup), {}, english, chart);
  // The size is passed explicitly, so the file gets the requested dimensions.
  return chart.SaveTo(out, width, height, error);
}

void ShowEmptyChart(chart::ChartWidget& chart) {
  // With no curves, the chart shows the y_axis title on its value axis.
  chart.Reset({QString::fromUtf8("Mevana\u2122"), {}, {}, {}, u"U [V]"_s});
}

}  // namespace kardo::viewer
