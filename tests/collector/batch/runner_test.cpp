// The program runner's timers without devices: alarms that start programs,
// the program timer's tags, automatic actions and command lines handed over
// by a later start.

#include "collector/batch/program_runner.h"

#include <gtest/gtest.h>

#include "tests/collector/batch/batch_fixture.h"

namespace collector::batch {
namespace {

using namespace Qt::StringLiterals;

using testing::kMonday1007;

class Runner : public testing::BatchTest {
 protected:
  // When each run of the program file started, in ms after the test began.
  std::vector<LocalMs> Starts(const QString& name) const {
    std::vector<LocalMs> at;
    for (const auto& line : window_.Lines(u"Program started: "_s + name))
      at.push_back(line.at - kMonday1007);
    return at;
  }
};

TEST_F(Runner, AnAlarmWhoseBatchOutlastsItsRepeatRunsOnceMoreThenKeepsItsRhythm) {
  WriteProgram(u"job.kdp"_s, "PAUSE 35\n");
  ASSERT_TRUE(runner_.alarms().SetAlarm(1, u"NOW"_s, u"10s"_s, u"job.kdp"_s));
  RunFor(37000);  // returns once the second run, started meanwhile, has ended (~71 s)
  // The second run follows the first at once; the repetitions missed
  // meanwhile are not made up.
  std::vector<LocalMs> starts = Starts(u"job.kdp"_s);
  ASSERT_EQ(starts.size(), 2u);
  EXPECT_LT(starts[0], 1000);
  EXPECT_GE(starts[1], 35000);
  EXPECT_LT(starts[1], 37000);
  EXPECT_EQ(runner_.alarms().at(1).time, kMonday1007 + 40000);

  WriteProgram(u"job.kdp"_s, "LOGENTRY quick\n");
  RunFor(25000);  // a quick run at once, then at 80 and 90 s
  starts = Starts(u"job.kdp"_s);
  ASSERT_EQ(starts.size(), 5u);
  EXPECT_GE(starts[3], 80000);
  EXPECT_LT(starts[3], 81000);
  EXPECT_GE(starts[4], 90000);
  EXPECT_LT(starts[4], 91000);
}

TEST_F(Runner, TwoAlarmsDueAtOnceRunOneAfterTheOther) {
  ASSERT_TRUE(runner_.alarms().SetAlarm(2, u"10:07:40"_s, QString(), u":LOGENTRY two"_s));
  ASSERT_TRUE(
      runner_.alarms().SetAlarm(1, u"10:07:40"_s, QString(), u":-LOGENTRY one\\:PAUSE 2"_s));
  RunFor(15000);
  const auto one = window_.Lines(u": one"_s);
  const auto two = window_.Lines(u": two"_s);
  ASSERT_EQ(one.size(), 1u);
  ASSERT_EQ(two.size(), 1u);
  EXPECT_GE(two[0].at - one[0].at, 2000);
  EXPECT_FALSE(runner_.alarms().AnySet());
  EXPECT_EQ(window_.Lines(u"Alarm1 triggered"_s).size(), 1u);
}

TEST_F(Runner, AMissingProgramFileIsLoggedAndTheRunEnds) {
  ASSERT_TRUE(runner_.StartProgramFile(DataPath(u"gone.kdp"_s)));
  EXPECT_FALSE(runner_.StartProgramFile(DataPath(u"other.kdp"_s)));  // one at a time
  EXPECT_EQ(window_.beeps, 1);
  RunFor(200);
  ASSERT_FALSE(window_.lines.empty());
  EXPECT_TRUE(window_.lines.back().text.endsWith(u": "_s + u"  Collector.Batch Error: File \""_s +
                                                 DataPath(u"gone.kdp"_s) + u"\" not found"_s));
  EXPECT_FALSE(runner_.IsBatchRunning());
  EXPECT_FALSE(runner_.unattended());
}

TEST_F(Runner, AutomaticActionsAreMarkedWhileTheServerTimerPerformsThem) {
  std::vector<std::int16_t> seen;
  window_.on_events = [&] {
    seen.push_back(runner_.state().pendingAutoAction);
    FireTimers();
  };
  ecl_.set_connectionName(u"Old"_s);
  EXPECT_TRUE(Run(u"CONCLOSE:LOGENTRY closed"_s));
  EXPECT_NE(std::find(seen.begin(), seen.end(), kActionClose), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), kActionRunning), seen.end());
  EXPECT_EQ(runner_.state().pendingAutoAction, 0);
  EXPECT_EQ(ecl_.connectionName(), QString());
  EXPECT_EQ(window_.Lines(u": closed"_s).size(), 1u);

  // An abort before the timer took the action withdraws it.
  window_.on_events = [this] { runner_.CommandProgAbort_Click(); };
  Run(u"CONCLOSE"_s);
  EXPECT_EQ(runner_.state().pendingAutoAction, 0);
}

TEST_F(Runner, ALaterStartsCommandLineWaitsForTheRunningBatch) {
  ASSERT_TRUE(runner_.Start(QString()));
  runner_.TakeCommandLine(u":LOGENTRY first\\:PAUSE 3"_s);
  bool handed_over = false;
  window_.on_events = [&] {
    FireTimers();
    if (!handed_over && clock_.NowMs() - kMonday1007 > 1000) {
      handed_over = true;
      runner_.TakeCommandLine(u":LOGENTRY second"_s);
      runner_.TakeCommandLine(u"-ft1 -h0"_s);
    }
  };
  RunFor(6000);
  const auto first = window_.Lines(u": first"_s);
  const auto second = window_.Lines(u": second"_s);
  ASSERT_EQ(first.size(), 1u);
  ASSERT_EQ(second.size(), 1u);
  EXPECT_GE(second[0].at - first[0].at, 3000);
  EXPECT_EQ(runner_.state().acquisition.headerMode, acquisition::kHeaderCancel);
  EXPECT_TRUE(runner_.state().acquisition.completeFileTest);
  EXPECT_EQ(window_.Lines(u"Command line of a further start: :LOGENTRY second"_s).size(), 1u);
}

}  // namespace
}  // namespace collector::batch
