#pragma once
// Reading recorder data files: line 1 is the device header, then fixed-size
// record lines ("dd.mm.yy hh:mm:ss;" + 512 hex digits + CR LF = 532 bytes).
// Files may be huge (years at one-second resolution) and may be growing while
// they are read, so everything here works on 64-bit offsets through a
// bounded buffer and never loads a whole file.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "recorder/decode.h"
#include "recorder/device_header.h"
#include "recorder/device_time.h"
#include "recorder/messages.h"

namespace recorder {

inline constexpr std::int64_t kRecordLineBytes = 532;  // 530 characters + CR LF
inline constexpr std::size_t kRecordLineChars = 530;
inline constexpr std::size_t kTimeStampChars = 17;

// A line that has the shape of a record line: ";" at character 18.
inline bool IsRecordLine(std::string_view line) {
  return line.size() > kTimeStampChars && line[kTimeStampChars] == ';';
}
// Block part of a record line: everything after its first ";".
std::string_view BlockText(std::string_view line);
// Time stamp of a record line, if it has a readable one.
std::optional<DeviceSeconds> LineTime(std::string_view line);

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Opens the file and reads line 1. False with a message naming the file
  // when it cannot be opened or is empty.
  bool Open(const std::filesystem::path& path, std::string* error);

  const std::filesystem::path& path() const { return path_; }
  const std::string& header_line() const { return header_line_; }
  // Offset of the first record line (just after line 1).
  std::int64_t first_record_offset() const { return first_record_offset_; }

  // Current length of the file; it may grow while we read.
  std::int64_t Size();
  void Seek(std::int64_t offset);
  // Offset of the line that NextLine returns next.
  std::int64_t Tell() const { return buffer_offset_ + static_cast<std::int64_t>(pos_); }

  // The next line without its line end (CR LF, or a lone LF). `complete` is
  // false for a last line that has no line end yet, as when the file is being
  // appended to. False at the end of the file. The view stays valid until the
  // next call.
  bool NextLine(std::string_view& line, bool* complete = nullptr);

 private:
  bool Fill();

  std::filesystem::path path_;
  std::ifstream in_;
  std::string header_line_;
  std::int64_t first_record_offset_ = 0;
  std::vector<char> buffer_;
  std::int64_t buffer_offset_ = 0;  // file offset of buffer_[0]
  std::size_t pos_ = 0;             // next unread byte in buffer_
  std::size_t end_ = 0;             // bytes held in buffer_
  std::size_t read_size_ = 0;       // grows while reading sequentially
  bool eof_ = false;
};

// Summary of a file: record count and the times of its first and last record,
// and the end time (the second after the last sample of the last record).
struct FileSummary {
  std::int64_t record_count = 0;
  std::optional<DeviceSeconds> first_time;
  std::optional<DeviceSeconds> last_time;
  std::optional<DeviceSeconds> end_time;
  std::int64_t last_record_offset = -1;
};

// Computes the summary of an open file. Only complete record lines count: a
// torn last line of a file that is being appended is left out. Leaves the
// file positioned at the first record line.
FileSummary FileInfo(RecordFile& file, const DeviceHeader& header, MessageThrottle* messages);

// Recomputes the summary only when the file's modification time or size changed.
class FileInfoCache {
 public:
  const FileSummary& Get(RecordFile& file, const DeviceHeader& header, MessageThrottle* messages);
  void Clear() { valid_ = false; }

 private:
  bool valid_ = false;
  std::filesystem::path path_;
  std::filesystem::file_time_type mtime_{};
  std::int64_t size_ = -1;
  FileSummary summary_;
};

// Positions the file at the record that covers `t`: the last record whose
// time stamp is at or before `t`, or the first record when all lie after it.
// Returns that record's offset (the end of the file when it has no records).
std::int64_t SeekRecord(RecordFile& file, DeviceSeconds t);

// Answers whether a long job should go on; gets the fraction done (0..1).
using ProgressFn = std::function<bool(double fraction_done)>;

struct WindowResult {
  std::int64_t records_decoded = 0;
  DeviceSeconds tn = 0;  // running time after the last block
  bool cancelled = false;
};

// Decodes every record that covers a part of [t1, t2]: seeks to the record
// covering t1, starts the running time at t1, and stops at the first record
// that starts after t2. Lines that are not complete record lines are passed
// over.
//
// Long windows are decoded on up to `threads` threads (0: one per core); the
// consumer, the header, the messages and `progress` are only ever used on
// the calling thread, and see exactly the calls, in the same order, that
// ExtractData gives block after block. Cancelling through `progress` stops
// within one batch of blocks.
WindowResult DecodeWindow(RecordFile& file, DeviceSeconds t1, DeviceSeconds t2,
                          DecodeContext& context, DeviceHeader& header, MessageThrottle* messages,
                          const ProgressFn& progress = {}, unsigned threads = 0);

}  // namespace recorder
