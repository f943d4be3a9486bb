/*
 * Runs the export subcommand. It parses the shared window arguments through TakeWindowArg and
 * CheckWindowArgs, together with the CSV format and slot options, and parsing stops at the first
 * problem. SetUpSlots then reads the file's header to build the curve table, either with the
 * default choice or with only the slots named on the command line. Finally the export engine
 * writes CSV to standard output or to -o OUT, while Messages throttles file messages and reports
 * the held-back counts when RunExport returns.
 */
#include "export_command.h"

#include <charconv>
#include <iostream>
#include <utility>
#include <vector>

#include "cli_support.h"
#include "kardo/export/engine/export_writer.h"
#include "window_args.h"

namespace kardo_cli {
namespace {

namespace engine = kardo::export_engine;

const char kUsage[] =
    "usage: kardo-cli export FILE --from T --to T [--slot N=Q ...] [--equidistant]\n"
    "           [--nil TEXT] [--delimiter tab|semicolon] [--date-format FMT]\n"
    "           [--apply-factors] [--no-header] [--lang de|en] [-o OUT]\n"
    "Writes the values of the curve slots from T to T (both included) as CSV text\n"
    "to OUT or to standard output. A --to at or before --from exports three hours.\n"
    "  --slot N=Q       slot N (1-4) shows quantity Q of the device (0 voltage,\n"
    "                   1 current, ...); named slots replace the default choice\n"
    "  --equidistant    one row per second; otherwise only the first and the last\n"
    "                   row of equal values\n"
    "  --nil TEXT       text for a missing value (default: empty)\n"
    "  --delimiter      tab (default) or semicolon\n"
    "  --date-format    date/time of the first column (default dd.mm.yyyy hh:mm:ss;\n"
    "                   d dd m mm yy yyyy h hh n nn s ss, m after h or before s\n"
    "                   are minutes)\n"
    "  --apply-factors  apply the transformer factors Knu, Kni, Knp\n"
    "  --no-header      no header line\n"
    "  --lang de|en     language of default names and messages (default en)\n"
    "T is \"YYYY-MM-DD hh:mm:ss\" or \"dd.mm.yyyy hh:mm:ss\". The decimal separator\n"
    "follows the locale (LC_NUMERIC; LC_ALL=C gives \".\").\n";

// format starts from ExportFormat's defaults and changes only through the options given. slots
// keeps the command-line order, and an empty output means standard output.
struct ExportArgs {
  WindowArgs window;
  std::vector<std::pair<int, int>> slots;  // slot 1..4, quantity
  engine::ExportFormat format;
  std::string output;
  bool help = false;
};

// Returns an empty string when the arguments are usable. The loop condition stops at the first
// problem.
std::string Parse(int argc, char** argv, ExportArgs& a) {
  std::string problem;
  ArgList args(argc, argv);
  std::string_view arg;
  while (problem.empty() && args.Next(arg)) {
    // A missing value sets problem and stores "". Callers must then leave problem alone, which is
    // why the later checks test problem.empty().
    auto text = [&](std::string& out) {
      const auto v = args.Value();
      if (!v) problem = std::string(arg) + " needs a value";
      out = v.value_or("");
    };
    // Window options are tried first. TakeWindowArg returns true when it took arg, and it may have
    // set problem.
    if (TakeWindowArg(arg, args, a.window, problem)) continue;
    // --help does not stop parsing, so an unknown option after it is still reported. Only
    // CheckWindowArgs is skipped.
    if (arg == "--help" || arg == "-h") {
      a.help = true;
    } else if (arg == "--equidistant") {
      a.format.equidistant = true;
    } else if (arg == "--no-header") {
      a.format.with_header = false;
    } else if (arg == "--nil") {
      text(a.format.nil_text);
    } else if (arg == "--date-format") {
      text(a.format.date_time_format);
    } else if (arg == "-o") {
      text(a.output);
    } else if (arg == "--delimiter") {
      std::string d;
      text(d);
      if (d == "tab") {
        a.format.delimiter = '\t';
      } else if (d == "semicolon") {
        a.format.delimiter = ';';
      } else if (problem.empty()) {
        problem = "--delimiter takes tab or semicolon";
      }
    } else if (arg == "--slot") {
      std::string s;
      text(s);
      int slot = 0;
      int quantity = -1;
      const std::size_t eq = s.find('=');
      const char* end = s.data() + s.size();
      // For "2=6", eq is 1, slot is 2 and quantity is 6. "2=" fails because from_chars finds no
      // digits, and "x=1" fails the first parse.
      const bool ok = eq != std::string::npos &&
                      std::from_chars(s.data(), s.data() + eq, slot).ptr == s.data() + eq &&
                      std::from_chars(s.data() + eq + 1, end, quantity).ptr == end && slot >= 1 &&
                      slot <= recorder::kCurveSlotCount && quantity >= 0 &&
                      quantity < recorder::kQuantityListSize;
      if (!ok && problem.empty()) problem = "--slot takes N=Q with N 1-4 and Q 0-15: \"" + s + "\"";
      // The pair is stored even when invalid. problem is then set, so Parse stops and the pair is
      // never used.
      a.slots.emplace_back(slot, quantity);
    } else {
      problem = "unknown option " + std::string(arg);
    }
  }
  // The window is checked only when nothing failed earlier and help was not asked for.
  if (problem.empty() && !a.help) problem = CheckWindowArgs(a.window);
  return problem;
}

// The slots of the file's device kind with the default choice, or only the
// slots named on the command line. Empty when all is well, else the problem.
std::string SetUpSlots(const ExportArgs& a, recorder::CurveTable& slots) {
  // If the file cannot be read this reports no problem, so the export itself names the file error.
  const engine::SourceInfo info = engine::ReadSourceInfo(a.window.file, a.window.english);
  if (!info.ok) return {};  // the export names the file
  recorder::DeviceHeader header = info.header;
  recorder::CountEnabledSlots(slots, header, a.window.english);
  if (a.slots.empty()) return {};
  // Named slots replace the default choice: every slot goes off, then only the named ones come on.
  // A slot named twice keeps its last quantity.
  for (recorder::CurveSlot& slot : slots.slots)
    slot.enabled = false;
  for (const auto& [n, q] : a.slots) {
    // n was checked to be in 1..kCurveSlotCount in Parse, so n - 1 is a valid index.
    recorder::CurveSlot& slot = slots.slots[static_cast<std::size_t>(n - 1)];
    if (slot.quantities[static_cast<std::size_t>(q)].empty()) {
      // The message lists what the slot does offer, as "index (name)" pairs, so the user can pick
      // another quantity.
      std::string problem = "slot " + std::to_string(n) + " has no quantity " + std::to_string(q) +
                            " for this file; it has";
      for (std::size_t i = 0; i < slot.quantities.size(); ++i) {
        if (!slot.quantities[i].empty())
          problem += " " + std::to_string(i) + " (" + Utf8(slot.quantities[i]) + ")";
      }
      return problem;
    }
    slot.enabled = true;
    slot.quantity = static_cast<std::int16_t>(q);
  }
  return {};
}

}  // namespace

int RunExport(int argc, char** argv) {
  ExportArgs a;
  if (const std::string problem = Parse(argc, argv, a); !problem.empty()) {
    return UsageError(problem, kUsage);
  }
  if (a.help) {
    std::fputs(kUsage, stdout);
    return kExitOk;
  }
  // The separator is taken from the locale (LC_NUMERIC per the usage), not from any option.
  a.format.decimal_separator = LocaleDecimalSeparator();
  recorder::CurveTable slots;
  // An unavailable quantity counts as a usage error (exit 2), and the usage text is printed too.
  if (const std::string problem = SetUpSlots(a, slots); !problem.empty()) {
    return UsageError(problem, kUsage);
  }

  engine::ExportRequest request;
  request.source = a.window.file;
  request.destination = a.output;
  request.from = *a.window.from;
  request.to = *a.window.to;
  request.apply_factors = a.window.apply_factors;
  request.english = a.window.english;
  request.format = a.format;
  // Declared before the run, so its destructor prints the held-back counts when RunExport returns,
  // after the export has finished.
  Messages messages(a.window.file, a.window.english);
  const engine::ExportResult result =
      a.output.empty() ? engine::RunExport(request, slots, std::cout, {}, messages.get())
                       : engine::RunExport(request, slots, {}, messages.get());
  // Any status other than kDone gives exit 1 with the engine's error text.
  if (result.status != engine::ExportStatus::kDone) {
    std::fprintf(stderr, "kardo-cli: %s\n", result.error.c_str());
    return kExitFailure;
  }
  return kExitOk;
}

}  // namespace kardo_cli
