/*
 * Exercises RepairRun and RepairFile, which read a control file, normally a report written by
 * RunTest, and rewrite each recorder file it names. Lines tagged as errors are dropped and the
 * others are copied, while further commands insert or replace lines or adjust time stamps.
 * TestReportOf writes such control files with the same engine the test tool uses. RunRepair gives
 * a RepairSession an activity callback, a time stamp choice and an optional ask callback, and
 * gives a RunControl a keep_going callback that can stop the run or change the file mid-repair.
 * The checks cover the file's bytes, the .bak backup, the log and that every failure puts the
 * original back.
 */
#include "collector/filetest/repair.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/collector/filetest/test_files.h"

namespace collector::filetest {
namespace {

namespace fs = std::filesystem;
using testing::DamagedFile;
using testing::Join;
using testing::LateStamp;
using testing::Line;
using testing::SplitLines;
using testing::TempFolder;

// Sorted, so comparisons do not depend on the order of the directory listing; any leftover file
// shows up in the list.
std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes the test report of `files` as "report.txt".
fs::path TestReportOf(const TempFolder& dir, const std::vector<fs::path>& files) {
  // Time 0 is passed, since only the tagged lines matter to a repair.
  TestReport report;
  std::string error;
  EXPECT_TRUE(report.Create(dir / "report.txt", &error)) << error;
  std::vector<TestEntry> entries;
  for (const fs::path& f : files)
    entries.push_back({f, false});
  RunControl control;
  RunTest(entries, false, 0, report, control);
  EXPECT_TRUE(report.Close(&error)) << error;
  return dir / "report.txt";
}

struct Repair {
  RepairRunResult result;
  std::vector<std::string> log;
  int asked = 0;
};

// Without an answer the session gets no ask callback. asked counts the calls: the lambda holds r
// by reference and the answer by value.
Repair RunRepair(const fs::path& control_file, std::int16_t choice = kKeepDifferences,
                 std::optional<std::int16_t> answer = std::nullopt,
                 RunControl::KeepGoing keep_going = {}) {
  Repair r;
  RepairSession session;
  session.activity = [&](std::string_view line) { r.log.emplace_back(line); };
  session.timestamp_choice = choice;
  if (answer) {
    session.ask = [&r, answer] {
      ++r.asked;
      return *answer;
    };
  }
  RunControl control(std::move(keep_going));
  r.result = RepairRun(control_file, session, control);
  return r;
}

// The last n entries, or all of them when the log is shorter.
std::vector<std::string> Tail(const std::vector<std::string>& log, std::size_t n) {
  return {log.end() - static_cast<std::ptrdiff_t>(std::min(n, log.size())), log.end()};
}

TEST(Repair, TestReportDropsExactlyTheFaultyLines) {
  TempFolder dir;
  const DamagedFile damaged;
  const auto file = dir.Write("st17.kdt", damaged.bytes());
  const auto report = TestReportOf(dir, {file});

  const Repair first = RunRepair(report);
  // The log opens with two empty lines and a rule of 79 asterisks.
  EXPECT_EQ(first.log, (std::vector<std::string>{
                           "", "", std::string(79, '*'),
                           "Repairing recorder files with control file " + report.string(),
                           "Repairing file " + file.string(), "OK", "Ready, 1 File(s) repaired"}));
  EXPECT_EQ(first.result.repaired, 1);
  EXPECT_EQ(first.result.failed, 0);
  // Lines 2, 5 and 8 were rejected; the "<TIM" line stays as it was.
  const auto& l = damaged.lines;
  EXPECT_EQ(TempFolder::Read(file), Join({l[0], l[2], l[3], l[5], l[6], l[8]}));
  EXPECT_EQ(TempFolder::Read(dir / "st17.kdt.bak"), damaged.bytes());
  EXPECT_EQ(FilesIn(dir.path()),
            (std::vector<std::string>{"report.txt", "st17.kdt", "st17.kdt.bak"}));

  // Again: nothing left to drop, the file and the backup of the damaged
  // original stay as they are.
  const std::string repaired = TempFolder::Read(file);
  // A second run with the same control file warns that the file is already processed. It leaves
  // the file alone and does not overwrite the backup with the repaired bytes.
  const Repair second = RunRepair(report);
  EXPECT_EQ(Tail(second.log, 3), (std::vector<std::string>{"Warning: file already processed", "OK",
                                                           "Ready, 1 File(s) repaired"}));
  EXPECT_EQ(TempFolder::Read(file), repaired);
  EXPECT_EQ(TempFolder::Read(dir / "st17.kdt.bak"), damaged.bytes());
}

TEST(Repair, LineEndsOfEveryKind) {
  TempFolder dir;
  const std::string short_line = Line(3).substr(0, 100);
  // Line ends of CR, LF, CR LF and CR, with none after the last line. The 100-character cut of
  // Line(3) is the line expected to be rejected.
  const auto file = dir.Write("st.kdt", std::string(testing::kHeader) + "\r" + Line(1) + "\n" +
                                            Line(2) + "\r\n" + short_line + "\r" + Line(4));
  const auto report = TestReportOf(dir, {file});
  const auto lines = SplitLines(TempFolder::Read(report));
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[5], "<OK!0000003>" + Line(2));
  EXPECT_EQ(lines[6], "<ERR0000004>" + short_line);
  EXPECT_EQ(lines[7], "<OK!0000005>" + Line(4));

  RunRepair(report);
  // After the repair every line ends the way Join writes it.
  EXPECT_EQ(TempFolder::Read(file), Join({testing::kHeader, Line(1), Line(2), Line(4)}));
}

TEST(Repair, TimeStampsAdjustedAsChosenOncePerRun) {
  TempFolder dir;
  const std::vector<std::string> lines{testing::kHeader, Line(1), LateStamp(Line(2)), Line(3),
                                       LateStamp(Line(4))};
  const auto a = dir.Write("a.kdt", Join(lines));
  const auto b = dir.Write("b.kdt", Join(lines));
  const auto report = TestReportOf(dir, {a, b});

  // Asked once for both files; 2: the readable stamps follow the coded ones.
  const Repair r = RunRepair(report, kTimestampsNotAsked, kReadableFromCoded);
  EXPECT_EQ(r.asked, 1);
  const std::string fixed = Join({lines[0], Line(1), Line(2), Line(3), Line(4)});
  EXPECT_EQ(TempFolder::Read(a), fixed);
  EXPECT_EQ(TempFolder::Read(b), fixed);

  // A coded time the readable form cannot hold; no one to ask.
  std::int16_t mode = kReadableFromCoded;
  std::string beyond = Line(2);
  beyond.replace(26, 8, "FFFFFFF0");  // 2126
  AdjustTimestamps(beyond, mode);
  EXPECT_EQ(beyond.substr(0, 17), Line(2).substr(0, 17));
  std::string line = LateStamp(Line(2));
  // The mode is in and out: with nothing to ask, the line stays as it is and the mode becomes
  // kKeepDifferences, so later lines are not asked about again.
  mode = kTimestampsNotAsked;
  AdjustTimestamps(line, mode);
  EXPECT_EQ(line, LateStamp(Line(2)));
  EXPECT_EQ(mode, kKeepDifferences);

  // Leading blanks are skipped and text after the digit is ignored. "3", an empty answer or no
  // answer all keep the differences.
  EXPECT_EQ(TimestampChoiceFromAnswer(" 1"), kCodedFromReadable);
  EXPECT_EQ(TimestampChoiceFromAnswer("2 please"), kReadableFromCoded);
  EXPECT_EQ(TimestampChoiceFromAnswer("3"), kKeepDifferences);
  EXPECT_EQ(TimestampChoiceFromAnswer(""), kKeepDifferences);
  EXPECT_EQ(TimestampChoiceFromAnswer(std::nullopt), kKeepDifferences);
}

TEST(Repair, SupportCommands) {
  TempFolder dir;
  const auto file = dir.Write(
      "st.kdt", Join({testing::kHeader, Line(1), Line(2), Line(3), Line(4), Line(5), Line(6)}));
  std::string corrected = Line(2, '7');
  const auto control = dir.Write(
      "fix.txt",
      Join({"Repair file for station 17", "<REP0000002>" + Line(9),  // before any file: skipped
            "<FILE>" + file.string(), "<HEAD>" + std::string(testing::kHeader),
            "<OK!0000001>[first record]", "<INS0000002>" + Line(0),  // inserted
            "<INS0000002>" + Line(1),                                // there already
            "<OK!0000002>" + Line(1), "<OK!0000002>" + Line(1),      // repeated: no second copy
            "<REP0000003>" + corrected, "<TI10000004>" + LateStamp(Line(3)),
            "<TI20000005>" + LateStamp(Line(4)), "not a command", "<EXIT>",
            "<ERR0000007>" + Line(6)}));  // after the end of the block: ignored
  const Repair r = RunRepair(control);
  EXPECT_EQ(Tail(r.log, 3), (std::vector<std::string>{"Warning: file already processed", "OK",
                                                      "Ready, 1 File(s) repaired"}));
  // The expected line for <TI1> is built with the same call and kCodedFromReadable.
  std::string coded_late = LateStamp(Line(3));
  std::int16_t mode = kCodedFromReadable;
  AdjustTimestamps(coded_late, mode);
  // The file stops after the last line handled.
  EXPECT_EQ(TempFolder::Read(file),
            Join({testing::kHeader, Line(0), Line(1), corrected, coded_late, Line(4)}));
}

TEST(Repair, ErrorsLeaveTheFileAsItWas) {
  TempFolder dir;
  const std::string original = Join({testing::kHeader, Line(1), Line(2)});
  const auto file = dir.Write("st.kdt", original);
  const auto old_backup = dir.Write("st.kdt.bak", "backup of an earlier repair");
  const std::string file_line = "<FILE>" + file.string();

  const struct {
    std::vector<std::string> commands;
    std::string error;
  } cases[] = {
      {{file_line, "<XYZ0000002>" + Line(1)},
       "Error: unrecognized command <XYZ0000002>, original file restored"},
      {{file_line, "<REP00002>" + Line(1)},
       "Error: unrecognized command <REP00002>01, original file restored"},
      {{file_line, "<OK!0000002>" + Line(1), "<OK!0000003>[first record]"},
       "Error: [first record] not expected, original file restored"},
      {{file_line, "<OK!0000003>" + Line(2), "<REP0000004>" + Line(3)},
       "Error: end of file before command <REP0000004>, original file restored"},
      {{file_line, "<ERR0000002>" + Line(1), file_line},
       "Error: command <FILE> not expected, original file restored"},
  };
  for (const auto& c : cases) {
    std::int16_t repaired = 0;
    std::vector<std::string> log;
    RepairSession session;
    session.activity = [&](std::string_view line) { log.emplace_back(line); };
    RunControl control;
    // RepairFile takes the block's lines directly. repaired counts the file even though the repair
    // fails.
    EXPECT_FALSE(RepairFile(c.commands, repaired, session, control)) << c.error;
    EXPECT_EQ(log.back(), c.error);
    EXPECT_EQ(repaired, 1);
    EXPECT_EQ(TempFolder::Read(file), original) << c.error;
    EXPECT_EQ(TempFolder::Read(old_backup), "backup of an earlier repair");
    // The earlier backup survives, and no temporary file or new backup is left.
    EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"st.kdt", "st.kdt.bak"}));
  }
}

TEST(Repair, MissingFileAndBreakAndAChangeMeanwhile) {
  TempFolder dir;
  std::vector<std::string> lines{testing::kHeader};
  for (int i = 0; i < 250; ++i)
    lines.push_back(Line(i));
  const std::string original = Join(lines);
  const auto file = dir.Write("st.kdt", original);
  const auto control =
      dir.Write("fix.txt", Join({"<FILE>" + (dir / "gone.kdt").string(), "<ERR0000002>" + Line(0),
                                 "<FILE>" + file.string(), "<ERR0000002>" + Line(0)}));

  // A missing file leaves no backup; the next block is still repaired, but
  // the break while it is copied puts it back.
  const Repair stopped = RunRepair(control, kKeepDifferences, std::nullopt, [] { return false; });
  EXPECT_EQ(stopped.log[5], "Error: file not found");
  EXPECT_EQ(
      Tail(stopped.log, 2),
      (std::vector<std::string>{"Break requested, original file restored", "Terminated by user"}));
  EXPECT_EQ(stopped.result.failed, 2);
  EXPECT_TRUE(stopped.result.stopped);
  EXPECT_EQ(TempFolder::Read(file), original);
  EXPECT_EQ(FilesIn(dir.path()), (std::vector<std::string>{"fix.txt", "st.kdt"}));

  // Collector appends to the file while it is repaired: the repair gives up
  // rather than lose the new lines.
  const std::string appended = Join({Line(300)});
  // The callback appends on each call and keeps the run going. The repair notices the change and
  // puts the original back, and the appended lines stay after the original bytes.
  const Repair changed = RunRepair(control, kKeepDifferences, std::nullopt, [&] {
    std::ofstream(file, std::ios::binary | std::ios::app) << appended;
    return true;
  });
  EXPECT_EQ(changed.log[changed.log.size() - 2],
            "Error: " + file.string() +
                ": the file was written by another program meanwhile, original file restored");
  EXPECT_EQ(changed.result.failed, 2);
  EXPECT_TRUE(TempFolder::Read(file).starts_with(original + appended));
  EXPECT_FALSE(fs::exists(dir / "st.kdt.bak"));

  // A missing control file is reported as control_file_read being false.
  EXPECT_FALSE(RunRepair(dir / "no-control.txt").result.control_file_read);
}

}  // namespace
}  // namespace collector::filetest
