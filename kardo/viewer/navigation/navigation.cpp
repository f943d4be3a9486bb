/*
 * Turns the text of the interval combo into a period and derives the window's start times from it:
 * paging, hour and day rounding, jumps to the file's ends, harmonised start grids and the default
 * start. EvalIntervalText normalises the typed text and yields the length in hours that every
 * other function takes. HarmonizedPeriodText and GridStep use related hour thresholds, so a
 * harmonised period is paired with a start grid of matching fineness. RefreshDue weighs the stamps
 * of two consecutive file checks against the window's state and position.
 */
#include "kardo/viewer/navigation/navigation.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace kardo::viewer::navigation {
namespace {

constexpr double kSecondsPerHour = 3600;
// Longer windows are no use and would overflow the time arithmetic.
constexpr double kMaxPeriodSeconds = 200.0 * 366 * 86400;
constexpr Period kDefaultPeriod{};

// The characters skipped before the unit letter is looked for. The blank is among them so that "12
// h" finds the 'h'. 'e' and 'E' are among them so that scientific notation is not taken for a
// unit.
bool IsNumberChar(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == 'e' || c == 'E' || c == '+' || c == '-' ||
         c == ' ';
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The leading number of `text` with "." as decimal point, or nothing.
std::optional<double> NumericPrefix(std::string_view text) {
  // from_chars accepts neither leading blanks nor a '+', so both are skipped here first. A '-' is
  // left in place and parses as a negative value, which the caller then replaces with the default
  // period.
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
    ++i;
  if (i < text.size() && text[i] == '+') ++i;
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data() + i, text.data() + text.size(), value,
                                         std::chars_format::fixed | std::chars_format::scientific);
  // No digits, an out-of-range number or a non-finite result all give none. For example "h" alone
  // gives none, and the caller falls back to 3 h.
  if (ec != std::errc() || end == text.data() + i || !std::isfinite(value)) return std::nullopt;
  return value;
}

// `p` is the first character after the number and its blanks. The end of the text, or any letter
// not handled below, means hours. A lower-case 'm' is minutes unless "mo" follows; an upper-case
// 'M' is months unless "Mi" follows.
Unit UnitAt(std::string_view text, std::size_t p) {
  if (p >= text.size()) return Unit::kHours;
  const char next = p + 1 < text.size() ? Lower(text[p + 1]) : '\0';
  switch (text[p]) {
    case 's':
      return Unit::kSeconds;
    case 'm':
      return next == 'o' ? Unit::kMonths : Unit::kMinutes;
    case 'M':
      return next == 'i' ? Unit::kMinutes : Unit::kMonths;
    case 'h':
      return Unit::kHours;
    case 'd':
    case 'D':
    case 't':
    case 'T':
      return Unit::kDays;
    default:
      return Unit::kHours;
  }
}

// Two decimals. The nudge keeps decimal halves that binary cannot hold
// exactly (12.345 is 12.3449999...) rounding up, as the typed text suggests.
double RoundTwoDecimals(double v) {
  // Example: 12.345 * 100 is 1234.4999... in binary. The factor lifts it past 1234.5, so
  // std::round gives 1235, which is 12.35.
  return std::round(v * 100 * (1 + 1e-12)) / 100;
}

// "." as decimal point whatever the process locale (the window sets the
// user's, whose decimal comma would end up in the combo text).
std::string NumberText(double v) {
  char buf[64];
  // Periods are capped far below what 64 characters hold.
  char* end = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2).ptr;
  std::string text(buf, static_cast<std::size_t>(end - buf));
  // The fixed form always has exactly two decimals and a '.', so the trim stops at the point at
  // the latest and never eats zeros of the whole part: "1.50" becomes "1.5", and "10.00" becomes
  // "10".
  while (text.back() == '0')
    text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}

std::string PeriodText(double v, Unit unit, bool english) {
  std::string text = NumberText(v);
  // Short numbers get a blank before the letter: "3" becomes "3 h". A five-character number does
  // not: "12.25" becomes "12.25h".
  if (text.size() < 5) text += ' ';
  text += UnitLetter(unit, english);
  return text;
}

}  // namespace

double SecondsPerUnit(Unit unit) {
  // Indexed by the enum's order, from seconds to months; the month entry is 31 * 86400.
  constexpr std::array<double, 5> kSeconds{1, 60, 3600, 86400, 2.6784e6};
  return kSeconds[static_cast<std::size_t>(unit)];
}

char UnitLetter(Unit unit, bool english) {
  // The enum value indexes the five letters of the literal directly.
  return (english ? "smhDM" : "smhTM")[static_cast<int>(unit)];
}

Period EvalIntervalText(std::string_view input, bool english) {
  std::string text(input);
  for (char& c : text) {
    // The comma becomes a point, so that "1,5 h" reads as 1.5 hours.
    if (c == ',') c = '.';
  }
  std::size_t p = 0;
  while (p < text.size() && IsNumberChar(text[p]))
    ++p;
  // The unit is taken from the raw text before the value is known, so a default value set below
  // also replaces the unit.
  Unit unit = UnitAt(text, p);
  double v = NumericPrefix(text).value_or(0);
  // This catches zero, negative and unreadable input alike, since value_or(0) turns none into 0.
  // The default-constructed Period is 3 hours.
  if (!(v > 0)) {
    v = kDefaultPeriod.value;
    unit = kDefaultPeriod.unit;
  }
  // Example: "7200 s" becomes 120 m and stops there, being under 180. "36000 s" becomes 600 m and
  // then 10 h. "259200 s" becomes 4320 m, then 72 h, and then 3 days.
  if (unit == Unit::kSeconds && v > 999) {
    v /= 60;
    unit = Unit::kMinutes;
    if (v >= 180) {
      v /= 60;
      unit = Unit::kHours;
      if (v >= 48) {
        v /= 24;
        unit = Unit::kDays;
      }
    }
  }
  // The 200-year cap is expressed in the chosen unit. For months, that is 200 * 366 * 86400 /
  // 2678400.
  v = std::min(v, kMaxPeriodSeconds / SecondsPerUnit(unit));
  v = RoundTwoDecimals(v);
  // Example: "0.001 h" rounds to 0 and becomes 0.01 h.
  if (!(v > 0)) v = 0.01;  // a value that rounds away would give an empty window
  // The hours are the rounded value times the unit's seconds. For example, 1.5 days gives 36
  // hours.
  return {v, unit, PeriodText(v, unit, english), v * SecondsPerUnit(unit) / kSecondsPerHour};
}

std::vector<std::string> IntervalComboItems(bool english) {
  // The day entries take the language's day letter, 'D' or 'T'.
  const std::string day(1, UnitLetter(Unit::kDays, english));
  return {"60 s", "5 m",      "30 m",     "1 h",       "3 h", "6 h",
          "12 h", "1 " + day, "7 " + day, "14 " + day, "1 M"};
}

// Letters are lowered here, so upper-case unit letters count as well. Any s, h, m, d or t means a
// unit is present; an empty text counts as a bare number.
bool NeedsHourLabel(std::string_view text) {
  for (const char c : text) {
    switch (Lower(c)) {
      case 's':
      case 'h':
      case 'm':
      case 'd':
      case 't':
        return false;
      default:
        break;
    }
  }
  return true;
}

std::optional<std::string> HarmonizedPeriodText(double hours, bool english) {
  struct Step {
    double max_hours;
    const char* text;  // "%c" stands for the day letter
  };
  // The first step whose max_hours is at least `hours` wins. For example, 2.5 h is above 2 and not
  // above 4.5, so it becomes "3 h". Anything above 528 hours (22 days) gives none.
  constexpr std::array<Step, 11> kSteps{{{1.0 / 24, "60 s"},
                                         {1.0 / 4, "5 m"},
                                         {3.0 / 4, "30 m"},
                                         {2, "1 h"},
                                         {4.5, "3 h"},
                                         {9, "6 h"},
                                         {18, "12 h"},
                                         {36, "1 %c"},
                                         {96, "7 %c"},
                                         {216, "14 %c"},
                                         {528, "1 M"}}};
  for (const Step& step : kSteps) {
    if (hours <= step.max_hours) {
      std::string text = step.text;
      if (const auto at = text.find("%c"); at != std::string::npos) {
        // The two characters of "%c" are replaced by the single day letter.
        text.replace(at, 2, 1, UnitLetter(Unit::kDays, english));
      }
      return text;
    }
  }
  return std::nullopt;
}

DeviceSeconds GridStep(Grid grid, double hours) {
  struct Row {
    double below_hours;
    DeviceSeconds harmonize_s;
    DeviceSeconds jump_s;
  };
  // The first row whose bound lies above `hours` wins. For a 3 h period, 3 < 4.5, so harmonising
  // uses 300 s and jumping uses 600 s. Beyond 36 hours, the steps are 1 h and 6 h.
  constexpr std::array<Row, 8> kRows{{{2.5 / 60, 1, 1},
                                      {20.0 / 60, 10, 10},
                                      {45.0 / 60, 30, 60},
                                      {2, 60, 300},
                                      {4.5, 300, 600},
                                      {9, 600, 900},
                                      {18, 900, 1800},
                                      {36, 1800, 3600}}};
  for (const Row& row : kRows) {
    if (hours < row.below_hours) return grid == Grid::kHarmonize ? row.harmonize_s : row.jump_s;
  }
  return grid == Grid::kHarmonize ? 3600 : 6 * 3600;
}

DeviceSeconds RoundToGrid(double start, double hours, Grid grid) {
  // Every step divides a day and the device epoch starts at midnight, so the
  // grid points in device seconds are the grid points of the calendar.
  const auto step = static_cast<double>(GridStep(grid, hours));
  // floor(x + 0.5) sends an exact half upward. For example, start 10950 with step 300 gives 36.5 +
  // 0.5, which floors to 37, so the result is 11100.
  return static_cast<DeviceSeconds>(std::floor(start / step + 0.5) * step);
}

DeviceSeconds HourStart(DeviceSeconds start) {
  // The remainder is folded into 0..3599 because C++ '%' keeps the sign of a negative start. For
  // example, -1 gives 3599, so the start becomes -3600.
  return start - ((start % 3600) + 3600) % 3600;
}

DeviceSeconds DayStart(DeviceSeconds start) {
  // The same folding is used for days, so negative starts also round down to the previous
  // midnight.
  return start -
         ((start % recorder::kSecondsPerDay) + recorder::kSecondsPerDay) % recorder::kSecondsPerDay;
}

DeviceSeconds PeriodSeconds(double hours) {
  // At least one second, so that paging always moves even for a tiny period.
  return std::max<DeviceSeconds>(1, std::llround(hours * kSecondsPerHour));
}

DeviceSeconds PagedStart(DeviceSeconds start, double hours, int direction) {
  return start + (direction < 0 ? -1 : 1) * PeriodSeconds(hours);
}

DeviceSeconds JumpStart(DeviceSeconds start, DeviceSeconds reference, double hours, bool to_end) {
  // A reference of 0 or less means the time is unknown.
  if (reference <= 0) return start;
  // Example: a 4 h window with its last record at 12:00 goes to 09:00, on the 600 s jump grid.
  const double offset = (to_end ? 0.75 : 0.25) * hours * kSecondsPerHour;
  return RoundToGrid(static_cast<double>(reference) - offset, hours, Grid::kJump);
}

DeviceSeconds DefaultStart(DeviceSeconds now) {
  // Example: now 14:37 gives 12:37, which rounds down to 12:00.
  return HourStart(now - 7200);
}

bool RefreshDue(const RefreshCheck& check) {
  // An empty stamp means the file was unreadable, or this is the first check after watching began,
  // which has no previous stamp.
  if (check.modified.empty() || check.previous_modified.empty()) return false;
  // A different file than at the previous check counts as switching files, not as an update.
  if (check.modified == check.previous_modified || check.file != check.previous_file) return false;
  if (check.zoomed || check.measure_bars > 0) return false;
  // Example: a 3 h window starting at 10:00 reaches 14:30, so a last drawn record at 13:59 gives a
  // redraw. A window paged back, starting at 06:00, reaches 10:30, so it does not.
  return static_cast<double>(check.start) + 1.5 * check.hours * 3600 >
         static_cast<double>(check.last_record);
}

}  // namespace kardo::viewer::navigation
