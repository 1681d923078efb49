#!/usr/bin/env bash
# Builds Pelmora with AddressSanitizer and UndefinedBehaviorSanitizer, runs the
# fuzz targets for a short bounded time, then runs every test under a virtual
# display. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh

jobs=$(nproc)
if command -v clang++ >/dev/null 2>&1; then
  build=build/test-clang
  # One clang build serves the tests and the fuzz targets.
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPELMORA_SANITIZE=ON -DPELMORA_FUZZ=ON
  cmake --build "$build" -j "$jobs"
  seconds=${PELMORA_FUZZ_SECONDS:-10}
  for exe in "$build"/tests/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    name=$(basename "$exe")
    work=$(mktemp -d)
    seeds=tests/fuzz/corpus/$name
    mkdir -p "$seeds"
    echo "Fuzzing $name for ${seconds}s"
    # New inputs go to a scratch folder; the committed seeds are only read.
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      -artifact_prefix="$work/" "$work" "$seeds" >"$work/log" 2>&1 || {
        tail -n 60 "$work/log"; echo "Fuzz target $name failed"; exit 1; }
    rm -rf "$work"
  done
else
  echo "clang++ not found: building with the default compiler, fuzz targets skipped"
  build=build/test
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON
  cmake --build "$build" -j "$jobs"
fi

xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
