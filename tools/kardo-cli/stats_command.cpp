/*
 * Implements the "stats" command. It parses the command line into WindowArgs plus a --json flag,
 * runs the statistics engine over the requested window, and prints either the engine's report
 * lines or one JSON object built by Json. Window options go to TakeWindowArg first, so only --help
 * and --json are handled here. CheckWindowArgs then demands a file and both times before the
 * request reads them. A source error goes to stderr with a failure exit. Otherwise the whole
 * output is written in one block and flushed, and a short write or a failed flush also gives a
 * failure exit.
 */
#include "stats_command.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "cli_support.h"
#include "kardo/export/engine/number_text.h"
#include "kardo/export/engine/statistics_report.h"
#include "window_args.h"

namespace kardo_cli {
namespace {

namespace engine = kardo::export_engine;

const char kUsage[] =
    "usage: kardo-cli stats FILE --from T --to T [--apply-factors] [--json] [--lang de|en]\n"
    "Voltage maximum, mean and minimum, tap changes and voltage failures of a\n"
    "regulator's file from T (included) to T (excluded); a --to at or before --from\n"
    "takes three hours. Prints the report text, or with --json the keys seconds,\n"
    "umax, umax_time, umin, umin_time, umean, ucount, tap_changes,\n"
    "tap_changes_under_load, tap_counts, failures, message.\n"
    "  --apply-factors  voltages with the transformer factor Knu\n"
    "  --lang de|en     language of the report (default en)\n"
    "T is \"YYYY-MM-DD hh:mm:ss\" or \"dd.mm.yyyy hh:mm:ss\"; times are printed as\n"
    "\"YYYY-MM-DD hh:mm:ss\". The report's decimal separator follows the locale\n"
    "(LC_NUMERIC; LC_ALL=C gives \".\"); JSON numbers always use \".\".\n";

constexpr char kTimeFormat[] = "yyyy-mm-dd hh:mm:ss";

// JSON has no literal for NaN or infinity, so such values become null. Finite values always use
// '.', whatever the locale.
std::string JsonNumber(double v) {
  return std::isfinite(v) ? engine::GeneralNumber(v, '.') : "null";
}

std::string JsonTime(recorder::DeviceSeconds t) {
  return JsonString(recorder::FormatIsoTime(t));
}

std::string Json(const engine::StatisticsRun& run) {
  const engine::StatisticsRecord& r = run.record;
  // Voltage fields are filled only when there is no message and at least one voltage sample was
  // counted. With ucount 0 the mean would divide by zero, so every voltage field becomes null
  // instead.
  const bool values = run.message.empty() && r.ucount > 0;
  const double f = run.display_factor;
  std::string j = "{\"seconds\": " + std::to_string(r.seconds);
  j += ", \"umax\": " + (values ? JsonNumber(r.umax * f) : "null");
  j += ", \"umax_time\": " + (values ? JsonTime(r.umax_time) : "null");
  j += ", \"umin\": " + (values ? JsonNumber(r.umin * f) : "null");
  j += ", \"umin_time\": " + (values ? JsonTime(r.umin_time) : "null");
  // The mean is the sum over the count, scaled by the display factor. For example, usum 690 with
  // ucount 3 and factor 1 gives 230.
  j += ", \"umean\": " + (values ? JsonNumber(r.usum / static_cast<double>(r.ucount) * f) : "null");
  j += ", \"ucount\": " + std::to_string(r.ucount);
  j += ", \"tap_changes\": " + std::to_string(r.tap_changes);
  j += ", \"tap_changes_under_load\": " + std::to_string(r.tap_changes_under_load);
  j += ", \"tap_counts\": {";
  const char* comma = "";
  // Positions are walked in ascending order from the lowest to the highest tap, and only positions
  // with a count above zero are written, so a window without taps gives {}.
  for (int p = -engine::kMaxTapPosition; p <= engine::kMaxTapPosition; ++p) {
    if (const std::int64_t n = r.TapCount(p); n > 0) {
      j += comma + ("\"" + std::to_string(p) + "\": ") + std::to_string(n);
      comma = ", ";
    }
  }
  j += "}, \"failures\": [";
  for (int i = 0; i < r.failure_count; ++i) {
    const engine::FailureRange& range = r.failures[static_cast<std::size_t>(i)];
    // A range without an end writes null as its second element.
    j += (i > 0 ? ", [" : "[") + JsonTime(range.start) + ", " +
         (range.end ? JsonTime(*range.end) : "null") + "]";
  }
  j += "], \"message\": " + JsonString(run.message) + "}\n";
  return j;
}

}  // namespace

int RunStats(int argc, char** argv) {
  WindowArgs a;
  bool json = false;
  std::string problem;
  ArgList args(argc, argv);
  std::string_view arg;
  // Parsing stops at the first problem, so later arguments are not examined.
  while (problem.empty() && args.Next(arg)) {
    // TakeWindowArg also takes any argument not starting with "-" as the file, so only dash
    // options reach the checks below.
    if (TakeWindowArg(arg, args, a, problem)) continue;
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
    if (arg == "--json") {
      json = true;
    } else {
      problem = "unknown option " + std::string(arg);
    }
  }
  if (problem.empty()) problem = CheckWindowArgs(a);
  if (!problem.empty()) return UsageError(problem, kUsage);

  engine::StatisticsRequest request;
  request.source = a.file;
  // CheckWindowArgs returned no problem, so both optionals hold a value here.
  request.from = *a.from;
  request.to = *a.to;
  request.apply_factors = a.apply_factors;
  request.english = a.english;
  Messages messages(a.file, a.english);
  const engine::StatisticsRun run = engine::RunStatistics(
      request, recorder::LocalDeviceSeconds(std::time(nullptr)), {}, messages.get());
  if (run.status == engine::StatisticsStatus::kSourceError) {
    std::fprintf(stderr, "kardo-cli: %s\n", run.error.c_str());
    return kExitFailure;
  }
  std::string out;
  if (json) {
    out = Json(run);
  } else {
    engine::ReportFormat format;
    format.english = a.english;
    // The separator is read only for the text report; the JSON path keeps '.'.
    format.decimal_separator = LocaleDecimalSeparator();
    format.date_time_format = kTimeFormat;
    for (const std::string& line : engine::ShowStatistik(run, format))
      out += Utf8(line) + "\n";
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), stdout) == out.size();
  return written && std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
}

}  // namespace kardo_cli
