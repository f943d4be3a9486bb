// Creating and updating data files: the resume search on its own, names and
// the start date, the file test, and whole updates against the simulator
// with both dialects, header policies, damaged files and files that cannot
// be written.

#include "collector/acquisition/data_file.h"

#include <unistd.h>

#include <QThread>

#include "foundation/device_header_query.h"
#include "recorder/device_time.h"
#include "tests/collector/acquisition/acquisition_fixture.h"

namespace collector::acquisition {
namespace {

using namespace Qt::StringLiterals;
using testing::AcquisitionTest;

const recorder::DeviceSeconds kT0 = recorder::ToDeviceSeconds({2024, 3, 4, 12, 0, 0});

std::string Line(int i) {
  return recorder::FormatRecordTimeStamp(kT0 + 600 * i) + ";" + std::string(512, 'A');
}

// A header, then `lines` record lines with CR LF, then `tail` as it is.
std::string File(int lines, const std::string& tail = {}) {
  std::string file = "id=1;typ=TRQ-N\r\n";
  for (int i = 0; i < lines; ++i)
    file += Line(i) + "\r\n";
  return file + tail;
}

ResumePoint Resume(const std::string& file) {
  const std::size_t tail = std::min<std::size_t>(file.size(), kResumeWindowMax + 1);
  return FindResumePoint(std::string_view(file).substr(file.size() - tail),
                         static_cast<std::int64_t>(file.size()));
}

TEST(FindResumePoint, HeaderOnlyFilesStartFromTheStartDate) {
  ResumePoint r = Resume("id=1;typ=TRQ-N");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.offset, 14);
  EXPECT_EQ(r.line_end_first, "\r\n");
  EXPECT_EQ(Resume("id=1;typ=TRQ-N\r").line_end_first, "\n");
  EXPECT_EQ(r.resume_line, "");
  r = Resume(File(0));
  EXPECT_EQ(r.offset, 16);
  EXPECT_EQ(r.line_end_first, "");
  // A creation cut off in its first record: the piece is written over.
  r = Resume(File(0, Line(0).substr(0, 200)));
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.offset, 16);
  EXPECT_EQ(r.resume_line, "");
}

TEST(FindResumePoint, TheLastAcceptedLineIsReadAgain) {
  const std::int64_t third = 16 + 2 * 532;
  for (const std::string& tail : {std::string(),
                                  // a torn last line
                                  Line(3).substr(0, 100),
                                  // the last 600 bytes are part of one long line
                                  std::string(1000, 'x') + "\r\n"}) {
    const ResumePoint r = Resume(File(3, tail));
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.offset, third) << tail.size();
    EXPECT_EQ(r.resume_line, Line(2));
    EXPECT_EQ(r.resume_line_end, third + 532);
    EXPECT_EQ(r.line_end_first, "");
  }
  // A last line that is whole but has no line end is read again, and owes it.
  const ResumePoint unended = Resume(File(3, Line(3)));
  EXPECT_EQ(unended.resume_line, Line(3));
  EXPECT_EQ(unended.resume_line_end_missing, "\r\n");
  EXPECT_EQ(Resume(File(3, Line(3) + "\r")).resume_line_end_missing, "\n");
  // No acceptable line within the largest window.
  std::string junk;
  for (int i = 0; i < 17; ++i)
    junk += std::string(530, 'x') + "\r\n";
  EXPECT_FALSE(Resume(File(3, junk)).found);
  // 14 lines of junk: the largest window still reaches back into the line
  // before the last good one.
  EXPECT_TRUE(Resume(File(3, junk.substr(3 * 532))).found);
}

TEST(StartDateValue, SystemFormatHoursAndRefusals) {
  const foundation::DateFormats formats = foundation::DetectShortDateFormat(u"08.07.99"_s);
  EXPECT_EQ(StartDateValue(u"04.03.24 12h30h05"_s, formats), u"04.03.24 12:30:05"_s);
  EXPECT_EQ(StartDateValue(u"4.3.2024"_s, formats), QString());
  EXPECT_EQ(StartDateValue(u"04.03.2024 08:15"_s, formats), u"04.03.24 08:15:00"_s);
  EXPECT_EQ(StartDateValue(u"2024-03-04"_s, formats), u"04.03.24 00:00:00"_s);
  EXPECT_EQ(StartDateValue(u"04.03.89 00:00:00"_s, formats), u"04.03.89 00:00:00"_s);
  EXPECT_EQ(StartDateValue(u"31.12.1989"_s, formats), QString());
  EXPECT_EQ(StartDateValue(u"garbage"_s, formats), QString());
  EXPECT_EQ(StartDateValue(QString(), formats), QString());
}

class DataFile : public AcquisitionTest {
 protected:
  QString path_ = DataPath(u"aa.kdt"_s);

  // The device's header and recorder as the file should hold them.
  std::vector<std::string> Expected(const std::string& address) {
    std::vector<std::string> lines = DeviceLines(address);
    bool old = false;
    const QString header =
        foundation::ReadDeviceHeader(ecl_, log_, QString::fromStdString(address + ":"), old);
    lines.insert(lines.begin(), header.toStdString());
    return lines;
  }
  void WriteLines(const std::vector<std::string>& lines, const std::string& tail = {}) {
    std::string bytes;
    for (const std::string& line : lines)
      bytes += line + "\r\n";
    Write(path_, QByteArray::fromStdString(bytes + tail));
  }
  bool Update(const QString& file = u"aa.kdt"_s, const QString& address = u"AA"_s) {
    const bool result = UpdateDataFile(ctx_, file, address);
    EXPECT_FALSE(state_.UpdateRunning);
    EXPECT_FALSE(state_.abortRequested);
    return result;
  }
  QStringList DataFolder() const {
    return QDir(settings_.data_path()).entryList(QDir::Files | QDir::Hidden);
  }
};

TEST_F(DataFile, NamesStayInsideTheDataFolder) {
  const QString data = settings_.data_path();
  EXPECT_EQ(DataFilePath(ctx_, u"x.kdt"_s), data + u"x.kdt"_s);
  EXPECT_EQ(DataFilePath(ctx_, u"North\\Mill 5.kdt"_s), data + u"North/Mill 5.kdt"_s);
  EXPECT_EQ(DataFilePath(ctx_, u"..\\..\\etc/./x.kdt"_s), data + u"etc/x.kdt"_s);
  EXPECT_EQ(DataFilePath(ctx_, u"/srv/data/x.kdt"_s), u"/srv/data/x.kdt"_s);
  EXPECT_EQ(DataFileDisplayName(ctx_, data.toUpper() + u"North/x.kdt"_s), u"North/x.kdt"_s);
  EXPECT_EQ(DataFileDisplayName(ctx_, u"/srv/x.kdt"_s), u"/srv/x.kdt"_s);
}

TEST_F(DataFile, TestListsSixFaultsThenStopsAtTheSeventh) {
  std::vector<std::string> lines = {"id=1;typ=TRQ-N", Line(0)};
  QString want;
  for (int i = 1; i <= 8; ++i) {
    lines.push_back(Line(i).substr(0, 40));
    if (i > 6) continue;
    want += (i > 1 ? u"\r\n"_s : QString()) + u"Underlength error in line "_s +
            QString::number(i + 2) + u": "_s + QString::fromStdString(Line(i).substr(0, 30)) +
            u"..."_s;
  }
  WriteLines(lines);
  EXPECT_EQ(TestDataFile(ctx_, path_, 0), want + u"\r\nUnderlength error ..."_s);
}

TEST_F(DataFile, PartialTestTurnsIntoAWholeTestWhenItFindsAFault) {
  std::vector<std::string> lines = {"id=1;typ=TRQ-N"};
  for (int i = 0; i < 300; ++i)
    lines.push_back(Line(i));
  lines[2][100] = 'x';
  WriteLines(lines);
  const std::int64_t last = 16 + 299 * 532 + 1;
  // The fault lies more than 100 lines before the position.
  EXPECT_EQ(TestDataFile(ctx_, path_, last), QString());
  lines[280] = Line(279).substr(0, 50);
  WriteLines(lines);
  const QString report = TestDataFile(ctx_, path_, last);
  EXPECT_TRUE(report.startsWith(u"Character error in line 3: "_s)) << report.toStdString();
  EXPECT_TRUE(report.contains(u"\r\nUnderlength error in line 281: "_s)) << report.toStdString();
}

TEST_F(DataFile, CreateAndUpdateBothDialectsWhileTheRecordersGrow) {
  Start({"AA:ver=2.5,rec=grow,days=0.05,seed=3", "BA:ver=1.3,rec=grow,days=0.05,seed=4"}, {}, 120);
  const std::vector<std::pair<QString, std::string>> devices = {{u"North/aa.kdt"_s, "AA"},
                                                                {u"North/ba.kdt"_s, "BA"}};
  for (const auto& [file, address] : devices)
    EXPECT_TRUE(Update(file, QString::fromStdString(address)));
  EXPECT_TRUE(LogText().contains(u": Creation performed - BA: (Simulator) --> North/ba.kdt\r\n"_s));
  QThread::msleep(1500);  // three minutes of recording
  for (const auto& [file, address] : devices) {
    Control("device " + address + ":rec=fixed");
    EXPECT_TRUE(Update(file, QString::fromStdString(address)));
    // The block that was still open is written again, complete, and
    // nothing is doubled.
    EXPECT_EQ(Lines(DataPath(file)), Expected(address)) << address;
  }
  EXPECT_TRUE(LogText().contains(u": Update performed - AA: (Simulator) --> North/aa.kdt\r\n"_s));
  EXPECT_TRUE(host_.messages.isEmpty()) << host_.messages.join(u'\n').toStdString();

  // Nothing new: the file stays as it is, after two read requests.
  const QByteArray before = Read(DataPath(u"North/aa.kdt"_s));
  requests_.exchanges.clear();
  EXPECT_TRUE(Update(u"North/aa.kdt"_s, u"AA:"_s));
  EXPECT_EQ(Read(DataPath(u"North/aa.kdt"_s)), before);
  EXPECT_EQ(requests_.Count(u"fread"_s), 2u);
  EXPECT_EQ(host_.status.back(), u"Ready"_s);
}

TEST_F(DataFile, HeaderWithoutLineEndTornTailAndAbort) {
  Start({"AA:ver=2.5,days=0.1,seed=7"});
  const std::vector<std::string> expected = Expected("AA");
  Write(path_, QByteArray::fromStdString(expected.front()));
  EXPECT_TRUE(Update());
  EXPECT_EQ(Lines(path_), expected);

  // A file cut back, with a torn line at its end.
  const std::vector<std::string> shorter(expected.begin(), expected.end() - 4);
  WriteLines(shorter, expected[expected.size() - 4].substr(0, 300));
  EXPECT_TRUE(Update());
  EXPECT_EQ(Lines(path_), expected);
  // A last record that is whole but lost its line end (a crash between the
  // two): the lines after it start on a line of their own.
  const std::vector<std::string> before_last(expected.begin(), expected.end() - 5);
  WriteLines(before_last, expected[expected.size() - 5]);
  EXPECT_TRUE(Update());
  EXPECT_EQ(Lines(path_), expected);
  EXPECT_EQ(TestDataFile(ctx_, path_, 0), QString());

  // An abort during the read: the update is partly done, and the next one
  // completes it.
  WriteLines(std::vector<std::string>(expected.begin(), expected.begin() + 3));
  requests_.exchanges.clear();
  requests_.before_send = [&](std::size_t, const QString& request) {
    if (request.contains(u"fread"_s) && requests_.Count(u"fread"_s) == 1)
      state_.abortRequested = true;
  };
  EXPECT_TRUE(Update());
  EXPECT_TRUE(LogText().endsWith(u": Update performed partly - AA: (Simulator) --> aa.kdt\r\n"_s));
  EXPECT_EQ(host_.status.back(), u"Aborted"_s);
  EXPECT_EQ(Lines(path_).size(), 3u + 19u);
  requests_.before_send = nullptr;
  EXPECT_TRUE(Update());
  EXPECT_EQ(Lines(path_), expected);
}

TEST_F(DataFile, HeaderPolicies) {
  Start({"AA:ver=2.5,days=0.4,seed=8"});
  std::vector<std::string> old = Expected("AA");
  ASSERT_GT(old.size(), 150u);
  const std::vector<std::string> expected = old;
  const std::string device_header = old.front();
  old.front() = "id=9;name=Old;typ=TRQ-N";
  old[2][200] = 'x';  // only a whole file test finds this
  old.resize(old.size() - 5);
  const QString path = path_;
  const QString log_old = QString::fromStdString(old.front());
  const QString log_new = QString::fromStdString(device_header);
  const auto header_lines = [&](bool modified) {
    return (modified ? u"  Note: Header modified ("_s : u"  Warning: Header  NOT  modified ("_s) +
           path + u")\r\n"_s;
  };
  log_.switches().unattended = true;

  state_.headerMode = kHeaderCancel;
  WriteLines(old);
  const QByteArray before = Read(path_);
  EXPECT_TRUE(Update());
  EXPECT_EQ(Read(path_), before);
  EXPECT_EQ(host_.status.back(), u"Aborted"_s);
  EXPECT_TRUE(LogText().contains(header_lines(false)));
  EXPECT_TRUE(LogText().contains(u"    Current header: "_s + log_old));
  EXPECT_TRUE(LogText().endsWith(u"    New header: "_s + log_new + u"\r\n"_s));

  std::vector<std::string> kept = expected;
  kept.front() = old.front();
  for (const std::int16_t mode : {kHeaderKeep, kHeaderOverwrite}) {
    state_.headerMode = mode;
    WriteLines(old);
    QFile(log_.path()).remove();
    EXPECT_TRUE(Update());
    std::vector<std::string> want = mode == kHeaderKeep ? kept : expected;
    want[2][200] = 'x';
    EXPECT_EQ(Lines(path_), want) << mode;
    const QString log = LogText();
    EXPECT_TRUE(log.contains(header_lines(mode == kHeaderOverwrite))) << log.toStdString();
    EXPECT_TRUE(log.contains(
        (mode == kHeaderKeep ? u"    Current header: "_s : u"    Old  header: "_s) + log_old));
    // The headers differed, so the whole file was tested.
    EXPECT_TRUE(log.contains(u"File Test aa.kdt: Character error in line 3: "_s))
        << log.toStdString();
  }
  EXPECT_EQ(DataFolder().filter(u".tmp"_s), QStringList());

  // Asked: Yes overwrites, No keeps, Cancel leaves the file alone.
  log_.switches().unattended = false;
  state_.headerMode = kHeaderAsk;
  old[2][200] = expected[2][200];
  for (const foundation::Answer answer :
       {foundation::Answer::kYes, foundation::Answer::kNo, foundation::Answer::kCancel}) {
    WriteLines(old);
    host_.messages.clear();
    host_.answers = {answer};
    EXPECT_TRUE(Update());
    ASSERT_FALSE(host_.messages.isEmpty());
    EXPECT_EQ(host_.messages.front(),
              u"File header does not correspond to actual device data.\r\n\r\nOld Header: \t"_s +
                  log_old + u"\r\nNew Header: \t"_s + log_new +
                  u"\r\n\r\nOverwrite old header ?"_s);
    const std::vector<std::string> lines = Lines(path_);
    if (answer == foundation::Answer::kCancel) {
      EXPECT_EQ(lines, old);
    } else {
      EXPECT_EQ(lines, answer == foundation::Answer::kYes ? expected : kept);
    }
  }
}

TEST_F(DataFile, RefusalsCorruptFilesAndFilesThatCannotBeWritten) {
  Start({"AA:ver=2.5,days=0.1,name=Mill", "BA:ver=2.5,rec=off,name=Dam"});
  EXPECT_TRUE(Update(u"ba.kdt"_s, u"BA"_s));
  EXPECT_EQ(host_.status.back(), u"Error: Device BA:Dam cannot suppy recorder data"_s);
  EXPECT_FALSE(QFile::exists(DataPath(u"ba.kdt"_s)));
  Control("device AA:errors=1");
  EXPECT_FALSE(Update());
  EXPECT_EQ(host_.status.back(), u"Error(AA:): <<device busy>>"_s);

  // A header that cannot be read leaves the new file empty; the next
  // update starts it again.
  Control("device AA:header-changes=1");
  EXPECT_TRUE(Update());
  EXPECT_EQ(Read(path_), QByteArray());
  EXPECT_TRUE(host_.status.back().startsWith(u"<<-Repeated header read error->>"_s));
  Control("device AA:header-changes=0");
  EXPECT_TRUE(Update());
  EXPECT_EQ(Lines(path_), Expected("AA"));

  // Nothing acceptable near the end: reported, and the file stays.
  std::string junk;
  for (int i = 0; i < 17; ++i)
    junk += std::string(530, '?') + "\r\n";
  WriteLines({DeviceHeader("AA")}, junk);
  const QByteArray corrupt = Read(path_);
  host_.titles.clear();
  EXPECT_TRUE(Update());
  EXPECT_EQ(Read(path_), corrupt);
  EXPECT_EQ(host_.status.back(), u"Error: To many corrupt data lines"_s);
  EXPECT_EQ(host_.titles, QStringList{u"Update/creation error"_s});

  // A folder two levels deep is not made, and a file that cannot be written
  // is a failure, reported in the log.
  EXPECT_FALSE(Update(u"a/b/aa.kdt"_s));
  EXPECT_TRUE(LogText().contains(u"  Error Cannot write file: "_s)) << LogText().toStdString();
  if (geteuid() != 0) {
    QFile::remove(path_);
    ASSERT_TRUE(Update());
    WriteLines({DeviceHeader("AA")});
    QFile::setPermissions(path_, QFile::ReadOwner);
    EXPECT_FALSE(Update());
    EXPECT_TRUE(host_.status.back().startsWith(u"Error: Cannot write file: "_s));
  }
}

}  // namespace
}  // namespace collector::acquisition
