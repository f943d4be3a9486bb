// Batch programs against the simulated devices: the device selection and
// update run for every device of a connection, one file, the event logbook,
// a list of connections, the clock setting, and names from devices' replies
// that try to leave the data folder.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "collector/batch/device_list.h"
#include "tests/collector/batch/batch_fixture.h"

namespace collector::batch {
namespace {

using namespace Qt::StringLiterals;

class Devices : public testing::BatchTest {
 protected:
  void StartDevices(std::vector<std::string> devices) {
    Start(std::move(devices), [this] { return clock_.NowMs(); });
  }
  // The data file holds the device's header and its whole recorder.
  void ExpectComplete(const QString& file, const std::string& address) {
    std::vector<std::string> expected = DeviceLines(address);
    const std::vector<std::string> lines = Lines(DataPath(file));
    ASSERT_FALSE(lines.empty()) << file.toStdString();
    EXPECT_TRUE(lines[0].find("id=") != std::string::npos) << lines[0];
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()), expected)
        << file.toStdString();
  }
  std::size_t Count(const QString& part) const { return window_.Lines(part).size(); }
};

TEST_F(Devices, UpdateSelectsAndUpdatesEveryDeviceOfTheConnection) {
  StartDevices({"AA:ver=2.5,name=Station 5,grp=North,days=0.1",
                "AB:ver=1.3,name=Feeder 2,grp=North,days=0.1",
                "BA:type=TRQ-NK,ver=1.3,name=Tank 3,grp=South,days=0.1"});
  EXPECT_TRUE(Run(u"FE=0:UPDATE:CONCLOSE"_s));
  ExpectComplete(u"North/AA_Station 5.kdt"_s, "AA");
  ExpectComplete(u"North/AB_Feeder 2.kdt"_s, "AB");
  ExpectComplete(u"South/BA_Tank 3.kdt"_s, "BA");
  EXPECT_EQ(Count(u"Creation performed - BA: (Simulator) --> South/BA_Tank 3.kdt"_s), 1u);
  EXPECT_EQ(ecl_.ServerState(), foundation::kStateNoServer);
  EXPECT_EQ(ecl_.connectionName(), QString());

  // Existing files only: a file kept with the other extension is renamed
  // first; a device without a file is left out.
  ASSERT_TRUE(
      QFile::rename(DataPath(u"North/AB_Feeder 2.kdt"_s), DataPath(u"North/AB_Feeder 2.txt"_s)));
  ASSERT_TRUE(QFile::remove(DataPath(u"South/BA_Tank 3.kdt"_s)));
  EXPECT_TRUE(Run(u"FE=1:UPDATE Simulator"_s));
  EXPECT_EQ(Count(u"  Note: file renamed (North\\AB_Feeder 2.txt --> North\\AB_Feeder 2.kdt)"_s),
            1u);
  EXPECT_EQ(Count(u"Update performed - AB: (Simulator) --> North/AB_Feeder 2.kdt"_s), 1u);
  EXPECT_FALSE(QFileInfo::exists(DataPath(u"South/BA_Tank 3.kdt"_s)));
  const DeviceList& list = runner_.list();
  ASSERT_EQ(list.entries.size(), 3u);
  EXPECT_EQ(list.entries[2].text, u"BA:Tank 3  [South]    --->   South\\BA_Tank 3.kdt"_s);
  EXPECT_FALSE(list.entries[2].selected);
  EXPECT_TRUE(list.entries[1].selected);
}

TEST_F(Devices, UpdateRunsWithLogbooksOnTheHighlightedEntryOnlyAndAborted) {
  StartDevices({"AA:ver=2.5,name=One,grp=G,days=0.1", "AB:ver=2.5,name=Two,grp=G,days=0.1",
                "AC:ver=2.5,name=Three,grp=G,days=0.1"});
  // Existing files only, and there are none: nothing is selected, yet with
  // the logbook option every listed device's logbook is read.
  EXPECT_TRUE(Run(u"FE=1:CONOPEN Simulator"_s));
  ASSERT_EQ(runner_.list().entries.size(), 3u);
  runner_.state().devLogUpdateOnUpdate = true;
  runner_.Command2_Click();
  for (const QString& name : {u"G/AA_One"_s, u"G/AB_Two"_s, u"G/AC_Three"_s}) {
    EXPECT_FALSE(QFileInfo::exists(DataPath(name + u".kdt"_s))) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(DataPath(name + u".log"_s))) << name.toStdString();
  }

  runner_.state().devLogUpdateOnUpdate = false;
  for (DeviceList::Entry& entry : runner_.list().entries)
    entry.selected = true;
  runner_.list().highlighted = 1;
  runner_.state().highlightedOnly = true;
  runner_.Command2_Click();
  EXPECT_FALSE(QFileInfo::exists(DataPath(u"G/AA_One.kdt"_s)));
  EXPECT_TRUE(QFileInfo::exists(DataPath(u"G/AB_Two.kdt"_s)));
  EXPECT_FALSE(runner_.state().highlightedOnly);

  // The update button while the run is busy: the device being read is
  // finished partly, the rest waits for the next run.
  ASSERT_TRUE(QFile::remove(DataPath(u"G/AB_Two.kdt"_s)));
  window_.on_events = [this] {
    if (runner_.state().acquisition.UpdateRunning && !runner_.state().stopUpdateRun)
      runner_.Command2_Click();
  };
  runner_.Command2_Click();
  EXPECT_TRUE(QFileInfo::exists(DataPath(u"G/AA_One.kdt"_s)));
  EXPECT_FALSE(QFileInfo::exists(DataPath(u"G/AB_Two.kdt"_s)));
  EXPECT_EQ(Count(u"Creation performed partly - AA: (Simulator)"_s), 1u);
  EXPECT_FALSE(runner_.state().busy);
}

TEST_F(Devices, OneFileAndTheEventLogbook) {
  StartDevices({"AA:ver=2.5,days=0.1"});
  EXPECT_TRUE(Run(u"UPDATE Simulator,AA,aa.kdt:DLOGUPDATE ,aa,aa.log"_s));
  ExpectComplete(u"aa.kdt"_s, "AA");
  EXPECT_TRUE(Read(DataPath(u"aa.log"_s)).startsWith("----- Logbook of device"));
  EXPECT_FALSE(runner_.state().busy);

  Run(u"UPDATE ,ZZ9,x.kdt:DLOGUPDATE ,AA,:UPDATE Nowhere,AA,x.kdt"_s);
  EXPECT_EQ(Errors(), (QStringList{u"Expected UPDATE [<con>],<id>,<file>"_s,
                                   u"Expected DLOGUPDATE [<con>],<id>,<file>"_s}));
  // The unknown connection is reported by the connection's own message.
  EXPECT_TRUE(window_.messages.back().startsWith(u"(Nowhere) "_s));
  EXPECT_FALSE(QFileInfo::exists(DataPath(u"x.kdt"_s)));
}

TEST_F(Devices, UpdateListTakesTheMatchingConnectionsInOrder) {
  StartDevices({"AA:ver=2.5,days=0.05"});
  QList<commlink::Connection> list;
  for (const QString& name : {u"Sim North"_s, u"Sim South"_s, u"Sim East"_s, u"Modem North"_s}) {
    commlink::Connection c;
    c.address = u"127.0.0.1"_s;
    c.port = sim_.port();
    c.name = name;
    if (name.startsWith(u"Modem"_s)) {
      c.kind = commlink::LinkKind::kSerial;
      c.address = u"/dev/null"_s;
      c.phone = u"0711555"_s;
    }
    list << c;
  }
  ASSERT_EQ(
      commlink::WriteConnectionFile(commlink::ConnectionFilePath(store_.folder()), list, true),
      QString());
  EXPECT_TRUE(Run(u"FE=0:UPDATELIST north|EAST,east,d:CONCLOSE"_s));
  EXPECT_EQ(Count(u"AA: (Sim North) --> "_s), 1u);
  EXPECT_EQ(Count(u"(Sim South)"_s), 0u);
  EXPECT_EQ(Count(u"(Sim East)"_s), 0u);
  EXPECT_EQ(Count(u"(Modem North)"_s), 0u);

  window_.answers = {foundation::Answer::kCancel};
  EXPECT_TRUE(Run(u"UPDATELISTTEST sim,,D:LOGENTRY not after a cancel"_s));
  EXPECT_EQ(window_.titles.back(), u"Collector.Batch UpdateListTest"_s);
  EXPECT_EQ(window_.messages.back(), u"Sim North\r\nSim South\r\nSim East\r\n"_s);
  EXPECT_EQ(Count(u"not after a cancel"_s), 0u);
}

TEST_F(Devices, TheUpdateRunSetsDeviceClocksWithinTheLimit) {
  StartDevices({"AA:ver=2.5,days=0.05"});
  Control("device AA:clock=-20");
  // Let time pass while the clock setting waits for the start of a second.
  window_.on_events = [this] {
    clock_.Advance(50);
    FireTimers();
  };
  EXPECT_TRUE(Run(u"FE=0:T2R=1:TIMEDELTA=10:UPDATE"_s));
  EXPECT_EQ(
      Count(u"***** Device Time Sync NOT performed, target - source delta = -20s (Simulator)"_s),
      1u);
  EXPECT_TRUE(Run(u"TIMEDELTA=0:UPDATE"_s));  // 0 stands for 30 s
  EXPECT_EQ(Count(u"***** Device Time Sync performed (Simulator)"_s), 1u);
  std::int64_t device_s = 0;
  sim_.WithBus([&](devsim::Bus& bus) { device_s = bus.Find("AA")->Now(); });
  EXPECT_LE(std::abs(device_s - clock_.NowMs() / 1000), 1);
}

TEST_F(Devices, NamesFromDeviceRepliesStayInsideTheDataFolder) {
  EXPECT_EQ(EvalFilenameFromID(u"AA:Station 5  [North]"_s), u"North\\AA_Station 5"_s);
  EXPECT_EQ(EvalFilenameFromID(u"AB:x"_s), u"AB_x"_s);
  EXPECT_EQ(EvalFilenameFromID(u"AA:../../etc/cron.d  [..]"_s), u"__\\AA_.._.._etc_cron.d"_s);
  EXPECT_EQ(EvalFilenameFromID(u"AA:\x01\x1b[2Jx\\y  [/root\\.ssh]"_s),
            u"_root_.ssh\\AA___[2Jx_y"_s);
  EXPECT_EQ(EvalFilenameFromID(u"  [..."_s), u"___\\_"_s);

  StartDevices({"AA:ver=2.5,name=../../../escape,grp=/tmp,days=0.05"});
  EXPECT_TRUE(Run(u"FE=0:UPDATE:CONCLOSE"_s));
  ExpectComplete(u"_tmp/AA_.._.._.._escape.kdt"_s, "AA");
  const QString parent = QFileInfo(QDir::cleanPath(settings_.data_path())).absolutePath();
  EXPECT_FALSE(QFileInfo::exists(parent + u"/escape.kdt"_s));
}

}  // namespace
}  // namespace collector::batch
