#include "devsim/block_encoder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace devsim {
namespace {

using recorder::kNoValue;

std::string Hex(std::uint32_t value, int digits) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*X", digits, value);
  return text;
}

BlockFormat Format(int type_byte, int kind = 1, int base_s = 1) {
  BlockFormat f;
  EXPECT_TRUE(FormatFromRecordType(type_byte, f));
  f.device_kind = kind;
  f.base_interval_s = base_s;
  return f;
}

Sample Words(std::int32_t ch1, std::int32_t ch2, std::int32_t ch3, std::int32_t ch4,
             std::int64_t duration_s = 1, std::uint8_t flags = 8) {
  Sample s;
  s.words = {ch1, ch2, ch3, ch4};
  s.factor_set_flags = flags;
  s.duration_s = duration_s;
  return s;
}

// The used part of the stream, after the initial values.
std::string Codes(const BlockFormat& f, const std::array<char, kBlockNibbles>& hex) {
  const std::size_t length = std::stoul(std::string(hex.data() + 4, 4), nullptr, 16);
  return std::string(hex.data() + kHeaderNibbles, length)
      .substr(static_cast<std::size_t>(f.InitialNibbles()));
}

// Encodes `samples` into one block and returns the codes after the initial values.
std::string Encode(const BlockFormat& f, const std::vector<Sample>& samples,
                   EncoderOptions options = {}) {
  BlockEncoder e;
  e.Begin(f, 1000, options);
  for (const Sample& s : samples)
    EXPECT_EQ(e.Add(s), s.duration_s / f.base_interval_s);
  return Codes(f, e.Finish());
}

TEST(BlockEncoder, HeaderInitialValuesAndLineLayout) {
  BlockFormat f = Format(19, /*kind=*/2, /*base_s=*/60);
  f.scale_exp = {8, 7, 9, 3};
  const auto start = *recorder::ParseUserTime("2024-03-05 06:07:08");
  BlockEncoder e;
  e.Begin(f, start);
  // Two base intervals: the initial values are the first (kind 2), a repeat the second.
  EXPECT_EQ(e.Add(Words(0x1234, 0x5678, 0x9ABC, 0xDEF0, 120, 9)), 2);
  EXPECT_EQ(e.end_time(), start + 120);
  const std::string line = e.FinishLine();
  ASSERT_EQ(line.size(), 530u);
  EXPECT_EQ(line.substr(0, 18), "05.03.24 06:07:08;");
  const std::string block = line.substr(18);
  EXPECT_EQ(block.substr(0, 24),
            "8013" + Hex(22, 4) + Hex(static_cast<std::uint32_t>(start), 8) + "0000" + "003C");
  // ch1 e1, ch4 e4 flags, ch2 e2, ch3 e3, then one repeat interval.
  EXPECT_EQ(block.substr(24, 22),
            "1234"
            "8"
            "DEF0"
            "3"
            "9"
            "5678"
            "7"
            "9ABC"
            "9"
            "0");
  EXPECT_EQ(block.find_first_not_of('0', 46), std::string::npos);

  // Without exponents: four words, no exponent nibbles; type 1 has channels 1 and 4 only.
  EXPECT_EQ(Format(3).InitialNibbles(), 16);
  EXPECT_EQ(Format(17).InitialNibbles(), 11);
  BlockEncoder plain;
  plain.Begin(Format(1, 1, 5), 7);
  plain.Add(Words(0x00AB, kNoValue, kNoValue, 0x0C0D, 5));
  const auto hex = plain.Finish();
  EXPECT_EQ(std::string(hex.data(), 33),
            "8001"
            "0009"
            "00000007"
            "0000"
            "0005"
            "00AB0C0D0");
}

TEST(BlockEncoder, RecordTypeBytes) {
  BlockFormat f;
  for (const int t : {1, 2, 3, 17, 18, 19}) {
    ASSERT_TRUE(FormatFromRecordType(t, f)) << t;
    EXPECT_EQ(f.RecordTypeByte(), t);
  }
  for (const int t : {0, 4, 16, 20, 35, 0x81})
    EXPECT_FALSE(FormatFromRecordType(t, f)) << t;
}

TEST(BlockEncoder, Type1PicksShortestDeltaCode) {
  const BlockFormat f = Format(1);
  const struct {
    int delta;
    const char* codes;
  } cases[] = {
      {1, "1"},   {4, "4"},    {-1, "5"},     {-4, "8"},      {5, "90"},        {12, "97"},
      {-5, "98"}, {-12, "9F"}, {13, "E03F5"}, {-13, "E03DB"}, {-1000, "E0000"},
  };
  for (const auto& c : cases) {
    // "0" is the first sample's single interval, written before the change.
    EXPECT_EQ(Encode(f, {Words(1000, 0, 0, 0x2000), Words(1000 + c.delta, 0, 0, 0x2000)}),
              std::string("0") + c.codes)
        << c.delta;
  }
}

TEST(BlockEncoder, MaskSamplesPickShortestDeltaAndRespectWordArithmetic) {
  const BlockFormat f = Format(3);
  const struct {
    ChannelWords from, to;
    const char* codes;
  } cases[] = {
      {{1000, 7, 7, 1}, {1005, 7, 7, 1}, "C5"},
      {{1000, 7, 7, 1}, {995, 7, 7, 1}, "CA"},
      {{1000, 7, 7, 1}, {1006, 7, 7, 1}, "CB0"},
      {{1000, 7, 7, 1}, {1021, 7, 7, 1}, "CBF"},
      {{1000, 7, 7, 1}, {979, 7, 7, 1}, "CCF"},
      {{1000, 7, 7, 1}, {1022, 7, 7, 1}, "CD16"},
      {{1000, 7, 7, 1}, {1127, 7, 7, 1}, "CD7F"},
      {{1000, 7, 7, 1}, {872, 7, 7, 1}, "CD80"},
      {{1000, 7, 7, 1}, {1128, 7, 7, 1}, "CE0468"},
      // Channel 1 wraps upwards through the remainder, never downwards: the
      // remainder keeps the sign, so 0 - 1 would stay -1.
      {{65535, 7, 7, 1}, {0, 7, 7, 1}, "C1"},
      {{65530, 7, 7, 1}, {4, 7, 7, 1}, "CB4"},
      {{0, 7, 7, 1}, {65535, 7, 7, 1}, "CEFFFF"},
      // Channel 2 is masked, so it wraps both ways.
      {{7, 0, 7, 1}, {7, 65535, 7, 1}, "A6"},
      {{7, 65535, 7, 1}, {7, 0, 7, 1}, "A1"},
      // Channel 3 behaves like channel 1.
      {{7, 7, 0, 1}, {7, 7, 65535, 1}, "9EFFFF"},
      {{7, 7, 65535, 1}, {7, 7, 2, 1}, "93"},
      // Several channels in one sample, in the order 1, 2, 3.
      {{7, 7, 7, 1}, {7, 8, 5, 1}, "B17"},
      {{7, 7, 7, 1}, {8, 7, 9, 1}, "D12"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(f, {Words(c.from.ch1, c.from.ch2, c.from.ch3, c.from.ch4),
                         Words(c.to.ch1, c.to.ch2, c.to.ch3, c.to.ch4)}),
              std::string("0") + c.codes)
        << c.codes;
  }
  // Record type 2 never selects channel 3.
  EXPECT_EQ(Encode(Format(2), {Words(1, 2, 3, 4), Words(1, 3, 99, 4)}), "0A1");
}

TEST(BlockEncoder, SetPointAndFlagChanges) {
  // Type 1: code 15 does not end the sample; the code after it does.
  EXPECT_EQ(Encode(Format(1), {Words(1000, 0, 0, 0x2000), Words(1000, 0, 0, 0x2001, 4)}),
            "0F2001C");
  EXPECT_EQ(Encode(Format(1), {Words(1000, 0, 0, 0x2000), Words(1001, 0, 0, 0x2001)}), "0F20011");
  // With exponents the flags follow the set point, and a flag change needs code 15 too.
  EXPECT_EQ(Encode(Format(17), {Words(1000, 0, 0, 0x2000), Words(1000, 0, 0, 0x2000, 1, 9)}),
            "0F200090");
  // Types 2 and 3: code 15 comes inside channel 1's delta.
  EXPECT_EQ(Encode(Format(3), {Words(1, 2, 3, 0x2000), Words(1, 2, 3, 0x2001)}), "0CF20010");
  EXPECT_EQ(Encode(Format(3), {Words(1, 2, 3, 0x2000), Words(3, 2, 4, 0x2001)}), "0DF200121");
  EXPECT_EQ(Encode(Format(19), {Words(1, 2, 3, 0x2000), Words(1, 2, 3, 0x2000, 1, 9)}),
            "0CF200090");
  // Without exponents flags cannot change: the two samples are one run of two.
  EXPECT_EQ(Encode(Format(2), {Words(1, 2, 3, 0x2000), Words(1, 2, 3, 0x2000, 1, 9)}), "1");
}

TEST(BlockEncoder, LongDurationsSplitIntoShortestRepeatCodes) {
  const struct {
    int type;
    std::int64_t units;
    const char* codes;
  } cases[] = {
      {1, 1, "0"},           {1, 2, "A"},    {1, 4, "C"},     {1, 5, "C0"},
      {1, 8, "CC"},          {1, 9, "D0"},   {1, 24, "DF"},   {1, 25, "DF0"},
      {1, 100, "DFDFDFDFC"}, {3, 1, "0"},    {3, 7, "6"},     {3, 8, "70"},
      {3, 23, "7F"},         {3, 24, "7F0"}, {3, 31, "7F70"}, {3, 100, "7F7F7F7F70"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Encode(Format(c.type, 1, 3), {Words(1, 2, 3, 4, 3 * c.units)}), c.codes)
        << c.type << " " << c.units;
  }
  // Equal samples merge into one run: 5 + 4 intervals are "D0", not "C0" + "C".
  EXPECT_EQ(Encode(Format(1), {Words(1, 0, 0, 4, 5), Words(1, 0, 0, 4, 4)}), "D0");
  // The empty mask is the other one-nibble way of writing a single interval.
  EncoderOptions empty_mask;
  empty_mask.empty_mask_for_lone_interval = true;
  EXPECT_EQ(Encode(Format(2), {Words(1, 2, 3, 4, 24)}, empty_mask), "7F8");
}

TEST(BlockEncoder, RepeatCostMatchesWhatIsWritten) {
  for (const int type : {1, 2}) {
    BlockEncoder e;
    e.Begin(Format(type), 0);
    int previous = 0;
    for (std::int64_t k = 1; k <= 1000; ++k) {
      const int cost = e.RepeatCost(k);
      ASSERT_GE(cost, previous) << "cost must not drop as runs grow, or capacity checks break";
      previous = cost;
      ASSERT_EQ(static_cast<int>(Encode(Format(type), {Words(1, 2, 3, 4, k)}).size()), cost) << k;
    }
    for (int n = 0; n <= 40; ++n) {
      const std::int64_t most = e.MaxRepeatUnits(n);
      EXPECT_LE(e.RepeatCost(most), n);
      EXPECT_GT(e.RepeatCost(most + 1), n);
    }
  }
}

TEST(BlockEncoder, FullBlockRefusesTheNextSample) {
  for (const int type : {1, 3, 19}) {
    const BlockFormat f = Format(type);
    BlockEncoder e;
    e.Begin(f, 100);
    // Alternating far-apart words need absolute codes every interval.
    int added = 0;
    while (e.Add(Words(added % 2 ? 30000 : 1000, 5, 5, 4)) == 1)
      ++added;
    EXPECT_EQ(e.samples(), added);
    EXPECT_EQ(e.end_time(), 100 + added);
    EXPECT_LE(e.stream_nibbles(), kStreamCapacityNibbles);
    // The refused sample really did not fit: type 1 needs 5 nibbles, masks 6.
    EXPECT_GT(e.stream_nibbles() + (type == 1 ? 5 : 6), kStreamCapacityNibbles);
    const auto hex = e.Finish();
    EXPECT_EQ(std::stoi(std::string(hex.data() + 4, 4), nullptr, 16), e.stream_nibbles());
    // The next block starts where this one ended and takes the sample.
    e.Begin(f, e.end_time());
    EXPECT_EQ(e.Add(Words(1000, 5, 5, 4)), 1);
  }
}

TEST(BlockEncoder, LongSampleIsSplitAcrossBlocks) {
  const BlockFormat f = Format(3, 1, 10);
  BlockEncoder e;
  e.Begin(f, 0);
  // A fresh block holds as many intervals as repeat codes fit after the initial values.
  const std::int64_t units = 1'000'000;
  const std::int64_t first = e.Add(Words(1, 2, 3, 4, units * 10));
  EXPECT_EQ(first, e.MaxRepeatUnits(kStreamCapacityNibbles - f.InitialNibbles()));
  EXPECT_EQ(e.stream_nibbles(), kStreamCapacityNibbles);
  EXPECT_EQ(e.Add(Words(1, 2, 3, 4, 10)), 0);

  // A partly filled block takes a change plus as many intervals as still fit.
  e.Begin(f, 0);
  for (int i = 0; i < 50; ++i)
    ASSERT_EQ(e.Add(Words(i % 2 ? 500 : 1, 2, 3, 4, 10)), 1);
  const int before = e.stream_nibbles();
  const std::int64_t taken = e.Add(Words(1000, 2, 3, 4, units * 10));
  EXPECT_GT(taken, 1);
  EXPECT_LT(taken, units);
  EXPECT_GE(e.stream_nibbles(), kStreamCapacityNibbles - 1);
  EXPECT_LE(e.stream_nibbles(), kStreamCapacityNibbles);
  EXPECT_GT(e.stream_nibbles(), before);
}

TEST(BlockEncoder, AnalogFamilyInitialValuesAreTheFirstSample) {
  const BlockFormat f = Format(2, /*kind=*/2);
  BlockEncoder e;
  e.Begin(f, 50);
  EXPECT_TRUE(e.DecodesAll());
  EXPECT_EQ(e.Add(Words(1, 2, kNoValue, 4)), 1);
  // Nothing follows the initial values yet: decoding would not read them.
  EXPECT_EQ(e.stream_nibbles(), f.InitialNibbles());
  EXPECT_FALSE(e.DecodesAll());
  EXPECT_EQ(e.Add(Words(1, 2, kNoValue, 4)), 1);
  EXPECT_TRUE(e.DecodesAll());
  EXPECT_EQ(Codes(f, e.Finish()), "0");
  // Three intervals: one in the initial values, two in a repeat code.
  EXPECT_EQ(Encode(f, {Words(1, 2, 3, 4, 3)}), "1");
  // The regulator family needs a code for its first sample.
  EXPECT_EQ(Encode(Format(2), {Words(1, 2, 3, 4, 3)}), "2");
}

TEST(BlockEncoder, RejectsWhatCannotBeEncoded) {
  BlockEncoder e;
  BlockFormat bad = Format(3);
  bad.base_interval_s = 32768;
  EXPECT_THROW(e.Begin(bad, 0), std::invalid_argument);
  EXPECT_THROW(e.Begin(Format(3), -1), std::invalid_argument);
  EXPECT_THROW(e.Begin(Format(3), 0x100000000LL), std::invalid_argument);

  e.Begin(Format(2, 1, 5), 0);
  EXPECT_THROW(e.Add(Words(65536, 0, 0, 0, 5)), std::invalid_argument);
  EXPECT_THROW(e.Add(Words(0, -1, 0, 0, 5)), std::invalid_argument);
  EXPECT_THROW(e.Add(Words(0, 0, 0, 0, 7)), std::invalid_argument);
  EXPECT_THROW(e.Add(Words(0, 0, 0, 0, 0)), std::invalid_argument);
  // Channel 3 is not carried by type 2, so its word does not matter.
  EXPECT_EQ(e.Add(Words(0, 0, kNoValue, 0, 5)), 1);
  e.Finish();
  EXPECT_THROW(e.Add(Words(0, 0, 0, 0, 5)), std::logic_error);

  e.Begin(Format(17), 0);
  EXPECT_THROW(e.Add(Words(0, 0, 0, 0, 1, 16)), std::invalid_argument);

  // A base interval of 0 makes samples of no time; each still takes one interval.
  e.Begin(Format(1, 1, 0), 9);
  EXPECT_EQ(e.Add(Words(1, 0, 0, 2, 0)), 1);
  EXPECT_EQ(e.Add(Words(3, 0, 0, 2, 0)), 1);
  EXPECT_EQ(e.end_time(), 9);
  EXPECT_THROW(e.Add(Words(3, 0, 0, 2, 1)), std::invalid_argument);
}

}  // namespace
}  // namespace devsim
