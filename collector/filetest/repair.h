#pragma once
// Repair of recorder data files under a control file: a test report (which
// drops every "<ERR" line and adjusts "<TIM" lines as chosen) or a file the
// support prepared with corrected lines.
//
// The control file's commands (lines longer than 3 characters that start
// with "<" and hold ">" from character 3 on; all other lines are ignored):
//   <FILE>path        starts the block of one data file
//   <HEAD>header      accepted, no action
//   <OK!nnnnnnn>line  copy old lines up to and including this one ("[first
//                     record]": the position after the header); skipped when
//                     it repeats the previous command
//   <ERR...>line      drop the next old line if it is this one
//   <REP...>line      replace the next old line by this one
//   <TIM...>line      replace the next old line by this one, time stamps
//                     adjusted as chosen for the run (when the differences
//                     are kept, the old line stays as it is)
//   <TI1...>, <TI2...> the same with the coded or the readable time stamp set
//                     (a time stamp command leaves an old line that holds
//                     another record: the file was processed already)
//   <INS...>line      insert this line before the next old line
//   <EXIT>            end the block; the old lines left are not copied
// When the block ends, the old lines left are copied.
//
// The file under repair is never at risk. Its new content is written to a
// temporary file beside it and synced; only then is the old file kept as
// "<name>.bak" and the new one renamed over it. A kill at any moment leaves
// either the old file or the complete repaired one under the file's name, and
// every error leaves the old file as it was, byte for byte. A repair that
// changes nothing (a second run with the same report) leaves the file and its
// existing backup alone.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "collector/filetest/file_test.h"

namespace collector::filetest {

// How "<TIM" lines are treated, chosen once per run.
enum TimestampChoice : std::int16_t {
  kTimestampsNotAsked = 0,
  kCodedFromReadable = 1,  // the coded time stamp becomes the readable one
  kReadableFromCoded = 2,  // the readable time stamp becomes the coded one
  kKeepDifferences = -1,
};

// Asks the user how to treat differing time stamps; answers a TimestampChoice.
using AskTimestampChoice = std::function<std::int16_t()>;

// The answer to that question: "1" or "2" as the first character of the
// trimmed answer selects the mode; anything else, or no answer, keeps the
// differences.
std::int16_t TimestampChoiceFromAnswer(std::optional<std::string_view> answer);

// Brings the two time stamps of a record line together by `mode` (a
// TimestampChoice). Mode 0 asks once through `ask` (no one to ask: keep) and
// remembers the answer in `mode`. Lines whose stamps agree, or whose stamp
// to copy from cannot be read or written in the other form, stay as they are.
void AdjustTimestamps(std::string& line, std::int16_t& mode, const AskTimestampChoice& ask = {});

// One repair run's settings and its activity log.
struct RepairSession {
  LineSink activity;
  bool english = true;
  // A TimestampChoice; 0 asks at the first "<TIM" line.
  std::int16_t timestamp_choice = kTimestampsNotAsked;
  AskTimestampChoice ask;
};

struct RepairRunResult {
  bool control_file_read = false;  // false: the control file could not be opened
  std::int16_t repaired = 0;       // data files opened for repair
  int failed = 0;                  // blocks that ended in an error (file restored or not found)
  bool stopped = false;            // ended by the caller
};

// Reads the control file and repairs one data file per "<FILE>" block,
// writing its progress to the activity log.
RepairRunResult RepairRun(const std::filesystem::path& control_file, RepairSession& session,
                          RunControl& control);

// Repairs the file of one block of command lines (the "<FILE>" line first).
// Adds 1 to `repaired_count` when the file was opened. False on any error;
// the file is then as it was.
bool RepairFile(const std::vector<std::string>& block, std::int16_t& repaired_count,
                RepairSession& session, RunControl& control);

}  // namespace collector::filetest
