/*
 * Reads the options shared by the export and statistics commands into WindowArgs, checks that the
 * result is complete, prints usage errors and finds the locale's decimal separator. TakeWindowArg
 * records at most the latest problem and leaves it to the caller to stop. CheckWindowArgs runs
 * after parsing.
 */
#include "window_args.h"

#include <clocale>
#include <cstdio>

#include "cli_support.h"

namespace kardo_cli {

bool TakeWindowArg(std::string_view arg, ArgList& args, WindowArgs& a, std::string& problem) {
  if (arg == "--from" || arg == "--to") {
    const auto text = args.Value();
    if (!text) {
      problem = std::string(arg) + " needs a time";
    } else if (const auto t = recorder::ParseUserTime(*text)) {
      (arg == "--from" ? a.from : a.to) = *t;
    } else {
      problem = "not a time: \"" + std::string(*text) + "\"";
    }
  } else if (arg == "--apply-factors") {
    a.apply_factors = true;
  } else if (arg == "--lang") {
    const auto text = args.Value();
    if (!text || (*text != "de" && *text != "en")) problem = "--lang takes de or en";
    // A missing value or any value other than "en" sets english to false. A bad value has already
    // set a problem above.
    a.english = text && *text == "en";
  } else if (!arg.starts_with("-")) {
    // The second file still replaces the first; the caller stops on the problem.
    if (!a.file.empty()) problem = "more than one file given";
    a.file = arg;
  } else {
    return false;
  }
  return true;
}

std::string CheckWindowArgs(const WindowArgs& a) {
  if (a.file.empty()) return "no file given";
  if (!a.from || !a.to) return "--from and --to are needed";
  return {};
}

int UsageError(const std::string& problem, const char* usage) {
  std::fprintf(stderr, "kardo-cli: %s\n%s", problem.c_str(), usage);
  return kExitUsage;
}

char LocaleDecimalSeparator() {
  char separator = '.';
  // An empty name adopts the environment's LC_NUMERIC. If that fails, '.' is kept.
  if (std::setlocale(LC_NUMERIC, "")) {
    const std::lconv* conv = std::localeconv();
    const char* point = conv ? conv->decimal_point : nullptr;
    // A separator of more than one byte cannot go into the files' 8-bit text.
    if (point && point[0] != '\0' && point[1] == '\0') separator = point[0];
  }
  // LC_NUMERIC is reset to "C" on both paths, so later number formatting is not affected by the
  // environment.
  std::setlocale(LC_NUMERIC, "C");
  return separator;
}

}  // namespace kardo_cli
