#pragma once
// What the kardo-cli commands share: exit codes, text for the terminal and
// JSON, file messages, and the locale's number format.

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "recorder/device_time.h"
#include "recorder/messages.h"

namespace kardo_cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

// What the export and the statistics commands both take: the file, the
// window, the transformer factors and the language.
struct WindowArgs {
  std::string file;
  std::optional<recorder::DeviceSeconds> from;
  std::optional<recorder::DeviceSeconds> to;
  bool apply_factors = false;
  bool english = true;
};

// Takes `arg` when it is one of the options of WindowArgs (or the file);
// `value` hands out the next argument. Returns whether `arg` was taken; a
// problem with it goes to `problem`.
bool TakeWindowArg(std::string_view arg,
                   const std::function<std::optional<std::string_view>()>& value, WindowArgs& a,
                   std::string& problem);
// The problem of a complete set of WindowArgs, empty when there is none.
std::string CheckWindowArgs(const WindowArgs& a);

// Prints "kardo-cli: problem" and `usage` to stderr; returns kExitUsage.
int UsageError(const std::string& problem, const char* usage);

// File texts are 8-bit Latin-1; the terminal and JSON want UTF-8.
std::string Utf8(std::string_view latin1);
// A JSON string literal of Latin-1 text.
std::string JsonString(std::string_view latin1);

// The decimal separator of the locale's LC_NUMERIC ("." for LC_ALL=C). The
// C library's own number functions are left in the "C" locale.
char LocaleDecimalSeparator();

// The local time now, as device seconds.
recorder::DeviceSeconds LocalNow();

// Writes bytes to stdout; false when the output broke.
bool WriteOut(std::string_view bytes);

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
