/*
 * Covers the viewer's zoom helpers. These are a stack of zoom levels capped at twenty, turning a
 * zoomed time range back into a start and a period text, and a single saved full range that can be
 * restored. It also checks the voltage axis limits built from a reference and a scale code.
 */
#include "kardo/viewer/zoom/zoom.h"

#include <gtest/gtest.h>

#include "kardo/viewer/navigation/navigation.h"

namespace kardo::viewer::zoom {
namespace {

TEST(ZoomStack, TwentyLevelsAtMost) {
  ZoomStack stack;
  // Zoom k spans k to k+1, so the x_min of each level tells which zoom it holds.
  for (int k = 1; k <= 25; ++k)
    stack.ZoomIn({false, static_cast<double>(k), k + 1.0, 0, 0, 0});
  EXPECT_EQ(stack.level(), 20);
  EXPECT_EQ(stack.current().x_min, 25);  // zooms 20 to 25 went to the top entry
  // Zooming out from level 20 shows x_min k at level k, so the first nineteen zooms kept their own
  // levels; level 0 is the unzoomed view and is not checked.
  for (int k = 19; k >= 0; --k) {
    ASSERT_TRUE(stack.ZoomOut());
    EXPECT_EQ(stack.level(), k);
    if (k > 0) {
      EXPECT_EQ(stack.current().x_min, k);
    }
  }
  EXPECT_FALSE(stack.zoomed());
  EXPECT_FALSE(stack.ZoomOut());  // the 21st beeps
  stack.ZoomIn({});
  stack.Reset();
  EXPECT_EQ(stack.level(), 0);
}

TEST(ZoomStack, ZoomedRangeBecomesTheIntervalAndComesBack) {
  const DeviceSeconds ten = recorder::ToDeviceSeconds({2024, 3, 12, 10, 0, 0});
  const Interval zoomed = ZoomedInterval(recorder::DateValueFromSeconds(ten),
                                         recorder::DateValueFromSeconds(ten + 7200));
  // Two whole hours become "2 h"; 5400 s is written in seconds, and navigation's parser turns that
  // into "90 m".
  EXPECT_EQ(zoomed, (Interval{ten, "2 h"}));
  const Interval odd = ZoomedInterval(recorder::DateValueFromSeconds(ten),
                                      recorder::DateValueFromSeconds(ten + 5400));
  EXPECT_EQ(odd.period_text, "5400 s");
  EXPECT_EQ(navigation::EvalIntervalText(odd.period_text, true).text, "90 m");

  FullRange last;
  EXPECT_FALSE(last.available());
  const Interval before{ten - 3600, "6 h"};
  // Restore fails before anything is saved, returns the saved interval while another one is shown,
  // and fails when the saved one is already shown.
  EXPECT_FALSE(last.Restore(before));
  last.Save(before);
  EXPECT_EQ(last.Restore({ten, "2 h"}), before);
  EXPECT_FALSE(last.Restore(before));  // already shown: a beep
}

TEST(VoltageScaling, BandsAroundTheReference) {
  VoltageReference c100;
  EXPECT_FALSE(VoltageAxisLimits(kScaleAuto, c100));
  // Scale code 300+n gives a band of n percent around 100 %: 305 gives 95 to 105 and 320 gives 80
  // to 120.
  EXPECT_EQ(VoltageAxisLimits(305, c100), (AxisLimits{95, 105}));
  EXPECT_EQ(VoltageAxisLimits(320, c100), (AxisLimits{80, 120}));
  // Transformer factors applied: 100 % are 10 kV.
  EXPECT_EQ(VoltageAxisLimits(303, {100, 100, 3}), (AxisLimits{9700, 10300}));
  // The tolerance band, rounded up so that the band stays on the axis.
  EXPECT_EQ(VoltageAxisLimits(kScaleToleranceBand, c100), (AxisLimits{97, 103}));
  // A tolerance of 2.5 % is rounded up to 3, giving 97 to 103, while 2 % stays at 98 to 102.
  EXPECT_EQ(VoltageAxisLimits(kScaleToleranceBand, {100, 1, 2.5}), (AxisLimits{97, 103}));
  EXPECT_EQ(VoltageAxisLimits(kScaleToleranceBand, {100, 1, 2}), (AxisLimits{98, 102}));

  engine::ChartResult r;
  r.header.channel_kn[0] = 50;
  EXPECT_EQ(ReferenceOf(r).tolerance_pct, kDefaultTolerancePct);
  // The tolerance comes from the first point of the setpoint line and the units per percent from
  // channel_kn[0]; the voltage subset is 0 unless setpoint_curve names another.
  r.data.setpoint_line = {{0, 100, 2.5}, {10, recorder::kNoValueD, 0}};
  EXPECT_EQ(ReferenceOf(r).tolerance_pct, 2.5);
  EXPECT_EQ(ReferenceOf(r).units_per_pct, 50);
  EXPECT_EQ(VoltageSubset(r), 0);
  r.setpoint_curve = 2;
  EXPECT_EQ(VoltageSubset(r), 2);
}

}  // namespace
}  // namespace kardo::viewer::zoom
