#!/usr/bin/env bash
# Builds the benchmarks optimised, runs them and prints, per mixing path and
# for the whole block renderer (inline and pooled), the cost per voice-frame,
# its ratio to the float reference mixer and the voices one core renders in
# real time in 1024-frame blocks at 44.1 kHz; then, per worker count (0 to 7),
# the largest voice count whose block the renderer finishes in time (beyond
# the engine's 16384 voices extrapolated) and its ratio to inline, and the
# processor time of all threads per block with the pool off and on; the cost
# of converting a block for each output device mode; then the organ load from
# the WAV files (one preparing thread, and one per core) beside a plain read of
# the same files, in MB/s (the generated organ's size: PELMORA_BENCH_RANKS,
# PELMORA_BENCH_PIPES, PELMORA_BENCH_SECONDS; it is kept in
# build/bench/bench-organ between runs), and the load from a `.pipes` cache
# (PELMORA_BENCH_CACHE_MB) beside a plain read of that file; the end of the
# settings store with a large file that nothing changed (PELMORA_BENCH_SETTINGS_MB);
# last, the running program's processor time and xruns with the pool on and
# off (tools/bench_demo_cpu.sh: the demo organ's full organ on a JACK dummy
# server), unless a --benchmark_filter is given or PELMORA_BENCH_DEMO=0.
# tools/bench_report.py prints the figures; it has a place for every
# benchmark bench/ registers (the test BenchReportCoversEveryBenchmark).
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_BENCH=ON -DPELMORA_TESTS=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target pelmora_bench
demo=${PELMORA_BENCH_DEMO:-1}
for arg in "$@"; do
    case "$arg" in --benchmark_filter*) demo=0 ;; esac
done
json=$(mktemp)
PELMORA_BENCH_ORGAN="${PELMORA_BENCH_ORGAN:-$build/bench-organ}" \
"$build/bench/pelmora_bench" --benchmark_out="$json" --benchmark_out_format=json "$@"
python3 tools/bench_report.py "$json"
rm -f "$json"
if [ "$demo" != 0 ]; then
    echo "running program, demo organ's full organ on JACK (processor time of all its threads, % of one core):"
    bash tools/bench_demo_cpu.sh
fi
