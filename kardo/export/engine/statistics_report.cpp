/*
 * Turns a StatisticsRun into report lines and saves them. ShowStatistik writes a title with the
 * window length in days, then a file block. After that comes either the message alone, or the
 * voltages, tap totals with a histogram per position, and the failure ranges, separated by rules.
 * Times are written in braces so FindBracedTime can find and parse them again. SaveReport joins
 * the lines with CR LF and either overwrites the file or appends after a line of stars.
 */
#include "kardo/export/engine/statistics_report.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>

#include "kardo/export/engine/date_time_format.h"
#include "kardo/export/engine/number_text.h"
#include "recorder/atomic_file.h"

namespace kardo::export_engine {
namespace {

constexpr std::size_t kLabelWidth = 7;
constexpr std::size_t kValueWidth = 10;
constexpr std::size_t kTapLabelWidth = 15;
constexpr std::size_t kTapPositionWidth = 3;

std::string Pad(std::string text, std::size_t width) {
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// The label is padded to kLabelWidth before "= ", so values start in one column: "Pfad" becomes
// "Pfad   = ".
std::string Label(const char* german, const char* english, bool in_english) {
  return Pad(in_english ? english : german, kLabelWidth) + "= ";
}

// A path as 8-bit text: the report is Latin-1 like the files it names.
std::string Latin1(const std::filesystem::path& path) {
  const std::u8string utf8 = path.u8string();
  std::string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    unsigned code = c;
    std::size_t n = 1;
    // A two-byte UTF-8 sequence is decoded to its code point. C3 A4 gives 0xE4, which fits one
    // byte, while codes above 0xFF become '?'.
    if (c >= 0xC0 && c < 0xE0 && i + 1 < utf8.size()) {
      code = (c & 0x1Fu) << 6 | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
      n = 2;
    } else if (c >= 0xE0) {
      code = '?';
      n = c >= 0xF0 ? 4 : 3;
    }
    out += static_cast<char>(code <= 0xFF ? code : '?');
    i += n;
  }
  return out;
}

// count * bar / largest, rounded half to even, in whole numbers.
int BarLength(std::int64_t count, std::int64_t largest) {
  // The largest count always gives the full bar, since scaled / largest is then exactly
  // kHistogramBar. For ties, a quotient of 7 with twice the rest equal to largest rounds to 8,
  // while 6 stays 6.
  const std::int64_t scaled = count * kHistogramBar;
  std::int64_t q = scaled / largest;
  const std::int64_t twice_rest = 2 * (scaled % largest);
  if (twice_rest > largest || (twice_rest == largest && q % 2 == 1)) ++q;
  return static_cast<int>(q);
}

}  // namespace

std::vector<std::string> ShowStatistik(const StatisticsRun& run, const ReportFormat& format) {
  const bool en = format.english;
  const DateTimeFormat dates(format.date_time_format);
  const char sep = format.decimal_separator;
  std::vector<std::string> lines;
  const std::string rule(kReportRule, '-');
  auto braced = [&](const std::optional<recorder::DeviceSeconds>& t) {
    return t ? "{" + dates.Format(*t) + "}" : std::string("-");
  };
  auto volts = [&](double value) {
    std::string text;
    AppendFixedNumber(text, value * run.display_factor, 1, sep);
    return Pad(text + " V", kValueWidth);
  };

  // The window length in days, to two decimals.
  const double days =
      std::nearbyint(static_cast<double>(run.to - run.from) / recorder::kSecondsPerDay * 100) / 100;
  std::string title = en ? "Statistics in time window of " : "Statistik im Zeitfenster von ";
  AppendGeneralNumber(title, days, sep);
  title += en ? " day" : " Tag";
  // Only a length of exactly 1 keeps the singular.
  if (days != 1) title += en ? "s" : "en";
  lines.push_back(title);
  // The end shown is run.to - 1 because the window's end is exclusive.
  lines.push_back(dates.Format(run.from) + " - " + dates.Format(run.to - 1));
  lines.push_back(rule);

  const std::string count = std::to_string(run.summary.record_count);
  lines.push_back(Label("Datei", "File", en) + Latin1(run.file.filename()) + " (" + count +
                  (en ? " records" : " Records") + ")");
  std::string folder = Latin1(run.file.parent_path());
  // The separator is added only to a non-empty folder, so a bare file name shows an empty path.
  if (!folder.empty()) folder += static_cast<char>(std::filesystem::path::preferred_separator);
  lines.push_back(Label("Pfad", "Path", en) + folder);
  lines.push_back(Label("Beginn", "Begin", en) + braced(run.summary.first_time));
  lines.push_back(Label("Ende", "End", en) + braced(run.summary.end_time));
  lines.push_back(Label("Ger\xE4t", "Device", en) +
                  (run.kind == recorder::kKindAnalog ? "TRQ-NK(B)" : "TRQ-N(B)"));
  lines.push_back(rule);
  // A refusal or stop message replaces all values, so figures of a partial window or of another
  // device kind are never shown.
  if (!run.message.empty()) {
    lines.push_back(run.message);
    return lines;
  }

  const StatisticsRecord& r = run.record;
  // Without any counted voltage the three voltage lines are left out, rather than showing the
  // initial extremes or a mean over zero seconds.
  if (r.ucount > 0) {
    lines.push_back(Label("Umax", "Umax", en) + volts(r.umax) + braced(r.umax_time));
    lines.push_back(Label("Umittel", "Umean", en) + volts(r.usum / static_cast<double>(r.ucount)));
    lines.push_back(Label("Umin", "Umin", en) + volts(r.umin) + braced(r.umin_time));
  }
  lines.push_back(rule);

  lines.push_back((en ? "Tap changes total = " : "Stufen-Summe total = ") +
                  std::to_string(r.tap_changes));
  lines.push_back((en ? "Tap changes under load = " : "Stufen-Summe unter Last = ") +
                  std::to_string(r.tap_changes_under_load));
  // The largest count scales every bar. It is above zero whenever a bar is drawn, since only
  // positions with a positive count get a line.
  std::int64_t largest = 0;
  for (const std::int64_t c : r.tap_count)
    largest = std::max(largest, c);
  for (int p = -kMaxTapPosition; p <= kMaxTapPosition; ++p) {
    const std::int64_t c = r.TapCount(p);
    if (c <= 0) continue;
    const int bar = BarLength(c, largest);
    // "Tap p= c" is padded to kTapLabelWidth. The bar's X's are followed by dots up to
    // kHistogramBar, so every histogram line has the same length.
    lines.push_back(Pad((en ? "Tap " : "Stufe ") + Pad(std::to_string(p), kTapPositionWidth) +
                            "= " + std::to_string(c),
                        kTapLabelWidth) +
                    "|" + std::string(static_cast<std::size_t>(bar), 'X') +
                    std::string(static_cast<std::size_t>(kHistogramBar - bar), '.'));
  }
  lines.push_back(rule);

  lines.push_back(en ? "List of left out ranges:" : "Liste der ausgesparten Bereiche:");
  for (int i = 0; i < r.failure_count; ++i) {
    const FailureRange& range = r.failures[static_cast<std::size_t>(i)];
    // Range numbers have two digits, 01 to 99, matching kMaxFailureRanges.
    const std::string number = (i + 1 < 10 ? "0" : "") + std::to_string(i + 1);
    lines.push_back(number + (en ? ": Begin " : ": Beginn ") + braced(range.start));
    // A range whose failure was still going at the window's end has no end and shows only its
    // Begin line.
    if (range.end) {
      lines.push_back(number + (en ? ": End   " : ": Ende   ") + braced(range.end));
    }
  }
  // At kMaxFailureRanges later failures may have overwritten the last range, which the ellipsis
  // marks.
  if (r.failure_count >= kMaxFailureRanges) lines.push_back("...");
  if (r.failure_count == 0) lines.push_back(en ? "- empty -" : "- leer -");
  lines.push_back(rule);
  lines.push_back((en ? "Statistics generated on " : "Statistik erstellt am ") +
                  dates.Format(run.created));
  return lines;
}

std::optional<BracedText> FindBracedTime(std::string_view line, const ReportFormat& format) {
  const std::size_t open = line.find('{');
  if (open == std::string_view::npos) return std::nullopt;
  // Only the first brace pair counts. begin and length locate the text between the braces within
  // the line, and that text is parsed with the report's format.
  const std::size_t close = line.find('}', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  BracedText braced;
  braced.begin = open + 1;
  braced.length = close - open - 1;
  braced.time = DateTimeFormat(format.date_time_format).Parse(line.substr(open + 1, braced.length));
  return braced;
}

bool SaveReport(const std::filesystem::path& path, const std::vector<std::string>& lines,
                SaveMode mode, std::string* error) {
  std::string text;
  // An appended report is separated from the file's earlier content by a line of kAppendRule
  // stars.
  if (mode == SaveMode::kAppend) text = std::string(kAppendRule, '*') + "\r\n";
  for (const std::string& line : lines)
    text += line + "\r\n";
  // Overwrite hands the whole text to recorder::WriteFileAtomically in one Write. Append opens the
  // file in binary mode, so the CR LF ends reach it unchanged.
  if (mode == SaveMode::kOverwrite) {
    return recorder::WriteFileAtomically(
        path, [&](recorder::AtomicFileWriter& w) { return w.Write(text); }, error);
  }
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  // The stream state after close covers both the write and the close, and errno supplies the
  // reason text of the message.
  if (!out && error) *error = path.string() + ": cannot append: " + std::strerror(errno);
  return static_cast<bool>(out);
}

}  // namespace kardo::export_engine
