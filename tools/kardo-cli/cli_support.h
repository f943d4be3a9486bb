#pragma once
// What the kardo-cli subcommands share: exit codes, text for the terminal
// and for JSON, and file messages printed the throttled way.

#include <cstdint>
#include <string>
#include <string_view>

#include "recorder/messages.h"

namespace kardo_cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// File texts are 8-bit Latin-1; the terminal and JSON want UTF-8.
std::string Utf8(std::string_view latin1);
// A JSON string literal of Latin-1 text.
std::string JsonString(std::string_view latin1);

// "kardo-cli: FILE: TEXT (detail)" on stderr, TEXT in the chosen language.
void PrintFileMessage(const std::string& file, const recorder::Message& message, bool english);
// "kardo-cli: FILE: N more of "TEXT"" on stderr, when n > 0.
void PrintSuppressed(const std::string& file, recorder::MessageKind kind, std::uint64_t n,
                     bool english);

// Prints the first file message of each kind at once and a count of the
// rest at the end, so that a damaged file does not flood the terminal.
class Messages {
 public:
  Messages(std::string file, bool english);
  ~Messages();
  Messages(const Messages&) = delete;
  Messages& operator=(const Messages&) = delete;
  recorder::MessageThrottle* get() { return &throttle_; }

 private:
  std::string file_;
  bool english_;
  recorder::MessageThrottle throttle_;
};

}  // namespace kardo_cli
