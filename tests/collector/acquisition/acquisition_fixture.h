#pragma once
// The acquisition functions as Collector runs them, against the device
// simulator on a free loopback port: settings, log and data folder in a
// temporary folder, the real communication component with a tap on every
// request, and a host that records the status panel and answers boxes from
// a script.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "collector/acquisition/acquisition.h"
#include "devsim/server/server_thread.h"
#include "tests/collector/acquisition/recording_server.h"
#include "tests/commlink/simulator_connection.h"
#include "tests/foundation/scripted_host.h"

// Readable QStrings in test failures.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace collector::acquisition::testing {

using namespace Qt::StringLiterals;

class StatusHost : public foundation::testing::ScriptedHost {
 public:
  void ShowStatus(int panel, const QString& text) override {
    if (panel == 1) status << text;
  }
  QStringList status;
};

class AcquisitionTest : public ::testing::Test {
 protected:
  AcquisitionTest() {
    settings_.set_host(&host_);
    settings_.InitSettings([](const QString&, const QString&) {});
    settings_.set_language_english(true);
  }

  // Starts the simulator with `devices` and opens the connection "Simulator".
  void Start(std::vector<std::string> devices, devsim::ClockMs clock = {}, double speed = 1) {
    devsim::server::ServerOptions options;
    options.devices = std::move(devices);
    options.clock = std::move(clock);
    options.speed = speed;
    std::string error;
    ASSERT_TRUE(sim_.Start(options, &error)) << error;
    ASSERT_EQ(commlink::testing::WriteSimulatorConnection(store_.folder(), sim_.port()), QString());
    ecl_.set_server_factory([this] {
      return std::make_unique<RecordingServer>(std::make_unique<commlink::Server>(store_.folder()),
                                               requests_);
    });
    ecl_.set_connectionName(u"Simulator"_s);
    ASSERT_TRUE(ecl_.OpenServer(true)) << ecl_.last_open_error().description.toStdString();
  }

  void Control(const std::string& command) { ASSERT_EQ(sim_.Control(command), "OK") << command; }

  // The device's recorder as record lines.
  std::vector<std::string> DeviceLines(const std::string& address) {
    std::vector<std::string> lines;
    sim_.WithBus([&](devsim::Bus& bus) { lines = bus.Find(address)->RecordLines(); });
    return lines;
  }
  std::string DeviceHeader(const std::string& address) {
    std::string header;
    sim_.WithBus([&](devsim::Bus& bus) { header = bus.Find(address)->HeaderLine(); });
    return header;
  }

  QString DataPath(const QString& name) const { return settings_.data_path() + name; }

  static QByteArray Read(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  static void Write(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
  }
  // The lines of a file without their line ends.
  static std::vector<std::string> Lines(const QString& path) {
    std::vector<std::string> lines;
    for (const QByteArray& line : Read(path).split('\n')) {
      if (!line.isEmpty())
        lines.push_back(line.endsWith('\r') ? line.chopped(1).toStdString() : line.toStdString());
    }
    return lines;
  }
  QString LogText() const { return QString::fromLatin1(Read(log_.path())); }

  devsim::server::ServerThread sim_;
  QTemporaryDir dir_;
  foundation::SettingsStore store_{dir_.path() + u"/config"_s};
  StatusHost host_;
  foundation::AppSettings settings_{store_, u"Collector"_s, dir_.path() + u'/'};
  foundation::LogFile log_{settings_};
  foundation::ECL_Modul ecl_{settings_, log_};
  RequestLog requests_;
  AcquisitionState state_;
  AcquisitionContext ctx_{settings_, log_, ecl_, state_};
};

}  // namespace collector::acquisition::testing
