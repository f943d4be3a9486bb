#pragma once
// The recorder file test: every record line of any number of files is checked
// for its form and for agreement between the readable time stamp and the
// block's coded start time, and a tagged report is written. The report is
// also the control file of the repair (repair.h): its faulty lines are marked
// "<ERR" or "<TIM", each run of them framed by "<OK!" context lines, so that
// the repair can find them again and drop or adjust them.
//
// Report lines (CR LF ends, 8-bit text as in the files):
//   Created 2024-05-01 12:00:00 with RecFTest V1.05
//   Testing File PATH: first 50 characters of the header...
//   OK                                  (a file without faulty lines)
//   <FILE>PATH                          (a faulty file's section ...)
//   <HEAD>header line
//   ------------====...                 (12 "-" and 530 "=")
//   <OK!0000001>[first record]          (context before a faulty first record)
//   <ERR0000002>line                    (rejected by CheckRecordLine)
//   <OK!0000003>line                    (context: the next correct line)
//   <TIM0000009>line                    (formally correct, time stamps differ)
//   ------------====...                 (... ends the section)
//   Ready, 3 files processed, 1 with errors, 1 with inner/outer timestamp differences
// or, after an abort, "Terminated by user" as the last line. Line numbers
// count the header as line 1.
//
// The date in the "Created" line is the computer's local time as
// "YYYY-MM-DD hh:mm:ss", whatever the system's date format, so that the same
// run writes the same bytes from the window and from the command line.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recorder/atomic_file.h"
#include "recorder/device_time.h"
#include "recorder/record_file.h"

namespace collector::filetest {

using recorder::DeviceSeconds;

inline constexpr std::string_view kToolName = "RecFTest";
inline constexpr std::string_view kToolVersion = "1.05";

// Tags of the report lines, which are the repair's commands as well.
inline constexpr std::string_view kTagFile = "<FILE>";
inline constexpr std::string_view kTagHead = "<HEAD>";
inline constexpr std::string_view kTagExit = "<EXIT>";
inline constexpr std::string_view kTagOk = "<OK!";
inline constexpr std::string_view kTagErr = "<ERR";
inline constexpr std::string_view kTagTim = "<TIM";
inline constexpr std::string_view kTagRep = "<REP";
inline constexpr std::string_view kTagTi1 = "<TI1";
inline constexpr std::string_view kTagTi2 = "<TI2";
inline constexpr std::string_view kTagIns = "<INS";
// Record commands: 4-character tag, 7-digit line number, ">", then the line.
inline constexpr std::size_t kLineNumberDigits = 7;
inline constexpr std::size_t kPayloadStart = 12;
// Characters 27-34 of a record line: the block's start time in hex.
inline constexpr std::size_t kCodedTimeStart = 26;
inline constexpr std::size_t kCodedTimeDigits = 8;
// Stands for the position just after the header line.
inline constexpr std::string_view kFirstRecord = "[first record]";
inline constexpr std::string_view kTerminatedByUser = "Terminated by user";
// How many lines pass between two chances for the caller to process events.
inline constexpr int kLinesPerPoll = 100;

// The lines of a file as the test and the repair see them. A line ends with
// CR LF, LF or a lone CR, so that a file whose line ends were damaged in a
// copy is still read line by line (and its lines are found again by the
// repair) instead of as one long line behind the header.
class LineReader {
 public:
  // False when the file cannot be opened or is empty.
  bool Open(const std::filesystem::path& path, std::string* error);
  std::string_view header() const { return header_; }
  // The next line; the view stays valid until the next call.
  bool Next(std::string_view& line);

 private:
  recorder::RecordFile file_;
  std::string_view header_;
  std::string_view rest_;  // what is left of the line last read after a lone CR
  bool has_rest_ = false;
};

// Files tested, files with "<ERR" lines, files with "<TIM" lines.
struct Counters {
  std::int32_t files = 0;
  std::int32_t with_errors = 0;
  std::int32_t with_timestamp_differences = 0;
};

// Receives each line written to the activity log.
using LineSink = std::function<void(std::string_view line)>;

// A long run's link to its caller: asked every kLinesPerPoll lines and after
// every file whether to go on (the window processes its events and reports
// the abort button; a command-line tool reports a signal). Once told to stop,
// the run ends after the current line and asks no more.
class RunControl {
 public:
  using KeepGoing = std::function<bool()>;
  explicit RunControl(KeepGoing keep_going = {}) : keep_going_(std::move(keep_going)) {}

  // Asks the caller; true when the run is to stop.
  bool Poll() {
    if (!stopped_ && keep_going_ && !keep_going_()) stopped_ = true;
    return stopped_;
  }
  bool stopped() const { return stopped_; }

 private:
  KeepGoing keep_going_;
  bool stopped_ = false;
};

// The report of a test run: the report file and the activity log.
class TestReport {
 public:
  explicit TestReport(LineSink activity = {});
  ~TestReport();
  TestReport(const TestReport&) = delete;
  TestReport& operator=(const TestReport&) = delete;

  // Starts a report file. It is written beside `path` and replaces the file
  // there only when Close completes it, so an interrupted run leaves the
  // previous report. False with a message naming the file when the folder
  // cannot be written.
  bool Create(const std::filesystem::path& path, std::string* error);
  // Appends `text` as a line to the report file (when one is open) and to
  // the activity log.
  void WriteTestOutput(std::string_view text);
  // Completes the report file. False with a message when it could not be
  // written in full (the previous report then stays).
  bool Close(std::string* error);

 private:
  LineSink activity_;
  std::unique_ptr<recorder::AtomicFileWriter> file_;
};

// "Created " + local time + " with RecFTest V1.05".
std::string CreatedLine(DeviceSeconds local_now);
// 12 "-" followed by 530 "=".
const std::string& SeparatorLine();
// Tag + 7-digit line number + ">" + line.
std::string TaggedLine(std::string_view tag, std::int64_t line_number, std::string_view line);
// "Ready, n files processed" with the error and timestamp counts when not 0.
std::string ReadyLine(const Counters& counters);
// The message box after a run with findings ("" when there were none): the
// counts and, when only time stamps differ, the hint that REPAIR can adjust
// them directly. Lines end with "\n".
std::string FindingsMessage(const Counters& counters, bool english);

// A device header line: the new form ("id=" ... "ver=") or the old one
// (short, ";" at character 2 or 3 and again later).
bool IsRecorderHeader(std::string_view line);
// The block's coded start time: characters 27-34 as an unsigned 32-bit hex
// number; nothing when they are missing or not upper-case hex digits.
std::optional<DeviceSeconds> CodedTime(std::string_view line);
// True when the readable time stamp (characters 1-17) and the block's coded
// start time (characters 27-34) are not the same second, or when either
// cannot be read.
bool TimestampsDiffer(std::string_view line);

// Tests one file: only names ending in "txt" or "kdt" and files whose first
// line is a recorder header; everything else is passed over without a word.
void TestRecorderFile(const std::filesystem::path& path, TestReport& report, Counters& counters,
                      RunControl& control);
// Tests the files of a folder in name order (bytewise, the same on every file
// system), then, with `sub_directories`, its sub-folders depth first, also in
// name order. Links to folders are not followed, so a link loop cannot trap
// the run.
void TestFolder(const std::filesystem::path& path, bool sub_directories, TestReport& report,
                Counters& counters, RunControl& control);

// One entry of a run: a folder (path list) or a single file (file list).
struct TestEntry {
  std::filesystem::path path;
  bool folder = false;
};

// A whole test run: the "Created" line, every entry in order, then the
// "Ready" line, or "Terminated by user" when stopped.
Counters RunTest(const std::vector<TestEntry>& entries, bool sub_directories,
                 DeviceSeconds local_now, TestReport& report, RunControl& control);

}  // namespace collector::filetest
