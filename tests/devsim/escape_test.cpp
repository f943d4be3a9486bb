#include "devsim/escape.h"

#include <gtest/gtest.h>

#include "devsim/random.h"
#include "recorder/record_line_check.h"

namespace devsim {
namespace {

// Every byte value, alone and in runs, comes back; the escaped form holds no
// line end and no control character other than the three codes.
TEST(EscapeBytes, EveryByteSurvivesAndNoLineBreaks) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  Random random(3);
  std::vector<std::string> inputs = {
      all, std::string(256, '\0'), std::string(256, '\xFF'), std::string(300, '\x0D'), "\x0D\x0A",
      ""};
  for (int i = 0; i < 200; ++i) {
    std::string s;
    for (int j = 0; j < 256; ++j) {
      // Runs of small and of large bytes, as blocks have them.
      const bool small = random.OneIn(2);
      s += static_cast<char>(small ? random.Between(0, 40) : random.Between(180, 255));
    }
    inputs.push_back(s);
  }
  for (const std::string& in : inputs) {
    const std::string out = EscapeBytes(in);
    const std::string line = recorder::RecordLineFromBytes("01.02.07 13:45:00;" + out);
    ASSERT_EQ(HexToBytes(line.substr(18)), in);
    for (const char c : out) {
      const auto u = static_cast<unsigned char>(c);
      EXPECT_TRUE(u >= 32 || u == 1 || u == 2 || u == 3) << int{u};
    }
    // Ends with shifting off, so that the next line starts plain.
    const std::size_t on = out.rfind('\x02'), off = out.rfind('\x03');
    EXPECT_TRUE(on == std::string::npos || (off != std::string::npos && off > on));
  }
}

TEST(EscapeBytes, ZeroTailCostsAboutOneCharacterPerByte) {
  std::string block = HexToBytes("80030100");
  block.resize(256, '\0');
  EXPECT_LE(EscapeBytes(block).size(), 256u + 4);
  EXPECT_EQ(HexToBytes("00FF7f0D"), std::string("\x00\xFF\x7F\x0D", 4));
}

}  // namespace
}  // namespace devsim
