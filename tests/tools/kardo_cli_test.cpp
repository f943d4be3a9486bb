// kardo-cli run as a user runs it: as a separate process on real files.

#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "devsim/file_generator.h"
#include "recorder/device_time.h"

namespace {

// Result of one kardo-cli process: the exit code, or -1 when the process did not end by exiting
// (for example when a signal killed it), and the full text it wrote to standard output and to
// standard error.
struct CliRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Reads the whole file in binary mode, so CRLF line ends and non-ASCII bytes reach the assertions
// exactly as written; a file that cannot be opened gives an empty string.
std::string Slurp(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Each test gets its own folder under the system temporary directory, named after the process id
// and the test name, so tests and concurrent test runs never share generated files or captured
// output; TearDown deletes the folder with everything the CLI wrote into it.
class KardoCli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("kardo-cli-test-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  CliRun Cli(const std::string& args) { return Cli("", args); }
  // `env`: assignments for the environment of the program, e.g. "LC_ALL=C".
  CliRun Cli(const std::string& env, const std::string& args) {
    // The shell redirects the program's output into these two files, and each call overwrites
    // them. A CliRun therefore holds copies taken right after the run. `args` goes through the
    // shell unchanged, so callers put paths and times with spaces in single quotes themselves.
    const auto out = dir_ / "stdout";
    const auto err = dir_ / "stderr";
    const std::string command = (env.empty() ? "" : "env " + env + " ") + KARDO_CLI + " " + args +
                                " > '" + out.string() + "' 2> '" + err.string() + "'";
    // std::system returns a wait status rather than the exit code; WIFEXITED and WEXITSTATUS turn
    // it into the code the program returned.
    const int status = std::system(command.c_str());
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  }

  // Writes a simulated recorder file from `options`. On failure the test is marked failed with the
  // generator's error text, but the path is still returned, so later CLI calls only see a missing
  // file.
  std::filesystem::path Generate(devsim::GeneratorOptions options, const std::string& name) {
    const auto path = dir_ / name;
    std::string error;
    EXPECT_TRUE(devsim::WriteRecorderFile(path, options, nullptr, &error)) << error;
    return path;
  }

  std::filesystem::path dir_;
};

// Generates a six-hour file without gaps. Keys are matched as substrings, so field order and
// additional fields in the JSON do not matter. The station name is written in Latin-1 and must
// come out as UTF-8.
TEST_F(KardoCli, InfoAsJsonAndText) {
  devsim::GeneratorOptions options;
  options.start = *recorder::ParseUserTime("2024-05-01 00:00:00");
  options.duration_s = 6 * 3600;
  options.gaps = false;
  options.name = "St\xE4tte 5";  // Latin-1 in the file, UTF-8 on the terminal
  const auto file = Generate(options, "a.kdt");

  const CliRun json = Cli("info '" + file.string() + "' --json");
  ASSERT_EQ(json.exit_code, 0) << json.err;
  for (const char* key : {"\"kind\": 1", "\"typ\": \"TRQ-N\"", "\"name\": \"St\xC3\xA4tte 5\"",
                          "\"first_time\": \"2024-05-01 00:00:00\"", "\"record_count\": ",
                          "\"last_time\": \"2024-05-01 ", "\"end_time\": \"2024-05-01 ",
                          "\"knu1\": ", "\"kni2\": ", "\"knp2\": ", "\"ver\": ", "\"grp\": "}) {
    EXPECT_NE(json.out.find(key), std::string::npos) << key << " in " << json.out;
  }
  const CliRun text = Cli("info '" + file.string() + "'");
  EXPECT_EQ(text.exit_code, 0);
  EXPECT_NE(text.out.find("first time:   2024-05-01 00:00:00"), std::string::npos) << text.out;
}

// With a file of record type 3 only, the window 00:10:00 to 00:10:59 with --equidistant yields one
// row per second, which gives 60 rows. This also shows that --from takes the dd.mm.yyyy form and
// --to the ISO form.
TEST_F(KardoCli, SamplesOfAWindow) {
  devsim::GeneratorOptions options;
  options.start = *recorder::ParseUserTime("2024-05-01 00:00:00");
  options.duration_s = 3600;
  options.gaps = false;
  options.record_types = {3};
  const auto file = Generate(options, "b.kdt");

  const CliRun rows =
      Cli("samples '" + file.string() +
          "' --from '01.05.2024 00:10:00' --to '2024-05-01 00:10:59' --equidistant");
  ASSERT_EQ(rows.exit_code, 0) << rows.err;
  std::istringstream lines(rows.out);
  std::string line;
  int count = 0;
  while (std::getline(lines, line)) {
    // time, four channel words, three default curves (voltage, current, phase)
    EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 7) << line;
    ++count;
  }
  EXPECT_EQ(count, 60);
  // An rfind at position 0 that returns 0 is a starts-with test: the first row must be the
  // window's first second.
  EXPECT_EQ(rows.out.rfind("2024-05-01 00:10:00\t", 0), 0u) << rows.out.substr(0, 80);

  // Times given as a date alone or without seconds are accepted. Without --equidistant only
  // non-empty output is required.
  const CliRun points =
      Cli("samples '" + file.string() + "' --from 2024-05-01 --to '2024-05-01 01:00'");
  EXPECT_EQ(points.exit_code, 0);
  EXPECT_FALSE(points.out.empty());
}

TEST_F(KardoCli, ExportToAFileOrStandardOutputInTheLocaleNumberFormat) {
  devsim::GeneratorOptions options;
  options.start = *recorder::ParseUserTime("2024-05-01 00:00:00");
  options.duration_s = 3600;
  options.gaps = false;
  // The same export arguments are used with -o and with stdout, so both runs must write identical
  // bytes; the two --slot values choose the columns that show up in the header below.
  const auto file = Generate(options, "e.kdt");
  const std::string args = "export '" + file.string() +
                           "' --from '2024-05-01 00:00:00' --to '2024-05-01 00:09:59' "
                           "--delimiter semicolon --slot 2=1 --slot 4=4 --equidistant";
  const auto out = dir_ / "out.csv";
  ASSERT_EQ(Cli("--help").exit_code, 0);
  // With -o the rows go to the file and standard output stays empty.
  const CliRun to_file = Cli("LC_ALL=C", args + " -o '" + out.string() + "'");
  ASSERT_EQ(to_file.exit_code, 0) << to_file.err;
  EXPECT_TRUE(to_file.out.empty());
  const CliRun to_stdout = Cli("LC_ALL=C", args);
  ASSERT_EQ(to_stdout.exit_code, 0) << to_stdout.err;
  EXPECT_EQ(to_stdout.out, Slurp(out));
  // The output starts with a semicolon-separated header ending in CRLF, followed by day.month.year
  // timestamps.
  EXPECT_EQ(to_stdout.out.rfind("DateTime;I [A];TapPos\r\n01.05.2024 00:00:00;", 0), 0u)
      << to_stdout.out.substr(0, 80);
  // 601 newlines are one header line plus 600 rows, one per second from 00:00:00 to 00:09:59.
  EXPECT_EQ(std::count(to_stdout.out.begin(), to_stdout.out.end(), '\n'), 601);
  // In the C locale neither the semicolon delimiter nor point decimals produce a comma anywhere.
  EXPECT_EQ(to_stdout.out.find(','), std::string::npos);

  // Only the locale changes, and the output must now contain a comma.
  const CliRun comma = Cli("LC_ALL=de_DE.UTF-8", args);
  ASSERT_EQ(comma.exit_code, 0) << comma.err;
  EXPECT_NE(comma.out.find(','), std::string::npos) << comma.out.substr(0, 200);

  // A slot that names an unknown quantity is a usage error, exit code 2, and the message names
  // both the slot and the quantity.
  const CliRun bad_slot =
      Cli("", "export '" + file.string() + "' --from 2024-05-01 --to 2024-05-02 --slot 1=12");
  EXPECT_EQ(bad_slot.exit_code, 2);
  EXPECT_NE(bad_slot.err.find("slot 1 has no quantity 12"), std::string::npos) << bad_slot.err;
  // Exporting onto the input file itself is refused with exit code 1. The size check confirms the
  // input was not truncated by opening it for output.
  const CliRun same = Cli("", "export '" + file.string() +
                                  "' --from 2024-05-01 --to 2024-05-02 -o '" + file.string() + "'");
  EXPECT_EQ(same.exit_code, 1);
  EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

// A one-day file. In the JSON form the "seconds" field must equal the 86400 seconds of the one-day
// window.
TEST_F(KardoCli, StatisticsAsReportAndJson) {
  devsim::GeneratorOptions options;
  options.start = *recorder::ParseUserTime("2024-05-01 00:00:00");
  options.duration_s = 86400;
  options.gaps = false;
  const auto file = Generate(options, "s.kdt");
  const std::string window = " --from 2024-05-01 --to 2024-05-02";
  const CliRun json = Cli("", "stats '" + file.string() + "'" + window + " --json");
  ASSERT_EQ(json.exit_code, 0) << json.err;
  for (const char* key : {"{\"seconds\": 86400, \"umax\": ", "\"umax_time\": \"2024-05-01 ",
                          "\"umin\": ", "\"umin_time\": ", "\"umean\": ", "\"ucount\": ",
                          "\"tap_changes\": ", "\"tap_changes_under_load\": ",
                          "\"tap_counts\": {\"", "\"failures\": [", "\"message\": \"\"}"}) {
    EXPECT_NE(json.out.find(key), std::string::npos) << key << " in " << json.out;
  }
  const CliRun report = Cli("LC_ALL=C", "stats '" + file.string() + "'" + window + " --lang de");
  ASSERT_EQ(report.exit_code, 0) << report.err;
  // The --to date is excluded, so the one-day window is reported as ending at 23:59:59.
  EXPECT_EQ(report.out.rfind("Statistik im Zeitfenster von 1 Tag\n"
                             "2024-05-01 00:00:00 - 2024-05-01 23:59:59\n",
                             0),
            0u)
      << report.out;
  EXPECT_NE(report.out.find("Ger\xC3\xA4t  = TRQ-N(B)\n"), std::string::npos) << report.out;

  // Device kind 2 is named TRQ-NK in the expected message. Statistics for it are refused with exit
  // code 0, and the reason appears in the message field instead of an error.
  options.device_kind = 2;
  const auto analog = Generate(options, "a.kdt");
  const CliRun refused = Cli("", "stats '" + analog.string() + "'" + window + " --json");
  EXPECT_EQ(refused.exit_code, 0);
  EXPECT_NE(refused.out.find("\"message\": \"No statistics available for TRQ-NK.\""),
            std::string::npos)
      << refused.out;
}

// A missing file gives exit code 1 and the path in the error. Missing, unknown or malformed
// arguments give 2. The file "x" does not exist, yet the runs with bad times still give 2, so time
// arguments are checked before any file is opened.
TEST_F(KardoCli, ErrorsNameTheProblem) {
  const CliRun missing = Cli("info '" + (dir_ / "none.kdt").string() + "'");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("none.kdt"), std::string::npos);

  EXPECT_EQ(Cli("").exit_code, 2);
  EXPECT_EQ(Cli("frobnicate x").exit_code, 2);
  const CliRun bad_time = Cli("samples x --from yesterday --to today");
  EXPECT_EQ(bad_time.exit_code, 2);
  EXPECT_NE(bad_time.err.find("yesterday"), std::string::npos);
  EXPECT_EQ(Cli("samples x --from 2024-01-02 --to 2024-01-01").exit_code, 2);
}

// The file has one header line and 50 records. Each record has a timestamp and a 512-character
// block that starts with "0003", padded with '0'.
TEST_F(KardoCli, DamagedFileGivesOneMessageAndACount) {
  // Many records whose kind word lacks bit 15: one message, then a count.
  std::string content = "id=1;typ=TRQ-N\r\n";
  for (int i = 0; i < 50; ++i) {
    std::string block = "0003";
    block.resize(512, '0');
    content += recorder::FormatRecordTimeStamp(1000 + i) + ";" + block + "\r\n";
  }
  const auto file = dir_ / "bad.kdt";
  std::ofstream(file, std::ios::binary) << content;
  const CliRun r =
      Cli("samples '" + file.string() + "' --from 1990-01-01 --to 1990-01-02 --lang de");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.err.find("Record nicht lesbar"), std::string::npos) << r.err;
  // Only the first bad record gets its own message. The other 50 - 1 = 49 are folded into a count,
  // and the run still exits with 0.
  EXPECT_NE(r.err.find("49 more"), std::string::npos) << r.err;
}

}  // namespace

namespace {

// A 24-hour window from a two-day file is compressed into 300-second buckets: 86400 / 300 = 288
// buckets for each of the two curves chosen with --slots 0,4.
TEST_F(KardoCli, ChartJsonOfACompressedDay) {
  devsim::GeneratorOptions options;
  options.start = *recorder::ParseUserTime("2024-05-01 00:00:00");
  options.duration_s = 2 * 86400;
  options.record_types = {3};
  options.gaps = false;
  const auto file = Generate(options, "c.kdt");
  const auto json = dir_ / "chart.json";

  const CliRun r =
      Cli("chart '" + file.string() + "' --from '01.05.2024 06:00:00' --hours 24 --json '" +
          json.string() + "' --slots 0,4");
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string text = Slurp(json);
  const std::string head =
      "{\"compression\": 300,\n \"bucket_mode\": 1,\n \"curves\": [{\"label\": \"U [V]\", "
      "\"points\": [[1083391200, ";  // 2024-05-01 06:00:00
  // Only the opening of the first curve is compared byte for byte, up to its first point's time.
  ASSERT_EQ(text.substr(0, head.size()), head) << text.substr(0, 200);
  EXPECT_NE(text.find("{\"label\": \"TapPos\", \"points\": [["), std::string::npos);
  // The document must end by closing the last point, the curve list and the object, followed by
  // one newline.
  EXPECT_EQ(text.substr(text.size() - 6), "]]}]}\n");
  // 288 buckets of eight points per curve, each closed by a point without value.
  const auto count = [&](const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++n;
    return n;
  };
  // 288 × 8 points per curve are joined by one separator fewer than their count, and there are two
  // curves.
  EXPECT_EQ(count("], ["), 2 * (288 * 8 - 1));
  EXPECT_EQ(count(", null]"), 2 * 288u);

  // A one-hour window is not compressed (compression 0, bucket_mode 0). With --lang de the label
  // of slot 4 is German. "--json -" writes the JSON to standard output.
  const CliRun german =
      Cli("chart '" + file.string() + "' --from 2024-05-01 --hours 1 --json - --lang de --slots 4");
  EXPECT_EQ(german.exit_code, 0);
  EXPECT_EQ(
      german.out.rfind(
          "{\"compression\": 0,\n \"bucket_mode\": 0,\n \"curves\": [{\"label\": \"Stufe\"", 0),
      0u)
      << german.out.substr(0, 100);

  // A window without data is not an error: exit code 0, and the message goes to standard error.
  const CliRun empty = Cli("chart '" + file.string() + "' --from 2020-01-01 --hours 3 --json -");
  EXPECT_EQ(empty.exit_code, 0);
  EXPECT_NE(empty.err.find("No recorder data available!"), std::string::npos) << empty.err;

  // --png renders offscreen through the viewer's chart.
  const std::filesystem::path picture = file.parent_path() / "chart.png";
  const CliRun png = Cli("chart '" + file.string() + "' --from 2024-05-01 --hours 3 --png '" +
                         picture.string() + "' --width 640 --height 400");
  EXPECT_EQ(png.exit_code, 0) << png.err;
  std::ifstream png_in(picture, std::ios::binary);
  char magic[4] = {};
  png_in.read(magic, 4);
  // A PNG file starts with one byte that is not text, followed by the letters "PNG", so bytes 1 to
  // 3 are compared.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  // Width 9, zero hours and a missing --from are all usage errors with exit code 2, like an
  // unknown quantity.
  EXPECT_EQ(
      Cli("chart '" + file.string() + "' --from 2024-05-01 --hours 3 --json - --width 9").exit_code,
      2);
  EXPECT_EQ(Cli("chart '" + file.string() + "' --from 2024-05-01 --hours 0 --json -").exit_code, 2);
  EXPECT_EQ(Cli("chart '" + file.string() + "' --hours 3 --json -").exit_code, 2);
  EXPECT_EQ(
      Cli("chart '" + file.string() + "' --from 2024-05-01 --hours 3 --slots 9 --json -").exit_code,
      2);  // quantity 9 does not exist
  // As with info, a missing file gives exit code 1 and its path in the message.
  const CliRun missing =
      Cli("chart '" + (dir_ / "none.kdt").string() + "' --from 2024-05-01 --hours 3 --json -");
  EXPECT_EQ(missing.exit_code, 1);
  EXPECT_NE(missing.err.find("none.kdt"), std::string::npos);
  const CliRun help = Cli("chart --help");
  EXPECT_EQ(help.exit_code, 0);
  EXPECT_NE(help.out.find("--no-compress"), std::string::npos);
}

}  // namespace
