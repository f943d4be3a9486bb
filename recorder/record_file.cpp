#include "recorder/record_file.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace recorder {
namespace {

// Reads start small after a seek (the binary search reads single lines) and
// double while reading on, up to this size.
constexpr std::size_t kFirstRead = 2048;
constexpr std::size_t kMaxRead = 1 << 20;
// A "line" longer than this is handed out in pieces; no valid line comes close.
constexpr std::size_t kMaxLine = kMaxRead;
// How far FileInfo looks back from the end for the last complete record line.
constexpr std::int64_t kFirstTail = 4 * kRecordLineBytes;
constexpr std::int64_t kMaxTail = 1 << 20;
// How many lines FileInfo passes over looking for the first record line.
constexpr int kFirstRecordSearch = 64;

class NullContext final : public DecodeContext {
 public:
  bool Equidistant() const override { return false; }
  void Emit(const ChannelWords&, DeviceSeconds, DeviceHeader&) override {}
};

struct RecordAt {
  std::int64_t offset = -1;
  DeviceSeconds time = 0;
  std::string line;
};

// The last complete record line that starts at or after `from`; lines are
// only trusted after the first line end at or after `from`, unless `from` is a
// line start itself.
std::optional<RecordAt> LastRecordFrom(RecordFile& file, std::int64_t from, bool at_line_start) {
  file.Seek(from);
  std::string_view line;
  bool complete = false;
  if (!at_line_start && !file.NextLine(line, &complete)) return std::nullopt;
  std::optional<RecordAt> last;
  for (;;) {
    const std::int64_t offset = file.Tell();
    if (!file.NextLine(line, &complete) || !complete) break;
    if (!IsRecordLine(line)) continue;
    if (const auto t = LineTime(line)) last = RecordAt{offset, *t, std::string(line)};
  }
  return last;
}

}  // namespace

std::string_view BlockText(std::string_view line) {
  const std::size_t semi = line.find(';');
  return semi == std::string_view::npos ? std::string_view() : line.substr(semi + 1);
}

std::optional<DeviceSeconds> LineTime(std::string_view line) {
  return ParseRecordTimeStamp(line.substr(0, kTimeStampChars));
}

bool RecordFile::Open(const std::filesystem::path& path, std::string* error) {
  path_ = path;
  in_.close();
  in_.clear();
  in_.open(path, std::ios::binary);
  if (!in_) {
    if (error) *error = path.string() + ": cannot open file: " + std::strerror(errno);
    return false;
  }
  Seek(0);
  std::string_view line;
  if (!NextLine(line)) {
    if (error) *error = path.string() + ": the file is empty";
    return false;
  }
  header_line_.assign(line);
  first_record_offset_ = Tell();
  return true;
}

std::int64_t RecordFile::Size() {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path_, ec);
  return ec ? 0 : static_cast<std::int64_t>(size);
}

void RecordFile::Seek(std::int64_t offset) {
  in_.clear();
  in_.seekg(offset);
  buffer_offset_ = offset;
  pos_ = end_ = 0;
  read_size_ = kFirstRead;
  eof_ = false;
}

bool RecordFile::Fill() {
  if (pos_ > 0) {
    std::memmove(buffer_.data(), buffer_.data() + pos_, end_ - pos_);
    buffer_offset_ += static_cast<std::int64_t>(pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  // The buffer grows with the read size; it never needs more than a read
  // plus the start of a line kept from the previous one.
  if (buffer_.size() < end_ + read_size_) {
    buffer_.resize(std::min(end_ + read_size_, kMaxLine + kMaxRead));
  }
  const std::size_t room = std::min(read_size_, buffer_.size() - end_);
  in_.read(buffer_.data() + end_, static_cast<std::streamsize>(room));
  const auto got = static_cast<std::size_t>(in_.gcount());
  // Clear end-of-file so that a later read sees data appended meanwhile.
  in_.clear();
  read_size_ = std::min(read_size_ * 2, kMaxRead);
  end_ += got;
  return got > 0;
}

bool RecordFile::NextLine(std::string_view& line, bool* complete) {
  for (;;) {
    const char* start = buffer_.data() + pos_;
    const auto* nl =
        pos_ < end_ ? static_cast<const char*>(std::memchr(start, '\n', end_ - pos_)) : nullptr;
    if (nl) {
      std::size_t len = static_cast<std::size_t>(nl - start);
      pos_ += len + 1;
      if (len > 0 && start[len - 1] == '\r') --len;
      line = std::string_view(start, len);
      if (complete) *complete = true;
      return true;
    }
    if (end_ - pos_ >= kMaxLine || !Fill()) break;
  }
  if (pos_ == end_) return false;
  // An overlong piece, or the last line of the file without a line end.
  const bool overlong = end_ - pos_ >= kMaxLine;
  line = std::string_view(buffer_.data() + pos_, end_ - pos_);
  if (complete) *complete = overlong;
  pos_ = end_;
  return true;
}

FileSummary FileInfo(RecordFile& file, const DeviceHeader& header, MessageThrottle* messages) {
  FileSummary s;
  const std::int64_t first_offset = file.first_record_offset();
  const std::int64_t size = file.Size();
  file.Seek(first_offset);

  // The first record line; the line being written at the end of a growing
  // file does not count yet.
  std::optional<RecordAt> first;
  std::string_view line;
  bool complete = false;
  for (int i = 0; i < kFirstRecordSearch; ++i) {
    const std::int64_t offset = file.Tell();
    if (!file.NextLine(line, &complete) || !complete) break;
    if (!IsRecordLine(line)) continue;
    if (const auto t = LineTime(line)) {
      first = RecordAt{offset, *t, std::string(line)};
      break;
    }
  }
  if (first) {
    // The last complete record line: look back from the end, further each
    // time if the tail holds nothing usable (junk or a long torn line).
    std::optional<RecordAt> last;
    for (std::int64_t tail = kFirstTail; !last; tail *= 4) {
      const std::int64_t from = std::max(first->offset, size - tail);
      last = LastRecordFrom(file, from, from == first->offset);
      if (from == first->offset || tail >= kMaxTail) break;
    }
    if (!last) last = first;
    s.first_time = first->time;
    s.last_time = last->time;
    s.last_record_offset = last->offset;
    s.record_count = (last->offset - first->offset) / kRecordLineBytes + 1;
    const std::string_view block = BlockText(last->line);
    if (block.size() == kBlockHexDigits) {
      DeviceHeader scratch = header;
      NullContext none;
      DeviceSeconds tn = 0;
      ExtractData(block, 0, 0, tn, none, scratch, messages);
      if (tn > 0) s.end_time = tn;
    }
  }
  file.Seek(first_offset);
  return s;
}

const FileSummary& FileInfoCache::Get(RecordFile& file, const DeviceHeader& header,
                                      MessageThrottle* messages) {
  std::error_code ec;
  const auto mtime = std::filesystem::last_write_time(file.path(), ec);
  const std::int64_t size = file.Size();
  if (!valid_ || path_ != file.path() || mtime != mtime_ || size != size_) {
    summary_ = FileInfo(file, header, messages);
    path_ = file.path();
    mtime_ = mtime;
    size_ = size;
    valid_ = true;
  }
  return summary_;
}

std::int64_t SeekRecord(RecordFile& file, DeviceSeconds t) {
  const std::int64_t p0 = file.first_record_offset();
  const std::int64_t n = (file.Size() - p0) / kRecordLineBytes;
  std::string_view line;
  bool complete = false;

  // Time of the record at index k, or of the one after it when k does not
  // land on a record line (a file whose lines are not all aligned).
  auto probe = [&](std::int64_t k) -> std::optional<DeviceSeconds> {
    file.Seek(p0 + k * kRecordLineBytes);
    if (file.NextLine(line, &complete) && complete && IsRecordLine(line)) return LineTime(line);
    file.Seek(std::max(p0, p0 + (k - 1) * kRecordLineBytes));
    if (!file.NextLine(line) || !file.NextLine(line, &complete) || !complete) return std::nullopt;
    return LineTime(line);
  };

  std::int64_t k = n / 2;
  std::int64_t step = n / 2;
  std::int64_t probes = 0;
  while (step >= 1) {
    step /= 2;
    ++probes;
    const auto probe_time = probe(k);
    if (!probe_time || *probe_time <= t) {
      k += step;
    } else {
      k -= step;
    }
  }

  // Back one record per probe made, then walk forward to the covering record.
  file.Seek(std::max(p0, p0 + (k - probes) * kRecordLineBytes));
  std::int64_t covering = -1;  // last record at or before t
  std::int64_t first_after = -1;
  for (;;) {
    const std::int64_t offset = file.Tell();
    if (!file.NextLine(line, &complete) || !complete) break;
    if (!IsRecordLine(line)) continue;
    const auto line_time = LineTime(line);
    if (!line_time) continue;
    if (*line_time > t) {
      first_after = offset;
      break;
    }
    covering = offset;
  }
  const std::int64_t target = covering >= 0      ? covering
                              : first_after >= 0 ? first_after
                                                 : file.Size();
  file.Seek(target);
  return target;
}

}  // namespace recorder
