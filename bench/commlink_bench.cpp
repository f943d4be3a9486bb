// Benchmark of the PC side of a device link: the programs' command channel
// (ECL_Modul::SendCommand over the communication component and its worker
// thread) against the device simulator on loopback TCP. Each figure is set
// against a plain framed client on the same simulator in the same run, so
// the ratio is the cost of the component.
//
//   - round trip of a short request (the probe), no simulated delay: median
//     and 90th percentile (target: median under 1 ms);
//   - transfer of the whole recorder in groups of 10 blocks, no throttling,
//     in blocks per second, for both dialects (target: at least 5000);
//   - one group of 10 blocks at a throttled 9600 baud against the line-rate
//     limit of its request and reply frames, 10 bits per byte (target:
//     within 10%).
//
//   commlink_bench [--days N] [--probes N]
//
// Figures are printed; nothing is asserted.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "commlink/frame/frame.h"
#include "devsim/server/server_thread.h"
#include "foundation/ecl_modul.h"
#include "link_bench_support.h"
#include "recorder_reader.h"
#include "simulator_connections.h"
#include "test_client.h"

namespace {

using namespace Qt::StringLiterals;

using bench::kLineBaud;
using bench::Percentile;

double Seconds(const QElapsedTimer& clock) {
  return static_cast<double>(clock.nsecsElapsed()) / 1e9;
}

using SendFn = devsim::testing::SendFn;

struct RoundTrip {
  double median_ms, p90_ms;
};

RoundTrip ProbeRoundTrip(const SendFn& send, int probes) {
  std::vector<double> ms;
  QElapsedTimer clock;
  for (int i = 0; i < probes; ++i) {
    clock.start();
    send("1,1,+,!");
    ms.push_back(Seconds(clock) * 1000);
  }
  return {Percentile(ms, 0.5), Percentile(ms, 0.9)};
}

double BlocksPerSecond(const SendFn& send, const std::string& address, bool old,
                       std::size_t* blocks) {
  QElapsedTimer clock;
  clock.start();
  const auto lines = devsim::testing::ReadRecorder(send, address, old);
  *blocks = lines.size();
  return static_cast<double>(lines.size()) / Seconds(clock);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::LinkBenchArgs args;
  devsim::server::ServerThread sim;
  if (!bench::StartLinkBench(argc, argv, "commlink_bench", args, sim)) return 1;
  const int probes = args.probes;

  // The command channel as the programs hold it, with a connection list of
  // its own: the simulator as a fast link and as a 9600 baud line.
  QTemporaryDir dir;
  const QString config = dir.path() + u"/config"_s;
  bench::WriteSimulatorConnections(config, sim.port());
  foundation::SettingsStore store(config);
  foundation::AppSettings settings(store, u"commlink_bench"_s, dir.path() + u'/');
  foundation::LogFile log(settings);
  foundation::ECL_Modul ecl(settings, log);
  ecl.set_connectionName(QString::fromLatin1(bench::kFastConnection));
  if (!ecl.OpenServer(true)) {
    std::fprintf(stderr, "commlink_bench: %s\n", qPrintable(ecl.last_open_error().description));
    return 1;
  }
  const SendFn channel = [&](const std::string& request) {
    std::int16_t tries = foundation::kRequestTries;
    return ecl.SendCommand(QString::fromLatin1(request), true, false, tries)
        .toLatin1()
        .toStdString();
  };
  devsim::server::testing::TcpTransport client(sim.port());
  const SendFn plain = [&](const std::string& request) {
    return devsim::server::testing::Ask(client, request, 60000).text;
  };

  const RoundTrip reference = ProbeRoundTrip(plain, probes);
  const RoundTrip measured = ProbeRoundTrip(channel, probes);
  std::printf(
      "round trip of the probe, %d requests through SendCommand: median %.3f ms, p90 %.3f ms "
      "(target: median < 1 ms); plain framed client %.3f ms, ratio %.2f\n",
      probes, measured.median_ms, measured.p90_ms, reference.median_ms,
      measured.median_ms / reference.median_ms);

  for (const auto& [address, old] : {std::pair{"AA:", false}, std::pair{"BA:", true}}) {
    std::size_t blocks = 0, reference_blocks = 0;
    BlocksPerSecond(plain, address, old, &blocks);  // the simulator builds its blocks once
    const double reference_rate = BlocksPerSecond(plain, address, old, &reference_blocks);
    const double rate = BlocksPerSecond(channel, address, old, &blocks);
    std::printf(
        "whole recorder through SendCommand, %s dialect: %zu blocks, %.0f blocks/s (target >= "
        "5000); plain framed client %.0f blocks/s, ratio %.2f\n",
        old ? "old (text)" : "new (bytes)", blocks, rate, reference_rate, rate / reference_rate);
  }

  // One group at 9600 baud, over the connection that knows its line rate.
  ecl.CloseServer();
  ecl.set_connectionName(QString::fromLatin1(bench::kSlowConnection));
  if (!ecl.OpenServer(true)) return 1;
  sim.Control("tcp baud=" + std::to_string(kLineBaud));
  bench::PrintThrottledGroups(channel, " through SendCommand");
  ecl.CloseServer();
  sim.Stop();
  return 0;
}
