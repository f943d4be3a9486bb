// Writing from the resume line on: an unchanged resume line leaves the file
// untouched, a device that no longer holds the resume block cannot make us
// drop it, and a torn piece left behind is cut off.

#include "collector/acquisition/record_appender.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "foundation/paths.h"
#include "recorder/device_time.h"

namespace collector::acquisition {
namespace {

std::string Line(int i, char fill = 'A') {
  return recorder::FormatRecordTimeStamp(recorder::ToDeviceSeconds({2024, 3, 4, 12, 0, 0}) +
                                         600 * i) +
         ";" + std::string(512, fill);
}

class RecordAppenderTest : public ::testing::Test {
 protected:
  // A header and lines 0 and 1, with `tail` after them; writing starts at
  // line 1.
  void Prepare(const std::string& tail = {}) {
    const std::string bytes = "id=1\r\n" + Line(0) + "\r\n" + Line(1) + "\r\n" + tail;
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes.data(), static_cast<qint64>(bytes.size()));
  }
  void WriteFromLineOne(const std::vector<std::string>& group) {
    RecordAppender out(foundation::ToFsPath(path_));
    std::string error;
    ASSERT_TRUE(out.Open(6 + 532, &error)) << error;
    out.KeepResumeLine(Line(1), 6 + 2 * 532, "");
    ASSERT_TRUE(out.WriteGroup(group));
    ASSERT_TRUE(out.Close(&error)) << error;
  }
  std::string Content() {
    QFile f(path_);
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
  }
  static std::string Expect(const std::vector<std::string>& lines) {
    std::string bytes = "id=1\r\n";
    for (const std::string& line : lines)
      bytes += line + "\r\n";
    return bytes;
  }

  QTemporaryDir dir_;
  QString path_ = dir_.path() + QStringLiteral("/x.kdt");
};

TEST_F(RecordAppenderTest, ResumeLineIsRewrittenOnlyWhenItChanged) {
  Prepare();
  const QDateTime before = QFileInfo(path_).lastModified();
  WriteFromLineOne({Line(1)});
  EXPECT_EQ(Content(), Expect({Line(0), Line(1)}));
  EXPECT_EQ(QFileInfo(path_).lastModified(), before);

  // A block that was still open has grown.
  WriteFromLineOne({Line(1, 'B'), Line(2)});
  EXPECT_EQ(Content(), Expect({Line(0), Line(1, 'B'), Line(2)}));
}

TEST_F(RecordAppenderTest, ResumeBlockTheDeviceNoLongerHoldsIsKept) {
  Prepare();
  WriteFromLineOne({Line(5), Line(6)});
  EXPECT_EQ(Content(), Expect({Line(0), Line(1), Line(5), Line(6)}));
}

TEST_F(RecordAppenderTest, TornPieceBehindTheLastLineIsCutOff) {
  Prepare(Line(2).substr(0, 300));
  WriteFromLineOne({Line(1)});
  EXPECT_EQ(Content(), Expect({Line(0), Line(1)}));
  // Whole lines behind the last one written stay.
  Prepare(Line(2) + "\r\n");
  WriteFromLineOne({Line(1)});
  EXPECT_EQ(Content(), Expect({Line(0), Line(1), Line(2)}));
}

}  // namespace
}  // namespace collector::acquisition
