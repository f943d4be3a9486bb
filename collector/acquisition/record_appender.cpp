/*
 * Writes record lines into an existing data file from a resume offset, through one C stdio stream
 * opened for update. Open places the stream at the offset, and KeepResumeLine supplies the line
 * found there. The first WriteGroup compares that line with the device's first line to decide
 * whether to write over it or behind it. Each group is written, flushed and synced at most every
 * kSyncIntervalMs, and the first failure's message stays in error_ so that later Write and
 * WriteGroup calls return false. Close cuts off a short torn tail behind the last write, syncs and
 * closes.
 */
#include "collector/acquisition/record_appender.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "recorder/atomic_file.h"
#include "recorder/record_file.h"

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace collector::acquisition {
namespace {

// The platform's 64-bit seek is used so that offsets beyond the range of a 32-bit long stay
// reachable.
bool SeekTo(std::FILE* file, std::int64_t offset) {
#ifdef _WIN32
  return _fseeki64(file, offset, SEEK_SET) == 0;
#else
  return fseeko(file, static_cast<off_t>(offset), SEEK_SET) == 0;
#endif
}

// Leaves the stream at the end of the file, so a caller must seek again before reading or writing,
// as Close does; -1 when the seek fails.
std::int64_t SizeOf(std::FILE* file) {
#ifdef _WIN32
  if (_fseeki64(file, 0, SEEK_END) != 0) return -1;
  return _ftelli64(file);
#else
  if (fseeko(file, 0, SEEK_END) != 0) return -1;
  return ftello(file);
#endif
}

// Flushing first makes buffered bytes reach the descriptor before it is cut, so no later flush
// writes them past the new end.
bool TruncateAt(std::FILE* file, std::int64_t size) {
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  return _chsize_s(_fileno(file), size) == 0;
#else
  return ftruncate(fileno(file), static_cast<off_t>(size)) == 0;
#endif
}

}  // namespace

RecordAppender::RecordAppender(std::filesystem::path path) : path_(std::move(path)) {}

RecordAppender::~RecordAppender() {
  if (file_ != nullptr) std::fclose(file_);
}

// Only the first failure is kept; later ones return false without replacing it. Callers reset
// errno before each operation so that a stale errno is not appended.
bool RecordAppender::Fail(const std::string& what) {
  if (error_.empty()) {
    error_ = path_.string() + ": " + what;
    if (errno != 0) error_ += ": " + std::string(std::strerror(errno));
  }
  return false;
}

bool RecordAppender::Open(std::int64_t offset, std::string* error) {
  errno = 0;
  file_ = std::fopen(path_.string().c_str(), "r+b");
  // "r+b" never creates the file. When only the seek fails, file_ stays open and is closed by
  // Close or the destructor.
  if (file_ == nullptr || !SeekTo(file_, offset)) {
    Fail("cannot open the file for writing");
    if (error) *error = error_;
    return false;
  }
  position_ = offset;
  return true;
}

void RecordAppender::KeepResumeLine(std::string line, std::int64_t line_end,
                                    std::string missing_line_end) {
  resume_line_ = std::move(line);
  resume_line_end_ = line_end;
  resume_line_end_missing_ = std::move(missing_line_end);
}

bool RecordAppender::Write(std::string_view bytes) {
  if (!ok()) return false;
  if (bytes.empty()) return true;
  errno = 0;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size())
    return Fail("writing failed");
  position_ += static_cast<std::int64_t>(bytes.size());
  unsynced_ = true;
  return true;
}

bool RecordAppender::WriteGroup(const std::vector<std::string>& lines) {
  if (!ok()) return false;
  std::size_t first = 0;
  // Only the first group of a run is compared. If it repeats the resume line unchanged, that line
  // is skipped. If it has another time stamp, the writing goes behind the kept line. If it has the
  // same time stamp but other content, it is written over the line from the resume offset.
  if (first_group_ && !lines.empty() && !resume_line_.empty()) {
    const std::string& line = lines.front();
    const bool same_block =
        line.compare(0, recorder::kTimeStampChars, resume_line_, 0, recorder::kTimeStampChars) == 0;
    if (line == resume_line_) first = 1;
    if (first == 1 || !same_block) {
      if (!SeekTo(file_, resume_line_end_)) return Fail("cannot move behind the last line");
      position_ = resume_line_end_;
      // Otherwise the next record would be glued onto the kept line.
      pending_ = resume_line_end_missing_;
    }
  }
  first_group_ = false;
  // When the group held only the repeated resume line, nothing is written and the file stays
  // untouched.
  if (first == lines.size()) return true;
  std::string group = std::exchange(pending_, {});
  group.reserve(group.size() + lines.size() * static_cast<std::size_t>(recorder::kRecordLineBytes));
  for (std::size_t i = first; i < lines.size(); ++i) {
    group += lines[i];
    group += "\r\n";
  }
  // Flush runs only when every byte was written.
  return Write(group) && Flush();
}

bool RecordAppender::Flush() {
  errno = 0;
  if (std::fflush(file_) != 0) return Fail("writing failed");
  // A sync costs milliseconds on a disk: over a real line each group is
  // synced, on a fast link a few times a second.
  if (since_sync_.isValid() && since_sync_.elapsed() < kSyncIntervalMs) return true;
  return Sync();
}

bool RecordAppender::Sync() {
  errno = 0;
  if (!recorder::SyncStream(file_)) return Fail("writing failed");
  since_sync_.start();
  unsynced_ = false;
  return true;
}

bool RecordAppender::Close(std::string* error) {
  if (ok()) {
    // A torn line left over behind the lines just written: shorter than a
    // record line and without a line end.
    const std::int64_t size = SizeOf(file_);
    // rest is the number of old bytes lying behind the last byte written in this run.
    const std::int64_t rest = size - position_;
    if (size < 0) {
      Fail("cannot read the file length");
    } else if (rest > 0 && rest < recorder::kRecordLineBytes) {
      std::string tail(static_cast<std::size_t>(rest), '\0');
      if (!SeekTo(file_, position_) ||
          std::fread(tail.data(), 1, tail.size(), file_) != tail.size())
        Fail("cannot read the end of the file");
      else if (tail.find('\n') == std::string::npos && !TruncateAt(file_, position_))
        Fail("cannot cut off a torn last line");
      else
        unsynced_ = true;
    }
    // Syncs whenever groups went out since the last sync or a tail was cut.
    if (ok() && unsynced_) Sync();
  }
  if (file_ != nullptr) {
    errno = 0;
    // After a failing fclose the stream is still gone, so file_ is cleared either way.
    if (std::fclose(file_) != 0) Fail("writing failed");
    file_ = nullptr;
  }
  if (error) *error = error_;
  return error_.empty();
}

}  // namespace collector::acquisition
