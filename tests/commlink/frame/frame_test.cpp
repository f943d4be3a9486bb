/*
 * Tests the frame layer: Crc16, EncodeFrame and FrameSize on the sending side, and FrameParser on
 * the receiving side. FrameParser takes bytes in pieces of any size and calls back once for each
 * frame it finds or each fault it detects. Parse gathers the callbacks of one Feed call, so each
 * test can compare events and payloads in order.
 */
#include "commlink/frame/frame.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace commlink::frame {
namespace {

struct Got {
  FrameParser::Event event;
  std::string payload;
};

// The parser keeps its state between calls, so a frame split over several calls is reported by the
// call that completes it.
std::vector<Got> Parse(FrameParser& p, std::string_view bytes) {
  std::vector<Got> got;
  p.Feed(bytes, [&got](FrameParser::Event e, std::string_view payload) {
    got.push_back({e, std::string(payload)});
  });
  return got;
}

TEST(Frame, CrcOfTheCheckString) {
  EXPECT_EQ(Crc16("123456789"), 0x29B1);
}

// The fixed seed makes the run repeatable. One parser is reused for 300 payloads of 0 to 699
// arbitrary bytes, fed in pieces of 1 to 50 bytes, so it must be back at rest after each frame.
TEST(Frame, RoundTripOfAnyBytesFedInPieces) {
  std::mt19937 rng(3);
  FrameParser parser;
  for (int i = 0; i < 300; ++i) {
    std::string payload(rng() % 700, '\0');
    for (char& c : payload)
      c = static_cast<char>(rng());
    const std::string frame = EncodeFrame(payload);
    EXPECT_EQ(frame.size(), FrameSize(payload));
    std::vector<Got> got;
    for (std::size_t at = 0; at < frame.size();) {
      const std::size_t n = std::min<std::size_t>(1 + rng() % 50, frame.size() - at);
      for (Got& g : Parse(parser, std::string_view(frame).substr(at, n)))
        got.push_back(g);
      at += n;
    }
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].event, FrameParser::Event::kFrame);
    EXPECT_EQ(got[0].payload, payload);
  }
}

TEST(Frame, NoiseOutsideFramesIsSkipped) {
  FrameParser parser;
  const auto got =
      Parse(parser, "ATZ\r\nOK\r\n" + EncodeFrame("AA:1,1,+,!") + "\xff\xfe" + EncodeFrame("2"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].payload, "AA:1,1,+,!");
  EXPECT_EQ(got[1].payload, "2");
  // The eleven skipped bytes are the nine modem text bytes before the first frame and the two
  // stray bytes between the frames.
  EXPECT_EQ(parser.skipped_bytes(), 11u);
}

TEST(Frame, DamageIsAChecksumError) {
  const std::string good = EncodeFrame("RecACT-?,!");
  // Flips the low bit of every byte except the first and last. Each damaged frame must give a
  // non-frame event first, and the good frame sent after it must still be found.
  for (std::size_t at = 1; at + 1 < good.size(); ++at) {
    std::string bad = good;
    bad[at] = static_cast<char>(bad[at] ^ 0x01);
    if (bad[at] == kStx) continue;  // that one starts a new frame instead, tested below
    FrameParser parser;
    const auto got = Parse(parser, bad + good);
    ASSERT_FALSE(got.empty()) << at;
    EXPECT_NE(got.front().event, FrameParser::Event::kFrame) << "byte " << at;
    EXPECT_EQ(got.back().event, FrameParser::Event::kFrame) << "resynchronised after byte " << at;
  }
}

TEST(Frame, CutOffFrameThenANewOne) {
  FrameParser parser;
  const std::string good = EncodeFrame("second");
  // The first frame is cut after four bytes. It is reported as a checksum error, not dropped
  // silently, and the next frame is still parsed.
  const auto got = Parse(parser, EncodeFrame("first").substr(0, 4) + good);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].event, FrameParser::Event::kChecksumError);
  EXPECT_EQ(got[1].payload, "second");
  // A reset forgets a frame in progress.
  Parse(parser, good.substr(0, 5));
  EXPECT_TRUE(parser.InFrame());
  parser.Reset();
  EXPECT_FALSE(parser.InFrame());
}

TEST(Frame, OverlongFrameIsDropped) {
  // The limit of 16 bytes makes a 100-byte payload overflow. The parser reports at most 16 bytes
  // of it and then finds the next frame.
  FrameParser parser(16);
  const auto got = Parse(parser, EncodeFrame(std::string(100, 'x')) + EncodeFrame("ok"));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].event, FrameParser::Event::kOverflow);
  EXPECT_TRUE(got[0].payload.size() <= 16u);
  EXPECT_EQ(got[1].payload, "ok");
}

}  // namespace
}  // namespace commlink::frame
