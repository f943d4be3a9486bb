// The chart component on the offscreen platform: skin settings in and out of
// the store, pictures in every format, the clipboard copy's size, and the
// zoom and click events a user's mouse produces.

#include "kardo/viewer/chart/chart_widget.h"

#include <gtest/gtest.h>

#include <qcustomplot.h>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFile>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "foundation/settings_store.h"
#include "kardo/viewer/chart/chart_dialogs.h"

namespace kardo::viewer::chart {
namespace {

using namespace Qt::StringLiterals;

constexpr double kDay = 45000;  // a date value in 2023

// Builds three labelled curves of 500 points each, one minute (1/1440 of a day) apart, with a
// missing value at i = 250; for example, curve 1 at i = 20 has 100 + 10 + 3 = 113.
std::vector<Subset> ThreeCurves() {
  std::vector<Subset> subsets(3);
  const char* labels[] = {"U [V]", "I [A]", "PHI [°]"};
  for (int s = 0; s < 3; ++s) {
    subsets[s].label = QString::fromUtf8(labels[s]);
    for (int i = 0; i < 500; ++i) {
      subsets[s].x.push_back(kDay + i / 1440.0);
      // i % 17 keeps every value within 16 above the curve's base of 100, 110 or 120.
      subsets[s].y.push_back(i == 250 ? kNoValue : 100 + s * 10 + (i % 17));
    }
  }
  // The box shape steps back in time: it must still be drawn.
  subsets[2].x = {kDay, kDay + 0.1, kDay + 0.1, kDay, kDay, kDay, kDay + 0.1, kDay + 0.1};
  subsets[2].y = {5, 5, 1, 1, 5, 3, 3, kNoValue};
  return subsets;
}

TEST(Appearance, EntriesRoundTripAndBadValuesAreIgnored) {
  Appearance a;
  a.viewing_style = 2;
  a.show_legend = false;
  a.desk_color = QColor(0x12, 0x34, 0x56);
  a.label.italic = true;
  a.anno_colors[4] = Qt::cyan;
  // Boolean entries come out as "0" and "-1" and colors as "#rrggbb", as the checks below show.
  const SettingEntries entries = ToEntries(a);
  EXPECT_EQ(FromEntries(entries), a);
  EXPECT_TRUE(entries.contains({u"ShowLegend"_s, u"0"_s}));
  EXPECT_TRUE(entries.contains({u"DeskColor"_s, u"#123456"_s}));
  EXPECT_TRUE(entries.contains({u"LabelItalic"_s, u"-1"_s}));

  // The second argument is the base: a value outside the accepted range, a color that cannot be
  // parsed and an unknown key each leave it as it was, so the result equals a.
  const Appearance bad = FromEntries(
      {{u"ViewingStyle"_s, u"7"_s}, {u"DeskColor"_s, u"green-ish"_s}, {u"Whatever"_s, u"1"_s}}, a);
  EXPECT_EQ(bad, a);
}

TEST(Appearance, SkinSlotsComeFromTheStoreOrTheShippedDefaults) {
  QTemporaryDir dir;
  foundation::SettingsStore store(dir.path());
  // The macro and the file name are adjacent string literals, joined at compile time into one
  // path.
  const QString defaults = QStringLiteral(MEVANA_DATA_DIR "/Kardo-DefaultSettings.ini");
  // Slot 1 of the shipped file is the dark skin.
  const Appearance dark = LoadSkin(store, 1, defaults);
  EXPECT_EQ(dark.graph_back_color, QColor(Qt::black));
  Appearance mine = dark;
  mine.font_size = 2;
  // Once a slot is stored, the next load takes it from the store instead of the shipped file.
  ASSERT_TRUE(StoreSkin(store, 1, mine));
  EXPECT_EQ(LoadSkin(store, 1, defaults), mine);
  // Slot 1 is kept under the key group "Settings1" of the "Kardo" section.
  EXPECT_EQ(store.Read(u"Kardo"_s, u"Settings1"_s, u"FontSize"_s), u"2"_s);
  // Without a default file an unstored slot has the built-in look.
  EXPECT_EQ(LoadSkin(store, 5, {}), Appearance{});
}

class ChartFixture : public ::testing::Test {
 protected:
  ChartFixture() {
    // This 900 by 600 size sets the proportion the clipboard copy must keep.
    chart_.resize(900, 600);
    chart_.Reset({u"Station 5"_s, u"sub"_s, u"left|middle|right"_s, {}, {}});
    chart_.SetSubsets(ThreeCurves());
    chart_.SetVerticalLines({{kDay + 0.05, u"|t1"_s, 2, false}});
    chart_.SetHorizontalLines({{0, 105, u"Setpoint"_s, 0}});
    // The widget is shown and exposed and then replotted, so later tests have real geometry before
    // they read pixel positions.
    chart_.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&chart_));
    chart_.ReplotNow();
  }
  ChartWidget chart_;
  QTemporaryDir dir_;
};

TEST_F(ChartFixture, SavesEveryFormatInBothLayouts) {
  for (const Layout layout : {Layout::kStacked, Layout::kOverlaid}) {
    chart_.SetLayout(layout);
    for (const char* suffix : {"png", "jpg", "bmp", "pdf", "svg"}) {
      // File names carry the layout number, so the files of the two layouts do not overwrite each
      // other.
      const QString path =
          dir_.filePath(u"c%1."_s.arg(static_cast<int>(layout)) + QLatin1StringView(suffix));
      QString error;
      ASSERT_TRUE(chart_.SaveTo(path, 800, 500, &error)) << qPrintable(error);
      QFile file(path);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      // A minimum size check, per suffix, that something was written into each file.
      EXPECT_GT(file.size(), 1000) << suffix;
    }
  }
  QString error;
  // An unknown suffix fails, and the error text names the file.
  EXPECT_FALSE(chart_.SaveTo(dir_.filePath(u"c.xyz"_s), 0, 0, &error));
  EXPECT_TRUE(error.contains(u"c.xyz"_s));
  const QImage image = chart_.Render(640, 400);
  EXPECT_EQ(image.size(), QSize(640, 400));
}

TEST_F(ChartFixture, ClipboardCopyIs1400WideInTheScreenProportion) {
  chart_.CopyToClipboard(ClipFormat::kJpeg);
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  ASSERT_NE(mime, nullptr);
  EXPECT_TRUE(mime->hasFormat(u"image/jpeg"_s));
  const QImage image = qvariant_cast<QImage>(mime->imageData());
  EXPECT_EQ(image.width(), 1400);
  // 1400 * 600 / 900 is about 933.3; three pixels of slack allow for rounding.
  EXPECT_NEAR(image.height(), 1400.0 * 600 / 900, 3);
  // A vector copy is offered as SVG.
  chart_.CopyToClipboard(ClipFormat::kVector);
  EXPECT_TRUE(QApplication::clipboard()->mimeData()->hasFormat(u"image/svg+xml"_s));
}

TEST_F(ChartFixture, MouseGivesClicksZoomsAndUndoneZooms) {
  QSignalSpy clicks(&chart_, &ChartWidget::Clicked);
  QSignalSpy zooms(&chart_, &ChartWidget::ZoomFinished);
  QSignalSpy undone(&chart_, &ChartWidget::ZoomUndone);
  QWidget* plot = chart_.findChild<QWidget*>(u"ChartPlot"_s);
  ASSERT_NE(plot, nullptr);
  const QRectF area = chart_.PlotArea();
  const QPoint a = area.topLeft().toPoint() + QPoint(40, 30);
  const QPoint b = a + QPoint(200, 20);

  QTest::mouseClick(plot, Qt::LeftButton, {}, a);
  ASSERT_EQ(clicks.size(), 1);
  const double clicked = clicks[0][0].toDouble();
  // The click reports the x value under that pixel, in the same day units as the data.
  EXPECT_NEAR(clicked, *chart_.XAt(a.x()), 1e-9);

  const auto [before_min, before_max] = chart_.XRange();
  QTest::mousePress(plot, Qt::LeftButton, {}, a);
  // Built by hand so that it reports the left button as held between press and release, which
  // makes the three events one drag.
  QMouseEvent move(QEvent::MouseMove, b, plot->mapToGlobal(b), Qt::NoButton, Qt::LeftButton, {});
  QApplication::sendEvent(plot, &move);
  QTest::mouseRelease(plot, Qt::LeftButton, {}, b);
  ASSERT_EQ(zooms.size(), 1);
  EXPECT_TRUE(chart_.zoomed());
  const auto [min, max] = chart_.XRange();
  // A 200-pixel drag inside the plot narrows the x range from both sides.
  EXPECT_GT(min, before_min);
  EXPECT_LT(max, before_max);
  // The signal's first argument is the new x minimum.
  EXPECT_NEAR(zooms[0][0].toDouble(), min, 1e-9);

  chart_.UndoZoom();
  EXPECT_EQ(undone.size(), 1);
  EXPECT_FALSE(chart_.zoomed());
  // Undoing brings back the minimum from before the drag.
  EXPECT_NEAR(chart_.XRange().first, before_min, 1e-9);
}

TEST_F(ChartFixture, ReferenceLineTextsStayInsideThePlottingArea) {
  // Under automatic scaling the upper band line is the top of the axis.
  chart_.SetReferenceLines({{0, {kDay, kDay + 0.5}, {95, 95}, u"Lower"_s, 1},
                            {0, {kDay, kDay + 0.5}, {125, 125}, u"Upper"_s, 1}});
  chart_.ReplotNow();
  const auto* plot = chart_.findChild<QCustomPlot*>();
  ASSERT_NE(plot, nullptr);
  int texts = 0;
  for (int i = 0; i < plot->itemCount(); ++i) {
    const auto* text = qobject_cast<QCPItemText*>(plot->item(i));
    if (text == nullptr || (text->text() != u"Lower"_s && text->text() != u"Upper"_s)) continue;
    ++texts;
    // Each text is checked against the rectangle of its own axis: its top at or below the top of
    // that area, its bottom at or above the bottom.
    const QRect area = text->position->axisRect()->rect();
    EXPECT_GE(text->top->pixelPosition().y(), area.top()) << qPrintable(text->text());
    EXPECT_LE(text->bottom->pixelPosition().y(), area.bottom()) << qPrintable(text->text());
  }
  // Exactly the two line texts are found among the plot's items.
  EXPECT_EQ(texts, 2);
}

TEST_F(ChartFixture, AxisScalingDialogSetsMinimumAndMaximum) {
  AxisScaleDialog dialog(chart_, true);
  // It starts from what the axes show.
  EXPECT_DOUBLE_EQ(dialog.findChild<QDoubleSpinBox*>(u"MinSpin1"_s)->value(),
                   chart_.YRange(1).first);
  dialog.findChild<QCheckBox*>(u"AutoCheck1"_s)->setChecked(false);
  dialog.findChild<QDoubleSpinBox*>(u"MinSpin1"_s)->setValue(0);
  dialog.findChild<QDoubleSpinBox*>(u"MaxSpin1"_s)->setValue(200);
  dialog.Apply();
  EXPECT_TRUE(chart_.axis_scale(1).manual);
  // The range is exactly what was entered, and axis 0, left alone, stays automatic.
  EXPECT_EQ(chart_.YRange(1), (std::pair<double, double>(0, 200)));
  EXPECT_FALSE(chart_.axis_scale(0).manual);
  // A maximum not above the minimum is no scaling.
  dialog.findChild<QDoubleSpinBox*>(u"MaxSpin1"_s)->setValue(-5);
  dialog.Apply();
  // -5 lies below the minimum of 0, so Apply turns manual scaling of axis 1 off again.
  EXPECT_FALSE(chart_.axis_scale(1).manual);
}

}  // namespace
}  // namespace kardo::viewer::chart
