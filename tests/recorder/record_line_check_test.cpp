/*
 * Checks the validation of one record line, whose errors are reported in a fixed order: length,
 * then framing, then characters. Also checks how a received byte form is turned into record-line
 * text.
 */
#include "recorder/record_line_check.h"

#include <gtest/gtest.h>

#include <string>

namespace recorder {
namespace {

std::string GoodLine() {
  // 17 time-stamp characters, ';' and 512 digits make 530 characters in all.
  return "01.02.07 13:45:00;" + std::string(512, 'A');
}

TEST(CheckRecordLine, LengthThenFramingThenCharacters) {
  EXPECT_EQ(CheckRecordLine(GoodLine(), false), "");
  EXPECT_EQ(CheckRecordLine(GoodLine() + "0", false), kOverlengthError);
  EXPECT_EQ(CheckRecordLine(GoodLine().substr(0, 529), false), kUnderlengthError);
  EXPECT_EQ(CheckRecordLine("", true), kUnderlengthError);

  std::string line = GoodLine();
  // Position 17 must hold ';'.
  line[17] = ',';
  EXPECT_EQ(CheckRecordLine(line, true), kFramingError);
  line = GoodLine();
  // Position 8, the blank between date and time, counts as framing too.
  line[8] = 'T';
  EXPECT_EQ(CheckRecordLine(line, false), kFramingError);
}

TEST(CheckRecordLine, CharactersOnlyInTheFullCheck) {
  std::string line = GoodLine();
  line[100] = 'a';  // lower-case hex is not what devices deliver
  // With true, the characters are not checked.
  EXPECT_EQ(CheckRecordLine(line, true), "");
  EXPECT_EQ(CheckRecordLine(line, false), kCharacterError);

  line = GoodLine();
  line[16] = 'x';  // last digit of the seconds
  EXPECT_EQ(CheckRecordLine(line, false), kCharacterError);

  // The separators of the time stamp may hold anything.
  line = GoodLine();
  line[2] = '/';
  line[5] = '-';
  line[11] = '.';
  line[14] = 'h';
  EXPECT_EQ(CheckRecordLine(line, false), "");
}

// The receiving side's rules for the byte form.
TEST(RecordLineFromBytes, EscapesAndShiftedRunsBecomeHex) {
  // The time stamp and ';' pass through unchanged; what follows them becomes pairs of hex digits.
  EXPECT_EQ(RecordLineFromBytes("01.02.07 13:45:00;\x01"
                                "A"),
            "01.02.07 13:45:00;21");
  EXPECT_EQ(RecordLineFromBytes("01.02.07 13:45:00;\x02"
                                "AB\x03"
                                "C"),
            "01.02.07 13:45:00;212243");
  EXPECT_EQ(RecordLineFromBytes("01.02.07 13:45:00;\xff\x01"), "01.02.07 13:45:00;FF");
}

}  // namespace
}  // namespace recorder
