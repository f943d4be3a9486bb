/*
 * Checks the recorder-file test engine. RunTest walks the given files or folders, writes each
 * file's lines with a tag and a line number into a TestReport, and returns counters; the report
 * also sends every line to a callback, which the helper collects as the activity log. Create must
 * come before RunTest and Close after it, and the report's bytes are read only once it is closed.
 * Further tests cover the recorder-header and time stamp checks, the findings message in both
 * languages, and how ActivityLog trims itself.
 */
#include "collector/filetest/file_test.h"

#include <gtest/gtest.h>

#include "collector/filetest/activity_log.h"
#include "tests/collector/filetest/test_files.h"

namespace collector::filetest {
namespace {

using testing::DamagedFile;
using testing::Join;
using testing::Line;
using testing::SplitLines;
using testing::TempFolder;

// A fixed time, so the report's "Created" line is predictable.
const DeviceSeconds kNow = *recorder::ParseUserTime("2024-05-06 07:08:09");

struct TestRunResult {
  Counters counters;
  std::string report;              // the report file's bytes
  std::vector<std::string> shown;  // the activity log's lines
};

// keep_going goes to RunControl unchanged; left empty, it is passed on as an empty callback.
TestRunResult TestEntries(const TempFolder& dir, const std::vector<TestEntry>& entries,
                          bool sub_dirs, RunControl::KeepGoing keep_going = {}) {
  TestRunResult run;
  TestReport report([&](std::string_view line) { run.shown.emplace_back(line); });
  std::string error;
  EXPECT_TRUE(report.Create(dir / "report.txt", &error)) << error;
  RunControl control(std::move(keep_going));
  run.counters = RunTest(entries, sub_dirs, kNow, report, control);
  EXPECT_TRUE(report.Close(&error)) << error;
  run.report = TempFolder::Read(dir / "report.txt");
  return run;
}

TEST(FileTest, ReportOfADamagedFileLineByLine) {
  TempFolder dir;
  const DamagedFile damaged;
  const auto path = dir.Write("st17.kdt", damaged.bytes());
  const TestRunResult run = TestEntries(dir, {{path, false}}, false);

  const auto& l = damaged.lines;
  const std::string p = path.string();
  const std::string expected = Join({
      "Created 2024-05-06 07:08:09 with RecFTest V1.05",
      "Testing File " + p + ": " + l[0].substr(0, 50) + "...",
      "<FILE>" + p,
      "<HEAD>" + l[0],
      SeparatorLine(),
      "<OK!0000001>[first record]",
      "<ERR0000002>" + l[1],
      "<OK!0000003>" + l[2],
      "<OK!0000004>" + l[3],
      "<ERR0000005>" + l[4],
      "<TIM0000006>" + l[5],
      "<OK!0000007>" + l[6],
      "<OK!0000007>" + l[6],
      "<ERR0000008>" + l[7],
      "<OK!0000009>" + l[8],
      SeparatorLine(),
      "Ready, 1 files processed, 1 with errors, 1 with inner/outer timestamp differences",
  });
  EXPECT_EQ(run.report, expected);
  // The separator is 12 dashes followed by 530 equals signs, 542 characters in all.
  EXPECT_EQ(SeparatorLine(), std::string(12, '-') + std::string(530, '='));
  // The activity log shows the same lines.
  EXPECT_EQ(Join(run.shown), expected);
  EXPECT_EQ(run.counters.files, 1);
  EXPECT_EQ(run.counters.with_errors, 1);
  EXPECT_EQ(run.counters.with_timestamp_differences, 1);
}

TEST(FileTest, FoldersInNameOrderAndOnlyRecorderFiles) {
  TempFolder dir;
  const std::string good = Join({testing::kHeader, Line(1), Line(2)});
  const std::string old_header = Join({"12;Station;North;100;200;20000", Line(1)});
  const std::string only_tim =
      Join({testing::kHeader, testing::LateStamp(Line(1)), testing::LateStamp(Line(2))});
  dir.Write("b.kdt", good);
  dir.Write("B.TXT", old_header);  // upper case sorts first, extension in any case
  dir.Write("c.csv", good);        // not a recorder file name
  dir.Write("notes.txt", "Created by hand\r\n");
  std::filesystem::create_directories(dir / "sub" / "deeper");
  dir.Write("sub/x.kdt", only_tim);
  dir.Write("sub/deeper/y.kdt", good);
  dir.Write("sub/a.kdt", good);

  const auto tested = [&](const TestRunResult& run) {
    std::vector<std::string> names;
    for (const std::string& line : SplitLines(run.report)) {
      if (line.starts_with("Testing File ")) {
        // Cuts the name relative to dir out of "Testing File <dir>/<name>: ...". 13 is the length
        // of "Testing File ", and the 1 is the separator after the folder path.
        names.push_back(line.substr(13 + dir.path().string().size() + 1,
                                    line.find(": ") - 13 - dir.path().string().size() - 1));
      }
    }
    return names;
  };

  // Without subfolders only the top level is tested. c.csv is left out by its name, and notes.txt
  // by its content, since its first line is no recorder header. B.TXT passes with the old header
  // form.
  const TestRunResult flat = TestEntries(dir, {{dir.path(), true}}, false);
  EXPECT_EQ(tested(flat), (std::vector<std::string>{"B.TXT", "b.kdt"}));
  EXPECT_EQ(SplitLines(flat.report).back(), "Ready, 2 files processed");

  // With subfolders, each folder's files come before its subfolders, and both are in name order.
  const TestRunResult deep = TestEntries(dir, {{dir.path(), true}}, true);
  EXPECT_EQ(tested(deep), (std::vector<std::string>{"B.TXT", "b.kdt", "sub/a.kdt", "sub/x.kdt",
                                                    "sub/deeper/y.kdt"}));
  EXPECT_EQ(SplitLines(deep.report).back(),
            "Ready, 5 files processed, 1 with inner/outer timestamp differences");
  // Only time stamps differ: the message points to REPAIR.
  EXPECT_EQ(FindingsMessage(deep.counters, true),
            "1 File(s) found with inner/outer timestamp differences.\n"
            "\"REPAIR\" can be used directly for timestamp modification.\n");
  // The message counts 2 files with errors and 1 with time stamp differences. false selects the
  // German text, and counters with no findings give an empty message.
  EXPECT_EQ(FindingsMessage(Counters{3, 2, 1}, false),
            "2 Datei(en) mit Fehlern gefunden.\n"
            "1 Datei(en) mit Zeitstempel-Abweichungen gefunden.\n");
  EXPECT_EQ(FindingsMessage(Counters{3, 0, 0}, true), "");
}

TEST(FileTest, HeadersAndTimeStamps) {
  EXPECT_TRUE(IsRecorderHeader(testing::kHeader));
  EXPECT_TRUE(IsRecorderHeader("12;Station;North;100;200;20000"));
  EXPECT_TRUE(IsRecorderHeader("AB;x;y"));
  EXPECT_FALSE(IsRecorderHeader("id=17;typ=TRQ-N"));  // no version
  EXPECT_FALSE(IsRecorderHeader("Created 2024-05-06 07:08:09 with RecFTest V1.05"));
  // 63 characters, past the length the old header form allows.
  EXPECT_FALSE(IsRecorderHeader("12;" + std::string(60, 'x')));  // too long for the old form
  EXPECT_FALSE(IsRecorderHeader("12;"));

  const std::string line = Line(0);
  EXPECT_FALSE(TimestampsDiffer(line));
  EXPECT_TRUE(TimestampsDiffer(testing::LateStamp(line)));
  std::string month13 = line;
  // Characters 3–4 are replaced with "13", and the line then counts as differing.
  month13.replace(3, 2, "13");
  EXPECT_TRUE(TimestampsDiffer(month13));
  // Cut to 30 characters, the line cannot hold the field at 26–33, and it counts as differing.
  EXPECT_TRUE(TimestampsDiffer(line.substr(0, 30)));
  // Block times past 2038 are unsigned, as the devices count them.
  const DeviceSeconds late = *recorder::ParseUserTime("2070-01-01 00:00:00");
  const std::string future = recorder::testing::RecordLine(
      recorder::testing::Block(0x8001, 1, static_cast<std::uint32_t>(late), ""));
  EXPECT_GT(late, 0x7FFFFFFF);
  EXPECT_FALSE(TimestampsDiffer(future));
}

TEST(ActivityLog, KeepsTheNewestLinesBehindAMark) {
  ActivityLog log(true);
  const std::string line(99, 'x');
  int trims = 0;
  int appended = 0;
  // Appends until Append first returns true, which marks a trim.
  while (trims == 0) {
    trims += log.Append(line + std::to_string(appended++ % 10)) ? 1 : 0;
  }
  // 100 characters and CR LF per line: past 30000 after 295 lines, so the
  // 296th is the first to find the log too long.
  EXPECT_EQ(appended, 296);
  EXPECT_TRUE(log.text().starts_with("---trimmed---\r\n" + line));
  // 295 lines of 100 characters with 294 CR LFs make 30088 characters. The bound is that length
  // minus at least 4999 trimmed, plus the new 100-character line and its CR LF.
  EXPECT_LT(log.text().size(), 30088u - 4999u + 102u);
  EXPECT_TRUE(log.text().ends_with("\r\n" + line + "5"));

  ActivityLog german(false);
  // A single line with no CR LF offers no line boundary to cut at, so the trim keeps only the mark
  // and the new line.
  german.Replace(std::string(30001, 'y'));  // one line without an end: nothing kept
  EXPECT_TRUE(german.Append("neu"));
  EXPECT_EQ(german.text(), "---getrimmt---\r\nneu");

  // Empty lines still add separators, so three appends give two CR LFs before "x".
  ActivityLog fresh;
  fresh.Append("");
  fresh.Append("");
  fresh.Append("x");
  EXPECT_EQ(fresh.text(), "\r\n\r\nx");
}

}  // namespace
}  // namespace collector::filetest
