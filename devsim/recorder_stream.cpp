/*
 * Turns the regulator model into a stream of blocks. AdvanceTo steps the model one base interval
 * at a time, and AddReading adds each reading to the open block, sending full blocks to the sink.
 * Stretch ends and random gaps close the open block before the format changes or the model skips
 * ahead. Format and gap decisions draw from decide_, while the readings come from the model's own
 * generator.
 */
#include "devsim/recorder_stream.h"

#include <algorithm>

namespace devsim {
namespace {

constexpr std::int64_t kHour_s = 3600;

bool ValidTypeByte(int type_byte) {
  BlockFormat ignored;
  return FormatFromRecordType(type_byte, ignored);
}

// The format of a stretch of blocks.
BlockFormat PickFormat(const RecorderOptions& options, Random& random) {
  BlockFormat f;
  // The lists are never empty once CheckRecorderOptions has passed them; a repeated entry is
  // picked more often.
  const auto pick = [&](const std::vector<int>& list) {
    return list[static_cast<std::size_t>(
        random.Between(0, static_cast<std::int64_t>(list.size()) - 1))];
  };
  FormatFromRecordType(pick(options.record_types), f);
  f.base_interval_s = pick(options.base_intervals_s);
  f.device_kind = options.device_kind;
  if (f.with_exponents) {
    // Voltage in 0.1 V or 0.01 V, current in 1 mA or 0.1 mA, phase angle in
    // 0.1 or 0.01 degree, or the fixed codings (exponents 0..3); the set
    // point keeps its fixed coding with the tolerance.
    constexpr std::uint8_t kVoltage[] = {3, 8, 9};
    constexpr std::uint8_t kCurrent[] = {3, 6, 7};
    constexpr std::uint8_t kSetPoint[] = {0, 3};
    // Channel 3 also draws from the voltage table; all four draws happen in a fixed order whatever
    // is picked.
    f.scale_exp = {kVoltage[random.Between(0, 2)], kCurrent[random.Between(0, 2)],
                   kVoltage[random.Between(0, 2)], kSetPoint[random.Between(0, 1)]};
  }
  return f;
}

}  // namespace

std::string CheckRecorderOptions(const RecorderOptions& o) {
  if (o.device_kind != 1 && o.device_kind != 2) return "device kind must be 1 or 2";
  if (o.record_types.empty() ||
      !std::all_of(o.record_types.begin(), o.record_types.end(), ValidTypeByte))
    return "record types must be 1, 2, 3, 17, 18 or 19";
  if (o.base_intervals_s.empty() ||
      !std::all_of(o.base_intervals_s.begin(), o.base_intervals_s.end(),
                   [](int b) { return b >= 1 && b <= kMaxBaseInterval_s; }))
    return "base intervals must be 1..32767 s";
  if (o.start < 0) return "the recorder cannot start before 1990";
  return {};
}

// decide_ gets a mixed seed so that its stream differs from the model's.
RecorderStream::RecorderStream(const RecorderOptions& options, SampleObserver observer)
    : options_(options),
      observer_(std::move(observer)),
      decide_(options.seed ^ 0x5DEECE66DULL),
      model_(options.seed, options.start),
      stretches_(options.record_types.size() > 1 || options.base_intervals_s.size() > 1) {
  BeginStretch();
}

void RecorderStream::BeginStretch() {
  format_ = PickFormat(options_, decide_);
  encoder_options_.empty_mask_for_lone_interval = decide_.OneIn(2);
  // With one record type and one base interval, stretch_end_ stays at its maximum and there is a
  // single stretch. Example: at time 10000 s the stretch ends between 13600 and 38800 s.
  if (stretches_) stretch_end_ = model_.time() + decide_.Between(kHour_s, 8 * kHour_s);
  encoder_.Begin(format_, model_.time(), encoder_options_);
}

RecordedBlock RecorderStream::Finish(BlockEncoder& encoder) const {
  RecordedBlock block;
  block.start = encoder.start_time();
  block.end = encoder.end_time();
  block.first_code = kHeaderNibbles + format_.InitialNibbles();
  block.hex = encoder.Finish();
  return block;
}

void RecorderStream::FinishBlock(const BlockSink& sink) {
  const RecordedBlock block = Finish(encoder_);
  if (sink) sink(block);
}

// Adds the model's current reading as one sample and moves the model on.
void RecorderStream::AddReading(const BlockSink& sink) {
  const Reading& r = model_.reading();
  const Sample s{WordsFor(r, format_), r.factor_set_flags, format_.base_interval_s};
  // A return of 0 means the sample did not fit: the full block goes out, and the sample opens a
  // new block at the same time.
  if (encoder_.Add(s) == 0) {
    FinishBlock(sink);
    encoder_.Begin(format_, model_.time(), encoder_options_);
    encoder_.Add(s);  // a new block always takes its first sample
  }
  if (observer_) observer_(model_.time(), DecodedForm(s, format_));
  model_.Step(format_.base_interval_s);
}

void RecorderStream::Close(const BlockSink& sink) {
  if (encoder_.empty()) return;
  // This extra reading is why an analog file may run one base interval past its end.
  if (!encoder_.DecodesAll()) AddReading(sink);
  FinishBlock(sink);
  // Ready to go on recording.
  encoder_.Begin(format_, model_.time(), encoder_options_);
}

void RecorderStream::AdvanceTo(DeviceSeconds until, const BlockSink& sink) {
  // Example: with a 60 s base interval, time 1000 and until 1100, the sample at 1000 is taken,
  // then the loop stops because 1120 > 1100.
  while (model_.time() + format_.base_interval_s <= until) {
    if (model_.time() >= stretch_end_) {
      Close(sink);
      BeginStretch();
    } else if (options_.gaps && decide_.OneIn(20 * kHour_s / format_.base_interval_s)) {
      // Gaps come with a chance of one in 20 hours' worth of samples, so they average one per 20
      // hours whatever the base interval; at 60 s that is one chance in 1200.
      Close(sink);
      const std::int64_t roll = decide_.Between(0, 99);
      model_.Skip(roll < 40   ? decide_.Between(10, 600)
                  : roll < 80 ? decide_.Between(600, 3 * kHour_s)
                              : decide_.Between(3 * kHour_s, 12 * kHour_s));
      encoder_.Begin(format_, model_.time(), encoder_options_);
      // A gap that jumps past `until` ends the call without a sample.
      continue;
    }
    AddReading(sink);
  }
}

std::optional<RecordedBlock> RecorderStream::OpenBlock() const {
  if (encoder_.empty() || !encoder_.DecodesAll()) return std::nullopt;
  // Finishing a copy leaves the real encoder open for more samples.
  BlockEncoder copy = encoder_;
  return Finish(copy);
}

}  // namespace devsim
