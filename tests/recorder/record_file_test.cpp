/*
 * Checks RecordFile and the functions that read a recorder file. FileInfo and FileInfoCache
 * summarise the records, SeekRecord finds the record where a reader must start for a given time,
 * and DecodeWindow turns records into per-second rows or change points. A file holds a header line
 * followed by fixed-width record lines; each line is a time stamp, ';' and a 512-digit block built
 * by the test_blocks helpers. Opened opens such a file and parses its header, which the summary
 * and the decoding both need. The tests cover torn or malformed lines, files that grow between
 * reads, and offsets past 4 GB.
 */
#include "recorder/record_file.h"

#include <gtest/gtest.h>

#include <random>

#include "test_blocks.h"

namespace recorder {
namespace {

using testing::Block;
using testing::Collect;
using testing::RecordLine;
using testing::TempFile;

const std::string kHeader = "id=7;typ=TRQ-N;ver=2;name=T1;grp=G;knu1=100";

// A record of one sample of `seconds` seconds (type 2, control nibble 8) at `start`.
std::string Record(std::uint32_t start, std::uint32_t seconds = 1, std::uint32_t value = 1) {
  // A line is 17 time-stamp characters, ';' and 512 hex digits, 530 characters in all, or 532 with
  // CR LF. The time stamp is made from the block's own start time, so the two always agree.
  return RecordLine(Block(0x8002, seconds, start,
                          testing::Hex(value, 4) + "00020003"
                                                   "8")) +
         "\r\n";
}

// Opening is expected to succeed. The header line read by the file is parsed so that FileInfo and
// DecodeWindow can use its fields.
struct Opened {
  explicit Opened(const TempFile& f) {
    std::string error;
    EXPECT_TRUE(file.Open(f.path(), &error)) << error;
    header.header_line = file.header_line();
    ParseDeviceHeader(header);
  }
  FileSummary Info() { return FileInfo(file, header, nullptr); }
  RecordFile file;
  DeviceHeader header;
};

TEST(RecordFile, OpenNamesTheFileOnError) {
  std::string error;
  RecordFile f;
  // The error text names the path that was given.
  EXPECT_FALSE(f.Open("/nonexistent/dir/x.kdt", &error));
  EXPECT_NE(error.find("/nonexistent/dir/x.kdt"), std::string::npos);
  const TempFile empty("");
  // An empty file fails as well, with "empty" in the error text.
  EXPECT_FALSE(f.Open(empty.path(), &error));
  EXPECT_NE(error.find("empty"), std::string::npos);
}

TEST(FileInfo, HeaderOnlyFiles) {
  // The header line reads the same whether it ends in CR LF, in LF or in nothing, and it is
  // returned without its ending.
  for (const std::string& content : {kHeader + "\r\n", kHeader, kHeader + "\n"}) {
    const TempFile f(content);
    Opened o(f);
    EXPECT_EQ(o.file.header_line(), kHeader);
    const FileSummary s = o.Info();
    EXPECT_EQ(s.record_count, 0);
    EXPECT_FALSE(s.first_time);
    EXPECT_FALSE(s.last_time);
    EXPECT_FALSE(s.end_time);
  }
}

TEST(FileInfo, OneAndManyRecords) {
  const TempFile one(kHeader + "\r\n" + Record(5000, 60));
  const FileSummary s1 = Opened(one).Info();
  EXPECT_EQ(s1.record_count, 1);
  EXPECT_EQ(s1.first_time, 5000);
  EXPECT_EQ(s1.last_time, 5000);
  // The end time adds the single 60 s sample to the record's start: 5000 + 60 = 5060.
  EXPECT_EQ(s1.end_time, 5060);

  std::string content = kHeader + "\r\n";
  for (std::uint32_t i = 0; i < 100; ++i)
    content += Record(1000 + i * 10, 10);
  const TempFile many(content);
  const FileSummary s = Opened(many).Info();
  EXPECT_EQ(s.record_count, 100);
  EXPECT_EQ(s.first_time, 1000);
  // The last record starts at 1000 + 99 × 10 = 1990 and ends at 2000.
  EXPECT_EQ(s.last_time, 1990);
  EXPECT_EQ(s.end_time, 2000);
}

TEST(FileInfo, TornLastLineOfAGrowingFileIsLeftOut) {
  std::string content = kHeader + "\r\n";
  for (std::uint32_t i = 0; i < 10; ++i)
    content += Record(1000 + i, 1);
  const TempFile f(content);
  Opened o(f);
  // The cache is used because the same open file is read again after each rewrite.
  FileInfoCache cache;
  EXPECT_EQ(cache.Get(o.file, o.header, nullptr).record_count, 10);
  // The new record is cut after 1 character, after 17 (the time stamp only), after 20, and after
  // 531 (everything but the LF).
  for (const std::size_t torn :
       {std::size_t{1}, std::size_t{17}, std::size_t{20}, std::size_t{531}}) {
    f.Write(content + Record(2000, 1).substr(0, torn));
    const FileSummary& s = cache.Get(o.file, o.header, nullptr);
    EXPECT_EQ(s.record_count, 10) << torn;
    // The torn line adds neither a record nor a time.
    EXPECT_EQ(s.last_time, 1009) << torn;
    EXPECT_EQ(s.end_time, 1010) << torn;
  }
  f.Write(Record(2000, 5), true);  // ...and then the file grows by complete records
  f.Write(content + Record(2000, 5));
  const FileSummary& grown = cache.Get(o.file, o.header, nullptr);
  // Once the record is complete it counts: 11 records, ending at 2000 + 5.
  EXPECT_EQ(grown.record_count, 11);
  EXPECT_EQ(grown.end_time, 2005);
}

TEST(FileInfo, LastLineWithWrongBlockLengthGivesNoEndTime) {
  // With -1 and +1 the last line has 529 or 531 characters instead of 530.
  for (const int delta : {-1, 1}) {
    std::string last = Record(3000, 7);
    last.erase(last.size() - 2);  // without CR LF
    if (delta < 0) {
      last.pop_back();
    } else {
      last += "0";
    }
    const TempFile f(kHeader + "\r\n" + Record(1000) + last + "\r\n");
    const FileSummary s = Opened(f).Info();
    // The time stamp alone still gives last_time, but end_time needs a line of the right length.
    EXPECT_EQ(s.last_time, 3000);
    EXPECT_FALSE(s.end_time) << "line of " << last.size() << " characters";
  }
}

// The record a reader must start with for time t: the last at or before t,
// or the first when all lie after t.
std::int64_t ReferenceSeek(const std::vector<std::pair<std::int64_t, DeviceSeconds>>& records,
                           DeviceSeconds t) {
  // Starting from the first record covers probes that lie before every record.
  std::int64_t best = records.front().first;
  for (const auto& [offset, time] : records) {
    if (time <= t) best = offset;
  }
  return best;
}

class SeekRecordTest : public ::testing::TestWithParam<bool> {};

TEST_P(SeekRecordTest, FindsTheCoveringRecord) {
  // With true, bad lines are mixed in among the good records.
  const bool with_bad_lines = GetParam();
  // A fixed seed makes every run produce the same file and probes.
  std::mt19937 rng(42);
  std::string content = kHeader + "\r\n";
  std::vector<std::pair<std::int64_t, DeviceSeconds>> records;
  DeviceSeconds t = 100000;
  for (int i = 0; i < 3000; ++i) {
    // Roughly one record in 97 is preceded by a bad line.
    if (with_bad_lines && rng() % 97 == 0) {
      // Lines that are not proper record lines and shift the alignment: torn
      // record lines of 529 and 531 characters (their time stamps are in
      // order, so they count as records), non-hex text, an empty line.
      const auto before = static_cast<std::uint32_t>(t - 30);
      switch (rng() % 4) {
        case 0:
          records.emplace_back(static_cast<std::int64_t>(content.size()), before);
          content += Record(before).substr(0, 529) + "\r\n";
          break;
        case 1:
          records.emplace_back(static_cast<std::int64_t>(content.size()), before);
          // 530 characters plus one more make a line that is one character too long.
          content += Record(before).substr(0, 530) + "0\r\n";
          break;
        case 2:
          content += "garbage line\r\n";
          break;
        default:
          content += "\r\n";
          break;
      }
    }
    // Each offset is taken before its line is appended, so it points at the line's start.
    records.emplace_back(static_cast<std::int64_t>(content.size()), t);
    content += Record(static_cast<std::uint32_t>(t), 60);
    // Steps are 60 s, or in one case out of three 60 to 100059 s, which leaves gaps without
    // records.
    t += rng() % 3 == 0 ? 60 + rng() % 100000 : 60;  // some gaps
  }
  const TempFile f(content);
  Opened o(f);
  // Probes before the first record, at it and next to it, at the time just after the last record,
  // and far beyond.
  std::vector<DeviceSeconds> probes = {0, 99999, 100000, 100001, t, t + 1000000};
  for (int i = 0; i < 2000; ++i) {
    // To these come each chosen record's time and the seconds on either side of it.
    probes.push_back(records[rng() % records.size()].second +
                     static_cast<DeviceSeconds>(rng() % 3) - 1);
  }
  for (const DeviceSeconds probe : probes) {
    const std::int64_t offset = SeekRecord(o.file, probe);
    ASSERT_EQ(offset, ReferenceSeek(records, probe)) << "t = " << probe;
    EXPECT_EQ(o.file.Tell(), offset);  // positioned at that record
  }
}

INSTANTIATE_TEST_SUITE_P(Files, SeekRecordTest, ::testing::Values(false, true));

TEST(SeekRecord, EmptyAndTinyFiles) {
  const TempFile header_only(kHeader + "\r\n");
  Opened h(header_only);
  // With no records, the result is the file's size, that is, its end.
  EXPECT_EQ(SeekRecord(h.file, 5), h.file.Size());
  const TempFile one(kHeader + "\r\n" + Record(50));
  Opened o(one);
  // A single record is the answer both before and after its time.
  EXPECT_EQ(SeekRecord(o.file, 0), o.file.first_record_offset());
  EXPECT_EQ(SeekRecord(o.file, 1000), o.file.first_record_offset());
}

TEST(DecodeWindow, ContiguousRecordsAndGaps) {
  // Records of 10 s every 10 s, then a gap of 100 s.
  std::string content = kHeader + "\r\n";
  for (std::uint32_t i = 0; i < 20; ++i)
    content += Record(1000 + i * 10, 10, i);
  content += Record(1300, 10, 99);
  const TempFile f(content);
  Opened o(f);
  Collect rows(true);
  // The window 1015 to 1309 is inclusive, so equidistant output gives 295 rows.
  const WindowResult r = DecodeWindow(o.file, 1015, 1309, rows, o.header, nullptr);
  ASSERT_EQ(rows.out.size(), 1309u - 1015u + 1u);
  for (std::size_t i = 0; i < rows.out.size(); ++i) {
    const DeviceSeconds t = 1015 + static_cast<DeviceSeconds>(i);
    ASSERT_EQ(rows.out[i].t, t);
    // Record i holds value i from 1000 + 10i to 1009 + 10i; the seconds 1200 to 1299 fall in the
    // gap and carry kNoValue.
    const std::int32_t expected = t < 1200   ? static_cast<std::int32_t>((t - 1000) / 10)
                                  : t < 1300 ? kNoValue
                                             : 99;
    EXPECT_EQ(rows.out[i].words.ch1, expected) << t;
  }
  // The records from 1010 to 1190 make 19, and the record at 1300 is the 20th.
  EXPECT_EQ(r.records_decoded, 20);  // from the one covering 1015 to the one at 1300
  // tn is the end of the last decoded record: 1300 + 10.
  EXPECT_EQ(r.tn, 1310);

  // Without equidistant output, only the first and last second of each run of equal values comes
  // out, and the gap counts as a run.
  Collect points(false);
  DecodeWindow(o.file, 1190, 1400, points, o.header, nullptr);
  std::vector<DeviceSeconds> times;
  for (const auto& e : points.out)
    times.push_back(e.t);
  EXPECT_EQ(times, (std::vector<DeviceSeconds>{1190, 1199, 1200, 1299, 1300, 1309}));
}

TEST(RecordFile, BeyondFourGigabytes) {
  // A sparse file whose last records lie past the 4 GB mark.
  const TempFile f(kHeader + "\r\n" + Record(1000));
  std::int64_t tail = 0;
  {
    // The file is opened for update so that the header and the first record stay. Seeking far past
    // the end leaves a hole that reads as zero bytes.
    std::fstream out(f.path(), std::ios::in | std::ios::out | std::ios::binary);
    Opened probe(f);
    // About 5 GiB on, rounded down to a whole number of record lines after the first record, so
    // the new lines stay aligned.
    tail = probe.file.first_record_offset() + kRecordLineBytes * ((5LL << 30) / kRecordLineBytes);
    // The CR LF written at tail - 2 ends the zero-filled line, so the first new record starts
    // exactly at tail.
    out.seekp(tail - 2);
    out << "\r\n" << Record(9000) << Record(9010, 10, 5);
    // A failed write, for example for lack of space, skips the test instead of failing it.
    if (!out) GTEST_SKIP() << "no room for a sparse file";
  }
  Opened o(f);
  const FileSummary s = o.Info();
  EXPECT_EQ(s.last_time, 9010);
  EXPECT_EQ(s.end_time, 9020);
  EXPECT_EQ(s.last_record_offset, tail + kRecordLineBytes);
  // Every line slot counts as a record, the zero-filled ones included.
  EXPECT_EQ(s.record_count,
            (tail + kRecordLineBytes - o.file.first_record_offset()) / kRecordLineBytes + 1);
  // 9015 falls in the record at 9010, which covers 9010 to 9019.
  EXPECT_EQ(SeekRecord(o.file, 9015), tail + kRecordLineBytes);
  Collect rows(true);
  DecodeWindow(o.file, 9012, 9013, rows, o.header, nullptr);
  // Rows for 9012 and 9013 both come from the record at 9010, whose value is 5.
  ASSERT_EQ(rows.out.size(), 2u);
  EXPECT_EQ(rows.out[0].words.ch1, 5);
}

}  // namespace
}  // namespace recorder
