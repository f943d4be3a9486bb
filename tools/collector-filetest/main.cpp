// collector-filetest: the recorder file test and repair for servers, without
// a display. Same engine and same report bytes as Collector's file test
// window; the lines the window shows in its activity log go to stdout.

#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "collector/filetest/file_test.h"
#include "collector/filetest/repair.h"

namespace {

namespace fs = std::filesystem;
namespace ft = collector::filetest;

// Exit codes of both commands. A signal gives 128 plus its number instead, from StoppedBySignal.
constexpr int kExitOk = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUsage = 2;

// Printed on standard output for --help, and on standard error after every usage error.
const char kUsage[] =
    "usage: collector-filetest test [--recursive] PATH... -o REPORT\n"
    "       collector-filetest repair CONTROL [--timestamps coded|readable|keep]\n"
    "\n"
    "test    checks every record line of the files given, and of the files in the\n"
    "        folders given (name order, then sub-folders with --recursive), and writes\n"
    "        the report REPORT. Only files ending in txt or kdt whose first line is a\n"
    "        recorder header are tested. The first report line is\n"
    "        \"Created YYYY-MM-DD hh:mm:ss with RecFTest V1.05\" (local time).\n"
    "        Exit code 0: no faulty line; 1: the report has \"<ERR\" or \"<TIM\" lines;\n"
    "        2: a PATH or REPORT cannot be used.\n"
    "repair  repairs the files named in the control file CONTROL (a test report or a\n"
    "        repair file). Each repaired file keeps its old content as FILE.bak.\n"
    "        --timestamps: what \"<TIM\" lines become: coded = the coded time stamp\n"
    "        is set to the readable one, readable = the readable one is set to the\n"
    "        coded one, keep (default) = the differences stay.\n"
    "        Exit code 0: every file repaired; 1: a file could not be repaired (it\n"
    "        is left as it was); 2: CONTROL cannot be read.\n"
    "Ctrl+C (or SIGTERM) ends a run after the current line, with exit code 130 (143);\n"
    "a file under repair then stays as it was.\n";

// The signal that asked the run to stop, 0 while none did.
volatile std::sig_atomic_t g_stop_signal = 0;

// The handler only records which signal came. The run sees it through the RunControl predicate and
// stops after its current line.
void RequestStop(int signal_number) {
  g_stop_signal = signal_number;
}

// Exit code of a run stopped by a signal, as shells report it.
int StoppedBySignal() {
  // Only called once control.stopped() is true, so the value is never 128. For example SIGINT (2)
  // gives 130 and SIGTERM (15) gives 143.
  return 128 + g_stop_signal;
}

// Prints the problem on one line, then the whole usage text, both on standard error.
int Usage(const std::string& problem) {
  std::fprintf(stderr, "collector-filetest: %s\n%s", problem.c_str(), kUsage);
  return kExitUsage;
}

// Writes the line as raw bytes plus a newline, so the text reaches stdout unchanged. Both the test
// report and the repair session send their activity lines here.
void PrintLine(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
}

// The handlers are installed only after the arguments are checked, so a Ctrl+C during argument
// checking still ends the process the default way.
ft::RunControl StopOnSignal() {
  std::signal(SIGINT, RequestStop);
  std::signal(SIGTERM, RequestStop);
  return ft::RunControl([] { return g_stop_signal == 0; });
}

// A path given on the command line must be a folder or a file we can read.
std::string Unusable(const fs::path& path) {
  // Returns an empty string for a usable path, otherwise a message. For a folder, opening a
  // directory iterator shows whether it can be listed. Otherwise the checks run in order: exists,
  // regular file, opens for reading.
  std::error_code ec;
  if (fs::is_directory(path, ec)) {
    fs::directory_iterator probe(path, ec);
    return ec ? path.string() + ": cannot list the folder: " + ec.message() : "";
  }
  if (!fs::exists(path, ec)) return path.string() + ": no such file or folder";
  if (!fs::is_regular_file(path, ec)) return path.string() + ": not a file or folder";
  if (!std::ifstream(path, std::ios::binary)) return path.string() + ": cannot read the file";
  return {};
}

// Options and PATHs may be mixed. "--" ends the options, so later arguments starting with '-'
// count as PATHs, and a lone "-" is always a PATH. Every PATH is checked before the report is
// created, so an unusable PATH leaves no report behind.
int Test(const std::vector<std::string_view>& args) {
  std::vector<ft::TestEntry> entries;
  bool recursive = false;
  std::string report_path;
  bool options_done = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && arg == "--recursive") {
      recursive = true;
    } else if (!options_done && arg == "-o") {
      if (i + 1 >= args.size()) return Usage("-o needs the report file");
      report_path = args[++i];
    } else if (!options_done && arg.starts_with("-") && arg.size() > 1) {
      return Usage("unknown option " + std::string(arg));
    } else {
      // `folder` is a placeholder here. It is set from the disk only after the path has passed
      // Unusable.
      entries.push_back({fs::path(std::string(arg)), false});
    }
  }
  if (entries.empty()) return Usage("test needs at least one PATH");
  if (report_path.empty()) return Usage("test needs -o REPORT");
  for (ft::TestEntry& entry : entries) {
    if (const std::string problem = Unusable(entry.path); !problem.empty()) {
      std::fprintf(stderr, "collector-filetest: %s\n", problem.c_str());
      return kExitUsage;
    }
    std::error_code ec;
    entry.folder = fs::is_directory(entry.path, ec);
  }

  // Each line written to the report is also echoed to stdout through PrintLine.
  ft::TestReport report(PrintLine);
  std::string error;
  if (!report.Create(report_path, &error)) {
    std::fprintf(stderr, "collector-filetest: %s\n", error.c_str());
    return kExitUsage;
  }
  ft::RunControl control = StopOnSignal();
  // The current local time, in device seconds, is passed in for the report's "Created ..." first
  // line.
  const ft::Counters counters = ft::RunTest(
      entries, recursive, recorder::LocalDeviceSeconds(std::time(nullptr)), report, control);
  // The report is closed even after a stop. A failed close gives exit code 2, and that takes
  // precedence over the signal exit code.
  if (!report.Close(&error)) {
    std::fprintf(stderr, "collector-filetest: %s\n", error.c_str());
    return kExitUsage;
  }
  if (control.stopped()) return StoppedBySignal();
  const bool findings = counters.with_errors > 0 || counters.with_timestamp_differences > 0;
  return findings ? kExitFindings : kExitOk;
}

// There is no "--" handling here, so a control file whose name starts with '-' is rejected as an
// unknown option. When --timestamps is the last argument, `mode` is empty and gives a usage error.
int Repair(const std::vector<std::string_view>& args) {
  std::string control_file;
  ft::RepairSession session;
  session.timestamp_choice = ft::kKeepDifferences;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--timestamps") {
      const std::string_view mode = i + 1 < args.size() ? args[++i] : std::string_view();
      if (mode == "coded") {
        session.timestamp_choice = ft::kCodedFromReadable;
      } else if (mode == "readable") {
        session.timestamp_choice = ft::kReadableFromCoded;
      } else if (mode == "keep") {
        session.timestamp_choice = ft::kKeepDifferences;
      } else {
        return Usage("--timestamps takes coded, readable or keep");
      }
    } else if (arg.starts_with("-") && arg.size() > 1) {
      return Usage("unknown option " + std::string(arg));
    } else if (control_file.empty()) {
      control_file = arg;
    } else {
      return Usage("repair takes one control file");
    }
  }
  if (control_file.empty()) return Usage("repair needs the control file");

  session.activity = PrintLine;
  ft::RunControl control = StopOnSignal();
  const ft::RepairRunResult result = ft::RepairRun(control_file, session, control);
  // An unreadable control file gives 2 before the stop or failure counts are looked at.
  if (!result.control_file_read) return kExitUsage;
  if (result.stopped) return StoppedBySignal();
  return result.failed > 0 ? kExitFindings : kExitOk;
}

}  // namespace

// --help or -h anywhere on the line wins, even after a command or in the place of a PATH.
// Otherwise the first argument is the command and the rest goes to it.
int main(int argc, char** argv) {
  std::vector<std::string_view> args(argv + 1, argv + argc);
  for (const std::string_view arg : args) {
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      return kExitOk;
    }
  }
  if (args.empty()) return Usage("a command is needed");
  const std::string_view command = args.front();
  args.erase(args.begin());
  if (command == "test") return Test(args);
  if (command == "repair") return Repair(args);
  return Usage("unknown command " + std::string(command));
}
