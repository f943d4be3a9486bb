// Copying device event logbooks: a new file, nothing new (one quick
// request), new entries, a gap, duplicates, the "#NO" block, devices without
// a logbook and error replies.

#include "collector/acquisition/device_log.h"

#include "recorder/device_time.h"
#include "tests/collector/acquisition/acquisition_fixture.h"

namespace collector::acquisition {
namespace {

using namespace Qt::StringLiterals;

const std::int64_t kPcMs = recorder::ToDeviceSeconds({2024, 3, 4, 12, 0, 0}) * 1000;

class DeviceLog : public testing::AcquisitionTest {
 protected:
  void SetUp() override {
    Start({"AA:ver=2.11,name=Mill,logbook=45,days=0.01",
           "BA:ver=2.5,logfmt=ms,logbook=3,logcap=8,days=0.01", "CA:ver=2.10,days=0.01",
           "DA:type=TRQ-NK,ver=2.5,days=0.01"},
          [] { return kPcMs; });
  }
  // The device's logbook as the file shows it, oldest first.
  std::vector<std::string> Entries(const std::string& address, bool ms = false) {
    std::vector<std::string> out;
    sim_.WithBus([&](devsim::Bus& bus) {
      for (const devsim::LogEntry& e : bus.Find(address)->logbook()) {
        const recorder::CivilTime c = recorder::ToCivil(e.time);
        char text[64];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day,
                      c.hour, c.minute, c.second);
        std::string line = text;
        if (ms) line += "." + std::to_string(1000 + e.ms).substr(1);
        out.push_back(line + " : " + e.text);
      }
    });
    return out;
  }
  bool ReadLog(const QString& address, bool quiet = true) {
    return ReadDeviceLog(ctx_, address.left(1) + u".log"_s, address, quiet);
  }
  std::vector<std::string> File(const QString& address) {
    return Lines(DataPath(address.left(1) + u".log"_s));
  }
};

TEST_F(DeviceLog, NewFileThenOnlyWhatIsNew) {
  EXPECT_TRUE(ReadLog(u"AA"_s));
  std::vector<std::string> want = {
      "----- Logbook of device AA:Mill",
      "----- To prevent updating write at the beginning of last line: #NO"};
  for (const std::string& e : Entries("AA"))
    want.push_back(e);
  EXPECT_EQ(File(u"AA"_s), want);
  EXPECT_EQ(requests_.Count(u"..20 ."_s), 4u);  // 20, 20, 5, then nothing

  // The newest entry is the file's last line: the quick request only.
  requests_.exchanges.clear();
  EXPECT_TRUE(ReadLog(u"AA:"_s));
  EXPECT_EQ(requests_.Count(u"EVENTLOG"_s), 1u);
  EXPECT_EQ(File(u"AA"_s), want);

  // New entries, one of them twice in the same second: appended once each.
  Control("device AA:log-text=Relay test");
  Control("device AA:log-text=Relay test");
  Control("device AA:log-text=Remote control on");
  EXPECT_TRUE(ReadLog(u"AA"_s));
  const std::vector<std::string> entries = Entries("AA");
  want.push_back(entries[entries.size() - 3]);
  want.push_back(entries.back());
  EXPECT_EQ(File(u"AA"_s), want);

  // Blocked by the user.
  const QByteArray blocked = Read(DataPath(u"A.log"_s)) + "#no more updates\r\n\r\n";
  Write(DataPath(u"A.log"_s), blocked);
  Control("device AA:log-add=2");
  requests_.exchanges.clear();
  EXPECT_FALSE(ReadLog(u"AA"_s));
  EXPECT_TRUE(requests_.exchanges.empty());
  EXPECT_EQ(Read(DataPath(u"A.log"_s)), blocked);
}

TEST_F(DeviceLog, EntriesTheDeviceForgotLeaveAGapLine) {
  EXPECT_TRUE(ReadLog(u"BA"_s));
  const std::vector<std::string> first = File(u"BA"_s);
  ASSERT_EQ(first.size(), 2u + 3u);
  EXPECT_EQ(std::vector<std::string>(first.begin() + 2, first.end()), Entries("BA", true));

  Control("device BA:log-add=10");  // the logbook keeps the last 8
  EXPECT_TRUE(ReadLog(u"BA"_s));
  std::vector<std::string> want = first;
  want.push_back("----- Possible data gap -----");
  for (const std::string& e : Entries("BA", true))
    want.push_back(e);
  EXPECT_EQ(File(u"BA"_s), want);
}

TEST_F(DeviceLog, DevicesWithoutALogbookAndErrors) {
  EXPECT_FALSE(ReadLog(u"CA"_s));  // firmware before 2.11
  EXPECT_FALSE(ReadLog(u"DA"_s));  // no logbook in this family
  EXPECT_FALSE(QFile::exists(DataPath(u"C.log"_s)));
  EXPECT_FALSE(QFile::exists(DataPath(u"D.log"_s)));
  EXPECT_TRUE(host_.messages.isEmpty());

  requests_.before_send = [&](std::size_t, const QString& request) {
    if (request.contains(u"..20 ."_s)) Control("device AA:errors=1");
  };
  EXPECT_FALSE(ReadLog(u"AA"_s, false));
  EXPECT_EQ(host_.messages, QStringList{u"<<device busy>>"_s});
  EXPECT_EQ(host_.titles, QStringList{u"ReadDeviceLog Error"_s});
  EXPECT_FALSE(QFile::exists(DataPath(u"A.log"_s)));
}

}  // namespace
}  // namespace collector::acquisition
