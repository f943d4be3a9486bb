#include "kardo/viewer/navigation/navigation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace kardo::viewer::navigation {
namespace {

DeviceSeconds At(int y, int mo, int d, int h, int mi, int s = 0) {
  return recorder::ToDeviceSeconds({y, mo, d, h, mi, s});
}

TEST(IntervalText, ParsesNormalisesAndRoundsTheListedInputs) {
  struct Case {
    const char* input;
    bool english;
    const char* text;
    double hours;
  };
  const Case cases[] = {
      {"90", false, "90 h", 90},
      {"90 s", false, "90 s", 0.025},
      {"3600 s", false, "60 m", 1},
      {"36000 s", false, "10 h", 10},
      {"172800 s", false, "2 T", 48},
      {"172800 s", true, "2 D", 48},
      {"2,5 h", false, "2.5 h", 2.5},
      {"1 mo", false, "1 M", 744},
      {"1 M", true, "1 M", 744},
      {"5 Mi", false, "5 m", 5.0 / 60},
      {"12.345 h", false, "12.35h", 12.35},
      {"0 h", false, "3 h", 3},
      {"-2 h", false, "3 h", 3},
      {"", false, "3 h", 3},
      {"abc", true, "3 h", 3},
      {"7 T", false, "7 T", 168},
      {"14 d", true, "14 D", 336},
      {"  30 m", false, "30 m", 0.5},
      {"1e400 h", false, "3 h", 3},
      {"nan", false, "3 h", 3},
  };
  // The window runs under the user's locale; a decimal comma must not reach
  // the combo text.
  const std::string old_locale = std::setlocale(LC_NUMERIC, nullptr);
  ASSERT_NE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8"), nullptr);
  for (const Case& c : cases) {
    const Period p = EvalIntervalText(c.input, c.english);
    EXPECT_EQ(p.text, c.text) << c.input;
    EXPECT_NEAR(p.hours, c.hours, 1e-9) << c.input;
    // What the window shows is read the same way again.
    EXPECT_EQ(EvalIntervalText(p.text, c.english).text, p.text) << c.input;
  }
  std::setlocale(LC_NUMERIC, old_locale.c_str());
  // Absurdly long periods are capped, not overflowed.
  EXPECT_LT(EvalIntervalText("1e30 T", false).hours, 200 * 366 * 24 + 1);
}

TEST(IntervalText, ComboItemsAndHourLabel) {
  const auto german = IntervalComboItems(false);
  ASSERT_EQ(german.size(), 11u);
  EXPECT_EQ(german.front(), "60 s");
  EXPECT_EQ(german[7], "1 T");
  EXPECT_EQ(german.back(), "1 M");
  EXPECT_EQ(IntervalComboItems(true)[9], "14 D");
  EXPECT_TRUE(NeedsHourLabel("90"));
  EXPECT_FALSE(NeedsHourLabel("90 H"));
  EXPECT_FALSE(NeedsHourLabel("1 T"));
}

TEST(Harmonize, PicksTheFirstStandardPeriodThatCoversTheLength) {
  EXPECT_EQ(HarmonizedPeriodText(5, false), "6 h");
  EXPECT_EQ(HarmonizedPeriodText(2, false), "1 h");
  EXPECT_EQ(HarmonizedPeriodText(1.0 / 24, true), "60 s");
  EXPECT_EQ(HarmonizedPeriodText(30, false), "1 T");
  EXPECT_EQ(HarmonizedPeriodText(200, true), "14 D");
  EXPECT_EQ(HarmonizedPeriodText(528, false), "1 M");
  EXPECT_EQ(HarmonizedPeriodText(600, false), std::nullopt);
}

TEST(Grids, StepsFollowThePeriodAndHalvesGoLater) {
  EXPECT_EQ(GridStep(Grid::kHarmonize, 2.4 / 60), 1);
  EXPECT_EQ(GridStep(Grid::kJump, 0.5), 60);
  EXPECT_EQ(GridStep(Grid::kHarmonize, 0.5), 30);
  EXPECT_EQ(GridStep(Grid::kJump, 3), 600);
  EXPECT_EQ(GridStep(Grid::kHarmonize, 3), 300);
  EXPECT_EQ(GridStep(Grid::kJump, 24), 3600);
  EXPECT_EQ(GridStep(Grid::kJump, 36), 6 * 3600);
  EXPECT_EQ(GridStep(Grid::kHarmonize, 36), 3600);

  // The jump example: last record 12:40 with L = 3 gives 10:25, then 10:30.
  const DeviceSeconds last = At(2024, 3, 5, 12, 40);
  EXPECT_EQ(JumpStart(0, last, 3, true), At(2024, 3, 5, 10, 30));
  // To the beginning: the first record at a quarter, 6-hour grid for a week.
  const DeviceSeconds first = At(2024, 3, 5, 8, 17);
  EXPECT_EQ(JumpStart(0, first, 168, false), At(2024, 3, 3, 12, 0));
  // Unknown file range: the start stays.
  EXPECT_EQ(JumpStart(12345, 0, 3, true), 12345);
  EXPECT_EQ(RoundToGrid(At(2024, 3, 5, 10, 7, 29), 1, Grid::kHarmonize), At(2024, 3, 5, 10, 7));
}

TEST(StartTime, RoundingPagingAndDefault) {
  const DeviceSeconds t = At(2024, 3, 5, 13, 47, 12);
  EXPECT_EQ(HourStart(t), At(2024, 3, 5, 13, 0));
  EXPECT_EQ(DayStart(t), At(2024, 3, 5, 0, 0));
  EXPECT_EQ(DefaultStart(t), At(2024, 3, 5, 11, 0));
  EXPECT_EQ(DefaultStart(At(2024, 3, 5, 1, 30)), At(2024, 3, 4, 23, 0));
  // "1 T" pages by exactly one day, across a month end as well.
  const double day = EvalIntervalText("1 T", false).hours;
  EXPECT_EQ(PagedStart(At(2024, 2, 29, 6, 0), day, +1), At(2024, 3, 1, 6, 0));
  EXPECT_EQ(PagedStart(t, 3, -1), At(2024, 3, 5, 10, 47, 12));
}

TEST(Refresh, RedrawsAChangedFileOnlyWhileItsEndIsInView) {
  const DeviceSeconds last = At(2024, 3, 5, 12, 0);
  RefreshCheck base;
  base.file = base.previous_file = "/data/a.kdt";
  base.previous_modified = "2024-03-05T12:00:00.000 530000";
  base.modified = "2024-03-05T12:00:01.000 530532";
  base.start = last - 2 * 3600;  // the end in view, 3 h window
  base.hours = 3;
  base.last_record = last;
  EXPECT_TRUE(RefreshDue(base));

  RefreshCheck c = base;
  c.zoomed = true;
  EXPECT_FALSE(RefreshDue(c));
  c = base;
  c.measure_bars = 1;
  EXPECT_FALSE(RefreshDue(c));
  c = base;
  c.modified = c.previous_modified;
  EXPECT_FALSE(RefreshDue(c));
  c = base;
  c.previous_modified.clear();  // the first check after opening
  EXPECT_FALSE(RefreshDue(c));
  c = base;
  c.modified.clear();  // the file is gone
  EXPECT_FALSE(RefreshDue(c));
  c = base;
  c.previous_file = "/data/b.kdt";
  EXPECT_FALSE(RefreshDue(c));
  // Half a window beyond the end still follows; further back does not.
  c = base;
  c.start = last - 4 * 3600 - 1800 + 1;
  EXPECT_TRUE(RefreshDue(c));
  c.start = last - 4 * 3600 - 1800;
  EXPECT_FALSE(RefreshDue(c));
  c.last_record = 0;  // nothing drawn yet
  EXPECT_TRUE(RefreshDue(c));
}

}  // namespace
}  // namespace kardo::viewer::navigation
