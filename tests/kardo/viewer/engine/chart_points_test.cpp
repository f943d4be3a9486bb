/*
 * Checks how the viewer engine builds chart points: the compression step and bucket shape chosen
 * from a window length in hours, the density and label texts, and the collector that turns decoded
 * samples into curve points. Each collector test parses a device header, creates a
 * ChartPointCollector over a ChartData with a compression in seconds and a bucket mode, feeds
 * channel words with their times through Emit, and calls Finish before it reads the curves, the
 * set-point line and the tap changes. Small helpers encode voltage and set-point words and flatten
 * curves into time and value lists, so whole lists can be compared.
 */
#include "kardo/viewer/engine/chart_points.h"

#include <gtest/gtest.h>

#include "kardo/viewer/engine/chart_texts.h"
#include "recorder/curve_naming.h"
#include "recorder/curve_value.h"

namespace kardo::viewer::engine {
namespace {

using recorder::ChannelWords;
using recorder::kNoValue;
using recorder::kNoValueD;

// The float form of the missing value, used in the expected value lists.
constexpr float kNo = kNoValueF;

// A header of the given line with its default curve slots and the factors
// of a block without exponents.
recorder::DeviceHeader Header(const std::string& line, int slots_on = -1) {
  // slots_on below 0 keeps the slots that CountEnabledSlots chose; otherwise the first slots_on of
  // the four slots are switched on and the rest off.
  recorder::DeviceHeader h;
  h.header_line = line;
  recorder::ParseDeviceHeader(h, true);
  recorder::CurveTable table;
  recorder::CountEnabledSlots(table, h, true);
  if (slots_on >= 0) {
    for (int s = 0; s < 4; ++s)
      h.slot_enabled[static_cast<std::size_t>(s)] = s < slots_on;
  }
  recorder::ComputeFactors(false, h);
  return h;
}

// Voltage word of the fixed coding: tap position in bits 15-10, (c + 500) / 10 volts.
std::int32_t VoltageWord(int tap, double volts) {
  // For example, tap 3 at 100 V gives (3 << 10) | 500 = 3572; a tap of -2 is masked to 62 in the
  // six bits, and the collector reads it back as -2.
  return ((tap & 63) << 10) | static_cast<int>(volts * 10 - 500);
}
// Set-point word: tolerance (tenths of a percent) in bits 15-10.
std::int32_t SetPointWord(double tolerance_pct, double volts) {
  // For example, 2 percent at 100 V gives (20 << 10) | 500.
  return (static_cast<int>(tolerance_pct * 10) << 10) | static_cast<int>(volts * 10 - 500);
}

// Flattens a curve into its times so that one comparison covers the whole curve.
std::vector<DeviceSeconds> Times(const ChartCurve& c) {
  std::vector<DeviceSeconds> t;
  for (const ChartPoint& p : c.points)
    t.push_back(p.t);
  return t;
}
std::vector<float> Values(const ChartCurve& c) {
  std::vector<float> v;
  for (const ChartPoint& p : c.points)
    v.push_back(p.v);
  return v;
}

TEST(Compression, ThresholdsAndBucketModes) {
  // Below 12 hours there is no compression; 12 h selects 60-second steps, 24 h 300-second steps
  // and 168 h (a week) 900-second steps, and 900 stays the step even for a year of 8760 h.
  EXPECT_EQ(getBestCompress(11.99), 0);
  EXPECT_EQ(getBestCompress(12), 60);
  EXPECT_EQ(getBestCompress(23.99), 60);
  EXPECT_EQ(getBestCompress(24), 300);
  EXPECT_EQ(getBestCompress(167.99), 300);
  EXPECT_EQ(getBestCompress(168), 900);
  EXPECT_EQ(getBestCompress(8760), 900);

  // Regulators: box from 24 h on; analog devices from 336 h (14 days) on.
  EXPECT_EQ(ChooseBucketMode(20, true, recorder::kKindRegulator), kBucketBar);
  EXPECT_EQ(ChooseBucketMode(24, true, recorder::kKindRegulator), kBucketBox);
  EXPECT_EQ(ChooseBucketMode(168, true, recorder::kKindAnalog), kBucketBar);
  EXPECT_EQ(ChooseBucketMode(336, true, recorder::kKindAnalog), kBucketBox);
  // With the second argument false, the mode stays bar even for a year.
  EXPECT_EQ(ChooseBucketMode(8760, false, recorder::kKindRegulator), kBucketBar);
  EXPECT_TRUE(NoCompress(false));
  EXPECT_FALSE(NoCompress(true));
}

TEST(ChartTexts, DensityAndLabelParts) {
  // The flag selects the English text; a density of 0 leaves out the density part.
  EXPECT_EQ(getPunkteDichteString(1234, 300, true), "1234 points, densitiy=300s");
  EXPECT_EQ(getPunkteDichteString(1234, 0, false), "1234 Punkte");
  EXPECT_EQ(getPunkteDichteString(7, 60, false), "7 Punkte, Dichte=60s");
  EXPECT_EQ(FuncOfSubset("I [A]"), "I");
  EXPECT_EQ(UnitOfSubset("I [A]"), "A");
  EXPECT_EQ(FuncOfSubset(" PHI "), "PHI");
  EXPECT_EQ(UnitOfSubset("PHI"), "");
  // A unit is found only when the bracket closes the label: text after the bracket means no unit,
  // and spaces inside the brackets are trimmed.
  EXPECT_EQ(UnitOfSubset("U [V] x"), "");
  EXPECT_EQ(UnitOfSubset("Uen [ V ]"), "V");
  EXPECT_EQ(NoDataMessage(false), "Keine Schreiberdaten verf\xFCgbar!");
}

TEST(ChartPointCollector, BoxBucketsAlignedToTheirInterval) {
  // Voltage and current; record type 1 has no current, so that curve has no
  // value anywhere and keeps the bucket's times.
  recorder::DeviceHeader h = Header("id=1;typ=TRQ-N", 2);
  ChartData data;
  // 300-second buckets: the samples at 3010, 3100 and 3299 share one bucket.
  ChartPointCollector collector(h, 300, kBucketBox, data);
  const std::int32_t sp = SetPointWord(2, 100);
  collector.Emit({VoltageWord(0, 100), kNoValue, kNoValue, sp}, 3010, h);
  collector.Emit({VoltageWord(0, 102), kNoValue, kNoValue, sp}, 3100, h);
  collector.Emit({VoltageWord(0, 98), kNoValue, kNoValue, sp}, 3299, h);
  collector.Emit({VoltageWord(0, 101), kNoValue, kNoValue, sp}, 3300, h);  // next bucket
  collector.Finish();

  ASSERT_EQ(data.curves.size(), 2u);
  const ChartCurve& u = data.curves[0];
  EXPECT_EQ(u.label, "");  // labels are the drawing's business
  // Each box bucket yields eight points, placed between the first and last sample times of the
  // bucket (3010 and 3299); the lone sample at 3300 collapses its box onto one time.
  EXPECT_EQ(Times(u), (std::vector<DeviceSeconds>{3010, 3299, 3299, 3010, 3010, 3010, 3299, 3299,
                                                  3300, 3300, 3300, 3300, 3300, 3300, 3300, 3300}));
  // The box goes from the maximum 102 down to the minimum 98 and back, then a 100 segment, then a
  // missing value that breaks the line before the next bucket.
  EXPECT_EQ(Values(u), (std::vector<float>{102, 102, 98, 98, 102, 100, 100, kNo, 101, 101, 101, 101,
                                           101, 101, 101, kNo}));
  const ChartCurve& i = data.curves[1];
  EXPECT_EQ(Times(i), Times(u));
  EXPECT_EQ(Values(i), std::vector<float>(16, kNo));
  // 2 buckets times 8 points gives 16; samples counts the four Emit calls.
  EXPECT_EQ(data.PointCount(), 16);
  EXPECT_EQ(data.samples, 4);
}

TEST(ChartPointCollector, BarBucketsOfAnAnalogDevice) {
  recorder::DeviceHeader h =
      Header("id=2;typ=TRQ-NK;kan1=1;skl1=1;fac1=10;off1=0;mbU1=1;kan2=7;skl2=0", 2);
  ChartData data;
  ChartPointCollector collector(h, 900, kBucketBar, data);
  collector.Emit({100, 5, 0, 0}, 1800, h);
  collector.Emit({300, 5, 0, 0}, 1900, h);
  collector.Emit({kNoValue, kNoValue, kNoValue, kNoValue}, 1950, h);  // a gap mark
  collector.Emit({200, 5, 0, 0}, 2000, h);
  collector.Finish();

  // Channel 1 scaled by 1/10; channel 2 has scaling mode 0, so no value.
  const ChartCurve& ch1 = data.curves[0];
  EXPECT_EQ(Times(ch1), (std::vector<DeviceSeconds>{1800, 1800, 1800, 2000, 2000}));
  EXPECT_EQ(Values(ch1), (std::vector<float>{30, 10, 20, 20, kNo}));
  EXPECT_EQ(Values(data.curves[1]), std::vector<float>(5, kNo));
  // Four Emit calls but three samples, because the all-missing gap mark is not counted.
  EXPECT_EQ(data.samples, 3);
  EXPECT_TRUE(data.tap_changes.empty());  // regulators only
  EXPECT_TRUE(data.setpoint_line.empty());
}

TEST(ChartPointCollector, SetPointLineAndTapChanges) {
  recorder::DeviceHeader h = Header("id=1;typ=TRQ-N", 1);
  ChartData data;
  // A compression of 0 keeps every sample as its own point.
  ChartPointCollector collector(h, 0, kBucketBar, data);
  const ChannelWords none;
  const std::int32_t sp100 = SetPointWord(2, 100);
  const std::int32_t sp110 = SetPointWord(3, 110);
  collector.Emit({VoltageWord(3, 100), kNoValue, kNoValue, sp100}, 100, h);
  collector.Emit({VoltageWord(3, 101), kNoValue, kNoValue, sp100}, 101, h);
  collector.Emit({VoltageWord(-2, 101), kNoValue, kNoValue, sp110}, 102, h);
  collector.Emit(none, 103, h);  // a gap from 103 to 149
  collector.Emit(none, 149, h);
  collector.Emit({VoltageWord(-2, 100), kNoValue, kNoValue, sp110}, 150, h);
  collector.Emit({VoltageWord(-1, 100), kNoValue, kNoValue, sp110}, 160, h);
  collector.Finish();

  // Each entry holds the time, the set-point volts and the tolerance in percent; the change at 102
  // appears twice, and the gap marks at 103 and 149 carry missing volts with tolerance 0.
  EXPECT_EQ(data.setpoint_line, (std::vector<SetPointStep>{{100, 100, 2},
                                                           {101, 100, 2},
                                                           {102, 110, 3},
                                                           {102, 110, 3},
                                                           {103, kNoValueD, 0},
                                                           {149, kNoValueD, 0},
                                                           {150, 110, 3},
                                                           {160, 110, 3}}));
  // 110 V less 3 percent is 106.7, and 100 V plus 2 percent is 102.
  EXPECT_DOUBLE_EQ(ToleranceLow(data.setpoint_line[2]), 106.7);
  EXPECT_DOUBLE_EQ(ToleranceHigh(data.setpoint_line[0]), 102);
  // Only changes are listed: the starting tap 3, the step to -2 at 102, the gap at 103, the tap at
  // 150 after the gap even though it is unchanged, and -1 at 160.
  EXPECT_EQ(data.tap_changes,
            (std::vector<TapChange>{{100, 3}, {102, -2}, {103, kNoValue}, {150, -2}, {160, -1}}));
  // Seven samples give seven voltage points, with the two gap marks as missing values.
  EXPECT_EQ(Values(data.curves[0]), (std::vector<float>{100, 101, 101, kNo, kNo, 100, 100}));
  EXPECT_FALSE(data.events_truncated);
}

TEST(ChartPointCollector, BufferFlushedBlockByBlockKeepsEveryPoint) {
  // 20001 values hold 6667 points of three curves and 5000 of four: 20000
  // points cross several blocks, and with four curves end on a full buffer.
  for (const int curves : {3, 4}) {
    recorder::DeviceHeader h = Header("id=1;typ=TRQ-N", curves);
    ChartData data;
    ChartPointCollector collector(h, 0, kBucketBar, data);
    constexpr int kPoints = 20000;
    for (int k = 0; k < kPoints; ++k) {
      // For example, k = 1234 gives w = 235 and so 73.5 V, while the current word 1234 is expected
      // back as 1.234.
      const std::int32_t w = 1 + k % 1000;  // voltage (w + 500) / 10
      collector.Emit({w, k, 0, SetPointWord(1, 100)}, 1000 + k, h);
    }
    collector.Finish();
    ASSERT_EQ(data.curves.size(), static_cast<std::size_t>(curves));
    for (const ChartCurve& c : data.curves)
      ASSERT_EQ(c.points.size(), static_cast<std::size_t>(kPoints)) << curves;
    for (int k = 0; k < kPoints; ++k) {
      const auto at = static_cast<std::size_t>(k);
      ASSERT_EQ(data.curves[0].points[at].t, 1000 + k);
      ASSERT_EQ(data.curves[0].points[at].v, static_cast<float>((1 + k % 1000 + 500) / 10.0));
      ASSERT_EQ(data.curves[1].points[at].v, static_cast<float>(k / 1000.0));
      ASSERT_EQ(data.curves[2].points[at].t, 1000 + k);
    }
  }
}

}  // namespace
}  // namespace kardo::viewer::engine
