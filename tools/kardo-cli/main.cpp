// kardo-cli: recorder data files on the command line, no display needed.
//
//   kardo-cli info FILE [--json]
//   kardo-cli samples FILE --from T --to T [--equidistant]
//   kardo-cli chart FILE --from T --hours H ... (chart_command.h)
//   kardo-cli export FILE --from T --to T ... (export_command.h)
//   kardo-cli stats FILE --from T --to T ... (stats_command.h)
//
// Times are "YYYY-MM-DD hh:mm:ss" (or "dd.mm.yyyy hh:mm:ss" on input).

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "chart_command.h"
#include "cli_support.h"
#include "export_command.h"
#include "recorder/curve_naming.h"
#include "recorder/curve_value.h"
#include "recorder/decode.h"
#include "recorder/device_header.h"
#include "recorder/record_file.h"
#include "stats_command.h"

namespace {

using recorder::DeviceSeconds;

using kardo_cli::JsonString;
using kardo_cli::kExitFailure;
using kardo_cli::kExitOk;
using kardo_cli::kExitUsage;
using kardo_cli::Messages;
using kardo_cli::Utf8;

// Usage for the subcommands that main handles itself; chart, export and stats print their own.
const char kUsage[] =
    "usage: kardo-cli info FILE [--json]\n"
    "       kardo-cli samples FILE --from T --to T [--equidistant]\n"
    "       kardo-cli chart FILE --from T --hours H [--no-compress] [--slots Q,...] --json OUT\n"
    "       kardo-cli export FILE --from T --to T [options]   (kardo-cli export --help)\n"
    "       kardo-cli stats FILE --from T --to T [options]    (kardo-cli stats --help)\n"
    "T is \"YYYY-MM-DD hh:mm:ss\" or \"dd.mm.yyyy hh:mm:ss\".\n"
    "--lang de|en picks the language of file messages (default en).\n";

int Usage(const std::string& problem) {
  std::fprintf(stderr, "kardo-cli: %s\n%s", problem.c_str(), kUsage);
  return kExitUsage;
}

// Ten significant digits: enough for any recorded value, and free of the
// binary noise of scale factors (10010 * 0.01 is 100.10000000000001).
std::string Number(double v) {
  // %.10g turns 100.10000000000001 into "100.1". Values with an exponent of 10 or more switch to
  // exponent form, so 1e10 prints "1e+10".
  char buf[32];
  std::snprintf(buf, sizeof buf, "%.10g", v);
  return buf;
}

std::string OptionalTime(const std::optional<DeviceSeconds>& t, bool json) {
  // A missing time is JSON null, or "-" in the text listing.
  if (!t) return json ? "null" : "-";
  const std::string text = recorder::FormatIsoTime(*t);
  return json ? JsonString(text) : text;
}

struct Args {
  std::string command;
  std::string file;
  bool json = false;
  bool equidistant = false;
  bool english = true;
  std::optional<DeviceSeconds> from;
  std::optional<DeviceSeconds> to;
};

// Starts at 1 because no subcommand has been taken off argv. The command is the first argument
// that is not an option. --json and --equidistant are accepted with either command.
std::optional<std::string> ParseArgs(int argc, char** argv, Args& a) {
  std::vector<std::string_view> rest;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&]() -> std::optional<std::string_view> {
      if (i + 1 >= argc) return std::nullopt;
      return std::string_view(argv[++i]);
    };
    if (arg == "--json") {
      a.json = true;
    } else if (arg == "--equidistant") {
      a.equidistant = true;
    } else if (arg == "--from" || arg == "--to") {
      const auto text = value();
      if (!text) return std::string(arg) + " needs a time";
      const auto t = recorder::ParseUserTime(*text);
      if (!t) return "not a time: \"" + std::string(*text) + "\"";
      (arg == "--from" ? a.from : a.to) = *t;
    } else if (arg == "--lang") {
      const auto text = value();
      if (!text || (*text != "de" && *text != "en")) return "--lang takes de or en";
      a.english = *text == "en";
    } else if (arg.starts_with("--")) {
      return "unknown option " + std::string(arg);
    } else {
      rest.push_back(arg);
    }
  }
  // Exactly two arguments that are not options are required, command then file; options may come
  // anywhere around them.
  if (rest.size() != 2) return "expected a command and a file";
  a.command = rest[0];
  a.file = rest[1];
  if (a.command != "info" && a.command != "samples") return "unknown command \"" + a.command + "\"";
  if (a.command == "samples") {
    if (!a.from || !a.to) return "samples needs --from and --to";
    // Equal --from and --to times pass this check.
    if (*a.to < *a.from) return "--to lies before --from";
  }
  return std::nullopt;
}

int Info(const Args& a, recorder::RecordFile& file, recorder::DeviceHeader& h) {
  Messages messages(a.file, a.english);
  // FileInfo reports file messages through the throttle. The held-back counts reach stderr only
  // when messages is destroyed at return, after the info has been printed.
  const recorder::FileSummary s = recorder::FileInfo(file, h, messages.get());
  const std::int64_t size = file.Size();
  // The JSON form also carries the raw header line, which the text form leaves out.
  if (a.json) {
    std::printf(
        "{\"file\": %s, \"kind\": %d, \"typ\": %s, \"ver\": %d, \"id\": %s, \"name\": %s, "
        "\"grp\": %s, \"knu1\": %s, \"knu2\": %s, \"kni1\": %s, \"kni2\": %s, \"knp1\": %s, "
        "\"knp2\": %s, \"record_count\": %lld, \"first_time\": %s, \"last_time\": %s, "
        "\"end_time\": %s, \"file_size\": %lld, \"header_line\": %s}\n",
        JsonString(a.file).c_str(), h.kind, JsonString(h.typ).c_str(), h.ver,
        JsonString(h.id).c_str(), JsonString(h.name).c_str(), JsonString(h.grp).c_str(),
        Number(h.knu1).c_str(), Number(h.knu2).c_str(), Number(h.kni1).c_str(),
        Number(h.kni2).c_str(), Number(h.knp1).c_str(), Number(h.knp2).c_str(),
        static_cast<long long>(s.record_count), OptionalTime(s.first_time, true).c_str(),
        OptionalTime(s.last_time, true).c_str(), OptionalTime(s.end_time, true).c_str(),
        static_cast<long long>(size), JsonString(file.header_line()).c_str());
    return kExitOk;
  }
  std::printf("file:         %s\n", a.file.c_str());
  std::printf("kind:         %d\n", h.kind);
  std::printf("typ:          %s\n", Utf8(h.typ).c_str());
  std::printf("ver:          %d\n", h.ver);
  std::printf("id:           %s\n", Utf8(h.id).c_str());
  std::printf("name:         %s\n", Utf8(h.name).c_str());
  std::printf("grp:          %s\n", Utf8(h.grp).c_str());
  std::printf("knu1, knu2:   %s, %s\n", Number(h.knu1).c_str(), Number(h.knu2).c_str());
  std::printf("kni1, kni2:   %s, %s\n", Number(h.kni1).c_str(), Number(h.kni2).c_str());
  std::printf("knp1, knp2:   %s, %s\n", Number(h.knp1).c_str(), Number(h.knp2).c_str());
  std::printf("records:      %lld\n", static_cast<long long>(s.record_count));
  std::printf("first time:   %s\n", OptionalTime(s.first_time, false).c_str());
  std::printf("last time:    %s\n", OptionalTime(s.last_time, false).c_str());
  std::printf("end time:     %s\n", OptionalTime(s.end_time, false).c_str());
  std::printf("file size:    %lld bytes\n", static_cast<long long>(size));
  return kExitOk;
}

// Writes one tab-separated line per emitted second.
class SampleWriter final : public recorder::DecodeContext {
 public:
  // line_ is reused across Emit calls, so one buffer serves every line.
  explicit SampleWriter(bool equidistant) : equidistant_(equidistant) { line_.reserve(256); }
  bool Equidistant() const override { return equidistant_; }
  void Emit(const recorder::ChannelWords& w, DeviceSeconds t, recorder::DeviceHeader& h) override {
    line_ = recorder::FormatIsoTime(t);
    // The four raw channel words always get a column. A scaled value follows only for each slot
    // enabled in the header, so the column count depends on the device header.
    for (const std::int32_t word : {w.ch1, w.ch2, w.ch3, w.ch4}) {
      line_ += '\t';
      line_ += std::to_string(word);
    }
    for (int slot = 1; slot <= 4; ++slot) {
      if (!h.slot_enabled[static_cast<std::size_t>(slot - 1)]) continue;
      line_ += '\t';
      line_ += Number(recorder::SlotValue(slot, w, h));
    }
    line_ += '\n';
    // Write errors are not checked per line. They surface in the fflush in Samples.
    std::fwrite(line_.data(), 1, line_.size(), stdout);
  }

 private:
  bool equidistant_;
  std::string line_;
};

int Samples(const Args& a, recorder::RecordFile& file, recorder::DeviceHeader& h) {
  Messages messages(a.file, a.english);
  recorder::CurveTable defaults;  // never set up: every slot gets its default
  // The default slot choice for the file's kind is set up with h before decoding starts.
  recorder::CountEnabledSlots(defaults, h, a.english);
  SampleWriter writer(a.equidistant);
  recorder::DecodeWindow(file, *a.from, *a.to, writer, h, messages.get());
  // A failed flush of stdout turns into exit 1.
  return std::fflush(stdout) == 0 ? kExitOk : kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
  // Subcommands are dispatched before the --help scan, so "chart --help" reaches the chart
  // command's own usage.
  if (argc > 1 && std::string_view(argv[1]) == "chart") return kardo_cli::RunChart(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == "export") return kardo_cli::RunExport(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == "stats") return kardo_cli::RunStats(argc, argv);
  // --help anywhere on the line wins for info and samples, before any argument is checked.
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) == "--help" || std::string_view(argv[i]) == "-h") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
  }
  Args args;
  if (const auto problem = ParseArgs(argc, argv, args)) return Usage(*problem);
  recorder::RecordFile file;
  std::string error;
  if (!file.Open(args.file, &error)) {
    std::fprintf(stderr, "kardo-cli: %s\n", error.c_str());
    return kExitFailure;
  }
  // The header is parsed once from the file's header line, and Info or Samples share it.
  recorder::DeviceHeader header;
  header.header_line = file.header_line();
  recorder::ParseDeviceHeader(header, args.english);
  return args.command == "info" ? Info(args, file, header) : Samples(args, file, header);
}
