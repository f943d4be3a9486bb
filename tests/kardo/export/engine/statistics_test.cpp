// The statistics: failure ranges and the seconds they leave out, tap changes
// and the load rule, the refusals, and the report built from a record.

#include "kardo/export/engine/statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "devsim/file_generator.h"
#include "kardo/export/engine/statistics_report.h"
#include "temp_folder.h"

namespace kardo::export_engine {
namespace {

using recorder::ChannelWords;
using recorder::DeviceSeconds;

// Builds a header from a minimal line and sets only the first channel's scale; the other three
// factors are zero.
recorder::DeviceHeader Regulator(double voltage_scale) {
  recorder::DeviceHeader h;
  h.header_line = "id=1;typ=TRQ-N";
  recorder::ParseDeviceHeader(h);
  h.scale_factor = {voltage_scale, 0, 0, 0};
  return h;
}

// Feeds one voltage per second (in V, scale 0.1: no tap bits) from t = 1.
StatisticsRecord Voltages(const std::vector<double>& volts) {
  // Each value in V becomes the word u * 10, which scale 0.1 turns back into volts: 100 V is the
  // word 1000, 20 V the word 200.
  StatisticsAccumulator acc;
  const recorder::DeviceHeader h = Regulator(0.1);
  DeviceSeconds t = 1;
  for (const double u : volts)
    acc.AddDataRow({static_cast<std::int32_t>(u * 10), 100, 0, 0}, t++, h);
  // The flush mark comes at t, one second after the last value fed.
  acc.AddDataRow({recorder::kFlushMark, 0, 0, 0}, t, h);
  return acc.record();
}

std::vector<double> Repeat(double u, int n) {
  return std::vector<double>(static_cast<std::size_t>(n), u);
}

std::vector<double> Join(std::initializer_list<std::vector<double>> parts) {
  std::vector<double> all;
  for (const auto& p : parts)
    all.insert(all.end(), p.begin(), p.end());
  return all;
}

TEST(Statistics, ASingleLowSecondIsNoFailure) {
  // Seconds 1 to 21 with 20 V at t = 11: one low second starts no failure, so all 21 seconds count
  // for minimum, mean and total.
  const StatisticsRecord r = Voltages(Join({Repeat(100, 10), {20}, Repeat(100, 10)}));
  EXPECT_EQ(r.failure_count, 0);
  EXPECT_EQ(r.ucount, 21);
  EXPECT_EQ(r.seconds, 21);
  EXPECT_DOUBLE_EQ(r.umin, 20);
  EXPECT_EQ(r.umin_time, 11);
}

TEST(Statistics, TwoLowSecondsStartAFailureThatLeavesOutTheSecondsBefore) {
  // t = 1..7 normal, t = 8 a maximum and t = 9 a minimum that come too close
  // before the failure (low at t = 10 and 11) to be counted; 40 V or less
  // keeps the failure going; two seconds above 40 V (t = 14, 15) end it.
  const StatisticsRecord r =
      Voltages(Join({Repeat(100, 7), {150, 31}, {20, 20}, {45, 40}, {45, 45}, Repeat(100, 5)}));
  ASSERT_EQ(r.failure_count, 1);
  // The failure is confirmed at t = 11, the second low second, and its range starts three seconds
  // earlier, at 8, so the 150 V and 31 V seconds are left out too.
  EXPECT_EQ(r.failures[0].start, 11 - 3);
  // 45 V at t = 12 is followed by 40 V, which keeps the failure going; 45 V at t = 14 and t = 15
  // ends it at 15.
  EXPECT_EQ(r.failures[0].end, 15);
  EXPECT_FALSE(r.in_failure);
  EXPECT_DOUBLE_EQ(r.umax, 100);
  EXPECT_DOUBLE_EQ(r.umin, 100);
  // Only the twelve seconds at 100 V count, so maximum, minimum and mean are all 100.
  EXPECT_EQ(r.ucount, 7 + 5);
  EXPECT_DOUBLE_EQ(r.usum / static_cast<double>(r.ucount), 100);
}

TEST(Statistics, AFailureStillOpenAtTheEndAndTheLastRangeReused) {
  // A failure still running when the data ends has no end time.
  const StatisticsRecord open = Voltages(Join({Repeat(100, 5), Repeat(0, 5)}));
  ASSERT_EQ(open.failure_count, 1);
  EXPECT_FALSE(open.failures[0].end);

  std::vector<double> many;
  // Each block is five normal seconds and three at 0 V, eight seconds in all; there are two blocks
  // more than the table has ranges.
  for (int i = 0; i < kMaxFailureRanges + 2; ++i)
    many = Join({many, Repeat(100, 5), Repeat(0, 3)});
  const StatisticsRecord full = Voltages(Join({many, Repeat(100, 1)}));
  // Failures beyond the table do not raise the count; the last range is overwritten by the latest
  // failure.
  EXPECT_EQ(full.failure_count, kMaxFailureRanges);
  const FailureRange& last = full.failures[kMaxFailureRanges - 1];
  // The final block starts at t = 1 + 8 * (kMaxFailureRanges + 1); its second zero comes 6 seconds
  // later, and the range starts 3 seconds before that. One 100 V second afterwards is not the two
  // needed to end it.
  EXPECT_EQ(last.start, 1 + 8 * (kMaxFailureRanges + 1) + 5 + 1 - 3);
  EXPECT_FALSE(last.end) << "the last failure has not ended";
}

TEST(Statistics, TapChangesCountUnderLoadAboveFiftyMilliamps) {
  StatisticsAccumulator acc;
  const recorder::DeviceHeader h = Regulator(0);
  DeviceSeconds t = 100;
  // Voltage word with the tap position in bits 15-10; current word in mA.
  auto second = [&](int tap, std::int32_t current) {
    // tap & 63 keeps six bits, so -1 is stored as 63 and must read back as position -1.
    acc.AddDataRow({(tap & 63) << 10 | 500, current, 0, 0}, t++, h);
  };
  second(1, 900);  // the first position seen is no change
  second(1, 900);
  second(2, 50);  // 0.05 A: a change, not under load
  second(3, 51);
  second(-1, recorder::kNoValue);  // no current value counts as under load
  second(-1, 900);
  second(3, 900);
  const StatisticsRecord& r = acc.record();
  // Changes are 1->2, 2->3, 3->-1 and -1->3, four in all; only 1->2 at 50 mA is not under load,
  // which leaves three.
  EXPECT_EQ(r.tap_changes, 4);
  EXPECT_EQ(r.tap_changes_under_load, 3);
  // The counts match the changes under load tallied by the position left: 2, 3 and -1 were each
  // left once under load, while 1 was left only at 50 mA.
  EXPECT_EQ(r.TapCount(1), 0);
  EXPECT_EQ(r.TapCount(2), 1);
  EXPECT_EQ(r.TapCount(3), 1);
  EXPECT_EQ(r.TapCount(-1), 1);
  EXPECT_EQ(r.last_tap, 3);
}

class StatisticsFile : public ::testing::Test {
 protected:
  // The file holds only the header line, so the header alone decides whether the run is refused.
  StatisticsRun Run(const std::string& header_line) {
    const auto path = dir_ / "s.kdt";
    std::ofstream(path, std::ios::binary) << header_line << "\r\n";
    StatisticsRequest request;
    request.source = path;
    return RunStatistics(request, 0, {}, nullptr);
  }
  recorder::testing::TempFolder dir_;
};

TEST_F(StatisticsFile, RefusesOtherDevicesAndHeadersWithoutTapFunctions) {
  // Other type strings get the analog message, a header with cfu1=1 and cfu2=0 gets the
  // incompatible-record message, and the plain accepted header gets none.
  EXPECT_EQ(Run("id=1;typ=TRQ-NK").message, NoStatisticsForAnalogMessage(false));
  EXPECT_EQ(Run("id=1;typ=XYZ").message, NoStatisticsForAnalogMessage(false));
  EXPECT_EQ(Run("id=1;typ=TRQ-N;cfu1=1;cfu2=0").message, IncompatibleRecordMessage(false));
  EXPECT_EQ(Run("id=1;typ=TRQ-N").message, "");
  StatisticsRequest missing;
  missing.source = dir_ / "none.kdt";
  // A missing file is a source error whose text names the file.
  const StatisticsRun r = RunStatistics(missing, 0, {}, nullptr);
  EXPECT_EQ(r.status, StatisticsStatus::kSourceError);
  EXPECT_NE(r.error.find("none.kdt"), std::string::npos);
}

TEST_F(StatisticsFile, AWholeRunAndAStoppedOne) {
  devsim::GeneratorOptions options;
  // One generated day without gaps, with the window set to exactly that day.
  options.start = recorder::ToDeviceSeconds({2024, 1, 1, 0, 0, 0});
  options.duration_s = 86400;
  options.gaps = false;
  std::string error;
  const auto path = dir_ / "day.kdt";
  ASSERT_TRUE(devsim::WriteRecorderFile(path, options, nullptr, &error)) << error;
  StatisticsRequest request;
  request.source = path;
  request.from = options.start;
  request.to = options.start + 86400;
  request.apply_factors = true;
  const StatisticsRun run = RunStatistics(request, 0, {}, nullptr);
  EXPECT_EQ(run.status, StatisticsStatus::kDone);
  EXPECT_EQ(run.record.seconds, 86400);
  EXPECT_GT(run.record.ucount, 80000);
  EXPECT_GT(run.record.tap_changes, 0);
  EXPECT_DOUBLE_EQ(run.display_factor, 100);

  int asked = 0;
  // The callback answers false on its first call, so the run stops early, is reported as cancelled
  // with the aborted message, and covers less than the whole day.
  const StatisticsRun stopped = RunStatistics(
      request, 0,
      [&](const Progress& p) {
        // Every progress fraction must lie between 0 and 1.
        EXPECT_GE(p.fraction, 0);
        EXPECT_LE(p.fraction, 1);
        return ++asked < 1;
      },
      nullptr);
  EXPECT_EQ(stopped.status, StatisticsStatus::kCancelled);
  EXPECT_EQ(stopped.message, AbortedMessage(false));
  EXPECT_LT(stopped.record.seconds, 86400);
}

TEST(StatisticsWindow, QuickChanges) {
  // Builds device seconds for a date and time, the seconds always 0.
  auto at = [](int y, int mo, int d, int h = 0, int mi = 0) {
    return recorder::ToDeviceSeconds({y, mo, d, h, mi, 0});
  };
  using enum WindowChange;
  // kMidnight moves both ends back to midnight of their day; a window inside one day becomes that
  // whole day, so 10:30 to 18:00 on the 5th gives the 5th to the 6th.
  EXPECT_EQ(ChangeWindow({at(2024, 3, 5, 10, 30), at(2024, 3, 9, 8)}, kMidnight),
            (TimeWindow{at(2024, 3, 5), at(2024, 3, 9)}));
  EXPECT_EQ(ChangeWindow({at(2024, 3, 5, 10, 30), at(2024, 3, 5, 18)}, kMidnight),
            (TimeWindow{at(2024, 3, 5), at(2024, 3, 6)}));
  // kFirstOfMonth keeps the time of day and across the year end gives December 1 to January 1,
  // both at 06:00.
  EXPECT_EQ(ChangeWindow({at(2024, 12, 5, 6), at(2024, 12, 20, 6)}, kFirstOfMonth),
            (TimeWindow{at(2024, 12, 1, 6), at(2025, 1, 1, 6)}));
  // kPlusSevenDays starts the new window at the old end and makes it seven days long: March 4 to
  // 11.
  EXPECT_EQ(ChangeWindow({at(2024, 2, 26), at(2024, 3, 4)}, kPlusSevenDays),
            (TimeWindow{at(2024, 3, 4), at(2024, 3, 11)}));
  // kPlusOneMonth moves each end by one month and cuts the day down to the month's length: January
  // 31 becomes February 29 in 2024.
  EXPECT_EQ(ChangeWindow({at(2024, 1, 31), at(2024, 12, 31, 12)}, kPlusOneMonth),
            (TimeWindow{at(2024, 2, 29), at(2025, 1, 31, 12)}));
}

// A run as the report shows it, with round numbers.
StatisticsRun SampleRun() {
  // Filled by hand instead of from a file, so every number in the report can be worked out.
  StatisticsRun run;
  run.file = "/data/Station 5.kdt";
  run.kind = recorder::kKindRegulator;
  run.summary.record_count = 42;
  run.summary.first_time = recorder::ToDeviceSeconds({2024, 3, 4, 0, 0, 0});
  run.summary.end_time = recorder::ToDeviceSeconds({2024, 3, 7, 0, 0, 1});
  run.from = recorder::ToDeviceSeconds({2024, 3, 5, 0, 0, 0});
  run.to = run.from + 86400;
  run.created = recorder::ToDeviceSeconds({2024, 4, 1, 12, 0, 0});
  StatisticsRecord& r = run.record;
  r.umax = 102.25;
  r.umax_time = run.from + 3600;
  r.umin = 98.5;
  r.umin_time = run.from + 7200;
  // Mean 1003 / 10 = 100.3 V; the maximum 102.25 prints as 102,3 with one decimal, the half
  // rounded away from zero.
  r.usum = 1003;
  r.ucount = 10;
  r.tap_changes = 15;
  r.tap_changes_under_load = 12;
  // tap_count is indexed by position plus kMaxTapPosition; the bars are scaled so the largest
  // count, 8, fills all 28 places.
  r.tap_count[kMaxTapPosition - 2] = 1;  // 1 * 28 / 8 = 3.5 -> 4
  r.tap_count[kMaxTapPosition + 0] = 3;  // 10.5 -> 10
  r.tap_count[kMaxTapPosition + 11] = 8;
  return run;
}

TEST(StatisticsReport, GermanLayout) {
  ReportFormat format;
  format.decimal_separator = ',';
  // The window ends one second before run.to, at 23:59:59, and the file is shown as a name line
  // and a path line.
  const auto lines = ShowStatistik(SampleRun(), format);
  // Rows of 44 dashes divide the sections of the report.
  const std::string rule(44, '-');
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "Statistik im Zeitfenster von 1 Tag",
                       "05.03.2024 00:00:00 - 05.03.2024 23:59:59",
                       rule,
                       "Datei  = Station 5.kdt (42 Records)",
                       "Pfad   = /data/",
                       "Beginn = {04.03.2024 00:00:00}",
                       "Ende   = {07.03.2024 00:00:01}",
                       "Ger\xE4t  = TRQ-N(B)",
                       rule,
                       "Umax   = 102,3 V   {05.03.2024 01:00:00}",
                       "Umittel= 100,3 V   ",
                       "Umin   = 98,5 V    {05.03.2024 02:00:00}",
                       rule,
                       "Stufen-Summe total = 15",
                       "Stufen-Summe unter Last = 12",
                       "Stufe -2 = 1   |XXXX........................",
                       "Stufe 0  = 3   |XXXXXXXXXX..................",
                       "Stufe 11 = 8   |XXXXXXXXXXXXXXXXXXXXXXXXXXXX",
                       rule,
                       "Liste der ausgesparten Bereiche:",
                       "- leer -",
                       rule,
                       "Statistik erstellt am 01.04.2024 12:00:00",
                   }));
}

TEST(StatisticsReport, EnglishDaysRangesAndMessages) {
  StatisticsRun run = SampleRun();
  // A window of 36 hours, shown as 1.5 days.
  run.to = run.from + 86400 * 3 / 2;
  run.record.failure_count = 2;
  run.record.failures[0] = {run.from + 10, run.from + 20};
  // A failure with no end lists only its Begin line.
  run.record.failures[1] = {run.from + 30, std::nullopt};
  ReportFormat format;
  format.english = true;
  format.date_time_format = "yyyy-mm-dd hh:mm:ss";
  const auto lines = ShowStatistik(run, format);
  EXPECT_EQ(lines[0], "Statistics in time window of 1.5 days");
  EXPECT_EQ(lines[3], "File   = Station 5.kdt (42 records)");
  const auto list = std::find(lines.begin(), lines.end(), "List of left out ranges:");
  ASSERT_NE(list, lines.end());
  EXPECT_EQ(list[1], "01: Begin {2024-03-05 00:00:10}");
  EXPECT_EQ(list[2], "01: End   {2024-03-05 00:00:20}");
  EXPECT_EQ(list[3], "02: Begin {2024-03-05 00:00:30}");
  EXPECT_EQ(list[4], std::string(44, '-'));

  format.english = false;
  // The day count keeps its point in the German text, as this format uses the default decimal
  // separator.
  EXPECT_EQ(ShowStatistik(run, format)[0], "Statistik im Zeitfenster von 1.5 Tagen");

  run.message = IncompatibleRecordMessage(true);
  // A message cuts the report short: ten lines, the message being the last.
  const auto refused = ShowStatistik(run, format);
  EXPECT_EQ(refused.back(), run.message);
  EXPECT_EQ(refused.size(), 10u);
}

TEST(StatisticsReport, BracedTimesAndSaving) {
  ReportFormat format;
  const auto found = FindBracedTime("Umax   = 102,3 V   {05.03.2024 01:00:00}", format);
  ASSERT_TRUE(found);
  // begin 20 is the first character after the opening brace, and length 19 covers the date and
  // time without the braces.
  EXPECT_EQ(found->begin, 20u);
  EXPECT_EQ(found->length, 19u);
  EXPECT_EQ(found->time, recorder::ToDeviceSeconds({2024, 3, 5, 1, 0, 0}));
  EXPECT_FALSE(FindBracedTime("Stufen-Summe total = 15", format));
  // Braces around text that is no time are still found, but carry no time.
  EXPECT_FALSE(FindBracedTime("{not a time}", format)->time);

  recorder::testing::TempFolder dir;
  const auto path = dir / "Statistik.txt";
  std::string error;
  ASSERT_TRUE(SaveReport(path, {"a", "b"}, SaveMode::kOverwrite, &error)) << error;
  // Append writes a line of 44 asterisks before the new lines, and every line ends in CR LF.
  ASSERT_TRUE(SaveReport(path, {"c"}, SaveMode::kAppend, &error)) << error;
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
            "a\r\nb\r\n" + std::string(44, '*') + "\r\nc\r\n");
  // Saving into a missing folder fails, and the error names the file.
  EXPECT_FALSE(SaveReport(dir / "no" / "x.txt", {"a"}, SaveMode::kAppend, &error));
  EXPECT_NE(error.find("x.txt"), std::string::npos);
}

}  // namespace
}  // namespace kardo::export_engine
