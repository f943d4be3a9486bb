#pragma once
// Measure bars and readings: what the chart holds at a moment in time.
//
// A reading gives, for one second of the drawn window, the value of every
// curve at the first chart point at or after it, the set point with its
// tolerance band and the tap position in force (regulator family). The
// window shows it live for the point under the mouse and keeps one reading
// line per measure bar (up to ten bars), which can be copied as text.
//
// Texts are 8-bit Latin-1 like the curve labels they are made of ("°").

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kardo/viewer/engine/draw_diagram.h"

namespace kardo::viewer::measure {

using recorder::DeviceSeconds;

inline constexpr int kMaxBars = 10;

// MeasureSearchGraphIndex: the index of the first point whose time is at
// least `t` (an exact hit gives that point), or -1 when every point lies
// before `t`. A halving search narrows the place down, then a short forward
// scan finds the point, so that the shared and backward-stepping times of
// compressed buckets are handled too.
std::int64_t MeasureSearchGraphIndex(const std::vector<engine::ChartPoint>& points,
                                     DeviceSeconds t);

// MeasureSollwert: the set-point step in force at `t` (the last one at or
// before it), or none before the first. Its set point is recorder::kNoValueD
// where the line is broken.
std::optional<engine::SetPointStep> MeasureSollwert(const std::vector<engine::SetPointStep>& line,
                                                    DeviceSeconds t);
// MeasureStufe: the tap position in force at `t`, or none (before the first
// entry, or no position from a change on).
std::optional<int> MeasureStufe(const std::vector<engine::TapChange>& changes, DeviceSeconds t);

// The numbers of a reading.
struct CurveValue {
  std::string function;  // FuncOfSubset of the curve's label, e.g. "U"
  std::string unit;      // UnitOfSubset, e.g. "V"
  std::optional<double> value;
};
struct Reading {
  DeviceSeconds t = 0;
  std::vector<CurveValue> curves;  // the drawn curves in order
  bool has_setpoint = false;       // the device records a set point (regulator family)
  std::string setpoint_unit;       // the unit of the voltage curve
  std::optional<engine::SetPointStep> setpoint;  // none, or kNoValueD: "NIL"
  std::optional<int> tap;                        // none: "NIL"
};

// The reading of the drawing `result` at `t`.
Reading ReadAt(const engine::ChartResult& result, DeviceSeconds t);

// How readings are written: the language of the labels, the decimal
// separator of the system and the date and time text (the system's short
// date format followed by " hh:mm:ss"; by default the record form
// "dd.mm.yy hh:mm:ss").
struct TextStyle {
  bool english = false;
  char decimal = '.';
  std::function<std::string(DeviceSeconds)> time_text;
};

// One part of a reading text: a label ("U", "Sollwert", "Stufe") and its
// text ("230.5 V", "100.0 V +/-2.0 V (2.0%)", "5"; "---" for a curve
// without a point, "NIL" for a missing set point or tap position).
struct Part {
  std::string label;
  std::string text;
};
struct ReadingText {
  std::string time;
  std::vector<Part> parts;  // the curves, then set point and tap position
  // The reading in one line: the time, then "label: text" for each part,
  // separated by two blanks.
  std::string Line() const;
  // The copy form: the time and each "label: text" on a line of its own,
  // each line ending in CR LF.
  std::string Lines() const;
};

// GetMeasureString: the texts of a reading. Values are written with one
// decimal ("0.0") and their unit, the tap position as a whole number.
ReadingText GetMeasureString(const Reading& reading, const TextStyle& style);

// Between two readings (`from` earlier, `to` later or the other way round):
// "Differenz" / "Difference", the bar numbers, the time between them as
// [-]h:mm:ss and the change of every curve with its sign and unit ("---"
// where either reading has no value), e.g.
// "Difference 1->2  dt 0:15:30  U: +1.2 V  I: -0.3 A".
std::string DifferenceText(const Reading& from, const Reading& to, int from_bar, int to_bar,
                           const TextStyle& style);

// The measure bars of the chart: numbered 1..kMaxBars, each with its time
// and its reading line.
class MeasureBars {
 public:
  struct Bar {
    DeviceSeconds t = 0;
    std::string reading;  // the reading text in one line
  };

  // InsertMeasureBar: `index` < 0 adds a bar (an eleventh moves bar 10);
  // otherwise bar `index` + 1 is moved (an index beyond the bars adds one).
  // Returns the bar's number.
  int Insert(DeviceSeconds t, int index, std::string reading);
  // RemoveLastMeasure and RemoveMeasure.
  void RemoveLast();
  void RemoveAll();

  int count() const { return static_cast<int>(bars_.size()); }
  const Bar& bar(int number) const { return bars_[static_cast<std::size_t>(number - 1)]; }
  // The reading line of bar `number`: the number, ":", a blank below 10,
  // the reading, and "|".
  std::string ReadingLine(int number) const;
  // "Messungen kopieren": the reading lines of all bars, each followed by
  // CR LF, without any "|".
  std::string CopyText() const;

 private:
  std::vector<Bar> bars_;
};

// Reads the time of a reading back as the user may type it in place of the
// shown one: day, month and year in the order `date_order` (0 day-month-
// year, 1 month-day-year, 2 year-month-day, 3 year-day-month), separated by
// any of ". / -", a two- or four-digit year, then hh:mm[:ss]. None when it
// is no valid time.
std::optional<DeviceSeconds> ParseReadingTime(std::string_view text, int date_order);

}  // namespace kardo::viewer::measure
