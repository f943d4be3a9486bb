// Encode, then decode with the recorder's own decoder: every second the
// encoder was given must come back with exactly its words and flags.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "decoded_seconds.h"
#include "devsim/block_encoder.h"
#include "devsim/random.h"
#include "recorder/decode.h"

namespace devsim {
namespace {

using testing::AppendSeconds;
using testing::Second;
using testing::SecondsCollector;

// A new 16-bit word near `w`, drawn so that every delta class of both code
// tables turns up, including steps across 0 and 65535.
std::int32_t Wander(Random& r, std::int32_t w) {
  // The roll picks a delta class: 30 percent unchanged, 25 percent within 5, 15 within 21, 12
  // within 130, 6 a step of 1024, 6 any word, 6 an edge word.
  const std::int64_t roll = r.Between(0, 99);
  std::int64_t v = w;
  if (roll < 30) {
    return w;
  } else if (roll < 55) {
    v += r.Between(-5, 5);
  } else if (roll < 70) {
    v += r.Between(-21, 21);
  } else if (roll < 82) {
    v += r.Between(-130, 130);
  } else if (roll < 88) {
    v += r.OneIn(2) ? 1024 : -1024;  // a tap step in the voltage word
  } else if (roll < 94) {
    v = r.Between(0, 0xFFFF);
  } else {
    constexpr std::int32_t kEdges[] = {0, 1, 2, 0x7FFF, 0x8000, 0xFFFD, 0xFFFE, 0xFFFF};
    v = kEdges[r.Between(0, 7)];
  }
  // Masking wraps steps past the ends, so 0xFFFE + 5 becomes 3 and 2 - 21 becomes 65517.
  return static_cast<std::int32_t>(v & 0xFFFF);
}

// ch4 and the flags change rarely, 1 in 12 and 1 in 15; the duration is one base interval 70
// percent of the time, 2 to 30 for 20 percent, 31 to 3000 otherwise.
Sample NextSample(Random& r, const Sample& previous, int base_s) {
  Sample s = previous;
  s.words.ch1 = Wander(r, s.words.ch1);
  s.words.ch2 = Wander(r, s.words.ch2);
  s.words.ch3 = Wander(r, s.words.ch3);
  if (r.OneIn(12)) s.words.ch4 = static_cast<std::int32_t>(r.Between(0, 0xFFFF));
  if (r.OneIn(15)) s.factor_set_flags = static_cast<std::uint8_t>(r.Between(0, 15));
  const std::int64_t roll = r.Between(0, 99);
  std::int64_t units = roll < 70 ? 1 : roll < 90 ? r.Between(2, 30) : r.Between(31, 3000);
  // The cap keeps one sample under 50000 s: with base 60 at most 833 units, 49980 s.
  units = std::max<std::int64_t>(1, std::min<std::int64_t>(units, 50000 / base_s));
  s.duration_s = units * base_s;
  return s;
}

// expected holds only the current block's seconds and is cleared in CheckBlock; blocks and seconds
// add up over all twelve seeds of one type and kind.
struct Trip {
  std::vector<Second> expected;  // of the block being filled
  int blocks = 0;
  std::int64_t seconds = 0;
};

// Decodes a finished block over its own time span and compares every second.
void CheckBlock(const BlockFormat& f, DeviceSeconds start, DeviceSeconds end,
                const std::array<char, kBlockNibbles>& hex, Trip& trip, const std::string& what) {
  // The decoder gets a header carrying only the kind; it decodes from start to end - 1, must move
  // tn exactly to end, must raise no message, and must yield the expected seconds one by one.
  recorder::DeviceHeader header;
  header.kind = static_cast<std::int16_t>(f.device_kind);
  SecondsCollector got;
  recorder::DeviceSeconds tn = start;
  int messages = 0;
  recorder::MessageThrottle throttle([&](const recorder::Message&) { ++messages; });
  recorder::ExtractData(std::string_view(hex.data(), hex.size()), start, end - 1, tn, got, header,
                        &throttle);
  EXPECT_EQ(messages, 0) << what;
  EXPECT_EQ(tn, end) << what;
  ASSERT_EQ(got.seconds.size(), trip.expected.size()) << what << " block " << trip.blocks;
  for (std::size_t i = 0; i < got.seconds.size(); ++i) {
    ASSERT_EQ(got.seconds[i], trip.expected[i])
        << what << " block " << trip.blocks << " second " << i << " of " << trip.expected.size();
  }
  trip.seconds += static_cast<std::int64_t>(got.seconds.size());
  ++trip.blocks;
  trip.expected.clear();
}

void RunTrip(std::uint64_t seed, int type_byte, int kind, Trip& trip) {
  // Seed, type and kind each give their own stream: seed 3, type 17, kind 2 seeds with 3000 + 172
  // = 3172.
  Random r(seed * 1000 + static_cast<std::uint64_t>(type_byte * 10 + kind));
  BlockFormat f;
  ASSERT_TRUE(FormatFromRecordType(type_byte, f));
  f.device_kind = kind;
  constexpr int kBases[] = {1, 1, 2, 5, 60};
  // Base 1 is listed twice, so it is drawn two times in five.
  f.base_interval_s = kBases[r.Between(0, 4)];
  for (auto& e : f.scale_exp)
    e = static_cast<std::uint8_t>(r.Between(0, 15));
  EncoderOptions options;
  options.empty_mask_for_lone_interval = r.OneIn(2);
  const std::string what = "seed " + std::to_string(seed) + " type " + std::to_string(type_byte) +
                           " kind " + std::to_string(kind) + " base " +
                           std::to_string(f.base_interval_s);

  BlockEncoder e;
  e.Begin(f, static_cast<DeviceSeconds>(r.Between(1, 1'000'000'000)), options);
  Sample s;
  // The first sample is the starting point for Wander; NextSample replaces its duration before
  // use.
  s.words = {static_cast<std::int32_t>(r.Between(0, 0xFFFF)), 500, 500, 0x2000};
  s.duration_s = f.base_interval_s;
  const auto finish = [&] {
    const DeviceSeconds start = e.start_time();
    const DeviceSeconds end = e.end_time();
    CheckBlock(f, start, end, e.Finish(), trip, what);
  };
  for (int i = 0; i < 300; ++i) {
    s = NextSample(r, s, f.base_interval_s);
    Sample rest = s;
    while (rest.duration_s > 0) {
      const DeviceSeconds at = e.end_time();
      // Add may take fewer base units than the sample holds when the block fills; the taken part
      // goes into expected in its decoded form, timed from the end before the add.
      const std::int64_t taken = e.Add(rest);
      Sample piece = DecodedForm(rest, f);
      piece.duration_s = taken * f.base_interval_s;
      AppendSeconds(at, piece, trip.expected);
      rest.duration_s -= piece.duration_s;
      // A leftover means the block is full: it must be within stream capacity, is finished and
      // checked, and the next block begins at the old end so the timeline stays contiguous.
      if (rest.duration_s > 0) {
        ASSERT_LE(e.stream_nibbles(), kStreamCapacityNibbles);
        finish();
        e.Begin(f, e.end_time(), options);
      }
    }
  }
  // When DecodesAll reports false, one more base interval of the last sample is appended to both
  // the block and the expected seconds before the final finish.
  if (!e.DecodesAll()) {
    Sample one = s;
    one.duration_s = f.base_interval_s;
    AppendSeconds(e.end_time(), DecodedForm(one, f), trip.expected);
    e.Add(one);
  }
  finish();
}

TEST(RoundTrip, EverySecondComesBackForAllRecordTypesAndBothKinds) {
  for (const int kind : {1, 2}) {
    for (const int type : {1, 2, 3, 17, 18, 19}) {
      Trip trip;
      for (std::uint64_t seed = 1; seed <= 12; ++seed) {
        RunTrip(seed, type, kind, trip);
        // An ASSERT inside RunTrip only leaves RunTrip, so the test stops here rather than running
        // the other seeds on a broken state.
        if (HasFatalFailure()) return;
      }
      // Enough data to have filled and split many blocks.
      EXPECT_GT(trip.blocks, 30) << type << " " << kind;
    }
  }
}

}  // namespace
}  // namespace devsim
