// The batch interpreter without devices: statement errors and their lines,
// assignments, nesting, EXIT and END, error modes, weekdays, pauses and the
// end of a run.

#include "collector/batch/interpreter.h"

#include <gtest/gtest.h>

#include "tests/collector/batch/batch_fixture.h"

namespace collector::batch {
namespace {

using namespace Qt::StringLiterals;

// Runs batch programs with the simulator's clock and the scripted window of the shared fixture;
// errors are read back from message boxes or log lines.
class Interpreter : public testing::BatchTest {
 protected:
  // Runs a batch file the way the program runner starts it.
  void RunFile(const QString& name) {
    // Starting the file only prepares the run; the program runs on the next program timer tick,
    // which is called directly here.
    ASSERT_TRUE(runner_.StartProgramFile(DataPath(name)));
    runner_.ProgramTimer_Timer();
  }
  std::size_t Count(const QString& part) const { return window_.Lines(part).size(); }
};

TEST_F(Interpreter, ErrorsNameTheirLineCountingCommentsAndBlankLines) {
  auto& acq = runner_.state().acquisition;
  const bool ended_normally =
      Run(u"' header\r\n; old style\n\n// c\rFE 1\r\n"
          "HO=4 : COL.FE = 0 : ALARM1=NOW\n"
          "EXIT 1:TIMEDELTA=0:BOGUS\n"
          "MSGBOX a:b\n"
          "MSGBOX \"a:b\"\n"
          "\"x\" BEEP : BEEP\n"
          "T2R=\n"_s);
  EXPECT_TRUE(ended_normally);
  // MSGBOX a:b shows "a" and then treats "b" as a command, reported in capitals; a quoted string
  // in front of BEEP leaves an empty command name.
  EXPECT_EQ(Errors(),
            (QStringList{u"FE - missing parameter or '='"_s, u"HO valid argument range = 0..3"_s,
                         u"ALARM1 '=' not expected"_s, u"EXIT - no parameters allowed"_s,
                         u"Command BOGUS not found"_s, u"Command B not found"_s,
                         u"Command  not found"_s, u"T2R - missing parameter or '='"_s}));
  EXPECT_EQ(window_.titles.first(), u"Batch error (line 5)"_s);
  EXPECT_TRUE(window_.titles.contains(u"Batch error (line 6)"_s));
  EXPECT_TRUE(window_.messages.contains(u"a"_s));
  EXPECT_TRUE(window_.messages.contains(u"a:b"_s));
  // HO=4 is out of range and leaves the header mode unchanged; TIMEDELTA=0 after the faulty EXIT 1
  // still runs and gives 30.
  EXPECT_EQ(acq.headerMode, acquisition::kHeaderAsk);
  EXPECT_FALSE(runner_.state().suggestExistingOnly);
  EXPECT_EQ(acq.timeDelta, 30);
  EXPECT_EQ(window_.beeps, 8);  // one per error; the rejected statement took its BEEP along
  // The listing numbers each line with four digits, counting comments and blank lines.
  EXPECT_EQ(runner_.listing().lines.at(4), u"0005: FE 1"_s);
}

TEST_F(Interpreter, TimeDeltaAndSwitches) {
  auto& acq = runner_.state().acquisition;
  // A negative delta is stored as -1.
  Run(u"TIMEDELTA=-5"_s);
  EXPECT_EQ(acq.timeDelta, -1);
  // 3e9 exceeds 2147483647, the largest 32-bit signed value, so the delta is held at that value.
  Run(u"TIMEDELTA=3e9"_s);  // beyond the 32-bit field: held at its end
  EXPECT_EQ(acq.timeDelta, 2147483647);
  // T2R=2 turns time setting on with the value 1.
  Run(u"TIMEDELTA=5e9:HO=3:FT=1:T2R=2"_s);
  EXPECT_EQ(acq.timeDelta, 2147483647);
  EXPECT_EQ(acq.headerMode, 3);
  EXPECT_TRUE(acq.completeFileTest);
  EXPECT_EQ(acq.timeSyncToDevice, 1);
  // Switches of the run are reset at its end.
  Run(u"NOLOG:INTERACTIVE=0:QUIET"_s);
  EXPECT_FALSE(log_.switches().no_log);
  EXPECT_FALSE(log_.switches().unattended);
  EXPECT_EQ(runner_.state().batchMode, kNoBatch);
  EXPECT_TRUE(Errors().isEmpty());
}

TEST_F(Interpreter, SelfCallStopsAtTheNestingLimitWithOneEndLine) {
  WriteProgram(u"self.kdp"_s, "LOGENTRY level\r\nCALL self.kdp\r\nLOGENTRY after\r\n");
  RunFile(u"self.kdp"_s);
  // Ten levels each log "level"; the eleventh CALL fails and ends the whole run, so no level
  // reaches "after", and only the outermost program writes a start line and an end line.
  EXPECT_EQ(Count(u": level"_s), 10u);
  EXPECT_EQ(Count(u"after"_s), 0u);
  EXPECT_EQ(Count(u"Program terminated: self.kdp"_s), 1u);
  EXPECT_EQ(Count(u"Program started: self.kdp"_s), 1u);
  // Unattended, as programs started by the runner are: the error is logged.
  EXPECT_EQ(Count(u"Batch error (line 2): CALL - nesting deeper than 10 levels"_s), 1u);
}

TEST_F(Interpreter, ExitLeavesTheCalledProgramEndEndsTheCaller) {
  WriteProgram(u"leave.kdp"_s, "EXIT\nLOGENTRY not here\n");
  WriteProgram(u"stop.kdp"_s, "END\nLOGENTRY not here\n");
  // Run is true when the program ends normally: EXIT returns to the caller, while END in a called
  // file ends the caller too and makes Run false.
  EXPECT_TRUE(Run(u"CALL leave.kdp:LOGENTRY back in the caller"_s));
  EXPECT_EQ(Count(u"back in the caller"_s), 1u);
  EXPECT_FALSE(Run(u"CALL stop.kdp\nLOGENTRY not here either"_s));
  EXPECT_EQ(Count(u"not here"_s), 0u);
  Run(u"CALL missing.kdp"_s);
  // Only this error appears, because the earlier runs reported none.
  EXPECT_EQ(Errors(), QStringList{u"CALL - File not found: missing.kdp"_s});
}

TEST_F(Interpreter, OnErrorBelongsToTheLevelThatSetsIt) {
  WriteProgram(u"exit_on_error.kdp"_s, "ON ERROR EXIT\nBOGUS\nLOGENTRY sub after\n");
  WriteProgram(u"end_on_error.kdp"_s, "ON ERROR END\nBOGUS\nLOGENTRY sub after\n");
  WriteProgram(u"main.kdp"_s, "CALL exit_on_error.kdp\nBOGUS\nLOGENTRY main after\n");
  // The called file exits on its BOGUS; the caller's own BOGUS is skipped under its default mode
  // and "main after" is logged.
  RunFile(u"main.kdp"_s);
  EXPECT_EQ(Count(u"main after"_s), 1u);  // the caller's mode is still "continue"
  EXPECT_EQ(Count(u"sub after"_s), 0u);
  EXPECT_EQ(Count(u"Program terminated: main.kdp"_s), 1u);

  WriteProgram(u"main.kdp"_s, "CALL end_on_error.kdp\nLOGENTRY main after\n");
  RunFile(u"main.kdp"_s);
  // Still 1 from the previous run: END in the called file aborts main before its LOGENTRY, and the
  // abort flag is cleared afterwards.
  EXPECT_EQ(Count(u"main after"_s), 1u);
  EXPECT_EQ(Count(u"Program aborted: main.kdp"_s), 1u);
  EXPECT_FALSE(runner_.state().batchAbort);

  Run(u"ON ERRORS:ON FAULT END"_s);
  // Both faulty ON forms are reported and do not stop the run.
  EXPECT_EQ(Errors(), (QStringList{u"ON ERROR usage: ON ERROR END or EXIT or RESUME NEXT"_s,
                                   u"ON - Parameter FAULT END unsuitable"_s}));
}

TEST_F(Interpreter, WeekdayRangesOverTheWeekend) {
  // The test clock stands on a Monday.
  for (int day = 1; day <= 7; ++day) {
    const bool ends = !Run(u"ENDONWEEKDAY FR,MO,"_s + QString::number(day));
    // By the usage text 1 is Monday and 7 is Sunday; the run ends only when the last value is 5,
    // 6, 7 or 1, Friday through Monday.
    EXPECT_EQ(ends, day == 5 || day == 6 || day == 7 || day == 1) << day;
  }
  // Lowercase names work; the Sunday-to-Monday range holds the test's Monday, so the run ends.
  EXPECT_FALSE(Run(u"ENDONWEEKDAY so,mo"_s));
  // Tuesday to Friday leaves Monday out, so the run goes on.
  EXPECT_TRUE(Run(u"ENDONWEEKDAY DI,FR"_s));
  // EXITONWEEKDAY on Monday leaves the program, so the LOGENTRY is skipped, yet Run still reports
  // a normal end.
  EXPECT_TRUE(Run(u"EXITONWEEKDAY MO:LOGENTRY weekday"_s));
  EXPECT_EQ(Count(u"weekday"_s), 0u);
  Run(u"EXITONWEEKDAY XX:ENDONWEEKDAY:ENDONWEEKDAY 1,2,3,4"_s);
  const QString usage = u"<from>[,<to>] with <from>,<to> : 1..7 (1=Mo,..7=Su) or MO..SO"_s;
  EXPECT_EQ(Errors(),
            (QStringList{u"Usage: EXITONWEEKDAY"_s + usage, u"Usage: ENDONWEEKDAY"_s + usage,
                         u"Usage: ENDONWEEKDAY"_s + usage}));
}

TEST_F(Interpreter, PauseWaitsWithTheTimersRunning) {
  const LocalMs start = clock_.NowMs();
  Run(u"PAUSE -3"_s);
  // The clock moves only through the runner's waits; a negative pause waits 1000 ms here.
  EXPECT_EQ(clock_.NowMs() - start, 1000);
  Run(u"DELAY 0.5:PAUSE none"_s);
  // DELAY 0.5 adds 500 ms, and PAUSE none waits nothing more.
  EXPECT_EQ(clock_.NowMs() - start, 1500);
  // An abort from the window ends a long pause at its next wait.
  window_.on_events = [this] {
    FireTimers();
    // The start equals kMonday1007, so the abort comes about 3.5 s into the hour-long pause.
    if (clock_.NowMs() - testing::kMonday1007 > 5000) runner_.CommandProgAbort_Click();
  };
  Run(u"PAUSE 3600:LOGENTRY after the pause"_s);
  EXPECT_LT(clock_.NowMs() - start, 6000);
  EXPECT_EQ(Count(u"after the pause"_s), 0u);
}

TEST_F(Interpreter, EndUnloadedClosesCollectorAfterTheEndLine) {
  // A plain END does not unload Collector.
  WriteProgram(u"last.kdp"_s, "END\n");
  RunFile(u"last.kdp"_s);
  EXPECT_EQ(window_.unloads, 0);
  // "un loaded" with a blank is still taken as UNLOADED; the unload comes after the end line is
  // logged.
  WriteProgram(u"last.kdp"_s, "LOGENTRY x : END un loaded\n");
  RunFile(u"last.kdp"_s);
  EXPECT_EQ(window_.unloads, 1);
  EXPECT_TRUE(window_.lines.back().text.endsWith(u"Program terminated: last.kdp"_s));
}

TEST_F(Interpreter, OddProgramsEndCleanly) {
  // A program starting with '.' shows that single message and runs none of its lines.
  Run(u".PRINT \"hello\"\nLOGENTRY not run"_s);
  EXPECT_EQ(window_.messages, QStringList{u"Basic-Interpreter"_s});
  EXPECT_EQ(Count(u"not run"_s), 0u);

  // Too many parameters cannot be run at all: Collector ends.
  Run(u"LOGENTRY a,b,c,d,e,f\nLOGENTRY not run"_s);
  EXPECT_TRUE(window_.messages.back().startsWith(u"Unrecoverable batch error (line 1): "_s));
  EXPECT_EQ(Count(u"not run"_s), 0u);
  EXPECT_EQ(window_.unloads, 1);
}

}  // namespace
}  // namespace collector::batch
