#pragma once
// What the two link benchmarks (simulator alone, and the programs' command
// channel over the communication component) share: the simulated bus they
// run against, its command line, and the statistics they print.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <QElapsedTimer>

#include "commlink/frame/frame.h"
#include "devsim/server/server_thread.h"
#include "recorder_reader.h"

namespace bench {

inline constexpr int kLineBaud = 9600;
inline constexpr double kBitsPerByte = 10;

inline double Percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[static_cast<std::size_t>(p * static_cast<double>(v.size() - 1))];
}

struct LinkBenchArgs {
  double days = 7;    // recorder length of each simulated device
  int probes = 2000;  // round trips measured
};

// Reads "--days N --probes N" and starts a bus of one new (AA) and one old
// (BA) device with that much recorded data. False, with a message naming
// `program`, when the simulator does not start.
inline bool StartLinkBench(int argc, char** argv, const char* program, LinkBenchArgs& args,
                           devsim::server::ServerThread& sim) {
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    if (arg == "--days") args.days = std::stod(argv[i + 1]);
    if (arg == "--probes") args.probes = std::stoi(argv[i + 1]);
  }
  const std::string d = std::to_string(args.days);
  devsim::server::ServerOptions options;
  options.devices = {"AA:ver=2.5,seed=3,days=" + d, "BA:ver=1.3,seed=4,days=" + d};
  std::string error;
  if (!sim.Start(options, &error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return false;
  }
  return true;
}

// Reads one group of 10 blocks from a new (AA) and an old (BA) device over a
// line throttled to kLineBaud, and prints its time against the line-rate
// limit of the request and reply frames. `how` names the path measured.
inline void PrintThrottledGroups(const devsim::testing::SendFn& send, const char* how) {
  for (const auto& [address, old] : {std::pair{"AA:", false}, std::pair{"BA:", true}}) {
    const std::string request = devsim::testing::ReadRequest(address, old, "", "");
    QElapsedTimer clock;
    clock.start();
    const std::string reply = send(request);
    const double s = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    const double bytes = static_cast<double>(commlink::frame::FrameSize(request) +
                                             commlink::frame::FrameSize(reply));
    const double limit_s = bytes * kBitsPerByte / kLineBaud;
    std::printf(
        "one group of 10 blocks at %d baud%s, %s dialect: %.0f bytes on the line, %.3f s "
        "against a line-rate limit of %.3f s: ratio %.3f (target within 10%%)\n",
        kLineBaud, how, old ? "old" : "new", bytes, s, limit_s, s / limit_s);
  }
}

}  // namespace bench
