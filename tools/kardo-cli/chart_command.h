#pragma once
// kardo-cli chart: the chart of a window, as the viewer builds it.

namespace kardo_cli {

// Runs "kardo-cli chart ..."; argv[1] is "chart". Returns the exit code.
int RunChart(int argc, char** argv);

}  // namespace kardo_cli
