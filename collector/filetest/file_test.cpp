/*
 * Runs the recorder file test. RunTest walks the entries, TestFolder sorts a folder's names and
 * tests its files before its sub-folders, and TestRecorderFile reads each file through LineReader
 * and tags faulty lines. Every line goes through TestReport to the report file, if one is open,
 * and to the activity sink. One Counters value and one RunControl serve the whole run; once
 * stopped, every loop ends.
 */
#include "collector/filetest/file_test.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <system_error>

#include "recorder/record_line_check.h"

namespace collector::filetest {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kHeaderShown = 50;

// "txt" or "kdt" as the last three characters, in any letter case (files
// copied from other systems often carry upper-case extensions).
bool HasRecorderExtension(const fs::path& path) {
  // Only the final three characters are compared and no dot is required, so "REPORT.KDT" passes as
  // "kdt".
  const std::string name = path.filename().string();
  if (name.size() < 3) return false;
  std::string end = name.substr(name.size() - 3);
  for (char& c : end)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return end == "txt" || end == "kdt";
}

}  // namespace

bool LineReader::Open(const fs::path& path, std::string* error) {
  if (!file_.Open(path, error)) return false;
  // The header is split at its first CR like any line, so text after a lone CR there becomes the
  // first record; Next cannot fail here because has_rest_ is set.
  rest_ = file_.header_line();
  has_rest_ = true;
  Next(header_);
  return true;
}

bool LineReader::Next(std::string_view& line) {
  if (!has_rest_) {
    if (!file_.NextLine(rest_)) return false;
    has_rest_ = true;
  }
  // A CR inside the delivered line cuts it; the remainder stays in rest_ and is returned before
  // the file is read again.
  const std::size_t cr = rest_.find('\r');
  if (cr == std::string_view::npos) {
    line = rest_;
    has_rest_ = false;
  } else {
    line = rest_.substr(0, cr);
    rest_.remove_prefix(cr + 1);
  }
  return true;
}

TestReport::TestReport(LineSink activity) : activity_(std::move(activity)) {}

TestReport::~TestReport() = default;

bool TestReport::Create(const fs::path& path, std::string* error) {
  file_ = std::make_unique<recorder::AtomicFileWriter>(path);
  // Dropping the writer on failure leaves WriteTestOutput feeding only the activity log, and Close
  // then returns true.
  if (file_->Open(error)) return true;
  file_.reset();
  return false;
}

void TestReport::WriteTestOutput(std::string_view text) {
  if (file_) {
    file_->Write(text);
    file_->Write("\r\n");
  }
  if (activity_) activity_(text);
}

bool TestReport::Close(std::string* error) {
  if (!file_) return true;
  const bool written = file_->Commit(error);
  file_.reset();
  return written;
}

std::string CreatedLine(DeviceSeconds local_now) {
  return "Created " + recorder::FormatIsoTime(local_now) + " with " + std::string(kToolName) +
         " V" + std::string(kToolVersion);
}

const std::string& SeparatorLine() {
  static const std::string line = std::string(12, '-') + std::string(530, '=');
  return line;
}

std::string TaggedLine(std::string_view tag, std::int64_t line_number, std::string_view line) {
  char number[24];
  std::snprintf(number, sizeof number, "%07lld>", static_cast<long long>(line_number));
  std::string text;
  text.reserve(tag.size() + kLineNumberDigits + 1 + line.size());
  text.append(tag).append(number).append(line);
  return text;
}

std::string ReadyLine(const Counters& c) {
  std::string text = "Ready, " + std::to_string(c.files) + " files processed";
  // Zero counts are left out: 3 files, 1 with errors, 0 differences give "Ready, 3 files
  // processed, 1 with errors".
  if (c.with_errors != 0) text += ", " + std::to_string(c.with_errors) + " with errors";
  if (c.with_timestamp_differences != 0) {
    text += ", " + std::to_string(c.with_timestamp_differences) +
            " with inner/outer timestamp differences";
  }
  return text;
}

std::string FindingsMessage(const Counters& c, bool english) {
  std::string text;
  if (c.with_errors > 0) {
    text += std::to_string(c.with_errors) +
            (english ? " File(s) found with errors." : " Datei(en) mit Fehlern gefunden.") + "\n";
  }
  if (c.with_timestamp_differences > 0) {
    text += std::to_string(c.with_timestamp_differences) +
            (english ? " File(s) found with inner/outer timestamp differences."
                     : " Datei(en) mit Zeitstempel-Abweichungen gefunden.") +
            "\n";
    if (c.with_errors == 0) {
      text += english ? "\"REPAIR\" can be used directly for timestamp modification."
                      : "\"REPARIEREN\" kann direkt zur Zeitstempel-Korrektur verwendet werden.";
      text += "\n";
    }
  }
  return text;
}

bool IsRecorderHeader(std::string_view line) {
  if (line.starts_with("id=") && line.find("ver=") != std::string_view::npos) return true;
  // The length test makes line[2] readable; "AB;x;y" passes with ";" at index 2 and again at 4.
  return line.size() < 60 && line.size() > 3 && (line[1] == ';' || line[2] == ';') &&
         line.find(';', 3) != std::string_view::npos;
}

std::optional<DeviceSeconds> CodedTime(std::string_view line) {
  // The line must reach character 34; lower-case hex is refused, and "0000003C" reads as 60.
  if (line.size() < kCodedTimeStart + kCodedTimeDigits) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t i = kCodedTimeStart; i < kCodedTimeStart + kCodedTimeDigits; ++i) {
    const char c = line[i];
    std::uint32_t digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<std::uint32_t>(c - '0');
    } else if (c >= 'A' && c <= 'F') {
      digit = static_cast<std::uint32_t>(c - 'A' + 10);
    } else {
      return std::nullopt;
    }
    value = value << 4 | digit;
  }
  // Unsigned, as the decoder reads block times: a device clock past 2038
  // must not turn every line into a difference.
  return static_cast<DeviceSeconds>(value);
}

bool TimestampsDiffer(std::string_view line) {
  const auto readable = recorder::ParseRecordTimeStamp(line.substr(0, recorder::kTimeStampChars));
  const auto coded = CodedTime(line);
  // An unreadable time counts as a difference; substr accepts lines shorter than kTimeStampChars.
  return !readable || !coded || *readable != *coded;
}

void TestRecorderFile(const fs::path& path, TestReport& report, Counters& counters,
                      RunControl& control) {
  std::error_code ec;
  // Pipes and devices would block or never end; only plain files are tested.
  if (!HasRecorderExtension(path) || !fs::is_regular_file(path, ec)) return;
  LineReader file;
  // Unopenable files and files without a recorder header are skipped without a report line and are
  // not counted.
  if (!file.Open(path, nullptr)) return;
  const std::string_view header = file.header();
  if (!IsRecorderHeader(header)) return;

  report.WriteTestOutput("Testing File " + path.string() + ": " +
                         std::string(header.substr(0, kHeaderShown)) + "...");
  ++counters.files;

  std::string previous(kFirstRecord);
  std::int64_t previous_number = 1;
  bool previous_correct = true;
  bool any_error = false;
  bool any_timestamp = false;
  std::int64_t number = 1;
  std::string_view line;
  while (!control.stopped() && file.Next(line)) {
    ++number;
    const std::string_view fault = recorder::CheckRecordLine(line, false);
    // A line CheckRecordLine rejects is tagged "<ERR" even if its times also differ; only formally
    // correct lines get "<TIM".
    if (!fault.empty() || TimestampsDiffer(line)) {
      if (!any_error && !any_timestamp) {
        report.WriteTestOutput(std::string(kTagFile) + path.string());
        report.WriteTestOutput(std::string(kTagHead) + std::string(header));
        report.WriteTestOutput(SeparatorLine());
      }
      // The last correct line is written only at the start of a run of faulty lines; within a run
      // previous_correct is false.
      if (previous_correct) report.WriteTestOutput(TaggedLine(kTagOk, previous_number, previous));
      report.WriteTestOutput(TaggedLine(fault.empty() ? kTagTim : kTagErr, number, line));
      (fault.empty() ? any_timestamp : any_error) = true;
      previous_correct = false;
    } else {
      if (!previous_correct) report.WriteTestOutput(TaggedLine(kTagOk, number, line));
      // Copied, because the view from Next is valid only until the next call.
      previous.assign(line);
      previous_number = number;
      previous_correct = true;
    }
    if (number % kLinesPerPoll == 0) control.Poll();
  }

  // A stopped file with findings still gets its closing separator and is counted.
  if (any_error || any_timestamp) {
    report.WriteTestOutput(SeparatorLine());
    if (any_error) ++counters.with_errors;
    if (any_timestamp) ++counters.with_timestamp_differences;
  } else if (!control.stopped()) {
    // A file whose test was cut short is not known to be OK.
    report.WriteTestOutput("OK");
  }
}

void TestFolder(const fs::path& path, bool sub_directories, TestReport& report, Counters& counters,
                RunControl& control) {
  std::vector<fs::path::string_type> files;
  std::vector<fs::path::string_type> folders;
  std::error_code ec;
  fs::directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::error_code kind_ec;
    // is_directory follows the link, so links to folders are dropped, while links to files stay
    // among the files.
    if (it->is_symlink(kind_ec) && it->is_directory(kind_ec)) continue;
    if (it->is_directory(kind_ec)) {
      folders.push_back(it->path().filename().native());
    } else {
      // Entries whose kind could not be read also land here; TestRecorderFile filters them.
      files.push_back(it->path().filename().native());
    }
  }
  // Byte order (std::string compares as unsigned bytes), not the order of the
  // directory, which differs between file systems.
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const auto& name : files) {
    if (control.stopped()) return;
    TestRecorderFile(path / name, report, counters, control);
    control.Poll();
  }
  if (!sub_directories) return;
  for (const auto& name : folders) {
    if (control.stopped()) return;
    TestFolder(path / name, true, report, counters, control);
  }
}

Counters RunTest(const std::vector<TestEntry>& entries, bool sub_directories,
                 DeviceSeconds local_now, TestReport& report, RunControl& control) {
  Counters counters;
  report.WriteTestOutput(CreatedLine(local_now));
  for (const TestEntry& entry : entries) {
    // Folder entries poll after each of their files; a single file gets its one poll here.
    if (entry.folder) {
      TestFolder(entry.path, sub_directories, report, counters, control);
    } else {
      TestRecorderFile(entry.path, report, counters, control);
      control.Poll();
    }
    // A stop returns the counts so far, and no Ready line is written.
    if (control.stopped()) {
      report.WriteTestOutput(kTerminatedByUser);
      return counters;
    }
  }
  report.WriteTestOutput(ReadyLine(counters));
  return counters;
}

}  // namespace collector::filetest
