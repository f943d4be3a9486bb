#pragma once
// Chart points: what decoding hands to the chart, and how long windows are
// compressed into buckets.
//
// Every emitted second of decoding (recorder::ExtractData, non-equidistant)
// becomes one point per curve: the sample's first and last second inside the
// window, and the two seconds that mark a gap. With compression, the points
// of each bucket of `compression_s` seconds are reduced per curve to their
// maximum, minimum and mean and drawn as a small box or bar, so that a year
// at one-second resolution stays a few hundred thousand points and still
// shows every excursion.

#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "recorder/decode.h"
#include "recorder/device_header.h"
#include "recorder/device_time.h"

namespace kardo::viewer::engine {

using recorder::DeviceSeconds;

// A point without value: the chart breaks the line there.
inline constexpr float kNoValueF = -99999.0f;

// One point handed to the chart. Values are single precision, as the chart
// keeps them.
struct ChartPoint {
  DeviceSeconds t = 0;  // device seconds (since 1990-01-01, device local time)
  float v = kNoValueF;
  bool operator==(const ChartPoint&) const = default;
};

inline bool HasValue(const ChartPoint& p) {
  return p.v != kNoValueF;
}

// One curve (chart subset): an enabled curve slot.
struct ChartCurve {
  int slot = 0;               // curve slot 1..4
  std::int16_t quantity = 0;  // quantity index of the slot (curve naming)
  std::string label;          // display name, Latin-1, e.g. "U [V]"; also the axis title
  // In drawing order: times never decrease for a well-formed file, but
  // points of one bucket share times, so a chart must keep this order rather
  // than sort by time.
  std::vector<ChartPoint> points;
};

// A change of the tap position (regulator family), for the tap marks and the
// tap position of readings. The first entry is the position in force at the
// first point of the window. tap == recorder::kNoValue: no tap position from
// `t` on (a gap, or a voltage word without tap bits).
struct TapChange {
  DeviceSeconds t = 0;
  int tap = recorder::kNoValue;
  bool operator==(const TapChange&) const = default;
};

// A point of the set-point line (regulator family). The line steps: at a
// change it gets the old values at the time of the point before and the new
// values at the time of the change, and it ends with the last values at the
// last point. The entry in force at a time is the last one at or before it.
// setpoint == recorder::kNoValueD: no set point (the line breaks).
struct SetPointStep {
  DeviceSeconds t = 0;
  double setpoint = recorder::kNoValueD;  // in the unit of the voltage, factors applied
  double tolerance_pct = 0;               // tolerance band, percent of the set point
  bool operator==(const SetPointStep&) const = default;
};
// Limits of the tolerance band around a set point.
inline double ToleranceLow(const SetPointStep& s) {
  return s.setpoint * (1 - s.tolerance_pct / 100);
}
inline double ToleranceHigh(const SetPointStep& s) {
  return s.setpoint * (1 + s.tolerance_pct / 100);
}

// Tap and set-point tables stop growing at this many entries, so that a
// damaged file whose words flap in every sample cannot exhaust memory. A
// regulator makes a few dozen tap changes a day, far below it even for a year.
inline constexpr std::size_t kMaxEvents = 200000;

// Values (points x curves) one drawing keeps at most: a month of one-second
// samples without compression, about 200 MB. Longer windows without
// compression end there rather than exhausting memory.
inline constexpr std::int64_t kMaxChartValues = 12'000'000;

// Everything one drawing collects.
struct ChartData {
  std::vector<ChartCurve> curves;  // the enabled slots in slot order
  std::vector<TapChange> tap_changes;
  std::vector<SetPointStep> setpoint_line;
  bool events_truncated = false;  // a table reached kMaxEvents
  // The curves reached kMaxChartValues: they end before the window does.
  bool points_truncated = false;
  // Emitted seconds that carried a sample (not gap marks); 0 means no data.
  std::int64_t samples = 0;

  // Points per curve (all curves have the same count).
  std::int64_t PointCount() const {
    return curves.empty() ? 0 : static_cast<std::int64_t>(curves.front().points.size());
  }
};

// Seconds per bucket for an interval of `hours` (getBestCompress): 900 from
// 168 h (7 days) on, 300 from 24 h, 60 from 12 h, else 0 (every sample).
int getBestCompress(double hours);

// NoCompress: true when compression is switched off (the menu entry
// "Ver&dichten ab 24h / 14Tagen(NK)" is not checked).
inline bool NoCompress(bool compress_checked) {
  return !compress_checked;
}

// Bucket shapes. Box: (first time, max), (last, max), (last, min),
// (first, min), (first, max), (first, mean), (last, mean), (last, no value).
// Bar: (first, max), (first, min), (first, mean), (last, mean), (last, no
// value). First and last time are those of the curve's first and last point
// with a value in the bucket; the closing no-value point keeps buckets apart.
enum BucketMode : int { kBucketBar = 0, kBucketBox = 1 };
inline constexpr int kBoxPoints = 8;
inline constexpr int kBarPoints = 5;

// The bucket mode of a drawing: box when compression is on and the interval
// is at least 24 hours (regulator family) or 336 hours (analog family), the
// limits the menu caption names; bar otherwise.
int ChooseBucketMode(double hours, bool compress, std::int16_t kind);

// Values of the interleaved point buffer (points x curves) before it is
// handed on as one block.
inline constexpr int kPointBufferValues = 20001;

// The chart consumer of decoding (AddChartPoint, Mode 0). Tracks tap and
// set-point changes (regulator family) as the seconds come, computes the
// values of the enabled curve slots a run of seconds at a time, reduces
// buckets when compressing, and collects the points in an interleaved buffer
// of kPointBufferValues values that is appended to the curves block by block.
//
// Buckets are aligned to multiples of `compression_s` since 1990-01-01, so
// that 900 s buckets start at :00, :15, :30 and :45 whatever the window start.
class ChartPointCollector final : public recorder::DecodeContext {
 public:
  // The curves are the slots enabled in `header`; `out` receives them and
  // must outlive the collector. compression_s 0: every point as it comes.
  ChartPointCollector(const recorder::DeviceHeader& header, int compression_s, int bucket_mode,
                      ChartData& out);

  bool Equidistant() const override { return false; }
  // Reserves room for this many points per curve (at most what the curves
  // may hold), so that the curves do not grow by copying.
  void Reserve(std::int64_t points);
  // AddChartPoint for one emitted second.
  void Emit(const recorder::ChannelWords& words, DeviceSeconds t,
            recorder::DeviceHeader& header) override;
  // The flush call: ends the set-point line, reduces the open bucket and
  // hands the buffer on. Call once after the last emission (also after a
  // cancel, so that what was read is drawn).
  void Finish();
  // The curves hold all they may (ChartData::points_truncated); reading on
  // is of no use.
  bool Full() const { return out_.points_truncated; }

 private:
  // Running reduction of one curve over the open bucket.
  struct Reduction {
    float max = std::numeric_limits<float>::lowest();
    float min = std::numeric_limits<float>::max();
    double sum = 0;
    std::int64_t count = 0;
    DeviceSeconds first_t = 0, last_t = 0;
  };

  void ProcessPending();
  void TrackTap(int tap, DeviceSeconds t);
  void TrackSetPoint(const recorder::ChannelWords& words, const recorder::DeviceHeader& header,
                     DeviceSeconds t);
  void AddSetPointStep(const SetPointStep& step);
  bool InBucket(DeviceSeconds t) const {
    return t >= bucket_start_ && t < bucket_start_ + compression_s_;
  }
  void OpenBucket(DeviceSeconds t);
  // Adds the pending emissions [from, to), all in the open bucket.
  void Accumulate(std::size_t from, std::size_t to);
  void CloseBucket();
  // Appends one point per curve to the buffer (x[c], y[c] for curve c).
  void Put(const DeviceSeconds* x, const float* y);
  void FlushBuffer();

  ChartData& out_;
  // The header the pending run's values are computed with: the file's
  // header with the block factors in force when the run began.
  recorder::DeviceHeader factors_;

  // Emissions whose values are not computed yet.
  static constexpr std::size_t kRun = 256;
  std::array<recorder::ChannelWords, kRun> pending_words_;
  std::array<DeviceSeconds, kRun> pending_t_;
  std::array<std::array<double, kRun>, 4> pending_values_;
  std::size_t pending_ = 0;
  std::array<int, 4> slots_{};  // enabled slots, 1..4, in order
  int curves_ = 0;
  bool regulator_ = false;
  int compression_s_ = 0;
  int bucket_mode_ = kBucketBar;

  // The interleaved buffer: value k * curves_ + c is point k of curve c.
  std::vector<DeviceSeconds> x_;
  std::vector<float> y_;
  int buffered_ = 0;             // points (per curve) in the buffer
  int capacity_ = 0;             // points (per curve) the buffer takes
  std::int64_t max_points_ = 0;  // per curve

  // Open bucket.
  DeviceSeconds bucket_start_ = -1;  // first second of the open bucket, -1 = none
  DeviceSeconds bucket_first_t_ = 0, bucket_last_t_ = 0;
  std::array<Reduction, 4> reduction_{};

  // Regulator family: the words of the previous call.
  bool have_previous_ = false;
  DeviceSeconds previous_t_ = 0;
  std::int32_t previous_tap_key_ = recorder::kNoValue;
  std::int32_t previous_ch4_ = recorder::kNoValue;
  std::int16_t previous_flags_ = 0;
  SetPointStep previous_setpoint_;
  int previous_tap_ = recorder::kNoValue;
  bool have_tap_ = false;
};

}  // namespace kardo::viewer::engine
