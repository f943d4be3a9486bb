// kardo-cli chart FILE --from T --hours H [--no-compress] [--slots Q,...]
//                      [--json OUT] [--png OUT [--width W --height H]] [--lang de|en]
//
// Builds the chart of a window through the viewer's own chart engine and
// writes the points handed to the chart, buckets included:
//
//   {"compression": S,
//    "bucket_mode": M,
//    "curves": [{"label": L, "points": [[t, v], ...]}, ...]}
//
// S is the compression in seconds per bucket (0: every sample), M the bucket
// shape (1 box of eight points, 0 bar of five points; 0 also when S is 0), L
// the curve's display name, t device seconds (since 1990-01-01 00:00:00,
// device local time) and v the value as the chart holds it (single
// precision, shortest form), null where the chart's line breaks.

#include "chart_command.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli_support.h"
#include "kardo/viewer/chart_show.h"
#include "kardo/viewer/engine/draw_diagram.h"
#include "recorder/curve_naming.h"
#include "recorder/device_time.h"
#include "recorder/record_file.h"

namespace kardo_cli {
namespace {

namespace engine = kardo::viewer::engine;

// Picture size used when --width or --height is not given; each falls back on its own, so --width
// 800 alone gives 800 x 700.
constexpr int kDefaultPictureWidth = 1200;
constexpr int kDefaultPictureHeight = 700;

// Printed whole to stdout for --help, and to stderr after every argument problem through Usage.
const char kChartUsage[] =
    "usage: kardo-cli chart FILE --from T --hours H [--no-compress] [--slots Q,...]\n"
    "                       [--json OUT] [--png OUT [--width W --height H]] [--lang de|en]\n"
    "Builds the chart of the window from T over H hours as the viewer does and writes\n"
    "the points handed to the chart, buckets included.\n"
    "  --from T       \"YYYY-MM-DD hh:mm:ss\" or \"dd.mm.yyyy hh:mm:ss\"\n"
    "  --hours H      interval length in hours, \".\" as decimal point; from 12 h on the\n"
    "                 window is compressed into buckets of 60 s, from 24 h 300 s,\n"
    "                 from 168 h 900 s\n"
    "  --no-compress  every sample, whatever the interval length\n"
    "  --slots Q,...  the quantity of curve slot 1, 2, ... (at most four; the other\n"
    "                 slots are off). Regulators: 0 voltage, 1 current, 2 phase angle,\n"
    "                 3 set point, 4 tap position, 5 S, 6 P, 7 Q, 8 cos(phi); analog\n"
    "                 devices: 0..3 channel 1..4. Default: the slots' default choice.\n"
    "  --json OUT     writes {\"compression\": S, \"bucket_mode\": M, \"curves\":\n"
    "                 [{\"label\": L, \"points\": [[t, v], ...]}, ...]}; S seconds per\n"
    "                 bucket (0: none), M 1 box buckets, 0 bar buckets (or none), t\n"
    "                 device seconds since 1990-01-01, v null for no value; - is stdout\n"
    "  --png OUT      renders the chart as the viewer draws it, without a display;\n"
    "                 the extension picks the format (png, jpg, bmp, pdf, svg)\n"
    "  --width W, --height H  picture size in pixels (default 1200 x 700)\n"
    "  --lang de|en   language of curve names and messages (default en)\n";

// ParseChartArgs fills this. from and hours stay empty until given, which is how a missing option
// is found. A width or height of 0 means "not given" and picks the default in RunChart.
struct ChartArgs {
  std::string file;
  std::optional<recorder::DeviceSeconds> from;
  std::optional<double> hours;
  bool compress = true;
  std::vector<int> slots;  // quantity per slot; empty: the default choice
  std::string json;
  std::string png;
  int width = 0, height = 0;
  bool english = true;
};

// Returns kExitUsage (2), so a caller can return the result of Usage directly.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "kardo-cli: %s\n%s", problem.c_str(), kChartUsage);
  return kExitUsage;
}

// Succeeds only when from_chars uses up the whole text. "12x", "" and values out of range for T
// all give nullopt. from_chars ignores the locale, so "1.5" is read the same everywhere.
template <typename T>
std::optional<T> ParseNumber(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits on commas, and each piece must be an integer in [0, kQuantityListSize). "0,4" gives {0,
// 4}. "1,,2" and a trailing comma fail, because the empty piece does not parse.
std::optional<std::vector<int>> ParseSlots(std::string_view text) {
  std::vector<int> slots;
  for (;;) {
    // On the last piece find gives npos, and substr(0, npos) takes the rest of the text.
    const std::size_t comma = text.find(',');
    const auto q = ParseNumber<int>(text.substr(0, comma));
    if (!q || *q < 0 || *q >= recorder::kQuantityListSize) return std::nullopt;
    slots.push_back(*q);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // The count is checked against kCurveSlotCount only after every piece has parsed.
  if (slots.size() > recorder::kCurveSlotCount) return std::nullopt;
  return slots;
}

// Empty when the arguments make a command; otherwise the problem. `help` is
// set for --help.
std::optional<std::string> ParseChartArgs(int argc, char** argv, ChartArgs& a, bool& help) {
  // Collects arguments that are not options. Exactly one, the file, is required at the end.
  std::vector<std::string_view> rest;
  // Starts at 2 because argv[1] is the subcommand "chart".
  for (int i = 2; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value and advances i, so the loop does not see it
    // again. The next argument is taken even if it starts with "--", so "--from --hours" tries to
    // read "--hours" as a time.
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    // Returns at once, so "chart --help" needs no file and the options after it are not parsed. A
    // problem found before --help is still reported instead.
    if (arg == "--help" || arg == "-h") {
      help = true;
      return std::nullopt;
    } else if (arg == "--no-compress") {
      a.compress = false;
    } else if (arg == "--from") {
      const auto text = value();
      if (!text) return "--from needs a time";
      a.from = recorder::ParseUserTime(*text);
      if (!a.from) return "not a time: \"" + std::string(*text) + "\"";
    } else if (arg == "--hours") {
      const auto text = value();
      if (!text) return "--hours needs a number";
      a.hours = ParseNumber<double>(*text);
      // from_chars accepts "inf" and "nan", so isfinite is needed as well as the sign check. Zero
      // is also rejected.
      if (!a.hours || !std::isfinite(*a.hours) || *a.hours <= 0) {
        return "--hours takes a positive number, not \"" + std::string(*text) + "\"";
      }
    } else if (arg == "--slots") {
      const auto text = value();
      // A missing value and a bad list give the same message.
      const auto slots = text ? ParseSlots(*text) : std::nullopt;
      if (!slots) return "--slots takes one to four quantity numbers 0..15 separated by commas";
      a.slots = *slots;
    } else if (arg == "--json" || arg == "--png") {
      const auto text = value();
      // An empty value is rejected. "-" passes and, for --json, means stdout in RunChart.
      if (!text || text->empty()) return std::string(arg) + " needs a file";
      (arg == "--json" ? a.json : a.png) = *text;
    } else if (arg == "--width" || arg == "--height") {
      const auto text = value();
      const auto n = text ? ParseNumber<int>(*text) : std::nullopt;
      if (!n || *n <= 0) return std::string(arg) + " takes a positive number of pixels";
      (arg == "--width" ? a.width : a.height) = *n;
    } else if (arg == "--lang") {
      const auto text = value();
      // Only the exact lowercase "de" and "en" are accepted.
      if (!text || (*text != "de" && *text != "en")) return "--lang takes de or en";
      a.english = *text == "en";
    } else if (arg.starts_with("--")) {
      return "unknown option " + std::string(arg);
    } else {
      rest.push_back(arg);
    }
  }
  // These checks run after the loop, so options may come in any order. A repeated option keeps its
  // last value.
  if (rest.size() != 1) return "chart expects one file";
  a.file = rest[0];
  if (!a.from) return "chart needs --from";
  if (!a.hours) return "chart needs --hours";
  if (a.json.empty() && a.png.empty()) return "chart needs --json OUT or --png OUT";
  // A picture size is only meaningful for the PNG output, so it is refused without --png.
  if ((a.width > 0 || a.height > 0) && a.png.empty()) return "--width and --height need --png";
  return std::nullopt;
}

// Sets up the curve table for --slots: the given quantities in slot order,
// checked against what the file's device kind offers. Returns an exit code
// (kExitOk when the table is ready) and prints any problem.
int ChooseSlots(const ChartArgs& a, recorder::CurveTable& table) {
  if (a.slots.empty()) return kExitOk;  // never set up: the default choice
  // The file is opened here only to read its header line. An open failure is exit 1, not a usage
  // error.
  recorder::RecordFile file;
  std::string error;
  if (!file.Open(a.file, &error)) {
    std::fprintf(stderr, "kardo-cli: %s\n", error.c_str());
    return kExitFailure;
  }
  recorder::DeviceHeader header;
  header.header_line = file.header_line();
  recorder::ParseDeviceHeader(header, a.english);
  // Afterwards each slot's quantities list holds a name per quantity. An empty name marks one that
  // the file's kind does not offer.
  recorder::CountEnabledSlots(table, header, a.english);  // lists for the file's kind
  for (std::size_t i = 0; i < table.slots.size(); ++i) {
    recorder::CurveSlot& slot = table.slots[i];
    // Slots past the given count are switched off. "--slots 3" leaves only slot 1 on, showing
    // quantity 3.
    slot.enabled = i < a.slots.size();
    if (!slot.enabled) continue;
    slot.quantity = static_cast<std::int16_t>(a.slots[i]);
    // A quantity the kind lacks is a usage error (exit 2) that names the device kind.
    if (slot.quantities[static_cast<std::size_t>(slot.quantity)].empty()) {
      return Usage("quantity " + std::to_string(slot.quantity) +
                   " is not available for the device of " + a.file + " (kind " +
                   std::to_string(header.kind) + ")");
    }
  }
  return kExitOk;
}

void AppendValue(std::string& out, float v) {
  // The sentinel is compared exactly and becomes JSON null, where the chart breaks its line.
  if (v == engine::kNoValueF) {
    out += "null";
    return;
  }
  char buf[32];
  // to_chars without a format writes the shortest text that reads back to the same float, so
  // 230.5f gives "230.5" and not a double expansion. On failure nothing is appended.
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, ec == std::errc() ? end : buf);
}

// Writes the JSON document in pieces, so that a year of points never sits
// in memory twice.
bool WriteJson(const engine::ChartResult& r, std::FILE* out) {
  // The header goes first; compression_s and bucket_mode are written as plain integers.
  std::string text = "{\"compression\": " + std::to_string(r.compression_s) +
                     ",\n \"bucket_mode\": " + std::to_string(r.bucket_mode) + ",\n \"curves\": [";
  // The buffered text is written out once it reaches 64 KiB.
  constexpr std::size_t kChunk = 1 << 16;
  bool ok = true;
  // Once a write comes up short, ok stays false. The && then skips later fwrite calls, but the
  // buffer is still cleared, so memory stays bounded.
  auto drain = [&](bool always) {
    if (!always && text.size() < kChunk) return;
    ok = ok && std::fwrite(text.data(), 1, text.size(), out) == text.size();
    text.clear();
  };
  for (std::size_t c = 0; c < r.data.curves.size(); ++c) {
    const engine::ChartCurve& curve = r.data.curves[c];
    text += c == 0 ? "{" : ", {";
    // The label passes through JsonString, which turns Latin-1 into UTF-8 and escapes it.
    text += "\"label\": " + JsonString(curve.label) + ", \"points\": [";
    for (std::size_t k = 0; k < curve.points.size(); ++k) {
      if (k > 0) text += ", ";
      text += '[';
      text += std::to_string(curve.points[k].t);
      text += ", ";
      AppendValue(text, curve.points[k].v);
      text += ']';
      // The size is checked after every point, so the buffer never grows much beyond kChunk.
      drain(false);
    }
    text += "]}";
  }
  text += "]}\n";
  // A final forced drain writes the tail even when it is below kChunk.
  drain(true);
  return ok;
}

}  // namespace

int RunChart(int argc, char** argv) {
  ChartArgs args;
  bool help = false;
  // ParseChartArgs returns nullopt for --help, so help is checked only after there is no problem.
  if (const auto problem = ParseChartArgs(argc, argv, args, help)) return Usage(*problem);
  if (help) {
    std::fputs(kChartUsage, stdout);
    return kExitOk;
  }

  engine::ChartRequest request;
  request.file = args.file;
  request.start = *args.from;
  request.hours = *args.hours;
  request.compress = args.compress;
  request.english = args.english;
  // Slots are set up before drawing. A failure returns its own code: 1 if the file cannot be
  // opened, 2 for a quantity the kind lacks.
  if (const int code = ChooseSlots(args, request.curves); code != kExitOk) return code;

  const engine::ChartResult result = engine::DrawDiagram(request);
  // An engine error ends the run with exit 1 before any output is written.
  if (!result.error.empty()) {
    std::fprintf(stderr, "kardo-cli: %s\n", result.error.c_str());
    return kExitFailure;
  }
  // Each kind of decode problem prints its first message, then a count of the rest.
  // PrintSuppressed says nothing when count is 1.
  for (const engine::DecodeProblem& p : result.problems) {
    PrintFileMessage(args.file, p.first, args.english);
    PrintSuppressed(args.file, p.first.kind, p.count - 1, args.english);
  }

  if (!args.json.empty()) {
    const bool to_stdout = args.json == "-";
    // "wb" stops newline translation, so the file bytes do not depend on the platform. stdout is
    // flushed rather than closed.
    std::FILE* out = to_stdout ? stdout : std::fopen(args.json.c_str(), "wb");
    if (!out) {
      std::perror(("kardo-cli: " + args.json).c_str());
      return kExitFailure;
    }
    const bool written = WriteJson(result, out);
    // Success needs both the chunked writes and the final flush or close. fclose stands left of
    // &&, so the file is closed even when writing failed.
    if (!(to_stdout ? std::fflush(out) == 0 && written : std::fclose(out) == 0 && written)) {
      std::fprintf(stderr, "kardo-cli: %s: cannot write the file\n", args.json.c_str());
      return kExitFailure;
    }
  }
  // The picture is rendered after the JSON, so the JSON file exists even if rendering fails.
  if (!args.png.empty()) {
    QString error;
    if (!kardo::viewer::RenderChartFile(result, args.file, QString::fromLocal8Bit(args.png),
                                        args.width > 0 ? args.width : kDefaultPictureWidth,
                                        args.height > 0 ? args.height : kDefaultPictureHeight,
                                        args.english, &error)) {
      std::fprintf(stderr, "kardo-cli: %s\n", error.toLocal8Bit().constData());
      return kExitFailure;
    }
  }

  // Checked after both outputs are written: they hold the cut curves, yet the exit code is 1. The
  // end time shown is the last point of the first curve.
  if (result.data.points_truncated) {
    const auto& points = result.data.curves.front().points;
    std::fprintf(stderr,
                 "kardo-cli: %s: more than %lld values without compression; the curves end at "
                 "%s\n",
                 args.file.c_str(), static_cast<long long>(engine::kMaxChartValues),
                 recorder::FormatIsoTime(points.back().t).c_str());
    return kExitFailure;
  }
  // Having no data only prints a message; the exit code stays 0.
  if (result.no_data) {
    std::fprintf(stderr, "kardo-cli: %s: %s\n", args.file.c_str(),
                 Utf8(engine::NoDataMessage(args.english)).c_str());
  }
  return kExitOk;
}

}  // namespace kardo_cli
