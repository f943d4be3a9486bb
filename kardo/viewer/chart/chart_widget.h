#pragma once
// The chart component: up to four curves (subsets) over a common time axis,
// each with its own Y axis, drawn in bands stacked one above the other or
// overlaid in one plotting area; vertical lines with text and horizontal
// reference lines; zoom with the mouse; its own customisation, export and
// print dialogs; the clipboard copy. The viewer talks to the chart only
// through this class. X values are date values (days since 1899-12-30 with
// the time of day as fraction); a Y value of -99999 means no value and
// breaks the line.

#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

#include "kardo/viewer/chart/appearance.h"

namespace kardo::viewer::chart {

inline constexpr double kNoValue = -99999.0;

enum class LineType { kSolid = 0, kDash, kDot, kDashDot, kThick };
enum class PointType { kNone = 0, kDot, kCircle, kSquare, kCross, kTriangle };
enum class Layout { kStacked, kOverlaid };
enum class ZoomStyle { kXOnly, kBox };
// Picture formats of the clipboard copy: bitmap, JPEG, or vector (SVG).
enum class ClipFormat { kBitmap = 0, kJpeg = 1, kVector = 2 };

struct Subset {
  QString label;                // e.g. "U [V]"; also the title of its Y axis
  std::optional<QColor> color;  // none: the appearance's subset colour
  LineType line = LineType::kSolid;
  PointType point = PointType::kNone;
  std::optional<PlotMethod> method;  // none: the appearance's plotting method
  std::vector<double> x;
  std::vector<double> y;
};

struct AxisScale {
  bool manual = false;
  double min = 0;
  double max = 0;
};

// Annotation colours are indices into the appearance's colour table.
struct VerticalLine {
  double x = 0;
  QString text;  // shown at the top of the line
  int color_index = 4;
  int text_color_index = 4;
  bool dashed = false;
};
struct HorizontalLine {
  int axis = 0;  // the subset whose axis carries the line
  double y = 0;
  QString text;
  int color_index = 0;
};

// A stepped line on the axis of a subset: the set point and the limits of
// its tolerance band, which may change inside the window.
struct ReferenceLine {
  int axis = 0;
  std::vector<double> x;
  std::vector<double> y;  // kNoValue breaks the line
  QString text;           // at the line's right end
  int color_index = 0;
};

struct Titles {
  QString main;
  QString sub;
  QString bottom;  // "left|centre|right"; a text without "|" is centred
  QString x_axis;
  QString y_axis;  // shown while there is no curve
};

class ChartWidget : public QWidget {
  Q_OBJECT

 public:
  explicit ChartWidget(QWidget* parent = nullptr);
  ~ChartWidget() override;

  // Removes every subset and annotation and sets the titles.
  void Reset(const Titles& titles);
  void SetTitles(const Titles& titles);
  const Titles& titles() const;
  // Replaces the curves. Data are handed over, not copied.
  void SetSubsets(std::vector<Subset> subsets);
  int SubsetCount() const;
  QString SubsetLabel(int subset) const;
  // Points of the largest subset.
  std::size_t PointsPerSubset() const;
  // Which subsets are drawn; an empty list or all false draws all of them.
  void SetShownSubsets(const std::vector<bool>& shown);
  void SetLayout(Layout layout);
  Layout layout() const;
  void SetAxisScale(int subset, const AxisScale& scale);
  AxisScale axis_scale(int subset) const;
  // The value range the axis of `subset` shows now.
  std::pair<double, double> YRange(int subset) const;
  void SetVerticalLines(std::vector<VerticalLine> lines);
  void SetHorizontalLines(std::vector<HorizontalLine> lines);
  void SetReferenceLines(std::vector<ReferenceLine> lines);
  const std::vector<VerticalLine>& vertical_lines() const;
  // The measure bars: vertical lines of their own, which change often and
  // are redrawn without rebuilding the curves.
  void SetMeasureLines(std::vector<VerticalLine> lines);
  const std::vector<VerticalLine>& measure_lines() const;
  // The time range the chart shows when not zoomed; without one (or after
  // Reset) the range of the data.
  void SetTimeRange(double from, double to);
  // Date format of the time axis (Qt letters, e.g. "dd.MM.yy").
  void SetDateFormat(const QString& format);
  // A message over the empty plotting area ("" removes it).
  void SetMessage(const QString& text);

  void SetAppearance(const Appearance& appearance);
  const Appearance& appearance() const;

  // Zoom with the mouse: along the time axis only, or a box in both
  // directions. The current zoom range and whether the chart is zoomed.
  void SetZoomStyle(ZoomStyle style);
  ZoomStyle zoom_style() const;
  // Shows the time range x_min..x_max zoomed; with `y` the value axis of
  // curve `subset` shows that range, the other axes their scaling.
  void SetZoomRange(double x_min, double x_max, std::optional<std::pair<double, double>> y = {},
                    int subset = 0);
  void UndoZoom();
  bool zoomed() const;
  // The time range shown, as date values.
  std::pair<double, double> XRange() const;
  // The plotting area in widget coordinates (the first band when stacked).
  QRectF PlotArea() const;
  // The date value under a widget x position, if it lies over the plot.
  std::optional<double> XAt(double widget_x) const;

  // Output.
  QImage Render(int width, int height) const;
  // Saves by the file's extension: png, jpg/jpeg, bmp, pdf, svg. Without a
  // size the on-screen size is used. `error` gets the reason on failure.
  bool SaveTo(const QString& path, int width, int height, QString* error) const;
  // Copies a picture 1400 wide, in the on-screen proportion.
  void CopyToClipboard(ClipFormat format) const;
  void ShowCustomizeDialog(bool english);
  // The scaling of the value axes (automatic, or minimum and maximum).
  void ShowAxisScaleDialog(bool english);
  void ShowExportDialog(bool english);
  void ShowPrintDialog(bool english);

  // Redraws now; otherwise redraws are queued and merged.
  void ReplotNow();

 Q_SIGNALS:
  // A click (press and release at one place) inside the plotting area.
  void Clicked(double x_date, QPointF position);
  void MouseMoved(double x_date, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers);
  // A zoom with the mouse: the new time range, the value range of the axis
  // of curve `subset` (changed only by a box zoom).
  void ZoomFinished(double x_min, double x_max, double y_min, double y_max, bool box, int subset);
  void ZoomUndone();
  void KeyPressed(int key, Qt::KeyboardModifiers modifiers);
  void YAxisLabelClicked(int axis);
  void ContextMenuRequested(QPoint global_position);
  // The appearance was changed in the customisation dialog.
  void AppearanceChanged();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
};

}  // namespace kardo::viewer::chart
