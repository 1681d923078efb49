#!/usr/bin/env bash
# Builds the benchmarks optimised, runs them and prints, per mixing path and
# for the whole block renderer (inline and pooled), the cost per voice-frame,
# its ratio to the float reference mixer and the voices one core renders in
# real time in 1024-frame blocks at 44.1 kHz; then, per worker count (0 to 7),
# the largest voice count whose block the renderer finishes in time (beyond
# the engine's 16384 voices extrapolated) and its ratio to inline, and the
# processor time of all threads per block with the pool off and on; then the
# organ load from the WAV files (one preparing thread, and one per core) beside
# a plain read of the same files, in MB/s
# (the generated organ's size: PELMORA_BENCH_RANKS, PELMORA_BENCH_PIPES,
# PELMORA_BENCH_SECONDS; it is kept in build/bench/bench-organ between runs);
# last, the running program's processor time and xruns with the pool on and
# off (tools/bench_demo_cpu.sh: the demo organ's full organ on a JACK dummy
# server), unless a --benchmark_filter is given or PELMORA_BENCH_DEMO=0.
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
python3 - "$json" <<'PY'
import json, re, sys
# With --benchmark_repetitions=N the best repetition of each counts: on a busy
# machine the others measure the neighbours.
best = {}
for r in json.load(open(sys.argv[1]))["benchmarks"]:
    if r.get("run_type", "iteration") != "iteration":
        continue
    name = r.get("run_name", r["name"])
    score = r.get("items_per_second", r.get("bytes_per_second", r.get("fits", 0.0)))
    if name not in best or score > best[name][0]:
        best[name] = (score, dict(r, name=name))
runs = [run for _, run in best.values()]
def args(name):
    return dict(re.findall(r"(\w+):(-?\d+)", name))
ref = {}
for r in runs:
    if r["name"].startswith("BM_ReferenceMix"):
        a = args(r["name"])
        ref[(a["pitch"], a["voices"])] = 1e9 / r["items_per_second"]
names = {"0": "compressed mono", "1": "raw mono", "2": "compressed stereo", "3": "raw stereo"}
print(f"{'path':44} {'ns/voice-frame':>15} {'x reference':>12} {'voices/core':>12}")
for r in runs:
    if not r["name"].startswith("BM_MixVoices"):
        continue
    a = args(r["name"])
    cost = 1e9 / r["items_per_second"]
    ratio = cost / ref[(a["pitch"], a["voices"])]
    path = f"{names[a['format']]}, pitch {a['pitch']}, filter {a['filter']}, {a['voices']} voices"
    print(f"{path:44} {cost:15.2f} {ratio:12.2f} {1e9 / (44100 * cost):12.0f}")
for (pitch, voices), cost in sorted(ref.items()):
    print(f"{'reference, pitch ' + pitch + ', ' + voices + ' voices':44} {cost:15.2f} {1.0:12.2f} {1e9 / (44100 * cost):12.0f}")
for r in runs:
    if not r["name"].startswith("BM_RenderBlock"):
        continue
    a = args(r["name"])
    cost = 1e9 / r["items_per_second"]
    ratio = cost / ref[("0", "256")]
    workers = "inline" if a["workers"] == "0" else f"{a['workers']} workers"
    path = f"renderer, {workers}, {a['voices']} voices"
    print(f"{path:44} {cost:15.2f} {ratio:12.2f} {1e9 / (44100 * cost):12.0f}")
cpu = {}
for r in runs:
    if r["name"].startswith("BM_RenderCpu"):
        a = args(r["name"])
        cpu[(int(a["voices"]), int(a["workers"]))] = r["cpu_time"]
if cpu:
    print(f"{'processor time per block, all threads':44} {'us inline':>15} {'us 7 workers':>12}")
    for voices in sorted({v for v, _ in cpu}):
        print(f"{'  ' + str(voices) + ' voices':44} {cpu.get((voices, 0), 0):15.0f} {cpu.get((voices, 7), 0):12.0f}")
print(f"{'renderer capacity per 1024-frame block':44} {'voices':>15} {'x inline':>12}")
inline = None
for r in runs:
    if r["name"].startswith("BM_RenderCapacity"):
        a = args(r["name"])
        workers = "inline" if a["workers"] == "0" else f"{a['workers']} workers"
        if a["workers"] == "0":
            inline = r["fits"]
        ratio = r["fits"] / inline if inline else 0.0
        print(f"{'  ' + workers:44} {int(r['fits']):15d} {ratio:12.2f}")
load = {r["name"]: r["bytes_per_second"] / 1e6 for r in runs
        if r["name"].startswith(("BM_PlainRead", "BM_WavLoad", "BM_CacheLoad"))}
if load:
    print(f"{'organ load (same files, same run)':44} {'MB/s':>15} {'x plain read':>12}")
    plain = next((v for k, v in load.items() if k.startswith("BM_PlainRead")), None)
    def label(name):
        if name.startswith("BM_PlainRead"):
            return "plain read of the WAV files"
        if name.startswith("BM_WavLoad"):
            t = args(name).get("threads", "1")
            return f"load from the WAV files, {t} thread" + ("s" if t != "1" else "")
        return "load from the .pipes cache"
    for name, value in load.items():
        ratio = value / plain if plain else 0.0
        print(f"{label(name):44} {value:15.1f} {ratio:12.2f}")
PY
rm -f "$json"
if [ "$demo" != 0 ]; then
    echo "running program, demo organ's full organ on JACK (processor time of all its threads, % of one core):"
    bash tools/bench_demo_cpu.sh
fi
