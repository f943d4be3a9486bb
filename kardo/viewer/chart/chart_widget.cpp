/*
 * Draws the viewer's curves with QCustomPlot and turns mouse and key input into signals. Setters
 * store their input in Impl, and most then call Rebuild, which deletes all plottables, items and
 * layout elements and builds them again: titles, one axis rect per band, curves with shadows and
 * reference lines, footer, legend, X range and annotations. SyncX keeps all bands' X axes on one
 * range, so zooming one band moves all. Measure bars, axis scales and the time range change in
 * place without a rebuild. Render, SaveTo, CopyToClipboard and printing draw the same plot
 * elsewhere.
 */
#include "kardo/viewer/chart/chart_widget.h"

#include <qcustomplot.h>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

#include "kardo/viewer/chart/chart_dialogs.h"

namespace kardo::viewer::chart {
namespace {

using namespace Qt::StringLiterals;

// Date values count days from 1899-12-30; the time axis works in seconds
// since 1970-01-01, read as UTC so that no daylight-saving shift applies to
// the devices' local times.
constexpr double kUnixEpochDay = 25569;
// Used in both directions, date values to axis seconds and back.
constexpr double kSecondsPerDay = 86400;
// Clipboard pictures are always this wide; their height follows the plot's aspect ratio.
constexpr int kClipboardWidth = 1400;
// A press and release within 4 px (Manhattan distance) counts as a click, and a selection narrower
// than 4 px is not taken as a zoom.
constexpr int kClickSlackPx = 4;

// Worked example: date value 25570.5 becomes (25570.5 − 25569) × 86400 = 129600 seconds on the
// axis; ToDate is the exact inverse.
double ToKey(double date_value) {
  return (date_value - kUnixEpochDay) * kSecondsPerDay;
}
double ToDate(double key) {
  return key / kSecondsPerDay + kUnixEpochDay;
}
// A missing value becomes NaN, which QCustomPlot draws as a gap in the line rather than a point at
// the marker value.
double ToValue(double y) {
  return y == kNoValue ? std::numeric_limits<double>::quiet_NaN() : y;
}

// Converted data of one subset, shared by its plottable and its shadow. Data
// in time order go to a graph (fast, with adaptive sampling for long
// windows); data that step back in time, as the box shape of compressed
// windows does, go to a curve that draws the points in their order.
struct SubsetData {
  // Convert sets exactly one of these two containers per subset; the other stays null, and
  // AddPlottable and ApplyYScale test which one is present.
  QSharedPointer<QCPGraphDataContainer> graph;
  QSharedPointer<QCPCurveDataContainer> curve;
  std::size_t size = 0;
  // Spans the times of all points, including those without a value, so a window with gaps still
  // covers its full time.
  QCPRange key_range;
  bool has_keys = false;
};

SubsetData Convert(const Subset& s) {
  SubsetData data;
  // If x and y differ in length, only the shorter count of points is used.
  const std::size_t n = std::min(s.x.size(), s.y.size());
  data.size = n;
  bool sorted = true;
  // Equal times still count as sorted: days 1, 2, 2, 3 go to a graph, while 1, 3, 2 go to a curve.
  for (std::size_t i = 1; i < n && sorted; ++i)
    sorted = s.x[i] >= s.x[i - 1];
  for (std::size_t i = 0; i < n; ++i) {
    const double k = ToKey(s.x[i]);
    if (!data.has_keys) {
      data.key_range = QCPRange(k, k);
      data.has_keys = true;
    }
    data.key_range.expand(k);
  }
  if (sorted) {
    QVector<QCPGraphData> points(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) {
      points[static_cast<qsizetype>(i)] = QCPGraphData(ToKey(s.x[i]), ToValue(s.y[i]));
    }
    data.graph.reset(new QCPGraphDataContainer);
    data.graph->set(points, true);
  } else {
    QVector<QCPCurveData> points(static_cast<qsizetype>(n));
    for (std::size_t i = 0; i < n; ++i) {
      points[static_cast<qsizetype>(i)] =
          QCPCurveData(static_cast<double>(i), ToKey(s.x[i]), ToValue(s.y[i]));
    }
    data.curve.reset(new QCPCurveDataContainer);
    data.curve->set(points, true);
  }
  return data;
}

// Thick lines map to a solid pen here; their extra width is set in AddPlottable.
Qt::PenStyle PenStyleOf(LineType line) {
  switch (line) {
    case LineType::kDash:
      return Qt::DashLine;
    case LineType::kDot:
      return Qt::DotLine;
    case LineType::kDashDot:
      return Qt::DashDotLine;
    case LineType::kSolid:
    case LineType::kThick:
      break;
  }
  return Qt::SolidLine;
}

QCPScatterStyle::ScatterShape ShapeOf(PointType point) {
  switch (point) {
    case PointType::kNone:
      return QCPScatterStyle::ssNone;
    case PointType::kDot:
      return QCPScatterStyle::ssDisc;
    case PointType::kCircle:
      return QCPScatterStyle::ssCircle;
    case PointType::kSquare:
      return QCPScatterStyle::ssSquare;
    case PointType::kCross:
      return QCPScatterStyle::ssCross;
    case PointType::kTriangle:
      return QCPScatterStyle::ssTriangle;
  }
  return QCPScatterStyle::ssNone;
}

QFont FontOf(const FontChoice& choice, double point_size) {
  QFont font(choice.family);
  font.setPointSizeF(point_size);
  font.setBold(choice.bold);
  font.setItalic(choice.italic);
  font.setUnderline(choice.underline);
  return font;
}

// ObjectBoundingMode maps 0..1 to the top and bottom of whatever the brush fills, so one brush
// serves the desk and every band; the top is 15 % lighter and the bottom 15 % darker.
QBrush GradientBrush(const QColor& color, bool gradient) {
  if (!gradient) return QBrush(color);
  QLinearGradient g(0, 0, 0, 1);
  g.setCoordinateMode(QGradient::ObjectBoundingMode);
  g.setColorAt(0, color.lighter(115));
  g.setColorAt(1, color.darker(115));
  return QBrush(g);
}

}  // namespace

// All state the chart needs to build itself again; Rebuild reads only these fields, so any setter
// can change one and rebuild.
struct ChartWidget::Impl {
  ChartWidget* q = nullptr;
  QCustomPlot* plot = nullptr;
  Titles titles;
  std::vector<Subset> subsets;  // without their points, which live in `data`
  std::vector<SubsetData> data;
  std::vector<bool> shown;
  Layout layout = Layout::kStacked;
  std::array<AxisScale, kSubsetCount> scales{};
  std::vector<VerticalLine> vertical;
  std::vector<VerticalLine> measure;
  // The items AddVerticalLine made for measure bars, kept so AddMeasureLines can remove exactly
  // those and leave all other items in place.
  std::vector<QCPAbstractItem*> measure_items;
  std::vector<HorizontalLine> horizontal;
  std::vector<ReferenceLine> reference;
  Appearance appearance;
  QString date_format = u"dd.MM.yy"_s;
  QString message;
  ZoomStyle zoom_style = ZoomStyle::kXOnly;
  // True while a zoomed view should survive rebuilds; rebuilds then keep the current X range
  // instead of the full one.
  bool zoomed = false;
  // A zero-sized range means no time range was set, and FullXRange falls back to the data's times.
  QCPRange time_range{0, 0};
  QPoint press_position;
  bool pressed = false;

  // What the last rebuild made: the axis rects, the Y axis of each subset
  // (null when hidden) and its axis rect.
  std::vector<QCPAxisRect*> rects;
  std::array<QCPAxis*, kSubsetCount> y_axes{};
  std::array<QCPAxisRect*, kSubsetCount> y_rects{};
  // Set while SyncX runs, because each setRange it makes emits rangeChanged, which calls SyncX
  // again.
  bool syncing_x = false;

  bool Shown(int i) const {
    // With no entry true, every curve counts as shown: {false, false} shows both, {true, false}
    // only the first, and a curve beyond the vector's end is then hidden.
    const bool any = std::any_of(shown.begin(), shown.end(), [](bool b) { return b; });
    return !any ||
           (static_cast<std::size_t>(i) < shown.size() && shown[static_cast<std::size_t>(i)]);
  }

  double BasePointSize() const {
    constexpr double kSizes[] = {7.5, 9, 11};
    // Font size 0, 1 or 2 gives 7.5, 9 or 11 pt; other stored numbers are clamped into that range.
    // Titles and annotation texts are sized relative to this base.
    return kSizes[std::clamp(appearance.font_size, 0, 2)];
  }

  QColor SubsetColor(int i) const {
    // Both monochrome styles draw every curve in the text colour; otherwise a curve's own colour
    // wins over the table, which repeats every four curves.
    if (appearance.viewing_style != 0) return appearance.text_color;
    const Subset& s = subsets[static_cast<std::size_t>(i)];
    return s.color.value_or(appearance.subset_colors[static_cast<std::size_t>(i % kSubsetCount)]);
  }

  QCPRange FullXRange() const {
    // A set time range always wins; otherwise the union of the shown curves' time spans.
    if (time_range.size() > 0) return time_range;
    bool have = false;
    QCPRange range;
    for (std::size_t i = 0; i < data.size(); ++i) {
      if (!Shown(static_cast<int>(i)) || !data[i].has_keys) continue;
      if (!have) range = data[i].key_range;
      range.expand(data[i].key_range);
      have = true;
    }
    if (!have) {
      // With no data, the last three hours up to now: the current UTC seconds are turned into a
      // date value and back into axis seconds.
      const double now = ToKey(QDateTime::currentDateTimeUtc().toSecsSinceEpoch() / kSecondsPerDay +
                               kUnixEpochDay);
      return QCPRange(now - 3 * 3600, now);
    }
    // A single instant, such as one point, is widened to one second on each side so the axis never
    // has zero width.
    if (range.size() <= 0) range = QCPRange(range.lower - 1, range.upper + 1);
    return range;
  }

  void UpdateTimeFormat(const QCPRange& range) {
    const double span_s = range.size();
    QString format;
    // Up to 15 minutes shown gets seconds, up to 4 days hours and minutes, anything longer the
    // date alone; a 2-hour span (7200 s) uses "hh:mm" over the date.
    if (span_s <= 15 * 60) {
      format = u"hh:mm:ss\n"_s + date_format;
    } else if (span_s <= 4 * kSecondsPerDay) {
      format = u"hh:mm\n"_s + date_format;
    } else {
      format = date_format;
    }
    for (QCPAxisRect* rect : rects) {
      auto ticker =
          qSharedPointerDynamicCast<QCPAxisTickerDateTime>(rect->axis(QCPAxis::atBottom)->ticker());
      // Only axes whose ticker really is a date-time ticker get the format; the dynamic cast
      // yields null for any other ticker.
      if (ticker) ticker->setDateTimeFormat(format);
    }
  }

  void SyncX(const QCPRange& range) {
    if (syncing_x) return;
    syncing_x = true;
    for (QCPAxisRect* rect : rects)
      rect->axis(QCPAxis::atBottom)->setRange(range);
    UpdateTimeFormat(range);
    syncing_x = false;
  }

  void StyleAxis(QCPAxis* axis, bool grid, const QFont& font) {
    const QPen fore(appearance.graph_fore_color);
    axis->setBasePen(fore);
    axis->setTickPen(fore);
    axis->setSubTickPen(fore);
    axis->setTickLabelColor(appearance.text_color);
    axis->setLabelColor(appearance.text_color);
    axis->setTickLabelFont(font);
    axis->setLabelFont(font);
    // The grid is a lightened axis colour on a light graph background and a darkened one (factor
    // 60) on a dark background, so it stays fainter than the axes either way.
    QPen grid_pen(appearance.graph_fore_color.lighter(
        appearance.graph_back_color.lightness() > 128 ? 250 : 60));
    // Grid style 0 is solid and 2 dashed; 1 and any other number are dotted.
    grid_pen.setStyle(appearance.grid_style == 0   ? Qt::SolidLine
                      : appearance.grid_style == 2 ? Qt::DashLine
                                                   : Qt::DotLine);
    axis->grid()->setPen(grid_pen);
    axis->grid()->setVisible(grid);
    axis->grid()->setZeroLinePen(Qt::NoPen);
  }

  void ApplyYScale(int i) {
    QCPAxis* axis = y_axes[static_cast<std::size_t>(i)];
    // A hidden curve has no axis, so there is nothing to scale.
    if (!axis) return;
    const AxisScale& scale = scales[static_cast<std::size_t>(i)];
    // A manual scale is used only when its maximum is above its minimum; anything else falls back
    // to automatic scaling.
    if (scale.manual && scale.max > scale.min) {
      axis->setRange(scale.min, scale.max);
      return;
    }
    bool found = false;
    QCPRange range;
    const SubsetData& d = data[static_cast<std::size_t>(i)];
    // Takes the range of whichever container the curve has; NaN gaps do not count, and `found`
    // stays false when no value exists.
    if (d.graph) range = d.graph->valueRange(found);
    if (d.curve) range = d.curve->valueRange(found);
    const auto include = [&](double y) {
      if (y == kNoValue || !std::isfinite(y)) return;
      if (!found) range = QCPRange(y, y);
      range.expand(y);
      found = true;
    };
    // The curve's horizontal and reference lines widen the range so that they stay inside the
    // plotting area.
    for (const HorizontalLine& line : horizontal) {
      if (line.axis == i) include(line.y);
    }
    for (const ReferenceLine& line : reference) {
      if (line.axis != i) continue;
      for (const double y : line.y)
        include(y);
    }
    // Worked numbers: values 10 to 20 get a 0.5 margin and show 9.5 to 20.5; a flat 5 becomes 4 to
    // 6 and then 3.9 to 6.1; no values at all give −0.05 to 1.05.
    if (!found) range = QCPRange(0, 1);
    if (range.size() <= 0) range = QCPRange(range.lower - 1, range.upper + 1);
    const double margin = range.size() * 0.05;
    axis->setRange(range.lower - margin, range.upper + margin);
  }

  void AddPlottable(int i, QCPAxis* x_axis, QCPAxis* y_axis, bool shadow) {
    const Subset& s = subsets[static_cast<std::size_t>(i)];
    const SubsetData& d = data[static_cast<std::size_t>(i)];
    // The curve's own drawing method, else the appearance's default.
    const auto method = static_cast<PlotMethod>(s.method ? static_cast<int>(*s.method)
                                                         : appearance.plotting_method);
    QPen pen(shadow ? appearance.shadow_color : SubsetColor(i));
    // Width 1, or 2 for thick lines, and a shadow 2 wider, so it shows around the curve.
    pen.setWidthF((s.line == LineType::kThick ? 2 : 1) + (shadow ? 2 : 0));
    const int style_index = appearance.viewing_style != 0 ? i : 0;
    // In monochrome styles the curve index, not the curve's own setting, picks the line type, so
    // the curves stay apart without colour.
    pen.setStyle(appearance.viewing_style != 0 ? PenStyleOf(static_cast<LineType>(style_index % 4))
                                               : PenStyleOf(s.line));
    QCPScatterStyle scatter(ShapeOf(s.point), pen.color(), 5);
    // Style 2 and the point methods need markers; a curve without a point type gets discs, or in
    // style 2 one shape per curve counted from the cross shape.
    if (appearance.viewing_style == 2 || method == PlotMethod::kPoints ||
        method == PlotMethod::kLinePoints) {
      if (scatter.shape() == QCPScatterStyle::ssNone) {
        scatter.setShape(appearance.viewing_style == 2 ? static_cast<QCPScatterStyle::ScatterShape>(
                                                             QCPScatterStyle::ssCross + i)
                                                       : QCPScatterStyle::ssDisc);
        scatter.setSize(method == PlotMethod::kPoints ? 3 : 5);
      }
    }
    const bool lines = method != PlotMethod::kPoints;
    QCPAbstractPlottable* plottable = nullptr;
    if (d.graph) {
      auto* graph = new QCPGraph(x_axis, y_axis);
      graph->setData(d.graph);
      graph->setLineStyle(!lines                         ? QCPGraph::lsNone
                          : method == PlotMethod::kSteps ? QCPGraph::lsStepLeft
                                                         : QCPGraph::lsLine);
      graph->setScatterStyle(shadow ? QCPScatterStyle() : scatter);
      graph->setAdaptiveSampling(true);
      plottable = graph;
    } else {
      auto* curve = new QCPCurve(x_axis, y_axis);
      curve->setData(d.curve);
      curve->setLineStyle(lines ? QCPCurve::lsLine : QCPCurve::lsNone);
      curve->setScatterStyle(shadow ? QCPScatterStyle() : scatter);
      plottable = curve;
    }
    // The shadow is half transparent and kept out of the legend; only the real curve gets the name
    // the legend shows.
    if (shadow) {
      QColor c = pen.color();
      c.setAlpha(110);
      pen.setColor(c);
      plottable->removeFromLegend();
    } else {
      plottable->setName(s.label);
    }
    plottable->setPen(pen);
    // Long windows draw fast enough only without antialiasing.
    plottable->setAntialiased(d.size < 20000);
  }

  QCPTextElement* Text(const QString& text, const QFont& font) {
    auto* element = new QCPTextElement(plot, text, font);
    element->setTextColor(appearance.text_color);
    return element;
  }

  // Each reference line is a dashed step line in its table colour, drawn on the curve's axis;
  // reference lines of hidden curves are not drawn.
  void AddReferenceLines(int i, QCPAxisRect* rect, QCPAxis* axis) {
    for (const ReferenceLine& line : reference) {
      if (line.axis != i || line.x.empty()) continue;
      const QColor color = AnnoColor(line.color_index);
      auto* graph = new QCPGraph(rect->axis(QCPAxis::atBottom), axis);
      QVector<QCPGraphData> points;
      const std::size_t n = std::min(line.x.size(), line.y.size());
      for (std::size_t k = 0; k < n; ++k)
        points.append(QCPGraphData(ToKey(line.x[k]), ToValue(line.y[k])));
      // False lets the container sort the points by time before drawing.
      graph->data()->set(points, false);
      graph->setLineStyle(QCPGraph::lsStepLeft);
      QPen pen(color);
      pen.setStyle(Qt::DashLine);
      graph->setPen(pen);
      graph->removeFromLegend();
      // The label needs both a text and at least one point to place it.
      if (line.text.isEmpty() || n == 0) continue;
      auto* text = new QCPItemText(plot);
      text->setClipAxisRect(rect);
      text->position->setAxes(rect->axis(QCPAxis::atBottom), axis);
      text->position->setAxisRect(rect);
      text->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
      text->position->setTypeY(QCPItemPosition::ptPlotCoords);
      // The label sits at the right edge at the last value, or the one before when the last point
      // has no value.
      const double value =
          ToValue(line.y[n - 1] == kNoValue && n > 1 ? line.y[n - 2] : line.y[n - 1]);
      text->position->setCoords(1, value);
      // Above its line, or below it when the line is in the upper half of the
      // axis, so that a line at the top (the tolerance band under automatic
      // scaling) keeps its text inside the plotting area.
      const auto place = [text, value](const QCPRange& range) {
        text->setPositionAlignment(Qt::AlignRight |
                                   (value > range.center() ? Qt::AlignTop : Qt::AlignBottom));
      };
      // Connected to the axis, so the label flips sides whenever the range changes: on 0 to 100, a
      // line at 80 lies above the centre of 50 and gets its text below it.
      QObject::connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), text, place);
      place(axis->range());
      text->setText(line.text);
      text->setFont(FontOf(appearance.label, BasePointSize() - 0.5));
      text->setColor(color);
    }
  }

  // The curve a Y axis belongs to (0 when none does).
  int SubsetOfAxis(const QCPAxis* axis) const {
    // Used for the zoom signal; an axis that belongs to no curve reports curve 0.
    for (int i = 0; i < kSubsetCount; ++i) {
      if (y_axes[static_cast<std::size_t>(i)] == axis) return i;
    }
    return 0;
  }

  QColor AnnoColor(int index) const {
    // Indices outside the table are clamped, so 7 uses the measure-bar colour and −1 the set-point
    // colour.
    return appearance
        .anno_colors[static_cast<std::size_t>(std::clamp(index, 0, kAnnoColorCount - 1))];
  }

  void Rebuild();
  // A vertical line across every band, its text at the top; the items made
  // go to `made` when given.
  void AddVerticalLine(const VerticalLine& line, std::vector<QCPAbstractItem*>* made);
  void AddAnnotations();
  // The measure bars, replaced without rebuilding the chart.
  void AddMeasureLines();
  void AddLegend(QCPLayoutGrid* layout, int row_of_plots, int row_count);
};

void ChartWidget::Impl::Rebuild() {
  // Read before the clear below deletes the axis rects, so a zoomed view can be restored
  // afterwards.
  const QCPRange old_x =
      rects.empty() ? QCPRange() : rects.front()->axis(QCPAxis::atBottom)->range();
  plot->clearPlottables();
  plot->clearItems();
  // clearItems has just deleted the measure items; the list is emptied so AddMeasureLines does not
  // remove them again.
  measure_items.clear();
  plot->plotLayout()->clear();
  // Removes the now empty rows and columns so the new layout starts at row 0.
  plot->plotLayout()->simplify();
  if (plot->legend) plot->legend->clearItems();
  rects.clear();
  y_axes.fill(nullptr);
  y_rects.fill(nullptr);

  const double base = BasePointSize();
  const QFont label_font = FontOf(appearance.label, base);
  QCPLayoutGrid* layout_grid = plot->plotLayout();
  int row = 0;
  if (!titles.main.isEmpty()) {
    layout_grid->addElement(row++, 0, Text(titles.main, FontOf(appearance.main_title, base + 4)));
  }
  if (!titles.sub.isEmpty()) {
    layout_grid->addElement(row++, 0, Text(titles.sub, FontOf(appearance.sub_title, base + 1)));
  }

  std::vector<int> visible;
  for (int i = 0; i < static_cast<int>(subsets.size()); ++i) {
    if (Shown(i)) visible.push_back(i);
  }
  // Stacked: one band per shown curve, and one empty band when none is shown; overlaid: one band
  // for all.
  const int band_count =
      layout == Layout::kStacked ? std::max<int>(1, static_cast<int>(visible.size())) : 1;
  // The margin group aligns the left and right edges of all bands, so one X pixel means the same
  // time in every band; XAt and the zoom handler rely on this.
  auto* margins = new QCPMarginGroup(plot);
  const int first_band_row = row;
  for (int b = 0; b < band_count; ++b) {
    auto* rect = new QCPAxisRect(plot, true);
    rect->setBackground(
        GradientBrush(appearance.graph_back_color, appearance.graph_gradient_style == 1));
    rect->setMarginGroup(QCP::msLeft | QCP::msRight, margins);
    // Drag and wheel zoom are off; zooming goes only through the selection rectangle handled in
    // the constructor.
    rect->setRangeDrag(Qt::Orientations());
    rect->setRangeZoom(Qt::Orientations());
    layout_grid->addElement(row++, 0, rect);
    rects.push_back(rect);
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QSharedPointer<QCPAxisTickerDateTime> ticker(new QCPAxisTickerDateTime);
    // UTC, matching ToKey, so the device times are shown as they were recorded.
    ticker->setDateTimeSpec(Qt::UTC);
    x->setTicker(ticker);
    // Only the lowest band shows time labels and the X title; the bands above share its axis
    // range.
    const bool last = b == band_count - 1;
    x->setTickLabels(last);
    if (last) x->setLabel(titles.x_axis);
    const bool grid_x = appearance.grid_line_control == 0 || appearance.grid_line_control == 2;
    const bool grid_y = appearance.grid_line_control == 0 || appearance.grid_line_control == 1;
    StyleAxis(x, grid_x, label_font);
    StyleAxis(rect->axis(QCPAxis::atLeft), grid_y, label_font);
    // The frame: the top and right axis lines without ticks.
    for (QCPAxis* frame : {rect->axis(QCPAxis::atTop), rect->axis(QCPAxis::atRight)}) {
      // The frame is drawn by the top and right axes; border type 2 draws it in the shadow colour
      // at double width.
      frame->setVisible(appearance.border_types != 0);
      frame->setTicks(false);
      frame->setTickLabels(false);
      QPen pen(appearance.border_types == 2 ? appearance.shadow_color
                                            : appearance.graph_fore_color);
      pen.setWidthF(appearance.border_types == 2 ? 2 : 1);
      frame->setBasePen(pen);
    }
    if (b > 0) {
      rect->setMinimumMargins(QMargins(0, 0, 0, 0));
      rect->setAutoMargins(QCP::msLeft | QCP::msRight | QCP::msBottom | QCP::msTop);
    }
    // Each band's X axis pushes its range to all the others, so a zoom or scroll in one band moves
    // every band.
    QObject::connect(x, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), q,
                     [this](const QCPRange& r) { SyncX(r); });
  }
  if (visible.empty()) rects.front()->axis(QCPAxis::atLeft)->setLabel(titles.y_axis);

  for (std::size_t v = 0; v < visible.size(); ++v) {
    const int i = visible[v];
    QCPAxisRect* rect = layout == Layout::kStacked ? rects[v] : rects.front();
    QCPAxis* axis = nullptr;
    // Overlaid with four curves: the first on the left axis, the second on the right axis, the
    // third on an extra left axis, the fourth on an extra right axis; stacked curves each use
    // their band's left axis.
    if (layout == Layout::kStacked || v == 0) {
      axis = rect->axis(QCPAxis::atLeft);
    } else if (v == 1) {
      axis = rect->axis(QCPAxis::atRight);
      axis->setTicks(true);
      axis->setTickLabels(true);
      axis->setVisible(true);
      StyleAxis(axis, false, label_font);
    } else {
      axis = rect->addAxis(v % 2 == 0 ? QCPAxis::atLeft : QCPAxis::atRight);
      StyleAxis(axis, false, label_font);
    }
    axis->setLabel(subsets[static_cast<std::size_t>(i)].label);
    if (layout == Layout::kOverlaid) {
      // When curves share a band, the axis takes the curve's colour so each scale can be matched
      // to its line.
      axis->setLabelColor(SubsetColor(i));
      axis->setTickLabelColor(SubsetColor(i));
    }
    y_axes[static_cast<std::size_t>(i)] = axis;
    y_rects[static_cast<std::size_t>(i)] = rect;
    // The shadow is added before the curve so it is drawn underneath it.
    if (appearance.data_shadows) AddPlottable(i, rect->axis(QCPAxis::atBottom), axis, true);
    AddPlottable(i, rect->axis(QCPAxis::atBottom), axis, false);
    AddReferenceLines(i, rect, axis);
    ApplyYScale(i);
  }

  if (!titles.bottom.isEmpty()) {
    // The bottom title is split at '|' into left, centre and right parts: "a" is centred alone,
    // "a|b" puts a left and b centred.
    QStringList parts = titles.bottom.split(u'|');
    if (parts.size() == 1) parts = QStringList{QString(), parts[0], QString()};
    while (parts.size() < 3)
      parts.append(QString());
    auto* footer = new QCPLayoutGrid;
    layout_grid->addElement(row++, 0, footer);
    const Qt::Alignment aligns[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    for (int c = 0; c < 3; ++c) {
      QCPTextElement* t = Text(parts[c], FontOf(appearance.sub_title, base));
      t->setTextFlags(static_cast<int>(aligns[c] | Qt::AlignVCenter));
      footer->addElement(0, c, t);
    }
  }
  AddLegend(layout_grid, first_band_row, row);
  // The bands share the height; titles, legend and footer take what they need.
  for (int r = 0; r < layout_grid->rowCount(); ++r) {
    bool band = false;
    for (int c = 0; c < layout_grid->columnCount(); ++c) {
      band = band || qobject_cast<QCPAxisRect*>(layout_grid->element(r, c)) != nullptr;
    }
    // Bands share the height equally; rows without an axis rect get a tiny factor so they take
    // only the room they need.
    layout_grid->setRowStretchFactor(r, band ? 1 : 0.001);
  }
  // A zoomed view keeps its old X range through the rebuild; otherwise the full range is shown.
  const QCPRange x_range = old_x.size() > 0 && zoomed ? old_x : FullXRange();
  SyncX(x_range);
  rects.front()->axis(QCPAxis::atBottom)->setRange(x_range);
  // Annotations need the Y axes recorded above, so they come after the curves.
  AddAnnotations();
  AddMeasureLines();
  plot->replot(QCustomPlot::rpQueuedReplot);
}

void ChartWidget::Impl::AddLegend(QCPLayoutGrid* layout_grid, int first_band_row, int end_row) {
  // Without curves there is nothing to list, so no legend is made.
  if (!appearance.show_legend || subsets.empty()) return;
  auto* legend = new QCPLegend;
  legend->setTextColor(appearance.text_color);
  legend->setFont(FontOf(appearance.label, BasePointSize()));
  legend->setBrush(Qt::NoBrush);
  legend->setBorderPen(Qt::NoPen);
  legend->setFillOrder(appearance.legend_style == 0 ? QCPLayoutGrid::foColumnsFirst
                                                    : QCPLayoutGrid::foRowsFirst);
  // Style 0 puts up to four entries in a row; style 1 gives each entry its own row.
  legend->setWrap(appearance.legend_style == 0 ? 4 : 1);
  const int location = appearance.legend_location;
  if (location == 0 || location == 1) {
    // Top inserts a row at the first band and pushes the bands down; bottom inserts it at
    // `end_row`, below the footer.
    const int at = location == 0 ? first_band_row : end_row;
    layout_grid->insertRow(at);
    layout_grid->addElement(at, 0, legend);
  } else {
    // Left or right of the bands: a column of its own.
    layout_grid->insertColumn(location == 2 ? 0 : layout_grid->columnCount());
    layout_grid->addElement(first_band_row, location == 2 ? 0 : layout_grid->columnCount() - 1,
                            legend);
  }
  legend->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  legend->setLayer(u"legend"_s);
  for (int p = 0; p < plot->plottableCount(); ++p) {
    QCPAbstractPlottable* plottable = plot->plottable(p);
    // Only named plottables are listed, so shadows, reference lines and curves without a label
    // stay out.
    if (!plottable->name().isEmpty())
      legend->addItem(new QCPPlottableLegendItem(legend, plottable));
  }
}

// `made` is null for lasting lines; measure bars pass their list so they can be replaced later.
void ChartWidget::Impl::AddVerticalLine(const VerticalLine& line,
                                        std::vector<QCPAbstractItem*>* made) {
  const auto keep = [made](QCPAbstractItem* item) {
    if (made) made->push_back(item);
  };
  QPen pen(AnnoColor(line.color_index));
  if (line.dashed) pen.setStyle(Qt::DashLine);
  for (QCPAxisRect* rect : rects) {
    auto* item = new QCPItemStraightLine(plot);
    item->setClipAxisRect(rect);
    for (QCPItemPosition* p : {item->point1, item->point2}) {
      p->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
      p->setAxisRect(rect);
      p->setTypeX(QCPItemPosition::ptPlotCoords);
      // X is a time, Y a fraction of the band, so the line spans the band's full height at any
      // scale.
      p->setTypeY(QCPItemPosition::ptAxisRectRatio);
    }
    // Y coordinates 0 and 1 are the bottom and top of the band.
    item->point1->setCoords(ToKey(line.x), 0);
    item->point2->setCoords(ToKey(line.x), 1);
    item->setPen(pen);
    keep(item);
  }
  if (line.text.isEmpty()) return;
  QCPAxisRect* rect = rects.front();
  auto* text = new QCPItemText(plot);
  text->setClipAxisRect(rect);
  text->position->setAxes(rect->axis(QCPAxis::atBottom), rect->axis(QCPAxis::atLeft));
  text->position->setAxisRect(rect);
  text->position->setTypeX(QCPItemPosition::ptPlotCoords);
  text->position->setTypeY(QCPItemPosition::ptAxisRectRatio);
  text->position->setCoords(ToKey(line.x), 0);
  text->setPositionAlignment(Qt::AlignTop | Qt::AlignLeft);
  text->setPadding(QMargins(2, 1, 2, 1));
  text->setText(line.text);
  text->setFont(FontOf(appearance.label, BasePointSize() - 0.5));
  text->setColor(AnnoColor(line.text_color_index));
  keep(text);
}

void ChartWidget::Impl::AddMeasureLines() {
  // Only the previous measure items are removed; curves, other lines and texts stay as they are.
  for (QCPAbstractItem* item : measure_items)
    plot->removeItem(item);
  measure_items.clear();
  for (const VerticalLine& line : measure)
    AddVerticalLine(line, &measure_items);
}

void ChartWidget::Impl::AddAnnotations() {
  const QFont font = FontOf(appearance.label, BasePointSize() - 0.5);
  for (const VerticalLine& line : vertical)
    AddVerticalLine(line, nullptr);
  for (const HorizontalLine& line : horizontal) {
    // Lines on an index outside 0–3, or on a hidden curve whose axis is null, are skipped.
    if (line.axis < 0 || line.axis >= kSubsetCount) continue;
    QCPAxis* axis = y_axes[static_cast<std::size_t>(line.axis)];
    QCPAxisRect* rect = y_rects[static_cast<std::size_t>(line.axis)];
    if (!axis) continue;
    const QColor color = AnnoColor(line.color_index);
    auto* item = new QCPItemStraightLine(plot);
    item->setClipAxisRect(rect);
    for (QCPItemPosition* p : {item->point1, item->point2}) {
      p->setAxes(rect->axis(QCPAxis::atBottom), axis);
      p->setAxisRect(rect);
      p->setTypeX(QCPItemPosition::ptAxisRectRatio);
      p->setTypeY(QCPItemPosition::ptPlotCoords);
    }
    // X fractions 0 and 1 stretch the line across the band's full width at any zoom, with its text
    // at the right end above it.
    item->point1->setCoords(0, line.y);
    item->point2->setCoords(1, line.y);
    QPen pen(color);
    pen.setStyle(Qt::DashLine);
    item->setPen(pen);
    if (!line.text.isEmpty()) {
      auto* text = new QCPItemText(plot);
      text->setClipAxisRect(rect);
      text->position->setAxes(rect->axis(QCPAxis::atBottom), axis);
      text->position->setAxisRect(rect);
      text->position->setTypeX(QCPItemPosition::ptAxisRectRatio);
      text->position->setTypeY(QCPItemPosition::ptPlotCoords);
      text->position->setCoords(1, line.y);
      text->setPositionAlignment(Qt::AlignBottom | Qt::AlignRight);
      text->setText(line.text);
      text->setFont(font);
      text->setColor(color);
    }
  }
  // The message is centred in the first band, over whatever data it has.
  if (!message.isEmpty() && !rects.empty()) {
    auto* text = new QCPItemText(plot);
    text->setClipAxisRect(rects.front());
    text->position->setType(QCPItemPosition::ptAxisRectRatio);
    text->position->setAxisRect(rects.front());
    text->position->setCoords(0.5, 0.5);
    text->setText(message);
    text->setFont(FontOf(appearance.label, BasePointSize() + 3));
    text->setColor(appearance.text_color);
  }
}

ChartWidget::ChartWidget(QWidget* parent) : QWidget(parent), d_(std::make_unique<Impl>()) {
  d_->q = this;
  auto* plot = new QCustomPlot(this);
  d_->plot = plot;
  plot->setObjectName(u"ChartPlot"_s);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(plot);
  plot->setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(plot);
  plot->setContextMenuPolicy(Qt::CustomContextMenu);
  // With a custom selection mode QCustomPlot draws the rectangle, but only the accepted handler
  // below changes the view.
  plot->setSelectionRectMode(QCP::srmCustom);
  // Drawing without antialiasing while dragging keeps long windows responsive.
  plot->setNoAntialiasingOnDrag(true);
  plot->setPlottingHint(QCP::phCacheLabels, true);
  // Lets eventFilter report key presses on the plot.
  plot->installEventFilter(this);
  connect(plot, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& pos) { Q_EMIT ContextMenuRequested(d_->plot->mapToGlobal(pos)); });
  connect(plot, &QCustomPlot::mousePress, this, [this](QMouseEvent* event) {
    // Only a left press can become a click; its position also picks the band a selection zoom acts
    // on.
    d_->pressed = event->button() == Qt::LeftButton;
    d_->press_position = event->pos();
  });
  connect(plot, &QCustomPlot::mouseRelease, this, [this](QMouseEvent* event) {
    if (!d_->pressed || event->button() != Qt::LeftButton) return;
    d_->pressed = false;
    // Moving more than the slack is a drag, not a click.
    if ((event->pos() - d_->press_position).manhattanLength() > kClickSlackPx) return;
    // Clicks outside the band's horizontal span yield no time, and Clicked is emitted only when
    // the point is inside some band.
    if (const auto x = XAt(event->position().x())) {
      for (QCPAxisRect* rect : d_->rects) {
        if (rect->rect().contains(event->pos())) {
          Q_EMIT Clicked(*x, event->position());
          break;
        }
      }
    }
  });
  connect(plot, &QCustomPlot::mouseMove, this, [this](QMouseEvent* event) {
    if (const auto x = XAt(event->position().x())) {
      Q_EMIT MouseMoved(*x, event->buttons(), event->modifiers());
    }
  });
  connect(plot, &QCustomPlot::axisClick, this,
          [this](QCPAxis* axis, QCPAxis::SelectablePart part, QMouseEvent*) {
            if (part != QCPAxis::spAxisLabel && part != QCPAxis::spTickLabels) return;
            for (int i = 0; i < kSubsetCount; ++i) {
              if (d_->y_axes[static_cast<std::size_t>(i)] == axis) Q_EMIT YAxisLabelClicked(i);
            }
          });
  connect(plot->selectionRect(), &QCPSelectionRect::accepted, this,
          [this](const QRect& rect, QMouseEvent*) {
            // Too narrow a rectangle is taken as a click, not a zoom.
            if (rect.width() < kClickSlackPx) return;
            int band = 0;
            for (std::size_t b = 0; b < d_->rects.size(); ++b) {
              // The band under the press position; when the press was outside all bands, the first
              // band is used.
              if (d_->rects[b]->rect().contains(d_->press_position)) band = static_cast<int>(b);
            }
            QCPAxisRect* axis_rect = d_->rects[static_cast<std::size_t>(band)];
            QCPAxis* x = axis_rect->axis(QCPAxis::atBottom);
            QCPAxis* y = axis_rect->axis(QCPAxis::atLeft);
            const double x1 = x->pixelToCoord(rect.left());
            const double x2 = x->pixelToCoord(rect.right());
            const bool box = d_->zoom_style == ZoomStyle::kBox;
            double y1 = y->range().lower;
            double y2 = y->range().upper;
            // A box zoom also sets the band's left Y axis if the rectangle is at least 4 px tall;
            // otherwise the signal reports that axis's unchanged range.
            if (box && rect.height() >= kClickSlackPx) {
              y1 = y->pixelToCoord(rect.bottom());
              y2 = y->pixelToCoord(rect.top());
              y->setRange(y1, y2);
            }
            d_->zoomed = true;
            // Setting one band's X range reaches every band through SyncX.
            x->setRange(std::min(x1, x2), std::max(x1, x2));
            d_->plot->replot(QCustomPlot::rpQueuedReplot);
            // Times go out as date values, lowest first.
            Q_EMIT ZoomFinished(ToDate(std::min(x1, x2)), ToDate(std::max(x1, x2)), y1, y2, box,
                                d_->SubsetOfAxis(y));
          });
  d_->Rebuild();
}

ChartWidget::~ChartWidget() = default;

bool ChartWidget::eventFilter(QObject* watched, QEvent* event) {
  if (watched == d_->plot && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The key is only reported, not consumed: the event still goes on to the plot.
    Q_EMIT KeyPressed(key->key(), key->modifiers());
  }
  return QWidget::eventFilter(watched, event);
}

// Clears the data and every line and message but keeps appearance, layout, shown curves, axis
// scales and zoom style.
void ChartWidget::Reset(const Titles& titles) {
  d_->titles = titles;
  d_->subsets.clear();
  d_->data.clear();
  d_->vertical.clear();
  d_->measure.clear();
  d_->horizontal.clear();
  d_->reference.clear();
  d_->message.clear();
  d_->time_range = QCPRange(0, 0);
  d_->zoomed = false;
  d_->Rebuild();
}

void ChartWidget::SetTitles(const Titles& titles) {
  d_->titles = titles;
  d_->Rebuild();
}

const Titles& ChartWidget::titles() const {
  return d_->titles;
}

void ChartWidget::SetSubsets(std::vector<Subset> subsets) {
  d_->data.clear();
  for (Subset& s : subsets) {
    d_->data.push_back(Convert(s));
    // The raw points are dropped once converted; the converted copies in `data` are what gets
    // drawn.
    s.x = {};
    s.y = {};
  }
  d_->subsets = std::move(subsets);
  d_->zoomed = false;
  d_->Rebuild();
}

int ChartWidget::SubsetCount() const {
  return static_cast<int>(d_->subsets.size());
}

QString ChartWidget::SubsetLabel(int subset) const {
  if (subset < 0 || subset >= SubsetCount()) return {};
  return d_->subsets[static_cast<std::size_t>(subset)].label;
}

// The largest point count of any curve, counting those with no value.
std::size_t ChartWidget::PointsPerSubset() const {
  std::size_t most = 0;
  for (const SubsetData& d : d_->data)
    most = std::max(most, d.size);
  return most;
}

void ChartWidget::SetShownSubsets(const std::vector<bool>& shown) {
  // An unchanged set returns early and does not rebuild.
  if (shown == d_->shown) return;
  d_->shown = shown;
  d_->Rebuild();
}

void ChartWidget::SetLayout(Layout layout) {
  if (layout == d_->layout) return;
  d_->layout = layout;
  d_->Rebuild();
}

Layout ChartWidget::layout() const {
  return d_->layout;
}

void ChartWidget::SetAxisScale(int subset, const AxisScale& scale) {
  // Stored for curves 0–3 even when the curve is hidden; it takes effect when the curve is drawn
  // next.
  if (subset < 0 || subset >= kSubsetCount) return;
  d_->scales[static_cast<std::size_t>(subset)] = scale;
  d_->ApplyYScale(subset);
  d_->plot->replot(QCustomPlot::rpQueuedReplot);
}

std::pair<double, double> ChartWidget::YRange(int subset) const {
  if (subset < 0 || subset >= kSubsetCount) return {0, 0};
  const QCPAxis* axis = d_->y_axes[static_cast<std::size_t>(subset)];
  if (!axis) return {0, 0};
  return {axis->range().lower, axis->range().upper};
}

AxisScale ChartWidget::axis_scale(int subset) const {
  if (subset < 0 || subset >= kSubsetCount) return {};
  return d_->scales[static_cast<std::size_t>(subset)];
}

void ChartWidget::SetVerticalLines(std::vector<VerticalLine> lines) {
  d_->vertical = std::move(lines);
  d_->Rebuild();
}

void ChartWidget::SetHorizontalLines(std::vector<HorizontalLine> lines) {
  d_->horizontal = std::move(lines);
  d_->Rebuild();
}

void ChartWidget::SetReferenceLines(std::vector<ReferenceLine> lines) {
  d_->reference = std::move(lines);
  d_->Rebuild();
}

const std::vector<VerticalLine>& ChartWidget::vertical_lines() const {
  return d_->vertical;
}

// Only the measure items are replaced; the rest of the chart is not rebuilt.
void ChartWidget::SetMeasureLines(std::vector<VerticalLine> lines) {
  d_->measure = std::move(lines);
  d_->AddMeasureLines();
  d_->plot->replot(QCustomPlot::rpQueuedReplot);
}

const std::vector<VerticalLine>& ChartWidget::measure_lines() const {
  return d_->measure;
}

void ChartWidget::SetTimeRange(double from, double to) {
  // A range whose end is not after its start clears the time range.
  d_->time_range = to > from ? QCPRange(ToKey(from), ToKey(to)) : QCPRange(0, 0);
  // A zoomed view stays as it is; the new range shows after UndoZoom.
  if (!d_->zoomed) d_->SyncX(d_->FullXRange());
  d_->plot->replot(QCustomPlot::rpQueuedReplot);
}

void ChartWidget::SetDateFormat(const QString& format) {
  d_->date_format = format;
  // The format is applied only to the existing ticker; the next rebuild takes it from
  // `date_format`.
  if (!d_->rects.empty()) d_->UpdateTimeFormat(d_->rects.front()->axis(QCPAxis::atBottom)->range());
}

void ChartWidget::SetMessage(const QString& text) {
  d_->message = text;
  d_->Rebuild();
}

void ChartWidget::SetAppearance(const Appearance& appearance) {
  d_->appearance = appearance;
  QBrush desk = GradientBrush(appearance.desk_color, appearance.desk_gradient_style == 1);
  d_->plot->setBackground(desk);
  // The picture replaces the desk brush only when it loads; a missing or unreadable file leaves
  // the plain or gradient desk.
  if (appearance.bitmap_gradient_mode && !appearance.desk_bmp_filename.isEmpty()) {
    const QPixmap picture(appearance.desk_bmp_filename);
    if (!picture.isNull()) {
      // Style 1 tiles the picture through a brush; any other style stretches it over the whole
      // plot, ignoring its aspect ratio.
      if (appearance.desk_bmp_style == 1) {
        d_->plot->setBackground(QBrush(picture));
      } else {
        d_->plot->setBackground(picture, true, Qt::IgnoreAspectRatio);
      }
    }
  }
  d_->Rebuild();
}

const Appearance& ChartWidget::appearance() const {
  return d_->appearance;
}

void ChartWidget::SetZoomStyle(ZoomStyle style) {
  d_->zoom_style = style;
}

ZoomStyle ChartWidget::zoom_style() const {
  return d_->zoom_style;
}

void ChartWidget::SetZoomRange(double x_min, double x_max,
                               std::optional<std::pair<double, double>> y, int subset) {
  // Ignored before the first layout or when the X range is empty or reversed.
  if (d_->rects.empty() || !(x_max > x_min)) return;
  d_->zoomed = true;
  // The value axes as scaled, then the zoomed one.
  for (int i = 0; i < kSubsetCount; ++i)
    d_->ApplyYScale(i);
  // Only the given curve's axis takes the Y range, and only when that curve is shown.
  QCPAxis* axis =
      subset >= 0 && subset < kSubsetCount ? d_->y_axes[static_cast<std::size_t>(subset)] : nullptr;
  if (y && axis) axis->setRange(y->first, y->second);
  d_->rects.front()->axis(QCPAxis::atBottom)->setRange(ToKey(x_min), ToKey(x_max));
  d_->plot->replot(QCustomPlot::rpQueuedReplot);
}

void ChartWidget::UndoZoom() {
  // Back to the full range, and every axis to its set or automatic scale.
  d_->zoomed = false;
  d_->SyncX(d_->FullXRange());
  for (int i = 0; i < kSubsetCount; ++i)
    d_->ApplyYScale(i);
  d_->plot->replot(QCustomPlot::rpQueuedReplot);
  Q_EMIT ZoomUndone();
}

bool ChartWidget::zoomed() const {
  return d_->zoomed;
}

std::pair<double, double> ChartWidget::XRange() const {
  const QCPRange r = d_->rects.front()->axis(QCPAxis::atBottom)->range();
  return {ToDate(r.lower), ToDate(r.upper)};
}

QRectF ChartWidget::PlotArea() const {
  // The first band's rectangle in this widget's coordinates rather than the plot's.
  return QRectF(d_->rects.front()->rect()).translated(d_->plot->pos());
}

std::optional<double> ChartWidget::XAt(double widget_x) const {
  const QCPAxisRect* rect = d_->rects.front();
  const double x = widget_x - d_->plot->pos().x();
  // The bands share left and right edges, so the first band serves for all of them.
  if (x < rect->left() || x > rect->right()) return std::nullopt;
  return ToDate(rect->axis(QCPAxis::atBottom)->pixelToCoord(x));
}

QImage ChartWidget::Render(int width, int height) const {
  // Fonts grow with the picture unless fixed fonts are chosen: the picture
  // is drawn at the on-screen size and scaled.
  double scale = 1;
  // Worked example: a plot 700 px wide exported at 1400 × 700 gives scale 2; it is drawn at 700 ×
  // 350 and scaled, so fonts double. A hidden or narrower plot keeps scale 1.
  if (!d_->appearance.fixed_fonts && d_->plot->width() > 100 && isVisible()) {
    scale = static_cast<double>(width) / d_->plot->width();
  }
  const int w = static_cast<int>(std::lround(width / scale));
  const int h = static_cast<int>(std::lround(height / scale));
  return d_->plot->toPixmap(w, h, scale).toImage();
}

bool ChartWidget::SaveTo(const QString& path, int width, int height, QString* error) const {
  // A size of 0 or less means the on-screen size, at least 200 × 150.
  const int w = width > 0 ? width : std::max(d_->plot->width(), 200);
  const int h = height > 0 ? height : std::max(d_->plot->height(), 150);
  const QString suffix = QFileInfo(path).suffix().toLower();
  bool ok = false;
  // The suffix alone chooses the format; the export dialog adds one when it is missing.
  if (suffix == u"pdf") {
    ok = d_->plot->savePdf(path, w, h);
  } else if (suffix == u"svg") {
    QSvgGenerator svg;
    svg.setFileName(path);
    svg.setSize(QSize(w, h));
    svg.setViewBox(QRect(0, 0, w, h));
    QCPPainter painter;
    ok = painter.begin(&svg);
    if (ok) {
      d_->plot->toPainter(&painter, w, h);
      ok = painter.end();
    }
  } else if (suffix == u"png" || suffix == u"jpg" || suffix == u"jpeg" || suffix == u"bmp") {
    const QImage image = Render(w, h);
    // PNG uses the default compression, the other bitmap formats quality 92.
    ok = !image.isNull() && image.save(path, nullptr, suffix == u"png" ? -1 : 92);
  } else {
    if (error) *error = path + u": unknown picture format (png, jpg, bmp, pdf, svg)"_s;
    return false;
  }
  if (!ok && error) *error = path + u": cannot be written"_s;
  return ok;
}

void ChartWidget::CopyToClipboard(ClipFormat format) const {
  const int w = kClipboardWidth;
  // Same aspect ratio as on screen: a 700 × 400 plot gives 1400 × 800; the max(1, …) calls keep a
  // zero-sized plot from dividing by zero.
  const int h = std::max(
      1, static_cast<int>(std::lround(static_cast<double>(w) * std::max(1, d_->plot->height()) /
                                      std::max(1, d_->plot->width()))));
  auto* mime = new QMimeData;
  const QImage image = Render(w, h);
  if (format == ClipFormat::kJpeg) {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 92);
    mime->setData(u"image/jpeg"_s, jpeg);
  } else if (format == ClipFormat::kVector) {
    QByteArray svg_bytes;
    QBuffer buffer(&svg_bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(QSize(w, h));
    svg.setViewBox(QRect(0, 0, w, h));
    QCPPainter painter(&svg);
    d_->plot->toPainter(&painter, w, h);
    painter.end();
    mime->setData(u"image/svg+xml"_s, svg_bytes);
  }
  // Every format also carries the bitmap, for programs that take no other.
  mime->setImageData(image);
  // The clipboard takes ownership of the MIME data.
  QApplication::clipboard()->setMimeData(mime);
}

void ChartWidget::ShowCustomizeDialog(bool english) {
  CustomizeDialog dialog(d_->appearance, english, this);
  // Every OK or Apply is applied to the chart at once and announced, even while the modal dialog
  // is still open.
  connect(&dialog, &CustomizeDialog::Applied, this, [this](const Appearance& a) {
    SetAppearance(a);
    Q_EMIT AppearanceChanged();
  });
  dialog.exec();
}

void ChartWidget::ShowAxisScaleDialog(bool english) {
  AxisScaleDialog dialog(*this, english, this);
  dialog.exec();
}

void ChartWidget::ShowExportDialog(bool english) {
  ExportDialog dialog(*this, english, this);
  dialog.exec();
}

void ChartWidget::ShowPrintDialog(bool english) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setPageOrientation(QPageLayout::Landscape);
  QPrintDialog dialog(&printer, this);
  dialog.setWindowTitle(english ? u"Print Chart"_s : u"Chart drucken"_s);
  if (dialog.exec() != QDialog::Accepted) return;
  // The chart at its on-screen size, scaled to fill the page's width.
  const QSize size = d_->plot->size().isEmpty() ? QSize(1000, 600) : d_->plot->size();
  QCPPainter painter(&printer);
  const QRectF page = printer.pageLayout().paintRectPixels(printer.resolution());
  // Scaled to fit the page both ways, keeping its shape: a 1000 × 600 chart on a 10000 × 7000 px
  // page is scaled by 10.
  const double scale = std::min(page.width() / size.width(), page.height() / size.height());
  painter.scale(scale, scale);
  d_->plot->toPainter(&painter, size.width(), size.height());
}

void ChartWidget::ReplotNow() {
  // Draws at once, unlike the queued replots elsewhere, for callers that need the picture before
  // control returns.
  d_->plot->replot(QCustomPlot::rpImmediateRefresh);
}

}  // namespace kardo::viewer::chart
