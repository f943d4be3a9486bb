#include "kardo/viewer/engine/chart_points.h"

#include <bit>
#include <span>

#include "recorder/curve_value.h"

namespace kardo::viewer::engine {
namespace {

using recorder::kNoValue;
using recorder::kNoValueD;

// One point of a bucket shape: which time (the curve's first or last point
// with a value in the bucket) and which reduced value.
enum class Part { kMax, kMin, kMean, kNone };
struct ShapePoint {
  bool last;
  Part part;
};
constexpr ShapePoint kBoxShape[kBoxPoints] = {
    {false, Part::kMax}, {true, Part::kMax},   {true, Part::kMin},  {false, Part::kMin},
    {false, Part::kMax}, {false, Part::kMean}, {true, Part::kMean}, {true, Part::kNone}};
constexpr ShapePoint kBarShape[kBarPoints] = {{false, Part::kMax},
                                              {false, Part::kMin},
                                              {false, Part::kMean},
                                              {true, Part::kMean},
                                              {true, Part::kNone}};

// What the tap position of a voltage word depends on: bits 15-10, the
// special words, and whether the voltage is scaled. Cheaper than the tap
// position itself, and it changes far less often than the word.
std::int32_t TapKey(std::int32_t ch1, double voltage_scale) {
  if (voltage_scale != 0) return -1;
  return ch1 == kNoValue || ch1 == 0xFFFF ? ch1 : (ch1 & 0xFC00);
}

// Tap position carried in the voltage word. Only the fixed voltage coding
// (scale factor 0) has tap bits; scaled voltage words use all 16 bits for
// the value, so they give no tap position (the tap curve shows 0 for them).
int TapOf(std::int32_t ch1, double voltage_scale) {
  if (voltage_scale != 0) return kNoValue;
  const double tap = recorder::TapPosition(ch1);
  return tap == kNoValueD ? kNoValue : static_cast<int>(tap);
}

// The four exponents compared as one 64-bit word: std::array's operator==
// calls memcmp, and this runs for every emitted second.
bool SameExponents(const std::array<std::int16_t, 4>& a, const std::array<std::int16_t, 4>& b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

DeviceSeconds FloorDiv(DeviceSeconds a, DeviceSeconds b) {
  const DeviceSeconds q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

int getBestCompress(double hours) {
  if (hours >= 168) return 900;
  if (hours >= 24) return 300;
  if (hours >= 12) return 60;
  return 0;
}

int ChooseBucketMode(double hours, bool compress, std::int16_t kind) {
  const double limit_h = kind == recorder::kKindAnalog ? 336 : 24;
  return compress && hours >= limit_h ? kBucketBox : kBucketBar;
}

ChartPointCollector::ChartPointCollector(const recorder::DeviceHeader& header, int compression_s,
                                         int bucket_mode, ChartData& out)
    : out_(out),
      factors_(header),
      regulator_(header.kind == recorder::kKindRegulator),
      compression_s_(compression_s > 0 ? compression_s : 0),
      bucket_mode_(bucket_mode) {
  out_.curves.clear();
  for (int slot = 1; slot <= 4; ++slot) {
    if (!header.slot_enabled[static_cast<std::size_t>(slot - 1)]) continue;
    slots_[static_cast<std::size_t>(curves_++)] = slot;
    ChartCurve curve;
    curve.slot = slot;
    curve.quantity = header.slot_quantity[static_cast<std::size_t>(slot - 1)];
    out_.curves.push_back(std::move(curve));
  }
  if (curves_ > 0) {
    capacity_ = kPointBufferValues / curves_;
    x_.resize(static_cast<std::size_t>(capacity_ * curves_));
    y_.resize(x_.size());
    max_points_ = kMaxChartValues / curves_;
  }
}

void ChartPointCollector::Reserve(std::int64_t points) {
  const auto n = static_cast<std::size_t>(points < max_points_ ? points : max_points_);
  for (ChartCurve& curve : out_.curves)
    curve.points.reserve(n);
}

void ChartPointCollector::Emit(const recorder::ChannelWords& words, DeviceSeconds t,
                               recorder::DeviceHeader& header) {
  // Every sample of a block has a channel 1 word; gap marks have none.
  if (words.ch1 != kNoValue) ++out_.samples;
  if (regulator_) {
    const std::int32_t tap_key = TapKey(words.ch1, header.scale_factor[0]);
    if (tap_key != previous_tap_key_) {
      TrackTap(TapOf(words.ch1, header.scale_factor[0]), t);
      previous_tap_key_ = tap_key;
    }
    if (!have_previous_ || words.ch4 != previous_ch4_ ||
        header.factor_set_flags != previous_flags_) {
      TrackSetPoint(words, header, t);
    }
    have_previous_ = true;
    previous_t_ = t;
  }
  if (curves_ == 0) return;

  // Values are computed a run of emissions at a time, one curve after the
  // other, which is several times faster than one value after the other. A
  // run ends where the block factors change, as they may between blocks.
  if (pending_ > 0 && (!SameExponents(header.scale_exp, factors_.scale_exp) ||
                       header.factor_set_flags != factors_.factor_set_flags)) {
    ProcessPending();
  }
  if (pending_ == 0) {
    factors_.scale_exp = header.scale_exp;
    factors_.scale_factor = header.scale_factor;
    factors_.channel_kn = header.channel_kn;
    factors_.power_kn = header.power_kn;
    factors_.factor_set_flags = header.factor_set_flags;
  }
  pending_words_[pending_] = words;
  pending_t_[pending_] = t;
  if (++pending_ == kRun) ProcessPending();
}

void ChartPointCollector::ProcessPending() {
  const std::span<const recorder::ChannelWords> words(pending_words_.data(), pending_);
  for (int c = 0; c < curves_; ++c) {
    const auto i = static_cast<std::size_t>(c);
    recorder::SlotValues(slots_[i], words, factors_, pending_values_[i]);
  }
  if (compression_s_ > 0) {
    // The run in stretches that fall into one bucket each.
    for (std::size_t k = 0; k < pending_;) {
      if (!InBucket(pending_t_[k])) OpenBucket(pending_t_[k]);
      std::size_t end = k + 1;
      while (end < pending_ && InBucket(pending_t_[end]))
        ++end;
      Accumulate(k, end);
      k = end;
    }
  } else {
    for (std::size_t k = 0; k < pending_; ++k) {
      const DeviceSeconds t = pending_t_[k];
      const DeviceSeconds x[4] = {t, t, t, t};
      float y[4];
      for (int c = 0; c < curves_; ++c)
        y[c] = static_cast<float>(pending_values_[static_cast<std::size_t>(c)][k]);
      Put(x, y);
    }
  }
  pending_ = 0;
}

void ChartPointCollector::Finish() {
  ProcessPending();
  // The line ends with the last values at the last point.
  if (regulator_ && have_previous_) {
    AddSetPointStep({previous_t_, previous_setpoint_.setpoint, previous_setpoint_.tolerance_pct});
  }
  if (bucket_start_ >= 0) CloseBucket();
  bucket_start_ = -1;
  FlushBuffer();
}

void ChartPointCollector::TrackTap(int tap, DeviceSeconds t) {
  if (have_tap_ ? tap == previous_tap_ : tap == kNoValue) return;
  if (out_.tap_changes.size() >= kMaxEvents) {
    out_.events_truncated = true;
    return;
  }
  out_.tap_changes.push_back({t, tap});
  previous_tap_ = tap;
  have_tap_ = true;
}

void ChartPointCollector::TrackSetPoint(const recorder::ChannelWords& words,
                                        const recorder::DeviceHeader& header, DeviceSeconds t) {
  SetPointStep now{t, kNoValueD, 0};
  if (words.ch4 != kNoValue) {
    now.setpoint = recorder::VoltageValue(words.ch4, header.scale_factor[3]) * header.channel_kn[3];
    now.tolerance_pct = recorder::ToleranceValue(words.ch4);
  }
  if (have_previous_) {
    AddSetPointStep({previous_t_, previous_setpoint_.setpoint, previous_setpoint_.tolerance_pct});
  }
  AddSetPointStep(now);
  previous_setpoint_ = now;
  previous_ch4_ = words.ch4;
  previous_flags_ = header.factor_set_flags;
}

void ChartPointCollector::AddSetPointStep(const SetPointStep& step) {
  if (out_.setpoint_line.size() >= kMaxEvents) {
    out_.events_truncated = true;
    return;
  }
  out_.setpoint_line.push_back(step);
}

void ChartPointCollector::OpenBucket(DeviceSeconds t) {
  if (bucket_start_ >= 0) CloseBucket();
  bucket_start_ = FloorDiv(t, compression_s_) * compression_s_;
  bucket_first_t_ = t;
  reduction_.fill(Reduction{});
}

void ChartPointCollector::Accumulate(std::size_t from, std::size_t to) {
  bucket_last_t_ = pending_t_[to - 1];
  for (int c = 0; c < curves_; ++c) {
    // In locals, so that the loop runs in registers rather than through the
    // members it might otherwise alias.
    Reduction r = reduction_[static_cast<std::size_t>(c)];
    const double* values = pending_values_[static_cast<std::size_t>(c)].data();
    for (std::size_t k = from; k < to; ++k) {
      const auto v = static_cast<float>(values[k]);
      if (v == kNoValueF) continue;
      if (r.count++ == 0) r.first_t = pending_t_[k];
      r.last_t = pending_t_[k];
      r.max = v > r.max ? v : r.max;
      r.min = v < r.min ? v : r.min;
      r.sum += v;
    }
    reduction_[static_cast<std::size_t>(c)] = r;
  }
}

void ChartPointCollector::CloseBucket() {
  const ShapePoint* shape = bucket_mode_ == kBucketBox ? kBoxShape : kBarShape;
  const int size = bucket_mode_ == kBucketBox ? kBoxPoints : kBarPoints;
  for (int k = 0; k < size; ++k) {
    DeviceSeconds x[4];
    float y[4];
    for (int c = 0; c < curves_; ++c) {
      const Reduction& r = reduction_[static_cast<std::size_t>(c)];
      // A curve without any value in the bucket keeps the bucket's times, so
      // that its no-value points stay in time order with the others.
      const bool valued = r.count > 0;
      x[c] = shape[k].last ? (valued ? r.last_t : bucket_last_t_)
                           : (valued ? r.first_t : bucket_first_t_);
      float v = kNoValueF;
      if (valued) {
        switch (shape[k].part) {
          case Part::kMax:
            v = r.max;
            break;
          case Part::kMin:
            v = r.min;
            break;
          case Part::kMean:
            v = static_cast<float>(r.sum / static_cast<double>(r.count));
            break;
          case Part::kNone:
            break;
        }
      }
      y[c] = v;
    }
    Put(x, y);
  }
}

void ChartPointCollector::Put(const DeviceSeconds* x, const float* y) {
  if (buffered_ == capacity_) FlushBuffer();
  const auto at = static_cast<std::size_t>(buffered_ * curves_);
  for (int c = 0; c < curves_; ++c) {
    x_[at + static_cast<std::size_t>(c)] = x[c];
    y_[at + static_cast<std::size_t>(c)] = y[c];
  }
  ++buffered_;
}

void ChartPointCollector::FlushBuffer() {
  if (curves_ == 0) return;
  const auto held = static_cast<std::int64_t>(out_.curves.front().points.size());
  int take = buffered_;
  if (held + take > max_points_) {
    take = static_cast<int>(max_points_ - held);
    out_.points_truncated = true;
  }
  for (int c = 0; c < curves_; ++c) {
    auto& points = out_.curves[static_cast<std::size_t>(c)].points;
    for (int k = 0; k < take; ++k) {
      const auto at = static_cast<std::size_t>(k * curves_ + c);
      points.push_back({x_[at], y_[at]});
    }
  }
  buffered_ = 0;
}

}  // namespace kardo::viewer::engine
