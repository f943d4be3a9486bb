#pragma once
// Decodes blocks and files back into one entry per second, for comparing
// with what went into the encoder.

#include <string_view>
#include <vector>

#include "devsim/block_encoder.h"
#include "recorder/decode.h"
#include "recorder/device_header.h"

namespace devsim::testing {

struct Second {
  DeviceSeconds t = 0;
  ChannelWords words;
  int flags = kDefaultFactorSetFlags;
  bool operator==(const Second&) const = default;
};

// An equidistant consumer that keeps every emitted second.
class SecondsCollector final : public recorder::DecodeContext {
 public:
  bool Equidistant() const override { return true; }
  void Emit(const ChannelWords& w, DeviceSeconds t, recorder::DeviceHeader& header) override {
    seconds.push_back({t, w, header.factor_set_flags});
  }
  std::vector<Second> seconds;
};

// Expands a sample taken at `start` into its seconds.
inline void AppendSeconds(DeviceSeconds start, const Sample& s, std::vector<Second>& out) {
  for (DeviceSeconds t = start; t < start + s.duration_s; ++t)
    out.push_back({t, s.words, s.factor_set_flags});
}

}  // namespace devsim::testing
