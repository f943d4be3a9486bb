/*
 * Turns a chart result into the texts of the measure bars. ReadAt looks up, for one time, each
 * curve's point and the set-point and tap entries in force, GetMeasureString formats that Reading
 * with one-decimal values and units, and DifferenceText compares two readings curve by curve.
 * MeasureBars keeps the numbered reading texts, up to kMaxBars of them, and ParseReadingTime reads
 * a typed date and time back into device seconds.
 */
#include "kardo/viewer/measure/measure.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kardo/viewer/engine/chart_texts.h"

namespace kardo::viewer::measure {
namespace {

// "0.0": one decimal, halves away from zero, with the system's decimal
// separator.
std::string OneDecimal(double v, char decimal) {
  char buf[64];
  // Rounding first sends halves away from zero; to_chars alone would round the exact binary value,
  // so 0.25 would give "0.2" rather than "0.3".
  const double rounded = std::round(v * 10) / 10;
  char* end = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 1).ptr;
  std::string text(buf, static_cast<std::size_t>(end - buf));
  // Small negatives such as -0.04 round to "-0.0", which is shown as "0.0".
  if (text == "-0.0") text = "0.0";
  std::replace(text.begin(), text.end(), '.', decimal);
  return text;
}

std::string WithUnit(std::string number, const std::string& unit) {
  number += ' ';
  number += unit;
  return number;
}

std::string DefaultTimeText(DeviceSeconds t) {
  return recorder::FormatRecordTimeStamp(t);
}

std::string TimeText(DeviceSeconds t, const TextStyle& style) {
  return style.time_text ? style.time_text(t) : DefaultTimeText(t);
}

// [-]h:mm:ss
std::string Duration(DeviceSeconds s) {
  std::string text = s < 0 ? "-" : "";
  // Splits the magnitude and puts the sign in front: -3725 gives "-1:02:05".
  const DeviceSeconds a = std::llabs(s);
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(a / 3600),
                static_cast<long long>(a / 60 % 60), static_cast<long long>(a % 60));
  return text + buf;
}

constexpr const char* kSetPointLabel[] = {"Sollwert", "SetPoint"};
constexpr const char* kTapLabel[] = {"Stufe", "TapPos"};

}  // namespace

std::int64_t MeasureSearchGraphIndex(const std::vector<engine::ChartPoint>& points,
                                     DeviceSeconds t) {
  const auto n = static_cast<std::int64_t>(points.size());
  if (n == 0) return -1;
  // Starts in the middle and halves the step each round, moving toward `t`; k counts the rounds
  // and sets how far back the scan below starts.
  std::int64_t i = (n - 1) / 2;
  std::int64_t step = i;
  std::int64_t k = 1;
  while (step != 0) {
    step /= 2;
    ++k;
    const DeviceSeconds x = points[static_cast<std::size_t>(i)].t;
    if (t == x) return i;
    i += t > x ? step : -step;
  }
  // Points of one bucket share times and may step back: from a little
  // before the place found, the first point at or after `t`.
  for (i = std::max<std::int64_t>(0, i - k); i < n; ++i) {
    if (points[static_cast<std::size_t>(i)].t >= t) return i;
  }
  // -1 when every point lies before `t`.
  return -1;
}

std::optional<engine::SetPointStep> MeasureSollwert(const std::vector<engine::SetPointStep>& line,
                                                    DeviceSeconds t) {
  // upper_bound finds the first step after `t`, so the one before it is the last at or before `t`;
  // the line must be sorted by time. No entry yet gives nullopt.
  const auto after = std::upper_bound(
      line.begin(), line.end(), t,
      [](DeviceSeconds x, const engine::SetPointStep& step) { return x < step.t; });
  if (after == line.begin()) return std::nullopt;
  return *std::prev(after);
}

std::optional<int> MeasureStufe(const std::vector<engine::TapChange>& changes, DeviceSeconds t) {
  const auto after =
      std::upper_bound(changes.begin(), changes.end(), t,
                       [](DeviceSeconds x, const engine::TapChange& c) { return x < c.t; });
  // An entry with kNoValue marks a span without a tap position, which is reported as none.
  if (after == changes.begin() || std::prev(after)->tap == recorder::kNoValue) return std::nullopt;
  return std::prev(after)->tap;
}

Reading ReadAt(const engine::ChartResult& result, DeviceSeconds t) {
  Reading r;
  r.t = t;
  for (const engine::ChartCurve& curve : result.data.curves) {
    // Function and unit are taken from the label even without a value, so the reading keeps one
    // entry per curve, in curve order.
    CurveValue v{engine::FuncOfSubset(curve.label), engine::UnitOfSubset(curve.label), {}};
    const std::int64_t i = MeasureSearchGraphIndex(curve.points, t);
    // A no-value point, a gap or a bucket's closing point, leaves the value empty, shown as "---".
    if (i >= 0 && engine::HasValue(curve.points[static_cast<std::size_t>(i)])) {
      v.value = curve.points[static_cast<std::size_t>(i)].v;
    }
    r.curves.push_back(std::move(v));
  }
  r.has_setpoint = result.header.kind == recorder::kKindRegulator;
  if (r.has_setpoint) {
    // The set point takes the unit of the voltage curve; without such a curve, "V".
    r.setpoint_unit =
        result.setpoint_curve >= 0
            ? engine::UnitOfSubset(
                  result.data.curves[static_cast<std::size_t>(result.setpoint_curve)].label)
            : "V";
    r.setpoint = MeasureSollwert(result.data.setpoint_line, t);
    r.tap = MeasureStufe(result.data.tap_changes, t);
  }
  return r;
}

ReadingText GetMeasureString(const Reading& reading, const TextStyle& style) {
  ReadingText text;
  text.time = TimeText(reading.t, style);
  for (const CurveValue& curve : reading.curves) {
    text.parts.push_back(
        {curve.function, curve.value ? WithUnit(OneDecimal(*curve.value, style.decimal), curve.unit)
                                     : std::string("---")});
  }
  if (reading.has_setpoint) {
    const int lang = style.english ? 1 : 0;
    // "NIL" when no step is in force yet or the step in force has no set point.
    std::string setpoint = "NIL";
    if (reading.setpoint && reading.setpoint->setpoint != recorder::kNoValueD) {
      const engine::SetPointStep& s = *reading.setpoint;
      const std::string& unit = reading.setpoint_unit;
      // A set point of 100 with 1.5 % and '.' as the separator gives "100.0 V +/-1.5 V (1.5%)".
      setpoint = WithUnit(OneDecimal(s.setpoint, style.decimal), unit) + " +/-" +
                 WithUnit(OneDecimal(s.setpoint * s.tolerance_pct / 100, style.decimal), unit) +
                 " (" + OneDecimal(s.tolerance_pct, style.decimal) + "%)";
    }
    text.parts.push_back({kSetPointLabel[lang], setpoint});
    text.parts.push_back({kTapLabel[lang], reading.tap ? std::to_string(*reading.tap) : "NIL"});
  }
  return text;
}

std::string ReadingText::Line() const {
  std::string line = time;
  for (const Part& p : parts)
    line += "  " + p.label + ": " + p.text;
  return line;
}

std::string ReadingText::Lines() const {
  std::string lines = time + "\r\n";
  for (const Part& p : parts)
    lines += p.label + ": " + p.text + "\r\n";
  return lines;
}

std::string DifferenceText(const Reading& from, const Reading& to, int from_bar, int to_bar,
                           const TextStyle& style) {
  std::string text = style.english ? "Difference " : "Differenz ";
  text += std::to_string(from_bar) + "->" + std::to_string(to_bar);
  text += "  dt " + Duration(to.t - from.t);
  // Curves are paired by position, up to the shorter of the two lists.
  for (std::size_t c = 0; c < to.curves.size() && c < from.curves.size(); ++c) {
    const CurveValue& a = from.curves[c];
    const CurveValue& b = to.curves[c];
    text += "  " + b.function + ": ";
    if (!a.value || !b.value) {
      text += "---";
      continue;
    }
    const double d = *b.value - *a.value;
    // The sign is added only for differences of zero or more; OneDecimal writes the minus of the
    // others.
    text += (d >= 0 ? "+" : "") + WithUnit(OneDecimal(d, style.decimal), b.unit);
  }
  return text;
}

int MeasureBars::Insert(DeviceSeconds t, int index, std::string reading) {
  std::size_t slot = 0;
  // An existing number overwrites that bar, otherwise a bar is appended while there is room,
  // otherwise the last one is replaced; the result is the 1-based bar number.
  if (index >= 0 && index < count()) {
    slot = static_cast<std::size_t>(index);
  } else if (count() < kMaxBars) {
    bars_.push_back({});
    slot = bars_.size() - 1;
  } else {
    slot = kMaxBars - 1;  // with ten bars the tenth moves
  }
  bars_[slot] = {t, std::move(reading)};
  return static_cast<int>(slot) + 1;
}

void MeasureBars::RemoveLast() {
  if (!bars_.empty()) bars_.pop_back();
}

void MeasureBars::RemoveAll() {
  bars_.clear();
}

std::string MeasureBars::ReadingLine(int number) const {
  // Numbers below 10 get a blank after the colon so that the readings line up; "|" ends each
  // reading.
  return std::to_string(number) + (number < 10 ? ": " : ":") + bar(number).reading + "|";
}

std::string MeasureBars::CopyText() const {
  std::string text;
  for (int n = 1; n <= count(); ++n)
    text += ReadingLine(n) + "\r\n";
  // Removes every "|", so the copied text has no end marks.
  std::erase(text, '|');
  return text;
}

std::optional<DeviceSeconds> ParseReadingTime(std::string_view text, int date_order) {
  // Up to six numbers: three of the date, then hours, minutes, seconds.
  std::array<int, 6> n{};
  int count = 0;
  int year_digits = 0;
  std::size_t i = 0;
  while (i < text.size() && count < 6) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      const std::size_t begin = i;
      int value = 0;
      // A number takes at most four digits; a longer run of digits starts the next number.
      while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - begin < 4)
        value = value * 10 + (text[i++] - '0');
      // The year is the first number for orders 2 and 3 and the third for orders 0 and 1; its
      // digit count decides below whether it is expanded.
      const bool year_position = (date_order >= 2 && count == 0) || (date_order < 2 && count == 2);
      if (year_position) year_digits = static_cast<int>(i - begin);
      n[static_cast<std::size_t>(count++)] = value;
      continue;
    }
    const bool date_separator = c == '.' || c == '/' || c == '-';
    // Date separators are allowed only before the third number; blanks and colons anywhere; any
    // other character rejects the text.
    const bool allowed = c == ' ' || c == ':' || (date_separator && count < 3);
    if (!allowed) return std::nullopt;
    ++i;
  }
  // Text left over after six numbers, or fewer than five numbers (a date plus hours and minutes),
  // rejects the input; missing seconds count as 0.
  if (i < text.size() || count < 5) return std::nullopt;
  int day = 0, month = 0, year = 0;
  switch (date_order) {
    case 0:
      day = n[0], month = n[1], year = n[2];
      break;
    case 1:
      month = n[0], day = n[1], year = n[2];
      break;
    case 2:
      year = n[0], month = n[1], day = n[2];
      break;
    case 3:
      year = n[0], day = n[1], month = n[2];
      break;
    default:
      return std::nullopt;
  }
  // "1.2.24 3:04" in order 0 has a two-digit year 24, which ExpandTwoDigitYear widens.
  if (year_digits <= 2) year = recorder::ExpandTwoDigitYear(year);
  const recorder::CivilTime civil{year, month, day, n[3], n[4], count == 6 ? n[5] : 0};
  // Dates or times that do not exist, such as month 13, give nullopt.
  if (!recorder::IsValidCivil(civil)) return std::nullopt;
  return recorder::ToDeviceSeconds(civil);
}

}  // namespace kardo::viewer::measure
