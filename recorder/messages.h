#pragma once
// Messages the data core raises while reading files. The core never shows
// anything itself: it hands each message to a sink that the caller provides
// (a window shows a box, a command-line tool prints a line).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace recorder {

enum class MessageKind : std::uint8_t {
  kRecordNotReadable,  // block header invalid: kind word, record type or base interval
  kExtractDataError,   // a block broke off while decoding (bad hex digit, block too short)
};
inline constexpr std::size_t kMessageKindCount = 2;

struct Message {
  MessageKind kind;
  std::string detail;  // what went wrong and where, in English
};

// The system's own text of a message kind, in the chosen language.
std::string_view MessageText(MessageKind kind, bool english);
// The title of the box that shows a message kind (empty: no title of its own).
std::string_view MessageTitle(MessageKind kind, bool english);

using MessageSink = std::function<void(const Message&)>;

// Passes only the first message of each kind on to the sink and counts the
// rest, so that one damaged file gives one message instead of one per block.
class MessageThrottle {
 public:
  explicit MessageThrottle(MessageSink sink) : sink_(std::move(sink)) {}

  void Report(MessageKind kind, std::string detail);
  // How many messages of a kind were reported, shown or not.
  std::uint64_t Count(MessageKind kind) const { return counts_[Index(kind)]; }
  std::uint64_t Suppressed(MessageKind kind) const { return Count(kind) > 0 ? Count(kind) - 1 : 0; }
  std::uint64_t Total() const;

 private:
  static std::size_t Index(MessageKind kind) { return static_cast<std::size_t>(kind); }
  MessageSink sink_;
  std::array<std::uint64_t, kMessageKindCount> counts_{};
};

}  // namespace recorder
