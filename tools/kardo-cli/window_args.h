#pragma once
// What the export and the statistics commands share beyond cli_support.h:
// the file, the window, the transformer factors and the language on the
// command line, and the locale's decimal separator.

#include <optional>
#include <string>
#include <string_view>

#include "recorder/device_time.h"

namespace kardo_cli {

// The arguments after the command word ("kardo-cli export ..."), one at a
// time.
class ArgList {
 public:
  ArgList(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool Next(std::string_view& arg) {
    if (next_ >= argc_) return false;
    arg = argv_[next_++];
    return true;
  }
  // The argument after an option, as its value.
  std::optional<std::string_view> Value() {
    if (next_ >= argc_) return std::nullopt;
    return std::string_view(argv_[next_++]);
  }

 private:
  int argc_;
  char** argv_;
  int next_ = 2;
};

struct WindowArgs {
  std::string file;
  std::optional<recorder::DeviceSeconds> from;
  std::optional<recorder::DeviceSeconds> to;
  bool apply_factors = false;
  bool english = true;
};

// Takes `arg` when it is one of the options of WindowArgs (--from, --to,
// --apply-factors, --lang) or the file, with its value from `args`. Returns
// whether `arg` was taken; a problem with it goes to `problem`.
bool TakeWindowArg(std::string_view arg, ArgList& args, WindowArgs& a, std::string& problem);
// The problem of a complete set of WindowArgs, empty when there is none.
std::string CheckWindowArgs(const WindowArgs& a);

// Prints "kardo-cli: problem" and `usage` to stderr; returns kExitUsage.
int UsageError(const std::string& problem, const char* usage);

// The decimal separator of the locale's LC_NUMERIC ("." for LC_ALL=C). The
// C library's own number functions are left in the "C" locale.
char LocaleDecimalSeparator();

}  // namespace kardo_cli
