#pragma once
// The time window of the chart: the period typed or chosen in the interval
// combo, the start-time commands, paging by one period and the jumps to the
// file's beginning and end with their start-time grids. Plain arithmetic on
// device seconds (whole seconds of the device's local time, no time zone),
// so that the window, tests and tools agree to the second.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recorder/device_time.h"

namespace kardo::viewer::navigation {

using recorder::DeviceSeconds;

enum class Unit { kSeconds = 0, kMinutes, kHours, kDays, kMonths };

// Seconds per unit; a month counts 31 days.
double SecondsPerUnit(Unit unit);
// The unit letter shown after the number: "smhTM" in German, "smhDM" in English.
char UnitLetter(Unit unit, bool english);

// An evaluated period.
struct Period {
  double value = 3;
  Unit unit = Unit::kHours;
  std::string text = "3 h";  // the normalised combo text
  double hours = 3;          // the interval length L
};

// Parses the combo text: a number ("," or "." as decimal point), an optional
// blank and a unit letter (s, m, h, d/D/t/T, M; "mo" is months, "Mi"
// minutes; no letter means hours). Unreadable or non-positive input gives
// "3 h". Seconds above 999 are carried over into minutes, hours and days.
// The value is rounded to two decimals.
Period EvalIntervalText(std::string_view text, bool english);

// The entries of the interval combo, shortest first.
std::vector<std::string> IntervalComboItems(bool english);

// Whether the text is a bare number, which the window marks as hours.
bool NeedsHourLabel(std::string_view text);

// The standard period that "harmonise" puts in place for a length of `hours`,
// or nothing above 22 days (the text stays).
std::optional<std::string> HarmonizedPeriodText(double hours, bool english);

// The two start-time grids: kHarmonize when start and period are harmonised,
// kJump for the jumps to the file's ends. Finer periods get finer grids.
enum class Grid { kHarmonize, kJump };
// Grid step in seconds for a period of `hours`.
DeviceSeconds GridStep(Grid grid, double hours);
// `start` moved to the nearest grid point; an exact half goes to the later one.
DeviceSeconds RoundToGrid(double start, double hours, Grid grid);

// The start rounded down to the full hour, or to midnight.
DeviceSeconds HourStart(DeviceSeconds start);
DeviceSeconds DayStart(DeviceSeconds start);

// The start one period earlier (direction -1) or later (+1).
DeviceSeconds PagedStart(DeviceSeconds start, double hours, int direction);

// The start after a jump: the file's last record at three quarters of the
// window (to the end) or its first record at one quarter (to the beginning),
// on the jump grid. Without a reference time (<= 0) the start stays.
DeviceSeconds JumpStart(DeviceSeconds start, DeviceSeconds reference, double hours, bool to_end);

// The start after program start: the full hour two hours before `now`.
DeviceSeconds DefaultStart(DeviceSeconds now);

// Interval length in whole seconds (at least one).
DeviceSeconds PeriodSeconds(double hours);

// What the file-update refresh looks at, once a second and whenever the
// shown file changes.
struct RefreshCheck {
  std::string file;           // the file shown now
  std::string modified;       // its modification stamp now ("" when unreadable)
  std::string previous_file;  // the file and stamp seen at the previous check
  std::string previous_modified;
  bool zoomed = false;      // the chart is zoomed
  int measure_bars = 0;     // measure bars on the chart
  DeviceSeconds start = 0;  // the interval shown
  double hours = 3;
  DeviceSeconds last_record = 0;  // the file's last record as last drawn (0: unknown)
};

// Whether the shown file is to be redrawn: it changed since the previous
// check (both stamps known, the same file), the chart is neither zoomed nor
// carries measure bars, and the newest data lies inside the window or just
// beyond it (start + 1.5 interval lengths after the last record drawn).
bool RefreshDue(const RefreshCheck& check);

}  // namespace kardo::viewer::navigation
