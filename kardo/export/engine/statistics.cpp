/*
 * Computes regulator statistics. RunStatistics opens the source and refuses other device kinds and
 * headers whose first two cfu entries are not 1 and 2. It then decodes every second of the window
 * into a StatisticsAccumulator and sends a closing flush mark. The accumulator passes each voltage
 * through a four-entry delay line into the maximum, minimum and sum, tracks failure ranges by runs
 * of low and high seconds, and counts tap changes. ChangeWindow moves a window by days or months
 * through civil dates.
 */
#include "kardo/export/engine/statistics.h"

#include <algorithm>

#include "recorder/curve_value.h"

namespace kardo::export_engine {
namespace {

constexpr std::int32_t kAllOnes = 0xFFFF;
constexpr std::int32_t kTapBits = 0xFC00;
// A failure range is recorded as starting this long before the second low
// second that reveals it.
constexpr recorder::DeviceSeconds kFailureLead_s = 3;

recorder::DeviceSeconds Midnight(recorder::DeviceSeconds t) {
  recorder::CivilTime c = recorder::ToCivil(t);
  c.hour = c.minute = c.second = 0;
  return recorder::ToDeviceSeconds(c);
}

// `t` moved by whole months, the day kept where the month has it, else the
// month's last day; 0 months with day 1 gives the first of the month.
recorder::DeviceSeconds AddMonths(recorder::DeviceSeconds t, int months, bool first_day) {
  recorder::CivilTime c = recorder::ToCivil(t);
  // Months are counted on one running index, so a month past December carries into the year. Month
  // 11 of year Y plus 3 gives index Y*12 + 13, which splits into year Y+1, month 2.
  const int index = c.year * 12 + (c.month - 1) + months;
  c.year = index / 12;
  c.month = index % 12 + 1;
  const auto next = c.month == 12 ? recorder::DaysFromCivil(c.year + 1, 1, 1)
                                  : recorder::DaysFromCivil(c.year, c.month + 1, 1);
  const auto days_in_month = static_cast<int>(next - recorder::DaysFromCivil(c.year, c.month, 1));
  // Without first_day the day is clamped to the month's length: the 31st moved into a 30-day month
  // lands on the 30th.
  c.day = first_day ? 1 : std::min(c.day, days_in_month);
  return recorder::ToDeviceSeconds(c);
}

}  // namespace

TimeWindow ChangeWindow(TimeWindow w, WindowChange change) {
  switch (change) {
    case WindowChange::kMidnight:
      w.from = Midnight(w.from);
      w.to = Midnight(w.to);
      // Two times on the same day collapse to one midnight, so the end is pushed a day on to keep
      // the window non-empty.
      if (w.to <= w.from) w.to = w.from + recorder::kSecondsPerDay;
      break;
    case WindowChange::kFirstOfMonth:
      w.from = AddMonths(w.from, 0, true);
      w.to = AddMonths(w.to, 0, true);
      if (w.to <= w.from) w.to = AddMonths(w.from, 1, true);
      break;
    case WindowChange::kPlusSevenDays:
      w.from += 7 * recorder::kSecondsPerDay;
      w.to += 7 * recorder::kSecondsPerDay;
      break;
    case WindowChange::kPlusOneMonth:
      w.from = AddMonths(w.from, 1, false);
      w.to = AddMonths(w.to, 1, false);
      break;
  }
  return w;
}

std::string NoStatisticsForAnalogMessage(bool english) {
  return english ? "No statistics available for TRQ-NK."
                 : "F\xFCr TRQ-NK keine Statistiken verf\xFCgbar.";
}

std::string IncompatibleRecordMessage(bool english) {
  return english ? "Error: Record data not compatible!" : "Fehler: Record-Daten nicht kompatibel!";
}

std::string AbortedMessage(bool english) {
  return english ? "Aborted" : "Abgebrochen";
}

void StatisticsAccumulator::AccumulateDelayEntry() {
  const auto i = static_cast<std::size_t>(r_.delay_index);
  const recorder::DeviceSeconds time = r_.delay_time[i];
  // Time 0 marks an entry that must not count. It was written during a failure, cleared when a
  // failure was detected, or already counted by a flush.
  if (time <= 0) return;
  const double value = r_.delay_value[i];
  if (value > r_.umax) {
    r_.umax = value;
    r_.umax_time = time;
  }
  if (value < r_.umin) {
    r_.umin = value;
    r_.umin_time = time;
  }
  r_.usum += value;
  ++r_.ucount;
}

void StatisticsAccumulator::AddDataRow(const recorder::ChannelWords& words,
                                       recorder::DeviceSeconds t,
                                       const recorder::DeviceHeader& header) {
  if (words.ch1 == recorder::kFlushMark) {
    // Count the seconds still waiting in the delay line.
    for (int k = 0; k < 3; ++k) {
      // delay_index points at the entry already counted. The three following entries are the
      // seconds still pending. Clearing each entry once it is counted lets a second flush count
      // nothing twice.
      r_.delay_time[static_cast<std::size_t>(r_.delay_index)] = 0;
      r_.delay_index = (r_.delay_index + 1) % 4;
      AccumulateDelayEntry();
    }
    return;
  }
  // Every second counts here, even with a non-regulator header or a missing voltage word. Those
  // leave the delay line and the counters untouched.
  ++r_.seconds;
  if (header.kind != recorder::kKindRegulator || words.ch1 == recorder::kNoValue) return;

  const double u = recorder::VoltageValue(words.ch1, header.scale_factor[0]);
  const auto slot = static_cast<std::size_t>(r_.delay_index);
  r_.delay_value[slot] = u;
  // During a failure the value is stored with time 0, so it is skipped when it leaves the delay
  // line.
  r_.delay_time[slot] = r_.in_failure ? 0 : t;
  // After this step delay_index points at the entry written three seconds earlier.
  // AccumulateDelayEntry counts that entry, which gives the delay.
  r_.delay_index = (r_.delay_index + 1) % 4;

  if (!r_.in_failure) {
    // A value at or above kFailureBelow_V resets the run of low seconds. With 35, 28, 27 V the
    // failure opens at the 27 V second, with its start kFailureLead_s before it.
    r_.below_count = u >= kFailureBelow_V ? 0 : r_.below_count + 1;
    if (r_.below_count > 1) {
      // At kMaxFailureRanges the count stops growing, so each later failure overwrites the last
      // range.
      if (r_.failure_count < kMaxFailureRanges) ++r_.failure_count;
      FailureRange& range = r_.failures[static_cast<std::size_t>(r_.failure_count - 1)];
      range.start = t - kFailureLead_s;
      range.end.reset();  // a reused last range must not keep the end of an earlier failure
      r_.above_count = 0;
      r_.in_failure = true;
      // The seconds just before the failure was seen are not counted.
      r_.delay_time = {0, 0, 0, 0};
      r_.delay_index = 0;
    }
  } else {
    // A value at or below kFailureEndAbove_V resets the run of high seconds. The ending second
    // itself was stored with time 0, since in_failure was still set when it was written.
    r_.above_count = u <= kFailureEndAbove_V ? 0 : r_.above_count + 1;
    if (r_.above_count > 1) {
      r_.failures[static_cast<std::size_t>(r_.failure_count - 1)].end = t;
      r_.below_count = 0;
      r_.in_failure = false;
    }
  }
  // This runs for every voltage second, failure or not, and counts the entry that just became the
  // oldest.
  AccumulateDelayEntry();

  if (words.ch1 == kAllOnes) return;
  const std::int32_t tap_bits = words.ch1 & kTapBits;
  // Comparing only the bits under kTapBits skips TapPosition while they stay the same. A word
  // equal to kAllOnes never reaches this test.
  if (tap_bits == r_.last_tap_bits) return;
  r_.last_tap_bits = tap_bits;
  const auto tap = static_cast<std::int32_t>(recorder::TapPosition(words.ch1));
  // Changed bits that map to the same position are no tap change.
  if (tap == r_.last_tap) return;
  const bool under_load =
      words.ch2 == recorder::kNoValue ||
      recorder::CurrentValue(words.ch2, header.scale_factor[1]) > kUnderLoadAbove_A;
  // The first position seen only sets last_tap. Each count goes to the position left, and
  // positions outside -kMaxTapPosition..kMaxTapPosition count in the totals only.
  if (r_.last_tap != recorder::kNoValue) {
    ++r_.tap_changes;
    if (under_load) {
      ++r_.tap_changes_under_load;
      if (r_.last_tap >= -kMaxTapPosition && r_.last_tap <= kMaxTapPosition) {
        ++r_.tap_count[static_cast<std::size_t>(r_.last_tap + kMaxTapPosition)];
      }
    }
  }
  r_.last_tap = tap;
}

StatisticsRun RunStatistics(const StatisticsRequest& request, recorder::DeviceSeconds created,
                            const ProgressFn& progress, recorder::MessageThrottle* messages) {
  StatisticsRun run;
  run.file = request.source;
  run.created = created;
  run.from = request.from;
  run.to = EffectiveEnd(request.from, request.to);
  recorder::RecordFile file;
  recorder::DeviceHeader header;
  if (!OpenSource(request.source, file, header, request.english, &run.error)) {
    run.status = StatisticsStatus::kSourceError;
    return run;
  }
  run.summary = recorder::FileInfo(file, header, messages);
  run.kind = header.kind;
  if (header.kind != recorder::kKindRegulator) {
    run.message = NoStatisticsForAnalogMessage(request.english);
    return run;
  }
  if (header.cfu[0] != 1 || header.cfu[1] != 2) {
    run.message = IncompatibleRecordMessage(request.english);
    return run;
  }
  header.apply_factors = request.apply_factors;
  run.display_factor = request.apply_factors ? header.knu1 : 1;

  // The request's end is exclusive, while DecodeWindow and RunControl take an inclusive one. So a
  // window 0..3600 decodes seconds 0..3599.
  const recorder::DeviceSeconds t2 = run.to - 1;  // the end is exclusive
  RunControl control(progress, run.from, t2);
  StatisticsAccumulator accumulator(&control);
  const recorder::WindowResult window = recorder::DecodeWindow(
      file, run.from, t2, accumulator, header, messages, control.ForDecodeWindow());
  // The flush counts the voltages still in the delay line. It is sent directly, not through Emit,
  // so it also happens after a stop.
  accumulator.AddDataRow({recorder::kFlushMark, 0, 0, 0}, window.tn, header);
  run.records_read = window.records_decoded;
  run.record = accumulator.record();
  // A stop seen by DecodeWindow or by the control marks the run cancelled. The record is still
  // stored, but the message makes the report show no values.
  if (window.cancelled || control.stopped()) {
    run.status = StatisticsStatus::kCancelled;
    run.message = AbortedMessage(request.english);
  }
  return run;
}

}  // namespace kardo::export_engine
