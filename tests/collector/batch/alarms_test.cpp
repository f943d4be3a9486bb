// Setting alarms: NOW and NOWR, times of day and dates, cancelling, repeats
// and the texts the log and the status panel show.

#include "collector/batch/alarms.h"

#include <gtest/gtest.h>

#include "tests/collector/batch/batch_fixture.h"

namespace collector::batch {
namespace {

using namespace Qt::StringLiterals;

using testing::kMonday1007;

class AlarmsTest : public testing::BatchTest {
 protected:
  // At builds a local time in March 2024 for the given day, so expected alarm times can be written
  // as plain clock values.
  Alarms& alarms_ = runner_.alarms();
  LocalMs At(int day, int hour, int minute, int second = 0) {
    return MsFromCivil({2024, 3, day, hour, minute, second});
  }
};

TEST_F(AlarmsTest, NowRIsAlignedToTheRepeatButToNoMoreThanAnHour) {
  ASSERT_TRUE(alarms_.SetAlarm(1, u"nowr"_s, u"15m"_s, QString()));
  // From the fixture's now, NOWR with 15m rounds up to 10:15. With 2h the alignment is capped at
  // one hour, giving 11:00 and not 12:00.
  EXPECT_EQ(alarms_.at(1).time, At(4, 10, 15));
  ASSERT_TRUE(alarms_.SetAlarm(1, u" NOWR "_s, u"2h"_s, QString()));
  EXPECT_EQ(alarms_.at(1).time, At(4, 11, 0));
  // Repeats are stored in days: 2h = 2/24.
  EXPECT_DOUBLE_EQ(alarms_.at(1).repeat_days, 2.0 / 24);

  // Without a repeat NOWR is refused and the slot stays as it was.
  EXPECT_FALSE(alarms_.SetAlarm(1, u"NOWR"_s, QString(), u":BEEP"_s));
  EXPECT_EQ(alarms_.at(1).time, At(4, 11, 0));
  // The refused call's program ":BEEP" was not stored either.
  EXPECT_EQ(alarms_.at(1).program, QString());
  EXPECT_FALSE(alarms_.SetAlarm(4, u"NOW"_s, QString(), QString()));

  ASSERT_TRUE(alarms_.SetAlarm(2, u"now"_s, u"-1.5"_s, QString()));
  // NOW takes the current time as it is. The repeat "-1.5" is stored as 1.5 days, a plain number
  // meaning days.
  EXPECT_EQ(alarms_.at(2).time, kMonday1007);
  EXPECT_DOUBLE_EQ(alarms_.at(2).repeat_days, 1.5);
}

TEST_F(AlarmsTest, PastTimesMoveToTodayOrTomorrowAndShortTextsCancel) {
  ASSERT_TRUE(alarms_.SetAlarm(1, u"9:5"_s, QString(), QString()));
  // 9:05 has already passed on the 4th, so it moves to the 5th; 23:00 is still ahead and stays on
  // the 4th.
  EXPECT_EQ(alarms_.at(1).time, At(5, 9, 5));
  ASSERT_TRUE(alarms_.SetAlarm(1, u"23:00:00"_s, QString(), QString()));
  EXPECT_EQ(alarms_.at(1).time, At(4, 23, 0));
  // A date: later ones stay, earlier ones keep their time of day.
  ASSERT_TRUE(alarms_.SetAlarm(2, u"2024-03-09 06:30"_s, QString(), QString()));
  EXPECT_EQ(alarms_.at(2).time, At(9, 6, 30));
  ASSERT_TRUE(alarms_.SetAlarm(2, u"2023-12-24 18:00"_s, QString(), QString()));
  // The 2023 date is past, so only 18:00 is kept, and 18:00 is still ahead today.
  EXPECT_EQ(alarms_.at(2).time, At(4, 18, 0));
  // Text that is not a time is refused and the slot keeps its previous time.
  EXPECT_FALSE(alarms_.SetAlarm(2, u"soon"_s, QString(), QString()));
  EXPECT_EQ(alarms_.at(2).time, At(4, 18, 0));

  // A file in the data folder is kept by its relative name.
  ASSERT_TRUE(alarms_.SetAlarm(2, u"CAN"_s, QString(), DataPath(u"night.kdp"_s)));
  // CAN clears the time but the program is still stored.
  EXPECT_FALSE(alarms_.at(2).set());
  EXPECT_EQ(alarms_.at(2).program, u"night.kdp"_s);
  ASSERT_TRUE(alarms_.SetAlarm(1, QString(), QString(), u":BEEP"_s));
  EXPECT_FALSE(alarms_.at(1).set());
  EXPECT_EQ(alarms_.at(1).program, u":BEEP"_s);
  EXPECT_FALSE(alarms_.AnySet());
}

TEST_F(AlarmsTest, ReportsLinesAndTheNextAlarm) {
  // Setting LogEvent6 to 0 turns alarm lines off in the log file.
  settings_.store().Write(u"Kardo"_s, u"COLLECTOR"_s, u"LogEvent6"_s, u"0"_s);
  ASSERT_TRUE(alarms_.SetAlarm(2, u"10:30"_s, u"90m"_s, u":-UPDATE\\:CONCLOSE"_s));
  ASSERT_TRUE(alarms_.SetAlarm(3, u"10:20"_s, QString(), u"jobs/night.kdp"_s));
  const QString date = DateOf(kMonday1007).toString(settings_.date_formats().short_date_format);
  EXPECT_EQ(alarms_.AlarmLine(1), u"Alarm1: --"_s);
  // Command text set as the program is shown as <AlarmBatch2>; passing true shows the commands
  // themselves. A program file is shown by its name.
  EXPECT_EQ(alarms_.AlarmLine(2),
            u"Alarm2: "_s + date + u" 10:30:00 (+1.5h), Program: <AlarmBatch2>"_s);
  EXPECT_EQ(alarms_.AlarmLine(2, true),
            u"Alarm2: "_s + date + u" 10:30:00 (+1.5h), Commands :-UPDATE\\:CONCLOSE"_s);
  EXPECT_EQ(alarms_.AlarmLine(3), u"Alarm3: "_s + date + u" 10:20:00, Program: night.kdp"_s);
  // The status panel shows the earliest set alarm; a trailing "+" marks one that repeats.
  EXPECT_EQ(window_.next_alarm, u"Alarm3: "_s + date + u" 10:20:00"_s);
  alarms_.CancelAlarm(3);
  EXPECT_EQ(window_.next_alarm, u"Alarm2: "_s + date + u" 10:30:00+"_s);

  // With event 6 off the lines are shown, not filed.
  ASSERT_GE(window_.lines.size(), 3u);
  EXPECT_TRUE(window_.lines[0].text.contains(u"; Next Alarm2: "_s));
  EXPECT_TRUE(window_.lines[0].text.endsWith(u" 10:30:00 (+1.5h), Program: <AlarmBatch2>"_s));
  EXPECT_TRUE(window_.lines[2].text.endsWith(u"; Alarm3 cancelled"_s));
  EXPECT_FALSE(LogText().contains(u"Alarm"_s));

  // The Ok answer confirms the box, whose message lists every slot before asking.
  window_.answers = {foundation::Answer::kOk};
  alarms_.CancelAllAlarms();
  EXPECT_EQ(window_.titles.back(), u"Collector - Cancel All Alarms"_s);
  EXPECT_TRUE(window_.messages.back().endsWith(u"Alarm3: --\r\n\r\nCancel All Alarms ?"_s));
  EXPECT_FALSE(alarms_.AnySet());
  EXPECT_EQ(window_.next_alarm, QString());
}

TEST(FormatRepeat, LargestUnitFilledAtLeastOnce) {
  const QLocale c(QLocale::C);
  // The largest unit that fits at least once is chosen: 90m becomes 1.5h and 36 H becomes 1.5
  // days. The German locale uses a comma and T.
  EXPECT_EQ(FormatRepeat(ParseRepeat(u"90m"_s), true, c), u"1.5h"_s);
  EXPECT_EQ(FormatRepeat(ParseRepeat(u"1.5"_s), true, c), u"1.5D"_s);
  EXPECT_EQ(FormatRepeat(ParseRepeat(u"36 H"_s), false, QLocale(QLocale::German)), u"1,5T"_s);
  EXPECT_EQ(FormatRepeat(ParseRepeat(u"10s"_s), true, c), u"10s"_s);
  EXPECT_EQ(FormatRepeat(ParseRepeat(u"2.5m"_s), true, c), u"2.5m"_s);
  // Empty or unreadable text gives 0.
  EXPECT_EQ(ParseRepeat(QString()), 0);
  EXPECT_EQ(ParseRepeat(u"x"_s), 0);
}

}  // namespace
}  // namespace collector::batch
