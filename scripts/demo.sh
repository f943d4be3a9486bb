#!/usr/bin/env bash
# The main job: installs what is needed, builds, and reads the shipped sample
# recorder file with the command-line tools.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DMEVANA_BENCH=OFF >/dev/null
cmake --build build/demo -j "$(nproc)"

cli=build/demo/tools/kardo-cli
sample=data/Kardo-TestData.kdt

echo "== kardo-cli info $sample"
"$cli" info "$sample"

first=$("$cli" info "$sample" --json | sed -n 's/.*"first_time": "\([^"]*\)".*/\1/p')
from_day=${first%% *}
echo
echo "== samples of the first ten minutes (time, channel words 1-4, default curves)"
"$cli" samples "$sample" --from "$first" --to "$from_day $(date -u -d "$first 10 minutes" +%H:%M:%S)" | head -40
