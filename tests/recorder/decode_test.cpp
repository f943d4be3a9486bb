#include "recorder/decode.h"

#include <gtest/gtest.h>

#include "recorder/curve_value.h"
#include "test_blocks.h"

namespace recorder {
namespace {

using testing::Block;
using testing::Collect;

struct Expect {
  DeviceSeconds from;  // first second
  DeviceSeconds to;    // last second
  ChannelWords w;
};

// Every second of the expected samples must come out once, in order.
void CheckSeconds(const std::vector<testing::Emitted>& out, const std::vector<Expect>& expect) {
  std::size_t i = 0;
  for (const Expect& e : expect) {
    for (DeviceSeconds t = e.from; t <= e.to; ++t, ++i) {
      ASSERT_LT(i, out.size()) << "missing second " << t;
      EXPECT_EQ(out[i].t, t);
      EXPECT_EQ(out[i].words, e.w) << "at second " << t;
    }
  }
  EXPECT_EQ(i, out.size()) << "more seconds than expected";
}

struct Decoded {
  std::vector<testing::Emitted> out;
  DeviceSeconds tn;
  DeviceHeader header;
  std::uint64_t not_readable = 0;
  std::uint64_t broken = 0;
  std::string first_detail;
};

Decoded Decode(const std::string& block, bool equidistant, DeviceSeconds tn, DeviceSeconds t1 = 0,
               DeviceSeconds t2 = 1LL << 40, std::int16_t kind = kKindRegulator) {
  Decoded d;
  d.header.kind = kind;
  Collect sink(equidistant);
  MessageThrottle messages([&d](const Message& m) { d.first_detail = m.detail; });
  ExtractData(block, t1, t2, tn, sink, d.header, &messages);
  d.out = sink.out;
  d.tn = tn;
  d.not_readable = messages.Count(MessageKind::kRecordNotReadable);
  d.broken = messages.Count(MessageKind::kExtractDataError);
  return d;
}

constexpr std::int32_t kNo = kNoValue;

TEST(ExtractData, RecordType1EveryCode) {
  // A = 500, S = 100, then: +3, -3, 9/8 (-5), 9/7 (+12), x3, 13/2 (x11), absolute,
  // set point inside a sample followed by -1, no change.
  const std::string block = Block(0x8001, 1, 1000,
                                  "01F40064"
                                  "3"
                                  "7"
                                  "98"
                                  "97"
                                  "B"
                                  "D2"
                                  "E1234"
                                  "F00C85"
                                  "0");
  const Decoded d = Decode(block, true, 1000);
  CheckSeconds(d.out, {{1000, 1000, {503, kNo, kNo, 100}},
                       {1001, 1001, {500, kNo, kNo, 100}},
                       {1002, 1002, {495, kNo, kNo, 100}},
                       {1003, 1003, {507, kNo, kNo, 100}},
                       {1004, 1006, {507, kNo, kNo, 100}},
                       {1007, 1017, {507, kNo, kNo, 100}},
                       {1018, 1018, {0x1234, kNo, kNo, 100}},
                       {1019, 1019, {0x1233, kNo, kNo, 200}},
                       {1020, 1020, {0x1233, kNo, kNo, 200}}});
  EXPECT_EQ(d.tn, 1021);
  EXPECT_EQ(d.header.factor_set_flags, 8);
  EXPECT_EQ(d.not_readable + d.broken, 0u);
}

TEST(ExtractData, MaskSamplesOfRecordType3) {
  const std::string block = Block(0x8003, 2, 5000,
                                  "01F4"
                                  "0064"
                                  "1000"
                                  "0050"            // ch1, ch4, ch2, ch3
                                  "8"               // mask without channels
                                  "C3"              // ch1 +3
                                  "E7B5"            // ch1 -2, ch2 +11
                                  "9DF6"            // ch3 signed byte -10
                                  "FF00C80CFE8001"  // set point, ch2 -21, ch3 absolute
                                  "7F"              // x23
                                  "3"               // x4
                                  "AF"              // 15 on ch2: no change
                                  "CE0000"
                                  "C6"    // ch1 0, then -1 wraps to 0xFFFF
                                  "A6");  // ch2 -1
  const Decoded d = Decode(block, true, 5000);
  CheckSeconds(d.out, {{5000, 5001, {500, 0x1000, 0x50, 100}},
                       {5002, 5003, {503, 0x1000, 0x50, 100}},
                       {5004, 5005, {501, 4107, 0x50, 100}},
                       {5006, 5007, {501, 4107, 70, 100}},
                       {5008, 5009, {501, 4086, 0x8001, 200}},
                       {5010, 5055, {501, 4086, 0x8001, 200}},
                       {5056, 5063, {501, 4086, 0x8001, 200}},
                       {5064, 5065, {501, 4086, 0x8001, 200}},
                       {5066, 5067, {0, 4086, 0x8001, 200}},
                       {5068, 5069, {0xFFFF, 4086, 0x8001, 200}},
                       {5070, 5071, {0xFFFF, 4085, 0x8001, 200}}});
  EXPECT_EQ(d.tn, 5072);
}

TEST(ExtractData, RecordType2MasksChannel2AndLeavesChannel3Empty) {
  const Decoded d = Decode(Block(0x8002, 1, 10,
                                 "0001"
                                 "0002"
                                 "0000"
                                 "A6"
                                 "C6"),
                           true, 10);
  CheckSeconds(d.out, {{10, 10, {1, 0xFFFF, kNo, 2}}, {11, 11, {0, 0xFFFF, kNo, 2}}});
}

TEST(ExtractData, ChannelWordsWrapLikeTheDevicesSixteenBitRegisters) {
  // Type 1: 0 - 1, + 1, then 0xFFFF + 4 and 0xFFFF + 12 (code 9/7).
  const Decoded t1 = Decode(Block(0x8001, 1, 10,
                                  "00000064"
                                  "5"
                                  "1"
                                  "EFFFF4"
                                  "EFFFF97"),
                            true, 10);
  CheckSeconds(t1.out, {{10, 10, {0xFFFF, kNo, kNo, 100}},
                        {11, 11, {0, kNo, kNo, 100}},
                        {12, 12, {0xFFFF, kNo, kNo, 100}},
                        {13, 13, {3, kNo, kNo, 100}},
                        {14, 14, {0xFFFF, kNo, kNo, 100}},
                        {15, 15, {11, kNo, kNo, 100}}});
  // Mask samples: every channel wraps at both ends, whatever the delta code.
  const Decoded t3 = Decode(Block(0x8003, 1, 10,
                                  "0000"
                                  "0064"
                                  "FFFF"
                                  "0000"          // ch1, ch4, ch2, ch3
                                  "F616"          // ch1 -1, ch2 +1, ch3 -1
                                  "FD02D7FDFF"),  // ch1 +2, ch2 +127, ch3 -1
                            true, 10);
  CheckSeconds(t3.out, {{10, 10, {0xFFFF, 0, 0xFFFF, 100}}, {11, 11, {1, 127, 0xFFFE, 100}}});
}

TEST(ExtractData, RecordType2ReadsAChannel3DeltaButKeepsNoValue) {
  // Control nibble 11 selects channels 2 and 3; type 2 has no channel 3, so
  // its absolute word is skipped and the next sample is read in step.
  const Decoded d = Decode(Block(0x8002, 1, 10,
                                 "0001"
                                 "0002"
                                 "0010"
                                 "B1E1234"  // ch2 +1, ch3 absolute 0x1234 (dropped)
                                 "C1"),     // ch1 +1
                           true, 10);
  CheckSeconds(d.out, {{10, 10, {1, 0x11, kNo, 2}}, {11, 11, {2, 0x11, kNo, 2}}});
  EXPECT_EQ(d.broken, 0u);
}

TEST(ExtractData, ScaleExponentsAndFactorSetFlags) {
  // Type 17: exponent after ch1 (8) and ch4 (9), flags 1; code 15 then brings flags 0.
  const Decoded d = Decode(Block(0x8011, 1, 0x100,
                                 "01F48"
                                 "006491"
                                 "F00C80"
                                 "2"),
                           true, 0x100);
  CheckSeconds(d.out, {{0x100, 0x100, {502, kNo, kNo, 200}}});
  EXPECT_EQ(d.header.scale_exp[0], 8);
  EXPECT_EQ(d.header.scale_exp[3], 9);
  EXPECT_DOUBLE_EQ(d.header.scale_factor[0], 0.01);
  EXPECT_DOUBLE_EQ(d.header.scale_factor[3], 0.1);
  EXPECT_EQ(d.header.factor_set_flags, 0);
}

TEST(ExtractData, AnalogKindStartsWithTheInitialValuesAsASample) {
  const std::string block = Block(0x8001, 5, 100,
                                  "1000"
                                  "2000"
                                  "1");
  const Decoded analog = Decode(block, true, 100, 0, 1LL << 40, kKindAnalog);
  CheckSeconds(analog.out,
               {{100, 104, {0x1000, kNo, kNo, 0x2000}}, {105, 109, {0x1001, kNo, kNo, 0x2000}}});
  const Decoded regulator = Decode(block, true, 100);
  CheckSeconds(regulator.out, {{100, 104, {0x1001, kNo, kNo, 0x2000}}});
}

TEST(ExtractData, StreamOfOnlyInitialValuesYieldsNoSample) {
  for (const std::int16_t kind : {kKindRegulator, kKindAnalog}) {
    const Decoded d = Decode(Block(0x8001, 5, 100,
                                   "1000"
                                   "2000"
                                   "1111",
                                   8),
                             true, 0, 0, 1LL << 40, kind);
    EXPECT_TRUE(d.out.empty());
    EXPECT_EQ(d.tn, 100);  // the running time moves up to the block start
  }
  // A later running time is left alone.
  EXPECT_EQ(Decode(Block(0x8001, 5, 100, "10002000", 8), true, 500).tn, 500);
}

TEST(ExtractData, GapBeforeTheBlock) {
  const std::string block = Block(0x8001, 1, 100,
                                  "00010002"
                                  "0");
  const ChannelWords none;
  // Non-equidistant: the first second of the gap and the one before the block.
  const Decoded chart = Decode(block, false, 90);
  ASSERT_EQ(chart.out.size(), 3u);
  EXPECT_EQ(chart.out[0], (testing::Emitted{none, 90}));
  EXPECT_EQ(chart.out[1], (testing::Emitted{none, 99}));
  EXPECT_EQ(chart.out[2].t, 100);
  // Equidistant: one no-value row per second of the gap.
  const Decoded rows = Decode(block, true, 90);
  CheckSeconds(rows.out, {{90, 99, none}, {100, 100, {1, kNo, kNo, 2}}});
  // A gap of one second is a single point.
  const Decoded one = Decode(block, false, 99);
  ASSERT_EQ(one.out.size(), 2u);
  EXPECT_EQ(one.out[0], (testing::Emitted{none, 99}));
}

TEST(ExtractData, GapMarksStopAtTheWindowEnd) {
  // A damaged line whose inner start time lies ten years ahead: the gap marks
  // end with the window, and the running time still moves to the block start.
  const DeviceSeconds far = 1000 + 10LL * 365 * 86400;
  const std::string block = Block(0x8001, 1, static_cast<std::uint32_t>(far),
                                  "00010002"
                                  "0");
  const ChannelWords none;
  const Decoded rows = Decode(block, true, 1000, 1000, 1009);
  CheckSeconds(rows.out, {{1000, 1009, none}});
  EXPECT_EQ(rows.tn, far + 1);
  const Decoded chart = Decode(block, false, 1000, 1000, 1009);
  EXPECT_EQ(chart.out, (std::vector<testing::Emitted>{{none, 1000}, {none, 1009}}));
  EXPECT_EQ(chart.tn, far + 1);
  // A running time already past the window end emits nothing at all.
  EXPECT_TRUE(Decode(block, true, 1010, 1000, 1009).out.empty());
}

TEST(ExtractData, WindowSelectsFirstAndLastSecondOfASample) {
  // One sample of 60 s (type 2, base 60, control nibble 8).
  const std::string block = Block(0x8002, 60, 1000,
                                  "000100020003"
                                  "8");
  const Decoded chart = Decode(block, false, 1000);
  ASSERT_EQ(chart.out.size(), 2u);
  EXPECT_EQ(chart.out[0].t, 1000);
  EXPECT_EQ(chart.out[1].t, 1059);
  EXPECT_EQ(Decode(block, true, 1000).out.size(), 60u);
  // A sample that begins before the window start is emitted from there on.
  const Decoded late = Decode(block, false, 1030, 1030, 2000);
  ASSERT_EQ(late.out.size(), 2u);
  EXPECT_EQ(late.out[0].t, 1030);
  EXPECT_EQ(late.out[1].t, 1059);
  // ... and up to the window end only.
  const Decoded early = Decode(block, true, 1000, 0, 1009);
  EXPECT_EQ(early.out.size(), 10u);
  // One second inside the window is one point.
  const Decoded single = Decode(block, false, 1000, 1059, 5000);
  ASSERT_EQ(single.out.size(), 1u);
  EXPECT_EQ(single.out[0].t, 1059);
  // Running time 0: nothing is emitted, but the running time is set.
  const Decoded quiet = Decode(block, false, 0);
  EXPECT_TRUE(quiet.out.empty());
  EXPECT_EQ(quiet.tn, 1060);
}

TEST(ExtractData, InvalidBlockHeaderIsNotReadable) {
  for (const std::string& block : {Block(0x0001, 1, 100,
                                         "00010002"
                                         "1"),  // bit 15 clear
                                   Block(0x8004, 1, 100,
                                         "00010002"
                                         "1"),  // record type 4
                                   Block(0x8014, 1, 100,
                                         "00010002"
                                         "1"),  // record type 20
                                   Block(0x8001, 32768, 100,
                                         "00010002"
                                         "1")}) {
    const Decoded d = Decode(block, true, 50);
    EXPECT_TRUE(d.out.empty());
    EXPECT_EQ(d.tn, 50);  // no gap marked either
    EXPECT_EQ(d.not_readable, 1u);
  }
  EXPECT_EQ(Decode(Block(0x8001, 32767, 100,
                         "00010002"
                         "1"),
                   true, 100)
                .not_readable,
            0u);
  EXPECT_EQ(MessageText(MessageKind::kRecordNotReadable, false), "Record nicht lesbar");
  EXPECT_EQ(MessageText(MessageKind::kRecordNotReadable, true), "Record not readable");
}

TEST(ExtractData, BrokenBlockKeepsWhatWasDecoded) {
  std::string block = Block(0x8001, 1, 100,
                            "01F40064"
                            "1"
                            "1"
                            "1"
                            "1");
  block[34] = 'G';  // the third code
  const Decoded d = Decode(block, true, 100);
  CheckSeconds(d.out, {{100, 100, {501, kNo, kNo, 100}}, {101, 101, {502, kNo, kNo, 100}}});
  EXPECT_EQ(d.broken, 1u);
  EXPECT_NE(d.first_detail.find("hex digit 35"), std::string::npos) << d.first_detail;
  EXPECT_EQ(d.tn, 102);  // the next block does not see the decoded seconds as a gap

  // A block text that ends early breaks off the same way.
  const Decoded s = Decode(Block(0x8001, 1, 100,
                                 "01F40064"
                                 "1111")
                               .substr(0, 34),
                           true, 100);
  EXPECT_EQ(s.broken, 1u);
  EXPECT_EQ(s.out.size(), 2u);
  // A header that is not hex: nothing decoded, nothing moved.
  const Decoded h = Decode("80X1" + Block(0x8001, 1, 100,
                                          "01F40064"
                                          "1")
                                        .substr(4),
                           true, 50);
  EXPECT_EQ(h.broken, 1u);
  EXPECT_EQ(h.tn, 50);
}

TEST(MessageThrottle, ShowsTheFirstOfEachKindAndCountsTheRest) {
  std::vector<Message> shown;
  MessageThrottle t([&shown](const Message& m) { shown.push_back(m); });
  for (const char* detail : {"r0", "r1", "r2", "r3", "r4"}) {
    t.Report(MessageKind::kRecordNotReadable, detail);
  }
  t.Report(MessageKind::kExtractDataError, "e");
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].detail, "r0");
  EXPECT_EQ(t.Count(MessageKind::kRecordNotReadable), 5u);
  EXPECT_EQ(t.Suppressed(MessageKind::kRecordNotReadable), 4u);
  EXPECT_EQ(t.Total(), 6u);
}

}  // namespace
}  // namespace recorder
