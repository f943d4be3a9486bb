#pragma once
// A recorder filling up as time passes: the regulator model sampled at the
// block format's base interval, packed into blocks by the encoder, with
// stretches of other record types and base intervals and gaps where the
// recorder was off. Files are written from it in one go; the simulated
// devices advance it step by step as their clocks run. Either way, the same
// options give the same blocks, however the time is cut into steps.

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <optional>
#include <vector>

#include "devsim/block_encoder.h"
#include "devsim/random.h"
#include "devsim/regulator_model.h"

namespace devsim {

struct RecorderOptions {
  int device_kind = 1;                      // 1: regulator, 2: four analog channels
  std::vector<int> record_types = {3};      // 1..3, 17..19; with several, stretches pick among them
  std::vector<int> base_intervals_s = {1};  // 1..32767; with several, stretches pick among them
  DeviceSeconds start = 0;
  std::uint64_t seed = 1;
  bool gaps = true;  // leave gaps where the recorder was off
};

// Empty when the options can be recorded, else what is wrong.
std::string CheckRecorderOptions(const RecorderOptions& options);

struct RecordedBlock {
  DeviceSeconds start = 0;
  DeviceSeconds end = 0;  // the second after its last sample
  std::array<char, kBlockNibbles> hex{};
  int first_code = kHeaderNibbles;  // nibble index of the first code after the initial values
};

// Called for every stretch of samples as the blocks took them, with its start
// time and the words and flags that decoding will give back.
using SampleObserver = std::function<void(DeviceSeconds start, const Sample& sample)>;
using BlockSink = std::function<void(const RecordedBlock& block)>;

class RecorderStream {
 public:
  // The options must pass CheckRecorderOptions.
  explicit RecorderStream(const RecorderOptions& options, SampleObserver observer = {});

  // Records every sample that ends by `until`; blocks that fill up go to `sink`.
  void AdvanceTo(DeviceSeconds until, const BlockSink& sink);
  // Closes the open block; recording may go on after it. An analog-family
  // block may take one more sample first: its initial sample only decodes
  // when a code follows.
  void Close(const BlockSink& sink);
  // The open block as Close would write it now, without closing it; nothing
  // when it holds no sample that decoding would give back.
  std::optional<RecordedBlock> OpenBlock() const;

  // The time of the next sample.
  DeviceSeconds time() const { return model_.time(); }
  const CodeCounts& counts() const { return encoder_.counts(); }

 private:
  void BeginStretch();
  void AddReading(const BlockSink& sink);
  RecordedBlock Finish(BlockEncoder& encoder) const;
  void FinishBlock(const BlockSink& sink);

  RecorderOptions options_;
  SampleObserver observer_;
  // Decisions about the recorder's shape draw from their own generator, so
  // that the measured values do not change when, say, the gap rate does.
  Random decide_;
  RegulatorModel model_;
  bool stretches_;
  BlockEncoder encoder_;
  BlockFormat format_;
  EncoderOptions encoder_options_;
  DeviceSeconds stretch_end_ = std::numeric_limits<DeviceSeconds>::max();
};

}  // namespace devsim
