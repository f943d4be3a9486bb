#pragma once
// Writing record lines into a data file from a resume point on, so that a
// kill, a crash or a full disk at any moment costs at most a torn last line,
// which the next update's resume search finds and writes again: every group
// of lines is written and flushed before the next request goes out, and
// synced to the disk with it unless the last sync was less than
// kSyncIntervalMs ago (over a real line, every group; on a fast link a few
// times a second), and at the end. A power cut thus costs at most the groups
// of the last fraction of a second, which the device still holds.
//
// Lines from the resume point on are written over what the file holds there:
// the device delivers the block of the resume line again (a block that was
// still open then has grown since), followed by the blocks after it.

#include <QElapsedTimer>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace collector::acquisition {

inline constexpr int kSyncIntervalMs = 250;

class RecordAppender {
 public:
  explicit RecordAppender(std::filesystem::path path);
  ~RecordAppender();
  RecordAppender(const RecordAppender&) = delete;
  RecordAppender& operator=(const RecordAppender&) = delete;

  // Opens the existing file for writing at byte `offset` (0-based). False
  // with a message naming the file.
  bool Open(std::int64_t offset, std::string* error);

  // The complete line that begins at the write position and the offset
  // after its line end. When the device delivers it again unchanged, it is
  // not written again (the file stays untouched when nothing is new); when
  // the device's first block has another time stamp (its recorder no longer
  // holds that block), the old line stays and the new lines follow it.
  // `missing_line_end` is what the line lacks when it ends the file without
  // its line end; it goes in before a line that follows the kept one.
  void KeepResumeLine(std::string line, std::int64_t line_end, std::string missing_line_end);

  // Bytes written as they are (a pending line end before the first record).
  bool Write(std::string_view bytes);
  // Record lines, each followed by CR LF, then flushed (and synced).
  bool WriteGroup(const std::vector<std::string>& lines);

  // Ends the writing. A piece of a line without line end that was left
  // behind the last line written (a torn line the device did not deliver
  // again) is cut off. False with a message when anything failed.
  bool Close(std::string* error);

  const std::filesystem::path& path() const { return path_; }
  std::int64_t position() const { return position_; }
  bool ok() const { return file_ != nullptr && error_.empty(); }

 private:
  bool Fail(const std::string& what);
  bool Flush();
  bool Sync();

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  std::int64_t position_ = 0;
  std::string resume_line_;
  std::int64_t resume_line_end_ = 0;
  std::string resume_line_end_missing_;
  std::string pending_;  // written before the next record line
  bool first_group_ = true;
  bool unsynced_ = false;
  QElapsedTimer since_sync_;
  std::string error_;
};

}  // namespace collector::acquisition
