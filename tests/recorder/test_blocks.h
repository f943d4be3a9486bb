#pragma once
// Hand-made blocks and files for the data core tests. Blocks are written
// nibble by nibble here, independent of the encoder, so that each code of the
// sample stream can be tested on its own.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "recorder/decode.h"
#include "recorder/device_time.h"

namespace recorder::testing {

inline std::string Hex(std::uint32_t value, int digits) {
  std::string s(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    s[static_cast<std::size_t>(i)] = "0123456789ABCDEF"[value & 15];
  }
  return s;
}

// A 512-digit block: `stream` is the hex text from nibble 25 on (initial
// values included); the stream length defaults to its size.
inline std::string Block(std::uint32_t kind_word, std::uint32_t base, std::uint32_t start,
                         const std::string& stream, int stream_length = -1) {
  std::string b = Hex(kind_word, 4) +
                  Hex(static_cast<std::uint32_t>(stream_length < 0 ? static_cast<int>(stream.size())
                                                                   : stream_length),
                      4) +
                  Hex(start, 8) + "0000" + Hex(base, 4) + stream;
  b.resize(kBlockHexDigits, '0');
  return b;
}

inline std::string RecordLine(const std::string& block) {
  return FormatRecordTimeStamp(*BlockStartTime(block)) + ";" + block;
}

struct Emitted {
  ChannelWords words;
  DeviceSeconds t;
  bool operator==(const Emitted&) const = default;
};

class Collect final : public DecodeContext {
 public:
  explicit Collect(bool equidistant) : equidistant_(equidistant) {}
  bool Equidistant() const override { return equidistant_; }
  void Emit(const ChannelWords& w, DeviceSeconds t, DeviceHeader&) override {
    out.push_back({w, t});
  }
  std::vector<Emitted> out;

 private:
  bool equidistant_;
};

// A file in a fresh temporary folder, removed with the object.
class TempFile {
 public:
  explicit TempFile(const std::string& content, const std::string& name = "test.kdt") {
    dir_ = std::filesystem::temp_directory_path() /
           ("rec-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter_++));
    std::filesystem::create_directories(dir_);
    path_ = dir_ / name;
    Write(content);
  }
  ~TempFile() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  void Write(const std::string& content, bool append = false) const {
    std::ofstream out(path_, std::ios::binary | (append ? std::ios::app : std::ios::trunc));
    out << content;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  static inline int counter_ = 0;
  std::filesystem::path dir_;
  std::filesystem::path path_;
};

}  // namespace recorder::testing
