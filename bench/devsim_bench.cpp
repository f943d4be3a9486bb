// Benchmark of the device simulator over loopback TCP, with a plain framed
// client (the communication component's SendCommand is measured the same
// way by its own benchmark):
//   - round trip of a short request (the probe), no simulated delay: median
//     and 90th percentile;
//   - transfer of the whole recorder in groups of 10 blocks, no throttling,
//     in blocks per second, for both dialects;
//   - one group at a throttled 9600 baud against the line-rate limit of its
//     request and reply frames (10 bits per byte), as a ratio.
//
//   devsim_bench [--days N] [--probes N]
//
// Figures are printed; nothing is asserted.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "devsim/server/server_thread.h"
#include "link_bench_support.h"
#include "recorder_reader.h"
#include "test_client.h"

namespace {

using devsim::server::testing::Ask;
using devsim::server::testing::TcpTransport;

using bench::kLineBaud;
using bench::Percentile;

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  bench::LinkBenchArgs args;
  devsim::server::ServerThread sim;
  if (!bench::StartLinkBench(argc, argv, "devsim_bench", args, sim)) return 1;
  const int probes = args.probes;
  TcpTransport client(sim.port());
  if (!client.connected()) {
    std::fprintf(stderr, "devsim_bench: cannot connect\n");
    return 1;
  }
  const auto send = [&](const std::string& request) { return Ask(client, request, 60000).text; };

  // Round trip of the probe.
  std::vector<double> round_trips_ms;
  QElapsedTimer clock;
  for (int i = 0; i < probes; ++i) {
    clock.start();
    send("1,1,+,!");
    round_trips_ms.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
  }
  std::printf("round trip of the probe, %d requests: median %.3f ms, p90 %.3f ms (target < 1 ms)\n",
              probes, Percentile(round_trips_ms, 0.5), Percentile(round_trips_ms, 0.9));

  // The whole recorder, unthrottled.
  for (const auto& [address, old] : {std::pair{"AA:", false}, std::pair{"BA:", true}}) {
    int requests = 0;
    clock.start();
    const auto lines = devsim::testing::ReadRecorder(send, address, old, {}, &requests);
    const double s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    std::printf(
        "whole recorder, %s dialect: %zu blocks in %d requests, %.3f s, %.0f blocks/s "
        "(target >= 5000)\n",
        old ? "old (text)" : "new (bytes)", lines.size(), requests, s,
        static_cast<double>(lines.size()) / s);
  }

  // One group at 9600 baud against the line-rate limit.
  sim.Control("tcp baud=" + std::to_string(kLineBaud));
  bench::PrintThrottledGroups(send, "");
  sim.Stop();
  return 0;
}
