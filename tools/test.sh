#!/usr/bin/env bash
# Runs the README's run command and checks that the program it builds starts
# on the demo organ, compiles every header on its own, then builds Pelmora
# with AddressSanitizer and UndefinedBehaviorSanitizer, runs the
# fuzz targets for a short bounded time, then runs every test under a virtual
# display, then the threaded suites again under ThreadSanitizer. Exits non-zero
# on any failure. Prints how long each stage took and the slowest tests.
set -euo pipefail
cd "$(dirname "$0")/.."

# --- stage clock -------------------------------------------------------------
stage_name=
stage_start=0
stage_lines=()
begin_stage() {
  stage_name=$1
  stage_start=$SECONDS
  echo "=== $stage_name"
}
end_stage() {
  local took=$((SECONDS - stage_start)) mark=${1:-}
  stage_lines+=("$(printf '  %-24s %3d:%02d %s' "$stage_name" $((took / 60)) $((took % 60)) "$mark")")
  stage_name=
}
xml_dirs=()
# The 15 slowest tests of the runs so far, from the test programs' own reports
# (ctest runs a suite per process, so its own times are per suite).
slowest_tests() {
  local files=()
  for d in "${xml_dirs[@]}"; do
    [ -d "$d" ] && for f in "$d"/*.xml; do [ -f "$f" ] && files+=("$f"); done
  done
  [ ${#files[@]} -gt 0 ] || return 0
  echo "The 15 slowest tests (seconds):"
  sed -n 's/.*<testcase name="\([^"]*\)".* time="\([0-9.]*\)".* classname="\([^"]*\)".*/\2 \3.\1/p' "${files[@]}" |
    sort -rn | head -n 15 | awk '{ printf "  %8.1f  %s\n", $1, $2 }'
}
# Tests that skipped in a run's reports: a skipped test cannot fail, so the
# run fails on any (a test whose needs are missing fails and names them).
fail_on_skipped() {
  local files=("$1"/*.xml) skipped
  [ -e "${files[0]}" ] || return 0
  skipped=$(sed -n 's/.*<testcase name="\([^"]*\)".* result="skipped".* classname="\([^"]*\)".*/  \2.\1/p' "${files[@]}")
  if [ -n "$skipped" ]; then
    echo "=== Skipped tests (no test may skip):"
    printf '%s\n' "$skipped"
    exit 1
  fi
}
summary() {
  local status=$?
  rm -f "${resources:-}"
  [ -n "$stage_name" ] && end_stage "(failed)"
  echo "=== Times (minutes:seconds) on $(nproc) cores"
  printf '%s\n' "${stage_lines[@]}"
  printf '  %-24s %3d:%02d\n' total $((SECONDS / 60)) $((SECONDS % 60))
  slowest_tests || true
  exit "$status"
}
trap summary EXIT

begin_stage "deps"
bash tools/deps.sh
end_stage

# The README's run command, as a new user runs it: the program's own build
# (the default compiler, no batches) starts on the demo organ. The tests'
# batched builds can hide a header that compiles only after what another
# header happened to include, so every header is then compiled on its own.
begin_stage "run command"
bash tools/run_check.sh
end_stage
begin_stage "headers"
bash tools/check_headers.sh build/release
end_stage

jobs=$(nproc)
# Suites against JACK and the GUI mostly wait for a server, a child process or
# the display, so ctest runs a few more of them than there are cores. Suites
# against JACK wait most (for sound recorded in real time): at most one per
# core runs at once, so that the other slots keep the processors busy, and
# never more than JackDummyServer's pool has names for their servers (six):
# a suite beyond them would only wait for a name, past its own time on a
# loaded machine.
test_jobs=$((jobs + (jobs + 1) / 2))
[ "$test_jobs" -ge $((jobs + 2)) ] || test_jobs=$((jobs + 2))
jack_slots=$((jobs < 6 ? jobs : 6))
resources=$(mktemp)
printf '{"version":{"major":1,"minor":0},"local":[{"jack":[{"id":"0","slots":%d}]}]}\n' "$jack_slots" >"$resources"
display=(xvfb-run -a -s "-screen 0 1280x1024x24 -noreset")

if command -v clang++ >/dev/null 2>&1; then
  build=build/test-clang
  begin_stage "build"
  # The tests' build compiles in batches (PELMORA_UNITY): nobody edits in this
  # folder, so the coarser rebuild costs nothing and the cold build is far
  # shorter.
  CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPELMORA_SANITIZE=ON -DPELMORA_BENCH=ON -DPELMORA_UNITY=ON
  cmake --build "$build" -j "$jobs"
  end_stage
  # The fuzz targets have a build of their own: the fuzzer's coverage
  # instrumentation in every object made the tests three times slower than
  # the second compile of the program's folders costs.
  fuzz_build=build/fuzz-clang
  begin_stage "fuzz build"
  CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DPELMORA_SANITIZE=ON -DPELMORA_FUZZ=ON -DPELMORA_TESTS=OFF -DPELMORA_UNITY=ON
  cmake --build "$fuzz_build" -j "$jobs" --target pelmora_fuzzers
  end_stage
  begin_stage "fuzz"
  seconds=${PELMORA_FUZZ_SECONDS:-10}
  # A fixed seed keeps a CI run reproducible; set PELMORA_FUZZ_SEED=0 for a
  # fresh random walk when hunting locally.
  seed=${PELMORA_FUZZ_SEED:-1}
  fuzz_target() {
    local exe=$1 name work seeds
    name=$(basename "$exe")
    work=$(mktemp -d)
    seeds=tests/fuzz/corpus/$name
    mkdir -p "$seeds"
    echo "Fuzzing $name for ${seconds}s"
    # New inputs go to a scratch folder; the committed seeds are only read.
    "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=0 \
      -seed="$seed" -artifact_prefix="$work/" "$work" "$seeds" >"$work/log" 2>&1 || {
        tail -n 60 "$work/log"; echo "Fuzz target $name failed"; return 1; }
    rm -rf "$work"
  }
  # Each target runs for its time on a core of its own, as many at once as
  # there are cores.
  running=0
  fuzz_failed=0
  for exe in "$fuzz_build"/tests/fuzz/fuzz_*; do
    [ -x "$exe" ] || continue
    if [ "$running" -ge "$jobs" ]; then
      wait -n || fuzz_failed=1
      running=$((running - 1))
    fi
    fuzz_target "$exe" &
    running=$((running + 1))
  done
  while [ "$running" -gt 0 ]; do
    wait -n || fuzz_failed=1
    running=$((running - 1))
  done
  [ "$fuzz_failed" -eq 0 ] || exit 1
  end_stage
else
  echo "clang++ not found: building with the default compiler, fuzz targets skipped"
  build=build/test
  begin_stage "build"
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORA_SANITIZE=ON -DPELMORA_BENCH=ON \
    -DPELMORA_UNITY=ON
  cmake --build "$build" -j "$jobs"
  end_stage
fi

begin_stage "tests"
# One tiny pass of the benchmarks under the sanitizers; tools/bench.sh measures.
"$build/bench/pelmora_bench" --benchmark_min_time=0.001 --benchmark_filter='voices:16' >/dev/null
xml_dirs+=("$PWD/$build/test-xml")
rm -rf "$build/test-xml"
# Some suites against a JACK server still fail now and then on a busy machine
# for reasons not yet found (the README's Contributing section lists them).
# Until they are, a test that fails is run once more, alone, and every such
# test is named at the end, so that none of them goes unseen.
if ! "${display[@]}" ctest --test-dir "$build" --output-on-failure -j "$test_jobs" \
  --resource-spec-file "$resources"; then
  rerun=$(cat "$build/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || true)
  echo "=== Failed once, run again alone:"
  printf '%s\n' "$rerun"
  "${display[@]}" ctest --test-dir "$build" --output-on-failure --rerun-failed -j 1
  stage_lines+=("  (failed once, passed alone: $(printf '%s' "$rerun" | cut -d: -f2 | tr '\n' ' '))")
fi
fail_on_skipped "$build/test-xml"
end_stage

# Second pass: a ThreadSanitizer build of one program made of only the test
# files that hold threaded suites (names ending in "Threads"; tests/CMakeLists.txt
# picks them), running only those suites.
tsan=build/test-tsan
begin_stage "ThreadSanitizer build"
if command -v clang++ >/dev/null 2>&1; then
  CC=clang CXX=clang++ cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORA_TSAN=ON \
    -DPELMORA_UNITY=ON
else
  cmake -S . -B "$tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPELMORA_TSAN=ON -DPELMORA_UNITY=ON
fi
cmake --build "$tsan" -j "$jobs" --target test_threads_tsan
end_stage
# The suites against a real JACK server stay in the first pass only: under
# this sanitizer's slowdown the server misses its deadlines and drops
# messages, which says nothing about our threads; their code paths run here
# over the fake MIDI layer. Two scenarios of the real program run here on
# JACK all the same, checking no sound, only the threads: the demo organ with
# keys held across a Panic, restarts of the sound, Setzer steps and a Reload,
# and two keyboards playing across a Reload and OK in the MIDI and audio
# settings (suites named "...JackTsanGuiThreads"). The D-Bus suites run in the first pass only:
# this sanitizer reports races inside GLib's own type system and GDBus
# thread, which is not our code.
begin_stage "ThreadSanitizer tests"
xml_dirs+=("$PWD/$tsan/test-xml")
rm -rf "$tsan/test-xml"
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$PWD/tools/tsan.supp" \
  "${display[@]}" \
  ctest --test-dir "$tsan" --output-on-failure -j "$jobs" -R 'Threads\.' -E 'JackThreads\.|KeepAwakeThreads\.'
fail_on_skipped "$tsan/test-xml"
end_stage
