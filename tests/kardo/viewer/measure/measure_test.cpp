/*
 * Tests the measure module's pure helpers: searching chart points by time, finding the set point
 * and tap position in force, formatting reading and difference texts, numbering measure bars and
 * parsing typed reading times. Points and Drawing build the inputs. ReadAt turns a drawing and a
 * time into a reading, and GetMeasureString or DifferenceText turn readings into text. Both
 * languages are checked, with a point or a comma as decimal separator.
 */
#include "kardo/viewer/measure/measure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace kardo::viewer::measure {
namespace {

using engine::ChartPoint;
using engine::kNoValueF;

// Each value equals its time, so a found index can be checked by value as well as by time.
std::vector<ChartPoint> Points(std::initializer_list<DeviceSeconds> times) {
  std::vector<ChartPoint> points;
  for (const DeviceSeconds t : times)
    points.push_back({t, static_cast<float>(t)});
  return points;
}

TEST(PointSearch, FindsTheFirstPointAtOrAfterTheTime) {
  const auto points = Points({10, 20, 30, 40, 50});
  EXPECT_EQ(MeasureSearchGraphIndex(points, 30), 2);   // exact
  EXPECT_EQ(MeasureSearchGraphIndex(points, 31), 3);   // between: the later point
  EXPECT_EQ(MeasureSearchGraphIndex(points, 5), 0);    // before the first
  EXPECT_EQ(MeasureSearchGraphIndex(points, 51), -1);  // beyond the last
  EXPECT_EQ(MeasureSearchGraphIndex({}, 1), -1);

  // Against the plain answer on many sorted lists of every length.
  std::mt19937 random(7);
  // Times rise by 1 to 5 s per step, so each list is strictly sorted and std::lower_bound gives
  // the plain answer; x runs to one past the last time to cover the -1 case.
  for (int n = 1; n < 300; ++n) {
    std::vector<ChartPoint> list;
    DeviceSeconds t = 0;
    for (int i = 0; i < n; ++i) {
      t += 1 + static_cast<DeviceSeconds>(random() % 5);
      list.push_back({t, 0});
    }
    for (DeviceSeconds x = 0; x <= t + 1; ++x) {
      const auto first =
          std::lower_bound(list.begin(), list.end(), x,
                           [](const ChartPoint& p, DeviceSeconds v) { return p.t < v; });
      const std::int64_t expect = first == list.end() ? -1 : first - list.begin();
      ASSERT_EQ(MeasureSearchGraphIndex(list, x), expect) << "n " << n << " x " << x;
    }
  }
}

// Box buckets repeat times out of order, so only a point at or after 150 is required there; for
// 200 the first later time is 219 at index 9.
TEST(PointSearch, CompressedBucketsThatStepBack) {
  // Two box buckets: times go 100, 159, 159, 100, 100, 100, 159, 159, then 160...
  const auto points = Points({100, 159, 159, 100, 100, 100, 159, 159, 160, 219, 219, 160});
  const std::int64_t i = MeasureSearchGraphIndex(points, 150);
  ASSERT_GE(i, 0);
  EXPECT_GE(points[static_cast<std::size_t>(i)].t, 150);
  EXPECT_EQ(MeasureSearchGraphIndex(points, 200), 9);
}

// A regulator drawing: U and I from 1000 s on, set point 100 V +/- 2 % that
// becomes 101 V at 1010, tap 5 then 6 at 1005, no tap position from 1030.
engine::ChartResult Drawing() {
  engine::ChartResult r;
  r.header.kind = recorder::kKindRegulator;
  r.setpoint_curve = 0;
  engine::ChartCurve u{1, 0, "U [V]", {}};
  engine::ChartCurve i{2, 1, "I [A]", {}};
  for (DeviceSeconds t = 1000; t < 1020; ++t) {
    u.points.push_back({t, 99.5f + static_cast<float>(t - 1000) / 10});
    i.points.push_back({t, t < 1010 ? 3.25f : kNoValueF});
  }
  r.data.curves = {u, i};
  r.data.setpoint_line = {{1000, 100, 2}, {1009, 100, 2}, {1010, 101, 2}, {1019, 101, 2}};
  r.data.tap_changes = {{1000, 5}, {1005, 6}, {1030, recorder::kNoValue}};
  return r;
}

// The entry in force is the last one at or before the time: nothing before 1000 s, and 101 V from
// 1010 s on, even at 5000 s; the tap entry at 1030 s has no value, so it gives none.
TEST(Readings, SetPointAndTapTablesGiveWhatIsInForce) {
  const engine::ChartResult r = Drawing();
  EXPECT_FALSE(MeasureSollwert(r.data.setpoint_line, 999));
  EXPECT_EQ(MeasureSollwert(r.data.setpoint_line, 1009)->setpoint, 100);
  EXPECT_EQ(MeasureSollwert(r.data.setpoint_line, 1010)->setpoint, 101);
  EXPECT_EQ(MeasureSollwert(r.data.setpoint_line, 5000)->setpoint, 101);
  EXPECT_FALSE(MeasureStufe(r.data.tap_changes, 999));
  EXPECT_EQ(MeasureStufe(r.data.tap_changes, 1004), 5);
  EXPECT_EQ(MeasureStufe(r.data.tap_changes, 1005), 6);
  EXPECT_FALSE(MeasureStufe(r.data.tap_changes, 1030));
  // Long windows carry thousands of tap changes; the last ones still count.
  std::vector<engine::TapChange> many;
  // Entries every 10 s; 49995 s falls after the last entry at 49990 s, whose tap is 4999 % 7.
  for (int k = 0; k < 5000; ++k)
    many.push_back({k * 10, k % 7});
  EXPECT_EQ(MeasureStufe(many, 49995), 4999 % 7);
}

TEST(Readings, TextsInBothLanguagesWithTheSystemsDecimalSeparator) {
  const engine::ChartResult r = Drawing();
  TextStyle style;
  style.english = true;
  ReadingText text = GetMeasureString(ReadAt(r, 1012), style);
  EXPECT_EQ(text.time, recorder::FormatRecordTimeStamp(1012));
  EXPECT_EQ(text.Line(),
            text.time + "  U: 100.7 V  I: ---  SetPoint: 101.0 V +/-2.0 V (2.0%)  TapPos: 6");
  EXPECT_EQ(text.Lines(), text.time +
                              "\r\nU: 100.7 V\r\nI: ---\r\nSetPoint: 101.0 V +/-2.0 V (2.0%)\r\n"
                              "TapPos: 6\r\n");

  style.english = false;
  style.decimal = ',';
  style.time_text = [](DeviceSeconds) { return std::string("12.03.24 10:15:00"); };
  text = GetMeasureString(ReadAt(r, 1003), style);
  EXPECT_EQ(text.Line(),
            "12.03.24 10:15:00  U: 99,8 V  I: 3,3 A  Sollwert: 100,0 V +/-2,0 V (2,0%)  Stufe: 5");
  // Outside the drawn points: no values, no set point, no tap position.
  text = GetMeasureString(ReadAt(r, 2000), style);
  EXPECT_EQ(text.Line(),
            "12.03.24 10:15:00  U: ---  I: ---  Sollwert: 101,0 V +/-2,0 V (2,0%)  "
            "Stufe: NIL");
  // Before the first point the search gives index 0, so the values are those at 1000 s, but no set
  // point or tap entry is in force yet.
  text = GetMeasureString(ReadAt(r, 10), style);
  EXPECT_EQ(text.Line(), "12.03.24 10:15:00  U: 99,5 V  I: 3,3 A  Sollwert: NIL  Stufe: NIL");

  // Devices of the analog family have no set point and no tap position.
  engine::ChartResult analog = r;
  analog.header.kind = recorder::kKindAnalog;
  EXPECT_EQ(GetMeasureString(ReadAt(analog, 1003), style).parts.size(), 2u);
}

TEST(Readings, DifferenceOfTwoReadings) {
  const engine::ChartResult r = Drawing();
  TextStyle style;
  style.english = true;
  EXPECT_EQ(DifferenceText(ReadAt(r, 1002), ReadAt(r, 1012), 1, 2, style),
            "Difference 1->2  dt 0:00:10  U: +1.0 V  I: ---");
  EXPECT_EQ(DifferenceText(ReadAt(r, 1003), ReadAt(r, 1001), 2, 3, style),
            "Difference 2->3  dt -0:00:02  U: -0.2 V  I: +0.0 A");
}

// Insert returns the bar's number; past ten, each insert reuses number 10, so bar 10 ends with
// time 1200 and reading r12. One-digit numbers get a space after the colon.
TEST(MeasureBars, TenAtMostNumberedLinesAndTheCopy) {
  MeasureBars bars;
  for (int k = 1; k <= 12; ++k)
    EXPECT_EQ(bars.Insert(k * 100, -1, "r" + std::to_string(k)), std::min(k, 10));
  EXPECT_EQ(bars.count(), 10);
  EXPECT_EQ(bars.bar(10).t, 1200);  // bars 10, 11 and 12 went to slot 10; the last one stays
  EXPECT_EQ(bars.ReadingLine(3), "3: r3|");
  EXPECT_EQ(bars.ReadingLine(10), "10:r12|");

  // A given zero-based index moves that bar instead of adding one.
  EXPECT_EQ(bars.Insert(50, 2, "moved"), 3);  // ModifyLastMeasure's way: bar 3 moves
  EXPECT_EQ(bars.bar(3).t, 50);
  bars.RemoveLast();
  EXPECT_EQ(bars.count(), 9);
  bars.RemoveAll();
  EXPECT_EQ(bars.count(), 0);
  EXPECT_EQ(bars.CopyText(), "");

  bars.Insert(1, -1, "a|b");
  bars.Insert(2, -1, "c");
  // The copy drops each '|' and ends every line with CRLF.
  EXPECT_EQ(bars.CopyText(), "1: ab\r\n2: c\r\n");
}

// The second argument picks the date order: day.month.year, month/day/year, year-month-day, or
// year-day-month. Missing seconds count as zero, and extra spaces are ignored.
TEST(MeasureBars, TimeTypedBackInTheSystemsDateOrder) {
  const DeviceSeconds t = recorder::ToDeviceSeconds({2024, 3, 12, 10, 15, 30});
  EXPECT_EQ(ParseReadingTime("12.03.24 10:15:30", 0), t);
  EXPECT_EQ(ParseReadingTime("12.03.2024 10:15:30", 0), t);
  EXPECT_EQ(ParseReadingTime("03/12/24 10:15:30", 1), t);
  EXPECT_EQ(ParseReadingTime("2024-03-12 10:15:30", 2), t);
  EXPECT_EQ(ParseReadingTime("24-12-03 10:15:30", 3), t);
  EXPECT_EQ(ParseReadingTime(" 12.03.24  10:15 ", 0), t - 30);
  EXPECT_FALSE(ParseReadingTime("31.02.24 10:15:30", 0));
  EXPECT_FALSE(ParseReadingTime("12.03.24 25:15:30", 0));
  EXPECT_FALSE(ParseReadingTime("12.03.24", 0));
  EXPECT_FALSE(ParseReadingTime("12.03.24 10:15:30 x", 0));
  EXPECT_FALSE(ParseReadingTime("", 0));
}

}  // namespace
}  // namespace kardo::viewer::measure
