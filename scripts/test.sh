#!/usr/bin/env bash
# Installs what is needed, builds from scratch and runs every test: the normal
# build, the address/undefined sanitizer build, and a short fuzzing run.
# Fails when a build fails, a test fails, or no test ran.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen

bash scripts/setup.sh

run_suite() {
  local dir=$1
  shift
  rm -rf "$dir"
  cmake -S "$root" -B "$dir" -G Ninja -DMEVANA_WERROR=ON "$@"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure --no-tests=error -j "$jobs" --timeout 600
}

echo "== normal build"
run_suite build/test-normal -DCMAKE_BUILD_TYPE=RelWithDebInfo

echo "== sanitizer build (address, undefined)"
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
  run_suite build/test-asan -DCMAKE_BUILD_TYPE=Debug -DMEVANA_SANITIZE=ON -DMEVANA_BENCH=OFF

if [ -f fuzz/CMakeLists.txt ]; then
  echo "== fuzzing (short run)"
  rm -rf build/test-fuzz
  CC=clang CXX=clang++ cmake -S "$root" -B build/test-fuzz -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DMEVANA_FUZZ=ON -DMEVANA_BENCH=OFF
  cmake --build build/test-fuzz -j "$jobs" --target fuzz_targets
  for f in build/test-fuzz/fuzz/fuzz_*; do
    [ -x "$f" ] || continue
    echo "-- $(basename "$f")"
    name=$(basename "$f")
    log=build/test-fuzz/$name.log
    # Seeds from fuzz/corpus, copied: the fuzzer adds its finds to the folder.
    corpus=build/test-fuzz/corpus-$name
    mkdir -p "$corpus"
    seeds=fuzz/corpus/${name#fuzz_}
    if [ -d "$seeds" ]; then cp "$seeds"/* "$corpus"/; fi
    # The summary on success; everything, stack trace included, on a crash.
    if "$f" -max_total_time="${FUZZ_SECONDS:-30}" -max_len=4096 -print_final_stats=1 \
      -artifact_prefix=build/test-fuzz/ "$corpus" > "$log" 2>&1; then
      tail -4 "$log"
    else
      cat "$log"
      echo "fuzzing $(basename "$f") failed; the input is in build/test-fuzz/" >&2
      exit 1
    fi
  done
fi
echo "== all tests passed"
