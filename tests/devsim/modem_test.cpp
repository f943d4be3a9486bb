/*
 * Drives the simulated modem through AT command mode and online data mode. The fixture types text
 * at a controllable time and polls for output that depends only on time passing. Data that passes
 * through in online mode is collected in data_. The escape sequence depends on guard times, so
 * tests move now_ms_ between calls.
 */
#include "devsim/modem.h"

#include <gtest/gtest.h>

namespace devsim {
namespace {

class ModemTest : public ::testing::Test {
 protected:
  // Types `text` at `now_ms_`; returns what the modem answers.
  std::string Type(std::string_view text) { return modem_.Feed(text, now_ms_, data_); }
  std::string Wait(int ms) {
    now_ms_ += ms;
    return modem_.Poll(now_ms_, data_);
  }
  // Echo is turned off first, so the dial answer holds only the result code; the dash in the
  // dialled number does not stop it matching 0711555.
  std::string Dial() {
    Type("ATE0\r");
    return Type("ATDT 0711-555\r");
  }

  // 0711555 is the number that connects, CONNECT reports 9600, and the escape needs about 1000 ms
  // of silence before and after the pluses.
  Modem modem_{ModemOptions{{"0711555"}, 1000, 9600}};
  std::int64_t now_ms_ = 100000;
  std::string data_;
};

// Echo is on by default, and ATE0's own line is still echoed; text that is not a command gets no
// answer, and ATZ turns echo back on.
TEST_F(ModemTest, CommandsEchoAndResultCodes) {
  EXPECT_EQ(Type("AT\r"), "AT\r\r\nOK\r\n");
  EXPECT_EQ(Type("ate0\r"), "ate0\r\r\nOK\r\n");  // echoed before it takes effect
  EXPECT_EQ(Type("AT\r"), "\r\nOK\r\n");
  EXPECT_EQ(Type("ATX4 &C1 S0=0 V1\r"), "\r\nOK\r\n");
  EXPECT_EQ(Type("ATQ\xFF\r"), "\r\nERROR\r\n");
  EXPECT_EQ(Type("hello\r"), "");
  EXPECT_EQ(Type("ATZ\r"), "\r\nOK\r\n");
  EXPECT_EQ(Type("AT\r"), "AT\r\r\nOK\r\n");  // the reset turned echo back on
  EXPECT_FALSE(modem_.connected());
}

TEST_F(ModemTest, UnknownNumberGetsNoCarrier) {
  Type("ATE0\r");
  EXPECT_EQ(Type("ATDT12345\r"), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(Type("ATD\r"), "\r\nNO CARRIER\r\n");
  EXPECT_FALSE(modem_.connected());
}

TEST_F(ModemTest, DialConnectsAndDataPassesThrough) {
  EXPECT_EQ(Dial(), "\r\nCONNECT 9600\r\n");
  EXPECT_TRUE(modem_.online());
  EXPECT_EQ(Type("AT\r+x+\x02"), "");
  EXPECT_EQ(data_, "AT\r+x+\x02");
}

// +++ escapes to command mode only with a guard time of silence on each side; the OK then comes
// from Poll, and the line stays connected until ATH.
TEST_F(ModemTest, EscapeNeedsGuardTimesThenHangUp) {
  Dial();
  Type("data");
  // Too soon after data: the pluses are data.
  now_ms_ += 200;
  Type("+++");
  EXPECT_EQ(Wait(1500), "");
  EXPECT_TRUE(modem_.online());
  EXPECT_EQ(data_, "data+++");
  // After a second of silence, and a second after: command mode.
  now_ms_ += 1500;
  Type("+++");
  // 500 ms after the pluses is too early; the OK arrives at 1100 ms.
  EXPECT_EQ(Wait(500), "");
  EXPECT_EQ(Wait(600), "\r\nOK\r\n");
  EXPECT_FALSE(modem_.online());
  EXPECT_TRUE(modem_.connected());
  EXPECT_EQ(data_, "data+++");
  EXPECT_EQ(Type("ATO\r"), "\r\nCONNECT 9600\r\n");
  now_ms_ += 1500;
  Type("+++");
  EXPECT_EQ(Wait(1000), "\r\nOK\r\n");
  EXPECT_EQ(Type("ATH\r"), "\r\nOK\r\n");
  EXPECT_FALSE(modem_.connected());
  EXPECT_EQ(Type("ATO\r"), "\r\nNO CARRIER\r\n");
}

// Data right after the pluses cancels the escape, and next_poll_ms of -1 means no timed event is
// pending.
TEST_F(ModemTest, PlusesFollowedByDataAreData) {
  Dial();
  now_ms_ += 2000;
  Type("++");
  Type("A");
  EXPECT_EQ(data_, "++A");
  EXPECT_EQ(modem_.next_poll_ms(), -1);
}

// NO CARRIER is reported once; the modem is back in command mode with echo still off.
TEST_F(ModemTest, CarrierLostReportsNoCarrierOnce) {
  Dial();
  EXPECT_EQ(modem_.CarrierLost(), "\r\nNO CARRIER\r\n");
  EXPECT_EQ(modem_.CarrierLost(), "");
  EXPECT_EQ(Type("AT\r"), "\r\nOK\r\n");
}

}  // namespace
}  // namespace devsim
