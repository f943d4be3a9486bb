// Setting device clocks: the limit at and just past its value, no limit, and
// the radio clock answer, with the PC clock and the simulator's clock held
// still so that the differences are exact.

#include "collector/acquisition/time_sync.h"

#include "recorder/device_time.h"
#include "tests/collector/acquisition/acquisition_fixture.h"

namespace collector::acquisition {
namespace {

using namespace Qt::StringLiterals;

// 100 ms into a second: the clock setting need not wait.
const std::int64_t kPcMs = recorder::ToDeviceSeconds({2024, 3, 4, 12, 0, 0}) * 1000 + 100;

class TimeSync : public testing::AcquisitionTest {
 protected:
  void SetUp() override {
    Start({"AA:ver=2.5,days=0.01"}, [] { return kPcMs; });
    ctx_.pc_clock_ms = [] { return kPcMs; };
    state_.timeSyncToDevice = 1;
  }
  std::int64_t DeviceClock() {
    std::int64_t now = 0;
    sim_.WithBus([&](devsim::Bus& bus) { now = bus.Find("AA")->Now(); });
    return now;
  }
  bool ClockWasSet() { return requests_.Count(u",aa:,time// = .,all-,time//= x:x:x x.x.x"_s) > 0; }
};

TEST_F(TimeSync, TheLimitIsTheLargestCorrection) {
  Control("device AA:clock=-30");
  SyncDeviceTime(ctx_);
  EXPECT_EQ(DeviceClock(), kPcMs / 1000);
  EXPECT_TRUE(LogText().endsWith(u": ***** Device Time Sync performed (Simulator)\r\n"_s));

  Control("device AA:clock=-31");
  requests_.exchanges.clear();
  SyncDeviceTime(ctx_);
  EXPECT_FALSE(ClockWasSet());
  EXPECT_EQ(DeviceClock(), kPcMs / 1000 - 31);
  EXPECT_TRUE(LogText().endsWith(
      u": ***** Device Time Sync NOT performed, target - source delta = -31s (Simulator)\r\n"_s));
  EXPECT_EQ(host_.beeps, 1);

  state_.timeDelta = -1;
  Control("device AA:clock=86400");
  SyncDeviceTime(ctx_);
  EXPECT_EQ(DeviceClock(), kPcMs / 1000);
  EXPECT_EQ(requests_.exchanges.back().request,
            QString::number(kPcMs / 1000) + u",aa:,time// = .,all-,time//= x:x:x x.x.x"_s);
}

TEST_F(TimeSync, RadioClocksAreLeftAloneAndTheSwitchIsRespected) {
  Control("device AA:dcf=1,clock=-5");
  SyncDeviceTime(ctx_);
  EXPECT_EQ(DeviceClock(), kPcMs / 1000);

  Control("device AA:dcf=2,clock=-5");
  requests_.exchanges.clear();
  SyncDeviceTime(ctx_);
  EXPECT_EQ(requests_.exchanges.size(), 1u);
  EXPECT_TRUE(LogText().endsWith(u": ***** DCF77 detected (Simulator)\r\n"_s));

  // Event 5 off: the line is shown, not written.
  log_.SetLogEvent(foundation::kLogTimeSync, 0);
  const QString before = LogText();
  SyncDeviceTime(ctx_);
  EXPECT_EQ(LogText(), before);

  state_.timeSyncToDevice = 0;
  requests_.exchanges.clear();
  SyncDeviceTime(ctx_);
  EXPECT_TRUE(requests_.exchanges.empty());
}

}  // namespace
}  // namespace collector::acquisition
