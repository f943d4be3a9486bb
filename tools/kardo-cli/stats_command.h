#pragma once
// kardo-cli stats: the voltage and tap-change statistics of the viewer's
// statistics window, as its report text or as JSON.

namespace kardo_cli {

// `argv[1]` is "stats".
int RunStats(int argc, char** argv);

}  // namespace kardo_cli
