#!/usr/bin/env bash
# The main job: installs what is needed, builds, opens the shipped sample
# recorder file in Kardo (or, without a display, renders its chart to a PNG
# file), reads it with the command-line tools, talks to the device simulator
# through the communication component, and lets Collector read every
# simulated device into a data file with a batch program, headless, then
# shows the new files.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build/demo -G Ninja -DCMAKE_BUILD_TYPE=Release -DMEVANA_BENCH=OFF >/dev/null
# Only what the demo runs; the tests are built by scripts/test.sh.
targets=(kardo-cli devsim_program commlink_tool collector)
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then targets+=(kardo); fi
cmake --build build/demo -j "$(nproc)" --target "${targets[@]}"

cli=build/demo/tools/kardo-cli
sample=data/Kardo-TestData.kdt
work=$(mktemp -d)
sim_pid=
trap '[ -n "$sim_pid" ] && kill $sim_pid 2>/dev/null; rm -rf "$work"' EXIT

# Kardo itself on the sample when there is a display; otherwise the same
# chart, rendered without one.
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== kardo $sample"
  build/demo/kardo/kardo "$PWD/$sample" &
else
  png=$PWD/build/demo/Kardo-TestData.png
  "$cli" chart "$sample" --from "2024-03-04 00:00:00" --hours 72 --png "$png" --width 1400 --height 800
  echo "== no display: the sample's chart (3 days, compressed) is in $png"
fi
echo
echo "== kardo-cli info $sample"
"$cli" info "$sample"

first=$("$cli" info "$sample" --json | sed -n 's/.*"first_time": "\([^"]*\)".*/\1/p')
to=$(date -u -d "$first UTC + 10 minutes" "+%Y-%m-%d %H:%M:%S")
echo
echo "== kardo-cli samples $sample --from \"$first\" --to \"$to\""
echo "   (time, channel words 1-4, then voltage [V], current [A], phase angle [deg])"
"$cli" samples "$sample" --from "$first" --to "$to" > "$work/samples.txt"
head -40 "$work/samples.txt"

# The device side: a simulated regulator behind a loopback TCP port, reached
# through the communication component like a real device on a network link.
sim=build/demo/devsim/server/devsim
commlink=build/demo/tools/commlink/commlink
export MEVANA_CONFIG_DIR=$work   # keeps the user's own connection list and settings untouched
"$sim" --port 0 --device "AA:kind=1,type=TRQ-N,ver=2.5,name=Station 5,grp=North,days=3" \
  --device "BA:kind=2,type=TRQ-NK,ver=1.3,name=Feeder 7,grp=North" \
  --device "AB:kind=1,type=TRQ-NB,ver=1.3,name=Station 9,grp=South,days=2" \
  --device "BB:kind=2,type=TRQ-NKB,ver=2.5,name=Feeder 3,grp=South,days=2" > "$work/devsim.out" &
sim_pid=$!
for _ in $(seq 100); do grep -q listening "$work/devsim.out" && break; sleep 0.1; done
port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$work/devsim.out")
if [ -z "$port" ]; then
  echo "demo: the simulator did not say which port it listens on:" >&2
  cat "$work/devsim.out" >&2
  exit 1
fi
printf 'TCP;127.0.0.1;%s;Simulator;;;demo connection;\r\n' "$port" > "$work/cmmconn.dat"

echo
echo "== the simulator on 127.0.0.1:$port"
"$commlink" list
"$commlink" probe Simulator
echo "-- device search"
"$commlink" send Simulator "all,recact?-,if,dirn_,gruppe%+ '  [%n]',eif,na"
echo "-- header of AA (new device) and firmware of BA (old device)"
"$commlink" send Simulator "AA:,fl rec.h"
"$commlink" send Simulator "BA:,VER"

# Collector, headless, with a batch program that updates every device on the
# simulator's connection: device selection, update (new files), connection
# closed, Collector unloaded. Its log lines go to standard output as well as
# to Collector.log in its program folder.
collector=build/demo/collector/collector
data=$work/data
mkdir -p "$data"
printf '[INTERNAL]\nDataPath=%s/\n' "$data" > "$work/Kardo.ini"
printf '[Misc]\nlanguage=eng\n' > "$work/TKServer.ini"
cat > "$work/update-all.kdp" <<'KDP'
' Reads every device on the simulator's connection into its data file.
FE=0          ' every device, not only those that have a file already
HO=1          ' a changed device header replaces the file's
UPDATE "Simulator"
CONCLOSE
END UNLOADED
KDP
echo
echo "== collector $work/update-all.kdp (headless)"
cat "$work/update-all.kdp"
echo "--"
"$collector" "$work/update-all.kdp"

echo
echo "== the files Collector wrote"
mapfile -t files < <(find "$data" -name '*.kdt' | sort)
if [ "${#files[@]}" -eq 0 ]; then
  echo "demo: Collector wrote no data file" >&2
  exit 1
fi
for f in "${files[@]}"; do
  echo "-- kardo-cli info ${f#"$work"/}"
  "$cli" info "$f"
done
first_file=${files[0]}
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo
  echo "== kardo ${first_file#"$work"/}"
  build/demo/kardo/kardo "$first_file" &
  sleep 1
else
  last=$("$cli" info "$first_file" --json | sed -n 's/.*"last_time": "\([^"]*\)".*/\1/p')
  from=$(date -u -d "$last UTC - 24 hours" "+%Y-%m-%d %H:%M:%S")
  png=$PWD/build/demo/collected.png
  "$cli" chart "$first_file" --from "$from" --hours 24 --png "$png" --width 1400 --height 800
  echo
  echo "== no display: the last day of ${first_file#"$work"/} is in $png"
fi
