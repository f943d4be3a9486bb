#include "collector/filetest/repair.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <system_error>

#include "recorder/atomic_file.h"

namespace collector::filetest {
namespace {

namespace fs = std::filesystem;

struct Text {
  std::string_view german;
  std::string_view english;
};

std::string Pick(const Text& text, bool english) {
  return std::string(english ? text.english : text.german);
}

constexpr Text kRepairingWith{"Reparieren von Schreiber-Dateien mit Steuerdatei ",
                              "Repairing recorder files with control file "};
constexpr Text kRepairingFile{"Reparieren der Datei ", "Repairing file "};
constexpr Text kFileNotFound{"Fehler: Datei nicht gefunden", "Error: file not found"};
constexpr Text kError{"Fehler: ", "Error: "};
constexpr Text kRestored{", Original-Datei wieder hergestellt", ", original file restored"};
constexpr Text kFileNotExpected{"Kommando <FILE> nicht erwartet", "command <FILE> not expected"};
constexpr Text kFirstRecordNotExpected{"[first record] nicht erwartet",
                                       "[first record] not expected"};
constexpr Text kUnrecognized{"unbekanntes Kommando ", "unrecognized command "};
constexpr Text kEndOfFile{"Dateiende vor Kommando ", "end of file before command "};
constexpr Text kChangedMeanwhile{
    ": die Datei wurde inzwischen von einem anderen Programm beschrieben",
    ": the file was written by another program meanwhile"};
constexpr Text kBreak{"Abbruch angefordert, Original-Datei wieder hergestellt",
                      "Break requested, original file restored"};
constexpr Text kAlreadyProcessed{"Warnung: Datei bereits bearbeitet",
                                 "Warning: file already processed"};
constexpr Text kReady{"Bereit", "Ready"};
constexpr Text kFilesRepaired{" Datei(en) repariert", " File(s) repaired"};
constexpr Text kTerminated{"Abbruch durch Benutzer", std::string_view(kTerminatedByUser)};

constexpr std::size_t kCommandShown = 12;
// Readable time stamps have two-digit years: 1990 to 2089.
const DeviceSeconds kLastReadableTime = recorder::ToDeviceSeconds({2089, 12, 31, 23, 59, 59});

bool IsCommandLine(std::string_view line) {
  return line.size() > 3 && line[0] == '<' && line.find('>', 2) != std::string_view::npos;
}

// A record command: tag, 7 digits, ">" and the line.
bool HasRecordForm(std::string_view command) {
  if (command.size() < kPayloadStart || command[kPayloadStart - 1] != '>') return false;
  for (std::size_t i = 4; i < kPayloadStart - 1; ++i) {
    if (command[i] < '0' || command[i] > '9') return false;
  }
  return true;
}

// The same record apart from its two time stamps: the kind word, stream
// length (characters 18-26) and everything after the coded time are equal.
bool SameRecord(std::string_view a, std::string_view b) {
  constexpr std::size_t kCodedEnd = kCodedTimeStart + kCodedTimeDigits;
  if (a.size() != b.size() || a.size() < kCodedEnd) return false;
  const std::size_t mid = recorder::kTimeStampChars;
  return a.substr(mid, kCodedTimeStart - mid) == b.substr(mid, kCodedTimeStart - mid) &&
         a.substr(kCodedEnd) == b.substr(kCodedEnd);
}

// Keeps the old file under `backup` before it is replaced: a second name for
// the same data where the file system allows it (no copy, nothing to sync),
// otherwise a copy that is complete and synced before it takes the name.
bool MakeBackup(const fs::path& file, const fs::path& backup, std::string* error) {
  std::error_code ec;
  fs::path staged = backup;
  staged += ".new";
  fs::remove(staged, ec);
  ec.clear();
  fs::create_hard_link(file, staged, ec);
  if (!ec) {
    fs::rename(staged, backup, ec);
    if (!ec) {
      recorder::SyncFolder(backup.parent_path());
      return true;
    }
    std::error_code ignored;
    fs::remove(staged, ignored);
  }
  return recorder::WriteFileAtomically(
      backup,
      [&](recorder::AtomicFileWriter& out) {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> buffer(1 << 20);
        while (in && out.ok()) {
          in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
          out.Write(std::string_view(buffer.data(), static_cast<std::size_t>(in.gcount())));
        }
        if (in.bad() || !in.eof()) {
          if (error) *error = file.string() + ": cannot read the file for its backup";
          return false;
        }
        return out.ok();
      },
      error);
}

// The repair of one block. Old lines come from the file under repair, new
// ones go to a temporary file that replaces it only when the block went well.
class FileRepair {
 public:
  FileRepair(RepairSession& session, RunControl& control, std::int16_t& repaired_count)
      : session_(session), control_(control), repaired_count_(repaired_count) {}

  void Command(std::string_view command);
  // Copies what is left, puts the new file in place and reports. False when
  // the block ended in an error.
  bool Finish();

 private:
  enum class State { kNoFile, kOpen, kExited, kFailed };

  void Log(const std::string& text) const {
    if (session_.activity) session_.activity(text);
  }
  std::string Say(const Text& text) const { return Pick(text, session_.english); }
  // Reports "Error: <what>, original file restored" and drops the new file.
  void Fail(const std::string& what) { FailWith(Say(kError) + what + Say(kRestored)); }
  void FailWith(const std::string& text);
  void FailWriting();

  void Open(std::string_view path_text);
  void RecordCommand(std::string_view command);
  // The next old line, without taking it.
  bool Peek(std::string_view& line);
  // Takes the next old line.
  bool Take(std::string_view& line);
  bool Write(std::string_view line);
  // True when the caller asked to stop (reported as a break).
  bool Stopping();

  RepairSession& session_;
  RunControl& control_;
  std::int16_t& repaired_count_;
  State state_ = State::kNoFile;
  fs::path path_;    // the name in the control file
  fs::path target_;  // the file that is replaced (a link's target)
  LineReader old_;
  std::unique_ptr<recorder::AtomicFileWriter> new_;
  std::string_view peeked_;
  bool has_peeked_ = false;
  std::int64_t line_counter_ = 0;
  std::int64_t bytes_written_ = 0;
  std::uintmax_t old_size_ = 0;
  fs::file_time_type old_time_{};
  bool changed_ = false;
  bool marked_ = false;  // "already processed"
  std::string previous_command_;
};

void FileRepair::FailWith(const std::string& text) {
  Log(text);
  if (new_) new_->Abandon();
  new_.reset();
  state_ = State::kFailed;
}

void FileRepair::FailWriting() {
  std::string error;
  new_->Commit(&error);  // a failed writer only reports and cleans up
  Fail(error);
}

bool FileRepair::Stopping() {
  if (!control_.stopped()) return false;
  FailWith(Say(kBreak));
  return true;
}

bool FileRepair::Peek(std::string_view& line) {
  if (!has_peeked_) has_peeked_ = old_.Next(peeked_);
  line = peeked_;
  return has_peeked_;
}

bool FileRepair::Take(std::string_view& line) {
  if (!Peek(line)) return false;
  has_peeked_ = false;
  ++line_counter_;
  if (line_counter_ % kLinesPerPoll == 0) control_.Poll();
  return true;
}

bool FileRepair::Write(std::string_view line) {
  new_->Write(line);
  new_->Write("\r\n");
  bytes_written_ += static_cast<std::int64_t>(line.size()) + 2;
  if (new_->ok()) return true;
  FailWriting();
  return false;
}

void FileRepair::Open(std::string_view path_text) {
  path_ = fs::path(std::string(path_text));
  Log(Say(kRepairingFile) + path_.string());
  std::error_code ec;
  if (!fs::is_regular_file(path_, ec)) {
    Log(Say(kFileNotFound));
    state_ = State::kFailed;
    return;
  }
  target_ = fs::is_symlink(path_, ec) ? fs::canonical(path_, ec) : path_;
  if (ec) return Fail(path_.string() + ": " + ec.message());
  old_size_ = fs::file_size(target_, ec);
  if (!ec) old_time_ = fs::last_write_time(target_, ec);
  if (ec) return Fail(path_.string() + ": " + ec.message());
  std::string error;
  if (!old_.Open(target_, &error)) return Fail(error);
  new_ = std::make_unique<recorder::AtomicFileWriter>(target_);
  if (!new_->Open(&error)) return Fail(error);
  state_ = State::kOpen;
  ++repaired_count_;
  line_counter_ = 1;
  Write(old_.header());
}

void FileRepair::Command(std::string_view command) {
  if (state_ == State::kFailed || state_ == State::kExited) return;
  if (command.starts_with(kTagFile)) {
    if (state_ == State::kNoFile) return Open(command.substr(kTagFile.size()));
    return Fail(Say(kFileNotExpected));
  }
  if (state_ == State::kNoFile) return;  // nothing to apply it to
  if (Stopping()) return;
  RecordCommand(command);
  previous_command_.assign(command);
}

void FileRepair::RecordCommand(std::string_view command) {
  if (command.starts_with(kTagHead)) return;
  if (command.starts_with(kTagExit)) {
    std::string_view next;
    if (Peek(next)) changed_ = true;
    state_ = State::kExited;
    return;
  }
  const std::string_view tag = command.substr(0, 4);
  const bool known = tag == kTagOk || tag == kTagErr || tag == kTagRep || tag == kTagTim ||
                     tag == kTagTi1 || tag == kTagTi2 || tag == kTagIns;
  if (!known || !HasRecordForm(command)) {
    return Fail(Say(kUnrecognized) + std::string(command.substr(0, kCommandShown)));
  }
  const std::string_view payload = command.substr(kPayloadStart);
  std::string_view old;

  if (tag == kTagOk) {
    if (command == previous_command_) return;
    if (payload == kFirstRecord) {
      if (line_counter_ != 1) Fail(Say(kFirstRecordNotExpected));
      return;
    }
    for (;;) {
      // A context line that is not there: the file is not the one tested.
      if (!Take(old)) {
        marked_ = true;
        return;
      }
      if (!Write(old) || Stopping()) return;
      if (old == payload) return;
    }
  }
  if (tag == kTagErr) {
    if (Peek(old) && old == payload) {
      Take(old);
      changed_ = true;
    } else {
      marked_ = true;
    }
    return;
  }
  if (tag == kTagIns) {
    if (Peek(old) && old == payload) {
      marked_ = true;
    } else if (Write(payload)) {
      changed_ = true;
    }
    return;
  }
  // The replacing commands need a line to replace.
  if (!Take(old)) return Fail(Say(kEndOfFile) + std::string(command.substr(0, kCommandShown)));
  if (tag == kTagRep) {
    if (payload != old) changed_ = true;
    Write(payload);
    return;
  }
  // A time stamp command is for one record: a line with other data is not
  // the one the command was written for, and stays.
  if (!SameRecord(old, payload)) {
    marked_ = true;
    Write(old);
    return;
  }
  std::string line(payload);
  std::int16_t fixed_mode = tag == kTagTi1 ? kCodedFromReadable : kReadableFromCoded;
  std::int16_t& mode = tag == kTagTim ? session_.timestamp_choice : fixed_mode;
  AdjustTimestamps(line, mode, session_.ask);
  // Keeping the differences keeps the line as the file has it, so that a
  // second run does not undo an adjustment made by the first.
  if (mode == kKeepDifferences) line.assign(old);
  if (line != old) changed_ = true;
  Write(line);
}

bool FileRepair::Finish() {
  if (state_ == State::kNoFile) return true;
  if (state_ == State::kOpen) {
    std::string_view old;
    while (!Stopping() && Take(old)) {
      if (!Write(old)) break;
    }
  } else {
    Stopping();
  }
  if (state_ == State::kFailed) return false;

  // Equal lines and equal length: the new file holds the same bytes (every
  // line end of the old one was CR LF). Nothing to replace, and the backup of
  // an earlier repair stays.
  if (!changed_ && bytes_written_ == static_cast<std::int64_t>(old_size_)) {
    new_->Abandon();
  } else {
    const fs::path backup = path_.string() + ".bak";
    std::string error;
    const bool replaced = new_->Commit(&error, [&](std::string* why) {
      std::error_code ec;
      const auto size = fs::file_size(target_, ec);
      const auto time = fs::last_write_time(target_, ec);
      if (ec || size != old_size_ || time != old_time_) {
        *why = path_.string() + Say(kChangedMeanwhile);
        return false;
      }
      fs::permissions(new_->temp_path(), fs::status(target_, ec).permissions(), ec);
      return MakeBackup(target_, backup, why);
    });
    if (!replaced) {
      Fail(error);
      return false;
    }
  }
  new_.reset();
  if (marked_) Log(Say(kAlreadyProcessed));
  Log("OK");
  return true;
}

}  // namespace

std::int16_t TimestampChoiceFromAnswer(std::optional<std::string_view> answer) {
  if (!answer) return kKeepDifferences;
  const std::size_t first = answer->find_first_not_of(" \t");
  if (first == std::string_view::npos) return kKeepDifferences;
  switch ((*answer)[first]) {
    case '1':
      return kCodedFromReadable;
    case '2':
      return kReadableFromCoded;
    default:
      return kKeepDifferences;
  }
}

void AdjustTimestamps(std::string& line, std::int16_t& mode, const AskTimestampChoice& ask) {
  if (mode == kTimestampsNotAsked) mode = ask ? ask() : std::int16_t{kKeepDifferences};
  if (mode != kCodedFromReadable && mode != kReadableFromCoded) return;
  const auto readable =
      recorder::ParseRecordTimeStamp(std::string_view(line).substr(0, recorder::kTimeStampChars));
  const auto coded = CodedTime(line);
  if (readable && coded && *readable == *coded) return;
  if (mode == kCodedFromReadable && readable && line.size() >= kCodedTimeStart + kCodedTimeDigits) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08llX", static_cast<unsigned long long>(*readable));
    line.replace(kCodedTimeStart, kCodedTimeDigits, hex);
  } else if (mode == kReadableFromCoded && coded && *coded <= kLastReadableTime &&
             line.size() >= recorder::kTimeStampChars) {
    line.replace(0, recorder::kTimeStampChars, recorder::FormatRecordTimeStamp(*coded));
  }
}

bool RepairFile(const std::vector<std::string>& block, std::int16_t& repaired_count,
                RepairSession& session, RunControl& control) {
  FileRepair repair(session, control, repaired_count);
  for (const std::string& command : block)
    repair.Command(command);
  return repair.Finish();
}

RepairRunResult RepairRun(const fs::path& control_file, RepairSession& session,
                          RunControl& control) {
  const auto log = [&](const std::string& text) {
    if (session.activity) session.activity(text);
  };
  log("");
  log("");
  log(std::string(79, '*'));
  log(Pick(kRepairingWith, session.english) + control_file.string());

  RepairRunResult result;
  LineReader in;
  std::string error;
  std::error_code ec;
  const bool empty = fs::is_regular_file(control_file, ec) && fs::file_size(control_file, ec) == 0;
  if (!empty && !in.Open(control_file, &error)) {
    log(Pick(kError, session.english) + error);
    return result;
  }
  result.control_file_read = true;

  // Commands are applied as they are read: a control file may be as long as
  // the data files it repairs.
  std::unique_ptr<FileRepair> repair;
  const auto finish = [&] {
    if (repair && !repair->Finish()) ++result.failed;
    repair.reset();
  };
  const auto take = [&](std::string_view line) {
    if (!IsCommandLine(line)) return;
    if (line.starts_with(kTagFile)) finish();
    if (!repair) repair = std::make_unique<FileRepair>(session, control, result.repaired);
    repair->Command(line);
  };
  if (!empty) {
    take(in.header());
    std::string_view line;
    for (std::int64_t n = 2; !control.stopped() && in.Next(line); ++n) {
      take(line);
      if (n % kLinesPerPoll == 0) control.Poll();
    }
  }
  finish();

  result.stopped = control.stopped();
  if (result.stopped) {
    log(Pick(kTerminated, session.english));
  } else {
    std::string ready = Pick(kReady, session.english);
    if (result.repaired > 0) {
      ready += ", " + std::to_string(result.repaired) + Pick(kFilesRepaired, session.english);
    }
    log(ready);
  }
  return result;
}

}  // namespace collector::filetest
