#pragma once
// Voltage and tap-change statistics of a regulator over a time window: the
// highest, lowest and mean voltage with their times, tap changes in total and
// under load with a count per tap position, and the ranges left out because
// the voltage had failed.
//
// Every second of the window is taken (equidistant decoding). A voltage
// counts three seconds late, through a four-entry delay line, so that the
// seconds just before a failure is detected can still be left out: a failure
// starts with the second of two consecutive seconds below 30 V and ends with
// the second of two consecutive seconds above 40 V.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "kardo/export/engine/source.h"
#include "recorder/decode.h"
#include "recorder/record_file.h"

namespace kardo::export_engine {

inline constexpr int kMaxFailureRanges = 99;  // later failures reuse the last range
inline constexpr int kMaxTapPosition = 99;    // tap counts for positions -99..99
inline constexpr double kFailureBelow_V = 30.0;
inline constexpr double kFailureEndAbove_V = 40.0;
inline constexpr double kUnderLoadAbove_A = 0.05;

struct FailureRange {
  recorder::DeviceSeconds start = 0;
  std::optional<recorder::DeviceSeconds> end;  // none while the failure lasts
};

struct StatisticsRecord {
  std::int64_t seconds = 0;  // seconds processed, with or without value
  double umax = -999999999999.0;
  recorder::DeviceSeconds umax_time = 0;
  double umin = 999999999999.0;
  recorder::DeviceSeconds umin_time = 0;
  double usum = 0;
  std::int64_t ucount = 0;  // voltage seconds counted; the mean is usum / ucount
  // Tap changes under load by the tap position left, index position + 99.
  std::array<std::int64_t, 2 * kMaxTapPosition + 1> tap_count{};
  std::int64_t tap_changes = 0;
  std::int64_t tap_changes_under_load = 0;
  std::int32_t last_tap = recorder::kNoValue;
  std::int32_t last_tap_bits = -1;  // tap bits of the previous sample; -1: none yet
  bool in_failure = false;
  int below_count = 0;
  int above_count = 0;
  int failure_count = 0;
  std::array<FailureRange, kMaxFailureRanges> failures{};
  // The delay line: values and times of the last voltage seconds (time 0:
  // not to be counted).
  std::array<double, 4> delay_value{};
  std::array<recorder::DeviceSeconds, 4> delay_time{};
  int delay_index = 0;

  std::int64_t TapCount(int position) const {
    return position < -kMaxTapPosition || position > kMaxTapPosition
               ? 0
               : tap_count[static_cast<std::size_t>(position + kMaxTapPosition)];
  }
};

// `AddDataRow` of the statistics: receives every second of the window.
class StatisticsAccumulator final : public recorder::DecodeContext {
 public:
  // `control` (may be null) is asked for every second; after a stop the
  // accumulator takes no more seconds.
  explicit StatisticsAccumulator(RunControl* control = nullptr) : control_(control) {}

  bool Equidistant() const override { return true; }
  void Emit(const recorder::ChannelWords& words, recorder::DeviceSeconds t,
            recorder::DeviceHeader& header) override {
    if (control_ && !control_->Continue(t)) return;
    AddDataRow(words, t, header);
  }

  // One second; recorder::kFlushMark in channel 1 counts what the delay line
  // still holds.
  void AddDataRow(const recorder::ChannelWords& words, recorder::DeviceSeconds t,
                  const recorder::DeviceHeader& header);

  const StatisticsRecord& record() const { return r_; }

 private:
  void AccumulateDelayEntry();

  StatisticsRecord r_;
  RunControl* control_;
};

struct StatisticsRequest {
  std::filesystem::path source;
  recorder::DeviceSeconds from = 0;
  recorder::DeviceSeconds to = 0;  // exclusive; at or before `from`: three hours from `from`
  bool apply_factors = false;
  bool english = false;  // language of the refusal messages
};

enum class StatisticsStatus { kDone, kCancelled, kSourceError };

// A run and what the report shows of it.
struct StatisticsRun {
  StatisticsStatus status = StatisticsStatus::kDone;
  std::string error;    // kSourceError: names the file
  std::string message;  // why there are no values (8-bit text), empty when there are
  StatisticsRecord record;
  std::filesystem::path file;
  std::int16_t kind = 0;
  recorder::FileSummary summary;
  recorder::DeviceSeconds from = 0;
  recorder::DeviceSeconds to = 0;  // exclusive
  double display_factor = 1;       // voltage transformer factor when applied
  std::int64_t records_read = 0;
  recorder::DeviceSeconds created = 0;
};

// The quick changes of the statistics window, whose start is inclusive and
// whose end is exclusive.
enum class WindowChange {
  kMidnight,      // both times to 00:00:00 of their day
  kFirstOfMonth,  // both days to the first of their month
  kPlusSevenDays,
  kPlusOneMonth,  // the same day of the next month, or its last day
};
struct TimeWindow {
  recorder::DeviceSeconds from = 0;
  recorder::DeviceSeconds to = 0;
  bool operator==(const TimeWindow&) const = default;
};
// After the first two, an end at or before the start moves to one day after
// it (kMidnight) or to the first of the following month (kFirstOfMonth).
TimeWindow ChangeWindow(TimeWindow window, WindowChange change);

// Refusal messages (8-bit text).
std::string NoStatisticsForAnalogMessage(bool english);
std::string IncompatibleRecordMessage(bool english);
std::string AbortedMessage(bool english);

// Evaluates the window of `request`. `created` is the local time of the run
// as shown in the report. A file of another device kind, or one whose header
// lacks the tap and power functions, gives a message and no values; so does
// a stopped run, whose values would cover only part of the window.
StatisticsRun RunStatistics(const StatisticsRequest& request, recorder::DeviceSeconds created,
                            const ProgressFn& progress, recorder::MessageThrottle* messages);

}  // namespace kardo::export_engine
