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
to=$(date -u -d "$first UTC + 10 minutes" "+%Y-%m-%d %H:%M:%S")
echo
echo "== kardo-cli samples $sample --from \"$first\" --to \"$to\""
echo "   (time, channel words 1-4, then voltage [V], current [A], phase angle [deg])"
"$cli" samples "$sample" --from "$first" --to "$to" | head -40
