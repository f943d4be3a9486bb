// Reading recorder blocks from the simulator into a file: both request
// dialects with their continuation values, the failure counter with its
// notes, rejected groups, abort, and the recorder check.

#include "collector/acquisition/recorder_read.h"

#include "foundation/paths.h"
#include "tests/collector/acquisition/acquisition_fixture.h"

namespace collector::acquisition {
namespace {

using namespace Qt::StringLiterals;
using testing::AcquisitionTest;

// Each read goes through a RecordAppender into path_, which is reset to a single header line
// first, so every test starts from the same file and FileLines compares device lines only.
class RecorderRead : public AcquisitionTest {
 protected:
  // Reads into a file that holds a header line only.
  ReadEnd ReadInto(const QString& address, bool old, const QString& start = {}) {
    Write(path_, "header\r\n");
    RecordAppender out(foundation::ToFsPath(path_));
    std::string error;
    // "header\r\n" is 6 + 2 = 8 bytes, so writing is opened at the offset right after the header
    // line.
    EXPECT_TRUE(out.Open(8, &error)) << error;
    const ReadEnd end = ReadRecorderBlocks(ctx_, out, address, start, old);
    // Close runs whatever ReadEnd came back, so groups accepted before a failure or an abort are
    // still in the file when the tests read it.
    EXPECT_TRUE(out.Close(&error)) << error;
    return end;
  }
  std::vector<std::string> FileLines() const {
    std::vector<std::string> lines = Lines(path_);
    // Drops the header line that ReadInto wrote.
    lines.erase(lines.begin());
    return lines;
  }

  QString path_ = DataPath(u"read.kdt"_s);
};

TEST_F(RecorderRead, BothDialectsFromTheStartAndFromATimeStamp) {
  Start({"AA:ver=2.5,days=0.2,seed=5", "BA:ver=1.3,type=TRQ-NK,days=0.2,seed=6"});
  EXPECT_EQ(ReadInto(u"AA:"_s, false), ReadEnd::kComplete);
  EXPECT_EQ(FileLines(), DeviceLines("AA"));
  // The first request of the newer dialect asks from position 0; the second is its continuation
  // form, and both are checked byte for byte.
  EXPECT_EQ(requests_.exchanges.front().request, u"AA:,fread.#/~^^^^@ rec 0 10,!+ %6!"_s);
  EXPECT_EQ(requests_.exchanges[1].request, u"AA:,10,du,-1,!=,if,fread.#|/~^^^^ rec . 10,!+ %6!"_s);
  EXPECT_EQ(host_.status.back(), u"Ready"_s);

  const std::vector<std::string> old_lines = DeviceLines("BA");
  ASSERT_GT(old_lines.size(), 25u);
  const QString start = QString::fromStdString(old_lines[12].substr(0, 17));
  requests_.exchanges.clear();
  EXPECT_EQ(ReadInto(u"BA:"_s, true, start), ReadEnd::kComplete);
  EXPECT_EQ(requests_.exchanges.front().request,
            u"BA:,fread#/~^^^^ rec "_s + start + u" 10,!+ %6!"_s);
  EXPECT_EQ(FileLines(), std::vector<std::string>(old_lines.begin() + 12, old_lines.end()));
  // A clean read leaves nothing in the log.
  EXPECT_EQ(LogText(), QString());
}

TEST_F(RecorderRead, SeparatedErrorRepliesAreNotedAndRetried) {
  Start({"AA:ver=2.5,days=0.2"});
  // Two error replies, a good group, two more: the counter starts again
  // after every accepted group.
  requests_.before_send = [&](std::size_t n, const QString&) {
    // n counts requests from 0, so the second and the fifth requests each meet two error replies.
    if (n == 1 || n == 4) Control("device AA:errors=2");
  };
  EXPECT_EQ(ReadInto(u"AA:"_s, false), ReadEnd::kComplete);
  EXPECT_EQ(FileLines(), DeviceLines("AA"));
  // 2 + 2 = 4 notes; neither run reaches three in a row because the counter restarts after every
  // accepted group.
  EXPECT_EQ(LogText().count(u"  Note: <<device busy>> (AA:Simulator)\r\n"_s), 4);
  EXPECT_FALSE(LogText().contains(u"Error"_s));
}

TEST_F(RecorderRead, ThreeErrorRepliesInARowEndTheReadAndKeepEarlierGroups) {
  log_.switches().unattended = true;
  Start({"AA:ver=2.5,days=0.2"});
  requests_.before_send = [&](std::size_t n, const QString&) {
    // The third request meets three error replies in a row. The first two groups of 10 lines each
    // (20 lines) are already written, the first two errors are notes and the third ends the read.
    if (n == 2) Control("device AA:errors=3");
  };
  EXPECT_EQ(ReadInto(u"AA:"_s, false), ReadEnd::kFailed);
  const std::vector<std::string> device = DeviceLines("AA");
  EXPECT_EQ(FileLines(), std::vector<std::string>(device.begin(), device.begin() + 20));
  EXPECT_EQ(LogText().count(u"  Note: <<device busy>>"_s), 2);
  // Unattended, the report adds nothing beside the error line.
  EXPECT_TRUE(LogText().endsWith(u"  Error <<device busy>> (AA:Simulator)\r\n"_s));
  // The status line carries the error text. The message list stays empty because the run is
  // unattended, unlike the interactive case further down.
  EXPECT_EQ(host_.status.back(), u"<<device busy>>"_s);
  EXPECT_TRUE(host_.messages.isEmpty());
}

TEST_F(RecorderRead, GroupsWithAShortLineAreRequestedAgain) {
  Start({"BA:ver=1.3,days=0.2"});
  // One short line is requested again and noted. With short=3 the retries run out on the first
  // group, so nothing follows the header.
  Control("device BA:short=1");
  EXPECT_EQ(ReadInto(u"BA:"_s, true), ReadEnd::kComplete);
  EXPECT_EQ(FileLines(), DeviceLines("BA"));
  EXPECT_TRUE(LogText().contains(u"  Note: corrected underlength error (BA:Simulator)\r\n"_s));

  Control("device BA:short=3");
  EXPECT_EQ(ReadInto(u"BA:"_s, true), ReadEnd::kFailed);
  EXPECT_EQ(FileLines(), std::vector<std::string>());
  EXPECT_TRUE(LogText().endsWith(u"  Error <<-Repeated underlength error->> (BA:Simulator)\r\n"_s));
  // Interactive, the failure is shown in a box as well.
  EXPECT_EQ(host_.messages, QStringList{u"<<-Repeated underlength error->>"_s});
}

TEST_F(RecorderRead, AbortWritesTheCurrentGroupThenStops) {
  Start({"AA:ver=2.5,days=0.2"});
  // The user's abort while the third group is awaited.
  requests_.before_send = [&](std::size_t n, const QString&) {
    // The abort is set just before the third request goes out. That request is still answered and
    // its group written, giving 3 exchanges and 3 × 10 = 30 lines.
    if (n == 2) state_.abortRequested = true;
  };
  EXPECT_EQ(ReadInto(u"AA:"_s, false), ReadEnd::kAborted);
  EXPECT_EQ(requests_.exchanges.size(), 3u);
  EXPECT_EQ(FileLines().size(), 30u);
  EXPECT_EQ(host_.status.back(), u"Aborted"_s);
}

TEST_F(RecorderRead, RecorderCheckAndAnEmptyRecorder) {
  Start({"AA:ver=2.5,rec=empty", "BA:ver=2.5,rec=off,name=Mill"});
  // An empty string from the check means the recorder can deliver. An empty recorder then
  // completes with only the header in the file.
  EXPECT_EQ(CheckRecorderActive(ctx_, u"AA:"_s), QString());
  EXPECT_EQ(ReadInto(u"AA:"_s, false), ReadEnd::kComplete);
  EXPECT_EQ(Read(path_), QByteArray("header\r\n"));
  EXPECT_EQ(host_.status.back(), u"Ready"_s);

  EXPECT_EQ(CheckRecorderActive(ctx_, u"BA:"_s),
            u"Error: Device BA:Mill cannot suppy recorder data"_s);
  Control("device AA:errors=1");
  EXPECT_EQ(CheckRecorderActive(ctx_, u"AA:"_s), u"Error(AA:): <<device busy>>"_s);
  // Each failing check opened one box; the title names the address only for the error reply.
  EXPECT_EQ(host_.titles, (QStringList{u"Error"_s, u"Error (AA:)"_s}));
  // With English off, the same refusal comes back in German.
  settings_.set_language_english(false);
  EXPECT_EQ(CheckRecorderActive(ctx_, u"BA:"_s),
            u"Fehler: Station BA:Mill kann keine Schreiberdaten liefern"_s);
}

}  // namespace
}  // namespace collector::acquisition
