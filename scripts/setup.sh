#!/usr/bin/env bash
# Installs every Debian package the project needs to build, test and run.
# Idempotent and non-interactive: packages already present are not touched,
# and the package lists are only refreshed when something is missing.
set -euo pipefail

packages=(
  # toolchain and build
  g++ cmake ninja-build pkg-config clang clang-format libclang-rt-14-dev
  # compiler cache for local rebuilds (optional: configure with
  # -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  ccache
  # tests and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev
  # the CSV export's read-back test (csv module) and its benchmark reference (pandas)
  python3 python3-pandas
  # Qt for the services and windows layers
  qt6-base-dev qt6-serialport-dev qt6-svg-dev libqcustomplot-dev
  # GUI checks under a virtual display, serial pty pairs, real locales
  xvfb xauth xdotool imagemagick socat locales-all
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "setup: all ${#packages[@]} packages present"
  exit 0
fi

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

echo "setup: installing ${missing[*]}"
# Through env, so that sudo (which resets the environment) passes it on.
apt=(env DEBIAN_FRONTEND=noninteractive apt-get)
"${sudo_cmd[@]}" "${apt[@]}" update -q
"${sudo_cmd[@]}" "${apt[@]}" install -y -q --no-install-recommends "${missing[@]}"
