// Benchmark of Collector's data file updates against the device simulator
// on loopback TCP, through the command channel and the communication
// component as Collector uses them, writing real files (each group flushed
// and synced).
//
//   - a new file from a device with one day of 1 s data, for both dialects
//     (target: under 0.5 s), against a plain framed client that only reads
//     the same blocks;
//   - an update with nothing new (target: under 50 ms per device), against
//     the same requests sent by the plain client;
//   - an update of the last 10 blocks over a line throttled to 9600 baud,
//     against the line-rate limit of every request and reply frame of the
//     update, 10 bits per byte (target: within 10%).
//
//   acquisition_bench [--days N]
//
// Figures are printed; nothing is asserted.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "collector/acquisition/data_file.h"
#include "commlink/frame/frame.h"
#include "foundation/settings_store.h"
#include "link_bench_support.h"
#include "recorder_reader.h"
#include "simulator_connections.h"
#include "test_client.h"
#include "tests/collector/acquisition/recording_server.h"

namespace {

using namespace Qt::StringLiterals;
using collector::acquisition::testing::RequestLog;

constexpr int kNothingNewRounds = 20;
constexpr int kThrottledBlocks = 10;

double Seconds(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

std::string Latin(const QString& text) {
  return text.toLatin1().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::LinkBenchArgs args;
  args.days = 1;
  devsim::server::ServerThread sim;
  if (!bench::StartLinkBench(argc, argv, "acquisition_bench", args, sim)) return 1;

  // Collector's services with a connection list of their own: the simulator
  // as a fast link and as a 9600 baud line.
  QTemporaryDir dir;
  const QString config = dir.path() + u"/config"_s;
  bench::WriteSimulatorConnections(config, sim.port());
  foundation::SettingsStore store(config);
  foundation::AppSettings settings(store, u"acquisition_bench"_s, dir.path() + u'/');
  settings.InitSettings([](const QString&, const QString&) {});
  foundation::LogFile log(settings);
  log.switches().unattended = true;
  foundation::ECL_Modul ecl(settings, log);
  RequestLog requests;
  ecl.set_server_factory([&] {
    return std::make_unique<collector::acquisition::testing::RecordingServer>(
        std::make_unique<commlink::Server>(config), requests);
  });
  ecl.set_connectionName(QString::fromLatin1(bench::kFastConnection));
  if (!ecl.OpenServer(true)) {
    std::fprintf(stderr, "acquisition_bench: %s\n", qPrintable(ecl.last_open_error().description));
    return 1;
  }
  collector::acquisition::AcquisitionState state;
  collector::acquisition::AcquisitionContext ctx{settings, log, ecl, state};

  devsim::server::testing::TcpTransport client(sim.port());
  const devsim::testing::SendFn plain = [&](const std::string& request) {
    return devsim::server::testing::Ask(client, request, 60000).text;
  };

  for (const auto& [address, old] : {std::pair{"AA", false}, std::pair{"BA", true}}) {
    const QString file = QString::fromLatin1(address) + u".kdt"_s;
    devsim::testing::ReadRecorder(plain, std::string(address) + ":", old);  // built once
    QElapsedTimer clock;
    clock.start();
    const std::size_t blocks =
        devsim::testing::ReadRecorder(plain, std::string(address) + ":", old).size();
    const double reference_s = Seconds(clock);
    QFile::remove(collector::acquisition::DataFilePath(ctx, file));
    clock.restart();
    collector::acquisition::UpdateDataFile(ctx, file, QString::fromLatin1(address));
    const double update_s = Seconds(clock);
    std::printf(
        "new file from %.1f days of 1 s data, %s dialect: %zu blocks, update %.3f s (target < "
        "0.5 s per day); plain read of the same blocks %.3f s, ratio %.2f\n",
        args.days, old ? "old" : "new", blocks, update_s, reference_s, update_s / reference_s);
  }

  // Nothing new: the same requests again, through Collector and plainly.
  double nothing_new_s = 0;
  double replay_s = 0;
  std::size_t request_count = 0;
  for (int round = 0; round < kNothingNewRounds; ++round) {
    for (const char* address : {"AA", "BA"}) {
      requests.exchanges.clear();
      QElapsedTimer clock;
      clock.start();
      collector::acquisition::UpdateDataFile(ctx, QString::fromLatin1(address) + u".kdt"_s,
                                             QString::fromLatin1(address));
      nothing_new_s += Seconds(clock);
      request_count += requests.exchanges.size();
      clock.restart();
      for (const auto& exchange : requests.exchanges)
        plain(Latin(exchange.request));
      replay_s += Seconds(clock);
    }
  }
  const double updates = 2.0 * kNothingNewRounds;
  std::printf(
      "update with nothing new: %.2f ms per device, %.1f requests each (target < 50 ms); the same "
      "requests through a plain framed client %.2f ms, ratio %.2f\n",
      nothing_new_s / updates * 1000, static_cast<double>(request_count) / updates,
      replay_s / updates * 1000, nothing_new_s / replay_s);

  // The last blocks again over a 9600 baud line.
  ecl.CloseServer();
  ecl.set_connectionName(QString::fromLatin1(bench::kSlowConnection));
  if (!ecl.OpenServer(true)) return 1;
  const QString path = collector::acquisition::DataFilePath(ctx, u"AA.kdt"_s);
  QFile data(path);
  data.resize(data.size() - kThrottledBlocks * 532);
  sim.Control("tcp baud=" + std::to_string(bench::kLineBaud));
  requests.exchanges.clear();
  QElapsedTimer clock;
  clock.start();
  collector::acquisition::UpdateDataFile(ctx, u"AA.kdt"_s, u"AA"_s);
  const double throttled_s = Seconds(clock);
  double bytes = 0;
  for (const auto& exchange : requests.exchanges) {
    bytes += static_cast<double>(commlink::frame::FrameSize(Latin(exchange.request)) +
                                 commlink::frame::FrameSize(Latin(exchange.reply)));
  }
  const double limit_s = bytes * bench::kBitsPerByte / bench::kLineBaud;
  std::printf(
      "update of the last %d blocks at %d baud, new dialect: %zu requests, %.0f bytes on the "
      "line, %.3f s against a line-rate limit of %.3f s: ratio %.3f (target within 10%%)\n",
      kThrottledBlocks, bench::kLineBaud, requests.exchanges.size(), bytes, throttled_s, limit_s,
      throttled_s / limit_s);
  ecl.CloseServer();
  sim.Stop();
  return 0;
}
