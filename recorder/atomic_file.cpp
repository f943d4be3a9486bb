/*
 * Replaces a file only once its new content is complete. Writes go to a uniquely named temporary
 * file next to the target; Commit flushes it and syncs it to disk, renames it over the target and
 * syncs the folder. AtomicFileWriter owns the open FILE* and the temporary path. Open must come
 * before any Write, Commit or Abandon ends each attempt, and the destructor abandons whatever is
 * left. A write error is kept in failed_ with its errno and reported at Commit.
 */
#include "recorder/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>

#ifdef _WIN32
#include <io.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace recorder {
namespace {

// An error number of 0 leaves out the strerror text.
std::string Describe(const std::filesystem::path& path, const std::string& what, int error_number) {
  std::string text = path.string() + ": " + what;
  if (error_number != 0) text += ": " + std::string(std::strerror(error_number));
  return text;
}

}  // namespace

// fflush only hands the C buffer to the OS; fsync or _commit then forces it to disk. Returns false
// at the first failure.
bool SyncStream(std::FILE* file) {
  if (std::fflush(file) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

void SyncFolder(const std::filesystem::path& folder) {
#ifndef _WIN32
  // On POSIX, syncing the folder makes the rename itself durable; an empty folder, when the target
  // has no parent path, means the current directory. Failures are ignored.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    ::close(fd);
  }
#else
  (void)folder;
#endif
}

// Unbuffered on our side: the C stream below buffers already.
class AtomicFileWriter::Buffer : public std::streambuf {
 public:
  explicit Buffer(AtomicFileWriter& writer) : writer_(writer) {}

 protected:
  // No put area is set, so every single character arrives here; returning eof makes the ostream
  // set badbit.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return writer_.Write(std::string_view(&ch, 1)) ? c : traits_type::eof();
  }
  // Returning 0 on failure also makes the ostream set badbit.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    return writer_.Write(std::string_view(s, static_cast<std::size_t>(n))) ? n : 0;
  }

 private:
  AtomicFileWriter& writer_;
};

// Opens nothing; Open creates the temporary file.
AtomicFileWriter::AtomicFileWriter(std::filesystem::path target) : target_(std::move(target)) {}

AtomicFileWriter::~AtomicFileWriter() {
  Abandon();
}

std::ostream& AtomicFileWriter::stream() {
  // Created once and reused across Open calls; writing through it before Open fails because Write
  // refuses a null file.
  if (!stream_) {
    buffer_ = std::make_unique<Buffer>(*this);
    stream_ = std::make_unique<std::ostream>(buffer_.get());
  }
  return *stream_;
}

bool AtomicFileWriter::Open(std::string* error) {
  // Discards an earlier, uncommitted temporary file before a new attempt.
  Abandon();
  failed_ = false;
  error_number_ = 0;
  std::random_device random;
  // A few tries with fresh names: "x" refuses to open a file that exists, so
  // two writers of the same target never share a temporary file.
  for (int attempt = 0; attempt < 8 && file_ == nullptr; ++attempt) {
    temp_ = target_;
    // For example, target "data.kdt" gives names like "data.kdt.tmp42017".
    temp_ += ".tmp" + std::to_string(random() % 1000000);
    file_ = std::fopen(temp_.string().c_str(), "wbx");
    // Any error other than EEXIST, such as a missing folder, ends the attempts; after 8 name
    // clashes it fails too.
    if (file_ == nullptr && errno != EEXIST) break;
  }
  if (file_ == nullptr) {
    if (error) *error = Describe(temp_, "cannot create the temporary file", errno);
    // Cleared so that Abandon does not remove a file of that name that this writer did not create.
    temp_.clear();
    return false;
  }
  return true;
}

bool AtomicFileWriter::Write(std::string_view bytes) {
  if (file_ == nullptr || failed_) return false;
  // Once failed_ is set, every later write is refused, so the first errno is the one reported.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) {
    failed_ = true;
    error_number_ = errno;
  }
  return !failed_;
}

bool AtomicFileWriter::Commit(std::string* error, const BeforeReplace& before_replace) {
  if (file_ == nullptr) {
    if (error) *error = Describe(target_, "no temporary file is open", 0);
    return false;
  }
  if (!failed_ && !SyncStream(file_)) {
    failed_ = true;
    error_number_ = errno;
  }
  // fclose runs even after a failure so the handle is released, but its error is recorded only if
  // none came first.
  if (std::fclose(file_) != 0 && !failed_) {
    failed_ = true;
    error_number_ = errno;
  }
  // Set to null before Abandon so the file is not closed twice.
  file_ = nullptr;
  if (failed_) {
    if (error) *error = Describe(temp_, "writing failed", error_number_);
    Abandon();
    return false;
  }
  // before_replace runs after the temporary file is complete and closed, before the target is
  // touched; returning false discards the temporary file, and the callback must fill error itself.
  if (before_replace && !before_replace(error)) {
    Abandon();
    return false;
  }
  std::error_code ec;
  // std::filesystem::rename replaces an existing target.
  std::filesystem::rename(temp_, target_, ec);
  if (ec) {
    if (error) *error = target_.string() + ": cannot replace the file: " + ec.message();
    Abandon();
    return false;
  }
  // Cleared so that a later Abandon or the destructor removes nothing.
  temp_.clear();
  SyncFolder(target_.parent_path());
  return true;
}

void AtomicFileWriter::Abandon() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  if (!temp_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temp_, ignored);
    temp_.clear();
  }
}

// Copies count bytes from offset from, or up to the end of the file when count is negative, in 64
// KiB chunks.
bool CopyFileRange(AtomicFileWriter& out, const std::filesystem::path& source, std::int64_t from,
                   std::int64_t count, std::string* error) {
  std::ifstream in(source, std::ios::binary);
  if (!in || !in.seekg(from)) {
    if (error) *error = Describe(source, "cannot read the file", errno);
    return false;
  }
  std::string chunk(64 * 1024, '\0');
  for (std::int64_t left = count;;) {
    if (count >= 0 && left == 0) return true;
    const auto want = static_cast<std::size_t>(
        count < 0 ? static_cast<std::int64_t>(chunk.size())
                  : std::min(left, static_cast<std::int64_t>(chunk.size())));
    in.read(chunk.data(), static_cast<std::streamsize>(want));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (!out.Write(std::string_view(chunk.data(), got))) return false;
    // Bytes already read are written before checking. With a fixed count, a short read means the
    // source ends before from + count, which is an error.
    if (in.bad() || (count >= 0 && got < want)) {
      if (error) *error = Describe(source, "cannot read the file", errno);
      return false;
    }
    // Reached only when count is negative, where a short read marks the end of the file.
    if (got < want) return true;  // the end of the file
    left -= static_cast<std::int64_t>(got);
  }
}

bool WriteFileAtomically(const std::filesystem::path& target,
                         const std::function<bool(AtomicFileWriter&)>& fill, std::string* error) {
  AtomicFileWriter writer(target);
  if (!writer.Open(error)) return false;
  if (!fill(writer)) {
    // A failed write is the reason to report; otherwise the caller gave up.
    if (!writer.ok()) return writer.Commit(error);
    if (error && error->empty()) *error = target.string() + ": writing was given up";
    // The writer's destructor discards the temporary file.
    return false;
  }
  return writer.Commit(error);
}

}  // namespace recorder
