#!/usr/bin/env bash
# Screenshots of Kardo's main views for reviewers: starts Kardo under a
# virtual display on generated recorder files of both device kinds and saves
# a picture of each view. Usage: scripts/screenshots.sh [OUTDIR] (default
# build/screenshots). Needs a build in build/ (kardo and recgen).
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/screenshots}
mkdir -p "$out"
work=$(mktemp -d)
display=:${SCREENSHOT_DISPLAY:-97}
Xvfb "$display" -screen 0 1400x900x24 >/dev/null 2>&1 &
xvfb=$!
kardo_pid=
cleanup() {
  [ -n "$kardo_pid" ] && kill "$kardo_pid" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display MEVANA_CONFIG_DIR=$work/cfg LC_ALL=de_DE.UTF-8
mkdir -p "$work/cfg"
printf '[Misc]\r\nlanguage=eng\r\n' > "$work/cfg/TKServer.ini"
sleep 1

recgen=build/tools/recgen/recgen
"$recgen" --out "$work/year1.kdt" --kind 1 --base 60 --start 2024-01-01 --duration 1y --seed 3 \
  --name "Station 5" --grp North >/dev/null
"$recgen" --out "$work/week2.kdt" --kind 2 --start 2024-05-01 --duration 30d --seed 4 \
  --name "Feeder 7" --grp North >/dev/null

# One view: start Kardo on FILE, set the period and start, optionally toggle
# the layout, wait for the drawing and save the screen.
shot() {
  local name=$1 file=$2 period=$3 start=$4 overlaid=${5:-}
  build/kardo/kardo "$file" &
  kardo_pid=$!
  sleep 3
  local win
  win=$(xdotool search --sync --onlyvisible --name Kardo | head -1)
  xdotool windowsize "$win" 1380 860 windowmove "$win" 0 0
  # Start: the picker, then the period, then Enter draws.
  xdotool key --window "$win" ctrl+i
  xdotool key --window "$win" ctrl+a
  xdotool type --window "$win" "$period"
  xdotool key --window "$win" shift+Tab shift+Tab shift+Tab
  xdotool type --window "$win" "$start"
  xdotool key --window "$win" Return
  if [ -n "$overlaid" ]; then
    xdotool key --window "$win" alt+v
    xdotool key --window "$win" e
  fi
  sleep 4
  import -window root "$out/$name.png"
  kill "$kardo_pid"
  wait "$kardo_pid" 2>/dev/null || true
  kardo_pid=
  echo "$out/$name.png"
}

shot kind1-3h "$work/year1.kdt" "3 h" "12.03.24 09:00:00"
shot kind1-7days-compressed "$work/year1.kdt" "7 T" "04.03.24 00:00:00"
shot kind1-year "$work/year1.kdt" "366 T" "01.01.24 00:00:00"
shot kind1-7days-overlaid "$work/year1.kdt" "7 T" "04.03.24 00:00:00" overlaid
shot kind2-14days "$work/week2.kdt" "14 T" "05.05.24 00:00:00"
