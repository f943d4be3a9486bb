// The CSV export: the rows it writes for equal values, gaps, missing values
// and a stop, the window rule, and the files it refuses to write.

#include "kardo/export/engine/export_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "recorder/curve_value.h"
#include "temp_folder.h"
#include "test_blocks.h"

namespace kardo::export_engine {
namespace {

using recorder::ChannelWords;
using recorder::DeviceSeconds;
using recorder::testing::Block;
using recorder::testing::Hex;
using recorder::testing::RecordLine;
using recorder::testing::TempFolder;

// Device header shared by the row tests and the file tests; Source writes it as the first line of
// each source file.
const std::string kHeader = "id=7;typ=TRQ-N;ver=2;name=T1;grp=G;knu1=100";

// A record with one sample of `seconds` seconds (record type 2) whose voltage
// word is `u`: (u + 500) / 10 V.
std::string Record(std::uint32_t start, std::uint32_t seconds, std::uint32_t u) {
  // Each record ends in CR LF, like the header line that Source writes before the records.
  return RecordLine(Block(0x8002, seconds, start, Hex(u, 4) + "00020003" + "8")) + "\r\n";
}

// Runs CountEnabledSlots on the parsed header, as the export does before writing rows; the slot
// table itself is thrown away.
recorder::DeviceHeader RegulatorHeader() {
  recorder::DeviceHeader h;
  h.header_line = kHeader;
  recorder::ParseDeviceHeader(h);
  recorder::CurveTable slots;
  recorder::CountEnabledSlots(slots, h, false);
  return h;
}

// Splits on CR LF and fails the test if any text follows the last CR LF, so every line, the last
// one included, must end in CR LF.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t from = 0;
  for (std::size_t end; (end = text.find("\r\n", from)) != std::string::npos; from = end + 2)
    lines.push_back(text.substr(from, end - from));
  EXPECT_EQ(from, text.size()) << "text does not end with CR LF";
  return lines;
}

// Rows of AddDataRow calls: `values` gives the voltage word per second from t = 0.
std::vector<std::string> Rows(const ExportFormat& format, const std::vector<std::int32_t>& values) {
  std::ostringstream text;
  {
    // The writer lives in an inner scope that ends before the text is read, so whatever it writes
    // on the way out reaches the stream too.
    RowOutput out(text);
    ExportRowWriter writer(format, out);
    recorder::DeviceHeader h = RegulatorHeader();
    for (std::size_t t = 0; t < values.size(); ++t)
      writer.AddDataRow({values[t], 3, 1, 2}, static_cast<DeviceSeconds>(t), h);
    // A kFlushMark row forces out the row that is still held back while equal values repeat.
    writer.AddDataRow({recorder::kFlushMark, 0, 0, 0}, 0, h);
  }
  return Lines(text.str());
}

TEST(ExportRows, OnlyFirstAndLastOfEqualValuesUnlessEquidistant) {
  ExportFormat format;
  format.date_time_format = "s";
  format.equidistant = false;
  // With words 500, 501 and 502 giving 100, 100.1 and 100.2 V, a run of equal seconds keeps only
  // its first and last: 0 and 3 for four equal seconds, and for the second series 0 and 2, then 3
  // and 4, then 5 alone.
  EXPECT_EQ(Rows(format, {500, 500, 500, 500}),
            (std::vector<std::string>{"0\t100\t0.003\t0.1", "3\t100\t0.003\t0.1"}));
  EXPECT_EQ(
      Rows(format, {500, 500, 500, 501, 501, 502}),
      (std::vector<std::string>{"0\t100\t0.003\t0.1", "2\t100\t0.003\t0.1", "3\t100.1\t0.003\t0.1",
                                "4\t100.1\t0.003\t0.1", "5\t100.2\t0.003\t0.1"}));
  format.equidistant = true;
  // In equidistant mode every second is written, equal or not.
  EXPECT_EQ(Rows(format, {500, 500, 500, 500}).size(), 4u);
}

TEST(ExportRows, DecimalCommaWithSemicolonAndEmptyNil) {
  ExportFormat format;
  format.delimiter = ';';
  format.decimal_separator = ',';
  format.nil_text = "";
  format.equidistant = true;
  std::ostringstream text;
  {
    RowOutput out(text);
    ExportRowWriter writer(format, out);
    recorder::DeviceHeader h = RegulatorHeader();
    writer.AddDataRow({501, 1234, recorder::kNoValue, 2}, 0, h);
    writer.AddDataRow({recorder::kNoValue, 1234, 5, 2}, 1, h);
  }
  // Second 0 is shown as 01.01.1990 00:00:00 in the default date format. A missing first word
  // empties every field of its row, while a missing third word empties only its own column.
  EXPECT_EQ(Lines(text.str()), (std::vector<std::string>{"01.01.1990 00:00:00;100,1;1,234;",
                                                         "01.01.1990 00:00:01;;;"}));
}

TEST(ExportRows, AStopStillFlushesThePendingRow) {
  std::ostringstream text;
  std::int64_t asked = 0;
  // Answers false on every call to ask for a stop, and counts the calls in asked.
  const ProgressFn stop = [&](const Progress&) {
    ++asked;
    return false;
  };
  {
    RowOutput out(text);
    // In 200000 seconds the callback is asked only once, and that one answer stops the run.
    RunControl control(stop, 0, 1'000'000);
    ExportFormat format;
    format.date_time_format = "hh:nn:ss";
    ExportRowWriter writer(format, out, &control);
    recorder::DeviceHeader h = RegulatorHeader();
    DeviceSeconds t = 0;
    for (; t < 200'000; ++t)
      writer.Emit({500, 3, 1, 2}, t, h);
    writer.AddDataRow({recorder::kFlushMark, 0, 0, 0}, t, h);
    // Two rows only: the seconds after the stop and the time of the flush mark add none.
    EXPECT_EQ(writer.lines_written(), 2);
  }
  EXPECT_EQ(asked, 1);
  const auto rows = Lines(text.str());
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].substr(0, 9), "00:00:00\t");
  // The stop came with second 65535: the row before it was pending.
  EXPECT_EQ(rows[1].substr(0, 9), "18:12:14\t");
}

class ExportRun : public ::testing::Test {
 protected:
  // Written in binary so that the CR LF line ends reach the file unchanged.
  std::filesystem::path Source(const std::string& records) {
    const auto path = dir_ / "source.kdt";
    std::ofstream(path, std::ios::binary) << kHeader << "\r\n" << records;
    return path;
  }
  // Takes the request by value to set its destination; the CSV is read back in binary so that
  // Lines can check each CR LF.
  std::vector<std::string> Export(ExportRequest request, ExportResult* result = nullptr) {
    request.destination = dir_ / "out.csv";
    recorder::CurveTable slots;
    const ExportResult r = RunExport(request, slots, {}, nullptr);
    if (result) *result = r;
    std::ifstream in(request.destination, std::ios::binary);
    return Lines(std::string(std::istreambuf_iterator<char>(in), {}));
  }
  TempFolder dir_;
};

TEST_F(ExportRun, GapsGiveNilRows) {
  ExportRequest request;
  // Records at 100-104 and 115-119 leave 105-114 empty. Without equidistant mode the gap shows as
  // its first and last second, all NIL, and the second record's word 510 gives 101 V.
  request.source = Source(Record(100, 5, 500) + Record(115, 5, 510));
  request.from = 100;
  request.to = 119;
  request.format.nil_text = "NIL";
  request.format.date_time_format = "nn:ss";
  const auto rows = Export(request);
  EXPECT_EQ(rows, (std::vector<std::string>{"DateTime\tU [V]\tI [A]\tPHI [\xB0]",
                                            "01:40\t100\t0.003\tNIL", "01:44\t100\t0.003\tNIL",
                                            "01:45\tNIL\tNIL\tNIL", "01:54\tNIL\tNIL\tNIL",
                                            "01:55\t101\t0.003\tNIL", "01:59\t101\t0.003\tNIL"}));

  request.format.equidistant = true;
  request.format.with_header = false;
  // Seconds 100 to 119 inclusive are 20 rows; index 5 is second 105 and index 14 is second 114,
  // the ends of the gap.
  const auto every = Export(request);
  ASSERT_EQ(every.size(), 20u);
  EXPECT_EQ(every[5], "01:45\tNIL\tNIL\tNIL");
  EXPECT_EQ(every[14], "01:54\tNIL\tNIL\tNIL");
}

// When to is not after from, the window runs from from to three hours later: 60 + 10800 = 10860.
// Both ends are written, so 10801 data rows plus the header line.
TEST_F(ExportRun, ToAtOrBeforeFromGivesThreeHours) {
  ExportRequest request;
  request.source = Source(Record(0, 4 * 3600, 500));
  request.from = 60;
  request.to = 60;
  request.format.equidistant = true;
  ExportResult result;
  const auto rows = Export(request, &result);
  EXPECT_EQ(result.t2, 60 + 3 * 3600);
  EXPECT_EQ(rows.size(), 1u + 3 * 3600 + 1);  // header, both ends inclusive
  EXPECT_EQ(result.lines_written, 3 * 3600 + 1);
}

TEST_F(ExportRun, RefusesToOverwriteItsSourceAndNamesUnwritableFiles) {
  ExportRequest request;
  request.source = Source(Record(0, 60, 500));
  const std::string before = [&] {
    std::ifstream in(request.source, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }();
  // A path through '.' spells the source file differently; the export must still see it as the
  // same file and leave it unchanged byte for byte.
  request.destination = dir_.path() / "." / "source.kdt";
  recorder::CurveTable slots;
  EXPECT_EQ(RunExport(request, slots, {}, nullptr).status, ExportStatus::kSameFile);
  std::ifstream in(request.source, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), before);

  // A destination in a missing folder fails, and the error text names the path.
  request.destination = dir_ / "missing-folder" / "out.csv";
  const ExportResult r = RunExport(request, slots, {}, nullptr);
  EXPECT_EQ(r.status, ExportStatus::kDestinationError);
  EXPECT_NE(r.error.find("missing-folder"), std::string::npos) << r.error;

  // The destination still points into the missing folder, yet a missing source is what gets
  // reported.
  request.source = dir_ / "none.kdt";
  EXPECT_EQ(RunExport(request, slots, {}, nullptr).status, ExportStatus::kSourceError);
}

}  // namespace
}  // namespace kardo::export_engine
