// collector-filetest run as a server runs it: a separate process on
// generated files with every fault the generator can put in.

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <thread>

#include "collector/filetest/file_test.h"
#include "collector/filetest/repair.h"
#include "devsim/file_generator.h"
#include "tests/collector/filetest/test_files.h"

// posix_spawn passes this process's environment to the tool.
extern char** environ;

namespace collector::filetest {
namespace {

namespace fs = std::filesystem;
using testing::SplitLines;
using testing::TempFolder;

// exit_code stays -1 when the tool could not be started or did not exit normally (see Wait).
struct CliRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Starts the tool with its output going to the files given ("" discards it).
pid_t Start(const std::vector<std::string>& args, const std::string& out = "/dev/null",
            const std::string& err = "/dev/null") {
  // argv[0] is the tool's path, and posix_spawn also uses it as the program to run, with no PATH
  // search. c_argv points into argv's strings, so argv must stay alive until the spawn returns.
  std::vector<std::string> argv{COLLECTOR_FILETEST};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> c_argv;
  for (std::string& a : argv)
    c_argv.push_back(a.data());
  c_argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 are reopened only in the child. Each file is truncated, so a run never
  // reads the output of an earlier run.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = -1;
  const int rc = posix_spawn(&pid, c_argv[0], &actions, nullptr, c_argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // -1 on a failed spawn, which Wait passes through as exit code -1.
  return rc == 0 ? pid : -1;
}

// Blocks until the child ends. A death by signal yields -1, so 128 + SIGTERM is seen only when the
// tool catches the signal and exits with that code itself.
int Wait(pid_t pid) {
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the tool to completion with its output sent to two files in dir. It reads both files back
// and then deletes them, so later listings of dir do not contain them.
CliRun Cli(const TempFolder& dir, const std::vector<std::string>& args) {
  const auto out = dir / "stdout";
  const auto err = dir / "stderr";
  CliRun run;
  run.exit_code = Wait(Start(args, out.string(), err.string()));
  run.out = TempFolder::Read(out);
  run.err = TempFolder::Read(err);
  fs::remove(out);
  fs::remove(err);
  return run;
}

// Generator options for one device kind with all five named faults. The seed depends only on the
// kind, so the two kinds get different seeds and repeated calls get the same one.
devsim::GeneratorOptions Damaged(int kind, std::int64_t duration_s) {
  devsim::GeneratorOptions o;
  o.device_kind = kind;
  o.start = *recorder::ParseUserTime("2024-02-01 00:00:00");
  o.duration_s = duration_s;
  o.seed = 7 + static_cast<std::uint64_t>(kind);
  for (const char* fault : {"short-line", "bad-hex", "time-mismatch", "bit15", "partial-last"})
    o.faults |= devsim::FaultFromName(fault);
  return o;
}

fs::path Generate(const TempFolder& dir, const std::string& name,
                  const devsim::GeneratorOptions& o) {
  std::string error;
  devsim::GeneratorResult result;
  // Checking faults_applied against the requested mask makes a test fail at once if the generator
  // could not place every fault.
  EXPECT_TRUE(devsim::WriteRecorderFile(dir / name, o, &result, &error)) << error;
  EXPECT_EQ(result.faults_applied, o.faults);
  return dir / name;
}

// Line numbers of the report's lines with `tag`.
std::vector<std::size_t> Tagged(const std::string& report, std::string_view tag) {
  std::vector<std::size_t> numbers;
  for (const std::string& line : SplitLines(report)) {
    // Tagged lines are a four-character tag and seven digits, so substr(4, 7) is the line number:
    // "<ERR0000002>..." gives 2.
    if (line.starts_with(tag)) numbers.push_back(std::stoul(line.substr(4, 7)));
  }
  return numbers;
}

TEST(CollectorFiletestCli, ExitCodesAndTheSameReportAsTheWindow) {
  TempFolder dir;
  // The same settings, six hours long, with the faults cleared, so this file should pass the test.
  const auto clean = Generate(dir, "clean.kdt", [] {
    auto o = Damaged(1, 6 * 3600);
    o.faults = 0;
    return o;
  }());
  const auto damaged = Generate(dir, "damaged.kdt", Damaged(1, 86400));
  const std::string report = (dir / "report.txt").string();

  const CliRun ok = Cli(dir, {"test", clean.string(), "-o", report});
  EXPECT_EQ(ok.exit_code, 0) << ok.err;
  const auto ok_lines = SplitLines(TempFolder::Read(report));
  // For a clean file the report is expected to have exactly four lines, with "OK" third and the
  // summary last.
  ASSERT_EQ(ok_lines.size(), 4u);
  EXPECT_TRUE(ok_lines[0].starts_with("Created ") && ok_lines[0].ends_with(" with RecFTest V1.05"));
  EXPECT_EQ(ok_lines[2], "OK");
  EXPECT_EQ(ok_lines[3], "Ready, 1 files processed");
  // The activity log goes to stdout.
  std::string shown;
  for (const std::string& line : ok_lines)
    shown += line + "\n";
  // stdout must carry the report's lines, each ended by "\n" here, while the report's own lines
  // are split at "\r\n" below.
  EXPECT_EQ(ok.out, shown);

  // Testing the whole folder recursively also takes in damaged.kdt, so findings give exit code 1.
  const CliRun findings = Cli(dir, {"test", "--recursive", dir.path().string(), "-o", report});
  EXPECT_EQ(findings.exit_code, 1) << findings.err;
  // The window's engine, in this process, writes the same bytes after the
  // "Created" line.
  TestReport window_report;
  std::string error;
  ASSERT_TRUE(window_report.Create(dir / "window.txt", &error));
  RunControl control;
  // Only the bytes from the first line break on are compared. The "Created" line holds each run's
  // own time, and this run passes 0 as the time.
  RunTest({{dir.path(), true}}, true, 0, window_report, control);
  ASSERT_TRUE(window_report.Close(&error));
  std::string cli_bytes = TempFolder::Read(report);
  std::string window_bytes = TempFolder::Read(dir / "window.txt");
  EXPECT_EQ(cli_bytes.substr(cli_bytes.find("\r\n")),
            window_bytes.substr(window_bytes.find("\r\n")));

  // Exit code 2 is expected when work cannot start: a missing input, a report in a folder that
  // does not exist, test without -o, a missing control file, and --timestamps both.
  const CliRun missing = Cli(dir, {"test", (dir / "gone").string(), "-o", report});
  EXPECT_EQ(missing.exit_code, 2);
  EXPECT_NE(missing.err.find("gone"), std::string::npos) << missing.err;
  EXPECT_EQ(Cli(dir, {"test", clean.string(), "-o", (dir / "no" / "r.txt").string()}).exit_code, 2);
  EXPECT_EQ(Cli(dir, {"test", clean.string()}).exit_code, 2);
  EXPECT_EQ(Cli(dir, {"repair", (dir / "no-control.txt").string()}).exit_code, 2);
  EXPECT_EQ(Cli(dir, {"repair", report, "--timestamps", "both"}).exit_code, 2);
}

TEST(CollectorFiletestCli, RoundTripKeepsEveryGoodRecord) {
  // Both device kinds and both time stamp modes, each in a fresh folder.
  for (const int kind : {1, 2}) {
    for (const std::string mode : {"coded", "readable"}) {
      SCOPED_TRACE("kind " + std::to_string(kind) + ", " + mode);
      TempFolder dir;
      const auto file = Generate(dir, "st.kdt", Damaged(kind, 2 * 86400));
      const std::string original = TempFolder::Read(file);
      const auto before = SplitLines(original);
      const std::string report = (dir / "report.txt").string();

      ASSERT_EQ(Cli(dir, {"test", file.string(), "-o", report}).exit_code, 1);
      const std::string first_report = TempFolder::Read(report);
      const auto errors = Tagged(first_report, "<ERR");
      const auto differing = Tagged(first_report, "<TIM");
      // Short line, bad hex digit, partial last line; one time stamp.
      EXPECT_EQ(errors.size(), 3u) << first_report.substr(0, 2000);
      EXPECT_EQ(differing.size(), 1u);

      // The first test report serves as the repair's control file.
      const CliRun repair = Cli(dir, {"repair", report, "--timestamps", mode});
      EXPECT_EQ(repair.exit_code, 0) << repair.out;
      EXPECT_TRUE(repair.out.ends_with("OK\nReady, 1 File(s) repaired\n")) << repair.out;

      // Testing the repaired file again must give the clean four-line report.
      const CliRun again = Cli(dir, {"test", file.string(), "-o", report});
      EXPECT_EQ(again.exit_code, 0);
      const auto second_report = SplitLines(TempFolder::Read(report));
      ASSERT_EQ(second_report.size(), 4u);
      EXPECT_EQ(second_report[2], "OK");

      // Every line but the rejected ones, in order; the differing one adjusted.
      const auto after = SplitLines(TempFolder::Read(file));
      // n walks the original's line numbers and a walks the repaired file. Skipped error lines
      // make a fall behind n by the number dropped so far.
      std::size_t a = 0;
      for (std::size_t n = 1; n <= before.size(); ++n) {
        if (std::find(errors.begin(), errors.end(), n) != errors.end()) continue;
        ASSERT_LT(a, after.size());
        const std::string& was = before[n - 1];
        const std::string& is = after[a++];
        if (std::find(differing.begin(), differing.end(), n) == differing.end()) {
          EXPECT_EQ(is, was) << "line " << n;
        } else {
          EXPECT_FALSE(TimestampsDiffer(is));
          // The slices compared here split a record into characters 0–16, left alone in coded
          // mode, 17–25, kept in both modes, 26–33, left alone in readable mode, and 34 onward,
          // kept.
          EXPECT_EQ(is.substr(17, 9), was.substr(17, 9));
          EXPECT_EQ(is.substr(34), was.substr(34));
          // "coded" sets the coded time, "readable" the readable one.
          if (mode == "coded") {
            EXPECT_EQ(is.substr(0, 17), was.substr(0, 17));
          } else {
            EXPECT_EQ(is.substr(26, 8), was.substr(26, 8));
          }
        }
      }
      EXPECT_EQ(a, after.size());
      // The backup is byte for byte the file as it was before the repair.
      EXPECT_EQ(TempFolder::Read(dir / "st.kdt.bak"), original);
    }
  }
}

TEST(CollectorFiletestCli, RepairFailsWhenAFileCannotBeRepaired) {
  TempFolder dir;
  // The control file names a file that does not exist. The run counts it as a failed repair, with
  // exit code 1, rather than as a usage error with code 2.
  const auto control = dir.Write("fix.txt", "<FILE>" + (dir / "gone.kdt").string() + "\r\n");
  const CliRun r = Cli(dir, {"repair", control.string()});
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_NE(r.out.find("Error: file not found"), std::string::npos) << r.out;
}

// A repair killed at any moment leaves the old file or the complete repaired
// one under the file's name, and a backup, when there is one, is complete. A
// repair stopped by a signal it handles leaves the old file.
TEST(CollectorFiletestCli, KilledRepairLeavesOldOrNewFile) {
  TempFolder dir;
  // A twenty-day file gives a long repair, so random kills are likely to land while it works.
  const auto file = Generate(dir, "st.kdt", Damaged(1, 20 * 86400));
  const auto pristine = dir / "pristine";
  fs::copy_file(file, pristine);
  const std::string report = (dir / "report.txt").string();
  ASSERT_EQ(Cli(dir, {"test", file.string(), "-o", report}).exit_code, 1);
  const std::vector<std::string> repair{"repair", report, "--timestamps", "coded"};

  // Puts the damaged file back and deletes every other file, such as a backup or anything left by
  // a killed run. Only the pristine copy and the report, which serves as the control file, are
  // kept.
  const auto restore = [&] {
    for (const auto& e : fs::directory_iterator(dir.path())) {
      const std::string name = e.path().filename().string();
      if (name != "pristine" && name != "report.txt") fs::remove(e.path());
    }
    fs::copy_file(pristine, file);
  };
  const auto started = std::chrono::steady_clock::now();
  // One uninterrupted repair gives the expected result and a run time for spreading the kill
  // moments.
  ASSERT_EQ(Cli(dir, repair).exit_code, 0);
  // Only spreads the kill moments over a whole run; nothing is timed.
  const auto run_us = std::chrono::duration_cast<std::chrono::microseconds>(
                          std::chrono::steady_clock::now() - started)
                          .count();
  const std::string original = TempFolder::Read(pristine);
  const std::string repaired = TempFolder::Read(file);
  ASSERT_NE(original, repaired);

  std::mt19937 random(2024);
  // Delays reach 125% of a full run, so some kills come after the repair has finished; those must
  // find the repaired file.
  std::uniform_int_distribution<long long> delay_us(0, run_us + run_us / 4);
  int old_seen = 0;
  int new_seen = 0;
  int stopped = 0;
  for (int i = 0; i < 40; ++i) {
    restore();
    const pid_t pid = Start(repair);
    ASSERT_GT(pid, 0);
    std::this_thread::sleep_for(std::chrono::microseconds(delay_us(random)));
    // Every other time a request to stop, which the tool may see in time.
    kill(pid, i % 2 == 0 ? SIGKILL : SIGTERM);
    const int exit_code = Wait(pid);
    const std::string now = TempFolder::Read(file);
    // Whatever the moment, the file must be one of the two complete versions, never a mix or a
    // truncated copy.
    ASSERT_TRUE(now == original || now == repaired) << "kill " << i << ": " << now.size();
    // This exit code means the tool caught SIGTERM and ended on its own; in that case the old file
    // must be in place. Any death by a signal gives -1 from Wait instead.
    if (exit_code == 128 + SIGTERM) {
      ASSERT_EQ(now, original) << "stopped " << i;
      ++stopped;
    }
    (now == original ? old_seen : new_seen)++;
    if (fs::exists(dir / "st.kdt.bak")) {
      ASSERT_EQ(TempFolder::Read(dir / "st.kdt.bak"), original) << "kill " << i;
    }
  }
  // The counts are only printed; the test requires no particular case to occur.
  std::printf("killed repairs: %d left the old file (%d stopped in time), %d the repaired one\n",
              old_seen, stopped, new_seen);
}

}  // namespace
}  // namespace collector::filetest
