#include "devsim/recorder_stream.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "devsim/random.h"

#include "devsim/file_generator.h"
#include "recorder_reader.h"

namespace devsim {
namespace {

std::vector<std::string> Lines(const std::vector<RecordedBlock>& blocks) {
  std::vector<std::string> lines;
  for (const auto& b : blocks)
    lines.push_back(RecordLine(b.start, {b.hex.data(), b.hex.size()}));
  return lines;
}

// However the time is cut into steps, the blocks are those of a file
// generated in one go, for both families and with changing formats.
TEST(RecorderStream, StepwiseGivesTheBlocksOfTheFile) {
  for (const int kind : {1, 2}) {
    GeneratorOptions o;
    o.device_kind = kind;
    o.record_types = {3, 17, 1, 18};
    o.base_intervals_s = {1, 2, 60};
    o.seed = 40 + static_cast<std::uint64_t>(kind);
    o.start = recorder::ToDeviceSeconds({2024, 5, 1, 0, 0, 0});
    o.duration_s = 2 * 86400;
    std::ostringstream file;
    GenerateRecorderData(o, file);
    std::vector<std::string> expected;
    std::istringstream in(file.str());
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line))
      expected.push_back(line.substr(0, line.size() - 1));

    std::vector<RecordedBlock> blocks;
    const BlockSink keep = [&](const RecordedBlock& b) { blocks.push_back(b); };
    RecorderStream stream(o);
    Random steps(7);
    DeviceSeconds t = o.start;
    std::vector<DeviceSeconds> open_starts;
    while (t < o.start + o.duration_s) {
      t = std::min(o.start + o.duration_s, t + steps.Between(1, 5000));
      stream.AdvanceTo(t, keep);
      if (const auto open = stream.OpenBlock()) {
        EXPECT_EQ(open->end, stream.time());
        open_starts.push_back(open->start);
      }
    }
    stream.Close(keep);
    EXPECT_EQ(Lines(blocks), expected) << "kind " << kind;
    // A block looked at while open is later closed with the same start.
    ASSERT_FALSE(open_starts.empty());
    for (const DeviceSeconds s : open_starts) {
      EXPECT_TRUE(std::any_of(blocks.begin(), blocks.end(),
                              [&](const RecordedBlock& b) { return b.start == s; }));
    }
  }
}

}  // namespace
}  // namespace devsim
