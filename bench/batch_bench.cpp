// Benchmark of Collector's batch programs, run as the collector program
// itself (headless, a process of its own) against the device simulator on
// one loopback link:
//
//   - a batch program that updates 50 devices, each with one day of 1 s data
//     new (target: under 30 s, resident memory under 100 MB), against a
//     plain framed client that only reads the same recorders;
//   - an UPDATELIST run over several connections in which no device has
//     anything new (target: under 50 ms per device), against the same
//     updates made directly through the acquisition functions in this
//     process.
//
//   batch_bench [--devices N] [--days D] [--connections C]
//
// Figures are printed; nothing is asserted.

#include <sys/resource.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "collector/acquisition/data_file.h"
#include "collector/batch/device_list.h"
#include "commlink/connection_file.h"
#include "devsim/server/server_thread.h"
#include "foundation/settings_store.h"
#include "recorder_reader.h"
#include "test_client.h"

namespace {

using namespace Qt::StringLiterals;

double Seconds(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

// Peak resident memory of the largest child process waited for, in MB.
double ChildPeakMb() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

struct Device {
  std::string address;
  bool old = false;
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int device_count = 50;
  double days = 1;
  int connections = 5;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--devices") device_count = std::stoi(argv[i + 1]);
    if (arg == "--days") days = std::stod(argv[i + 1]);
    if (arg == "--connections") connections = std::stoi(argv[i + 1]);
  }
  device_count = std::clamp(device_count, 1, 260);

  // Both kinds and both dialects: new and old regulators, new analog devices.
  std::vector<Device> devices;
  devsim::server::ServerOptions options;
  for (int i = 0; i < device_count; ++i) {
    const std::string address =
        std::string(1, static_cast<char>('A' + i / 10)) + static_cast<char>('0' + i % 10);
    const char* kind = i % 3 == 0 ? "ver=2.5" : i % 3 == 1 ? "ver=1.3" : "type=TRQ-NK,ver=2.5";
    options.devices.push_back(address + ":" + kind + ",grp=Bench,name=Station " +
                              std::to_string(i) + ",seed=" + std::to_string(i + 1) +
                              ",days=" + std::to_string(days));
    devices.push_back({address, i % 3 == 1});
  }
  devsim::server::ServerThread sim;
  std::string error;
  if (!sim.Start(options, &error)) {
    std::fprintf(stderr, "batch_bench: %s\n", error.c_str());
    return 1;
  }

  QTemporaryDir dir;
  const QString config = dir.path() + u"/config"_s;
  const QString runtime = dir.path() + u"/runtime"_s;
  const QString data = dir.path() + u"/data/"_s;
  QDir().mkpath(config);
  QDir().mkpath(runtime);
  QDir().mkpath(data);
  QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  QList<commlink::Connection> list;
  for (int i = 0; i <= connections; ++i) {
    commlink::Connection c;
    c.address = u"127.0.0.1"_s;
    c.port = sim.port();
    c.name = i == 0 ? u"Simulator"_s : u"Sim "_s + QString::number(i);
    list << c;
  }
  commlink::WriteConnectionFile(commlink::ConnectionFilePath(config), list, true);
  foundation::SettingsStore store(config);
  store.Write(u"Kardo"_s, u"INTERNAL"_s, u"DataPath"_s, data);
  store.Write(u"TKServer"_s, u"Misc"_s, u"language"_s, u"eng"_s);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(u"MEVANA_CONFIG_DIR"_s, config);
  env.insert(u"XDG_RUNTIME_DIR"_s, runtime);
  env.remove(u"DISPLAY"_s);

  const auto run_collector = [&](const QString& program, QString& out) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(COLLECTOR_PROGRAM), {program});
    QElapsedTimer clock;
    clock.start();
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
      std::fprintf(stderr, "batch_bench: collector failed:\n%s\n", p.readAll().constData());
      return -1.0;
    }
    out = QString::fromLocal8Bit(p.readAllStandardOutput());
    return Seconds(clock);
  };

  // Reference: the recorders read by a plain framed client.
  devsim::server::testing::TcpTransport client(sim.port());
  const devsim::testing::SendFn plain = [&](const std::string& request) {
    return devsim::server::testing::Ask(client, request, 60000).text;
  };
  for (const Device& d : devices)  // the simulator builds each recorder once
    devsim::testing::ReadRecorder(plain, d.address + ":", d.old);
  QElapsedTimer clock;
  clock.start();
  std::size_t blocks = 0;
  for (const Device& d : devices)
    blocks += devsim::testing::ReadRecorder(plain, d.address + ":", d.old).size();
  const double reference_s = Seconds(clock);

  QString out;
  const double update_s = run_collector(u":FE=0:UPDATE Simulator:CONCLOSE:END UNLOADED"_s, out);
  if (update_s < 0) return 1;
  std::printf(
      "batch UPDATE of %d devices with %.1f days of 1 s data each (%zu blocks, new files): "
      "%.2f s (target < 30 s), peak resident memory %.1f MB (target < 100 MB); plain read of the "
      "same recorders %.2f s, ratio %.2f\n",
      device_count, days, blocks, update_s, ChildPeakMb(), reference_s, update_s / reference_s);
  const qsizetype created = out.count(u"Creation performed"_s);
  if (created != device_count) {
    std::fprintf(stderr, "batch_bench: %lld of %d files created\n%s",
                 static_cast<long long>(created), device_count, qPrintable(out));
    return 1;
  }

  // Nothing new, through the program over every connection but the first.
  const double list_s =
      run_collector(u":FE=1:UPDATELIST Sim,Simulator:CONCLOSE:END UNLOADED"_s, out);
  if (list_s < 0) return 1;
  const double updates = static_cast<double>(connections) * device_count;

  // Reference: the same updates made directly.
  foundation::AppSettings settings(store, u"batch_bench"_s, dir.path() + u'/');
  settings.InitSettings([](const QString&, const QString&) {});
  foundation::LogFile log(settings);
  log.switches().unattended = true;
  foundation::ECL_Modul ecl(settings, log);
  collector::acquisition::AcquisitionState state;
  collector::acquisition::AcquisitionContext ctx{settings, log, ecl, state};
  clock.restart();
  for (int c = 1; c <= connections; ++c) {
    ecl.ConnectTo(list[c].name);
    for (int i = 0; i < device_count; ++i) {
      const QString line = QString::fromStdString(devices[static_cast<std::size_t>(i)].address) +
                           u":Station "_s + QString::number(i) + u"  [Bench]"_s;
      collector::acquisition::UpdateDataFile(
          ctx, collector::batch::EvalFilenameFromID(line) + u".kdt"_s,
          QString::fromStdString(devices[static_cast<std::size_t>(i)].address));
    }
  }
  const double direct_s = Seconds(clock);
  ecl.CloseServer();
  std::printf(
      "UPDATELIST over %d connections with nothing new: %.2f ms per device (%.0f updates, %.2f s "
      "with the program's start; target < 50 ms); the same updates made directly %.2f ms, "
      "ratio %.2f\n",
      connections, list_s / updates * 1000, updates, list_s, direct_s / updates * 1000,
      list_s / direct_s);
  sim.Stop();
  return 0;
}
