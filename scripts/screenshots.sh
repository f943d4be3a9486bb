#!/usr/bin/env bash
# Screenshots of Kardo's main views for reviewers: starts Kardo under a
# virtual display on generated recorder files of both device kinds and saves
# a picture of each view. Usage: scripts/screenshots.sh [OUTDIR] (default
# build/screenshots). Needs a build in build/ (kardo and recgen).
#
# Each view is chosen through Kardo's own command line (--from, --period,
# --overlaid), as a user would start it; the picture is taken once the
# screen has stopped changing (the drawing and its progress bar are done).
# The readings view clicks into the chart with the mouse.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
display=:${SCREENSHOT_DISPLAY:-97}
Xvfb "$display" -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb=$!
kardo_pid=
win=
cleanup() {
  if [ -n "$kardo_pid" ]; then kill "$kardo_pid" 2>/dev/null || true; fi
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display MEVANA_CONFIG_DIR=$work/cfg LC_ALL=de_DE.UTF-8
mkdir -p "$work/cfg"
printf '[Misc]\r\nlanguage=eng\r\n' > "$work/cfg/TKServer.ini"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.2; done

recgen=build/tools/recgen/recgen
"$recgen" --out "$work/year1.kdt" --kind 1 --base 60 --start 2024-01-01 --duration 1y --seed 3 \
  --name "Station 5" --grp North >/dev/null
"$recgen" --out "$work/year2.kdt" --kind 2 --base 60 --start 2024-01-01 --duration 1y --seed 4 \
  --name "Feeder 7" --grp North >/dev/null

# Waits until two pictures of the screen taken a second apart differ in
# fewer than 50 pixels (a blinking text cursor), at most 60 s.
wait_still() {
  local previous=$work/previous.png current=$work/current.png
  import -window root "$previous"
  for _ in $(seq 60); do
    sleep 1
    import -window root "$current"
    local diff
    diff=$(compare -metric AE "$previous" "$current" null: 2>&1 || true)
    [ "${diff%% *}" -lt 50 ] 2>/dev/null && return 0
    mv "$current" "$previous"
  done
  echo "screenshots: the screen did not settle" >&2
}

# One view: start Kardo on FILE from START for PERIOD (extra options after
# them), wait until the drawing is done, run ACTIONS (a function, may be
# "none") and save the screen.
shot() {
  local name=$1 file=$2 start=$3 period=$4 actions=$5
  shift 5
  build/kardo/kardo --from "$start" --period "$period" "$@" "$file" &
  kardo_pid=$!
  win=$(xdotool search --sync --onlyvisible --name Kardo | head -1)
  xdotool windowsize "$win" 1400 900 windowmove "$win" 0 0
  sleep 1
  wait_still
  if [ "$actions" != none ]; then
    "$actions"
    wait_still
  fi
  import -window root "$out/$name.png"
  kill "$kardo_pid"
  wait "$kardo_pid" 2>/dev/null || true
  kardo_pid=
  echo "$out/$name.png"
}

# Two measure bars (a click each, the second after the double-click time),
# the voltage axis at +/-5 %, and the mouse over the chart for the live
# readout in the status bar.
bars_and_scaling() {
  xdotool mousemove 500 250 click 1
  sleep 1
  xdotool mousemove 900 250 click 1
  sleep 0.5
  xdotool key --window "$win" alt+c
  sleep 0.5
  xdotool key 5
  xdotool mousemove 700 500
}

for kind in 1 2; do
  file=$work/year$kind.kdt
  shot kind$kind-3h "$file" "2024-03-12 09:00:00" "3 h" none
  shot kind$kind-7days-compressed "$file" "2024-03-04 00:00:00" "7 T" none
  shot kind$kind-year "$file" "2024-01-01 00:00:00" "366 T" none
  shot kind$kind-7days-overlaid "$file" "2024-03-04 00:00:00" "7 T" none --overlaid
done
shot kind1-readings-scaled "$work/year1.kdt" "2024-03-12 09:00:00" "3 h" bars_and_scaling
