#pragma once
// Replacing a file so that a crash, a full disk or a kill at any moment leaves
// either the old file or the complete new one, never a mix or nothing.
//
// The new content goes to a temporary file in the target's own folder (a
// rename is only atomic within one file system). Every write and the close
// are checked, the data is synced to the disk, and only then does a rename
// put it in place. On any failure the temporary file is removed and the
// target is untouched.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>

namespace recorder {

class AtomicFileWriter {
 public:
  explicit AtomicFileWriter(std::filesystem::path target);
  ~AtomicFileWriter();  // abandons the temporary file unless committed
  AtomicFileWriter(const AtomicFileWriter&) = delete;
  AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

  // Creates the temporary file beside the target. False with a message naming
  // the file when that is impossible.
  bool Open(std::string* error);
  // Buffered; a failure is remembered and reported by Commit.
  bool Write(std::string_view bytes);
  bool ok() const { return file_ != nullptr && !failed_; }
  // The same file as a std::ostream, for writers that produce streams. Its
  // failures are remembered like those of Write.
  std::ostream& stream();
  // Flushes, syncs, closes and renames over the target. False (target
  // untouched, temporary file removed) when any step failed.
  //
  // `before_replace` runs once the new content is complete and on the disk,
  // just before the rename: the last moment to do something that must hold
  // for the old file (for example keep a backup of it). Returning false
  // (with a message) gives up; the target stays as it was.
  using BeforeReplace = std::function<bool(std::string* error)>;
  bool Commit(std::string* error, const BeforeReplace& before_replace = {});
  // Drops the temporary file; the target stays as it was.
  void Abandon();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temp_path() const { return temp_; }

 private:
  std::filesystem::path target_;
  std::filesystem::path temp_;
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  int error_number_ = 0;
  class Buffer;
  std::unique_ptr<Buffer> buffer_;
  std::unique_ptr<std::ostream> stream_;
};

// Writes `target` through an AtomicFileWriter: `fill` writes the content and
// returns false to give up (the target then stays as it was).
bool WriteFileAtomically(const std::filesystem::path& target,
                         const std::function<bool(AtomicFileWriter&)>& fill, std::string* error);

// Copies the bytes of `source` from offset `from` on into `out`: `count` of
// them, or all up to its end when `count` is negative. For rewrites that keep
// part of the old file. False with a message naming the file when the source
// cannot be read or holds fewer bytes; a failed write is remembered by `out`.
bool CopyFileRange(AtomicFileWriter& out, const std::filesystem::path& source, std::int64_t from,
                   std::int64_t count, std::string* error);

// Makes a completed rename or append durable: syncs the folder entry (POSIX)
// or does nothing where the platform has no such call.
void SyncFolder(const std::filesystem::path& folder);

// Flushes a C stream to the disk (fflush and fsync). False on failure.
bool SyncStream(std::FILE* file);

}  // namespace recorder
