#!/usr/bin/env python3
"""Prints the figures of a run of bench/pelmora_bench from its JSON output.

Usage: bench_report.py RESULTS.json (tools/bench.sh runs it). Every benchmark
the program registers has a place below (REPORTED); a run filtered down to a
few of them prints the sections it has figures for.
"""
import json
import re
import sys

# The benchmarks each section prints, by the name they are registered under.
MIXING = ("BM_MixVoices", "BM_ReferenceMix")
RENDERER = ("BM_RenderBlock", "BM_RenderCpu", "BM_RenderCapacity")
CONVERTER = ("BM_OutputConverter",)
# Each load group compares with the plain read of the same files, its first name.
WAV_LOAD = ("BM_PlainRead", "BM_WavLoad")
PIPES_LOAD = ("BM_PipesPlainRead", "BM_PipesPlainReadIntoNewMemory", "BM_PipesReader",
              "BM_PipesCacheLoad")
SETTINGS_SAVE = ("BM_UserSettingsSave",)
SETTINGS = ("BM_SettingsStoreEnd",)
REPORTED = MIXING + RENDERER + CONVERTER + WAV_LOAD + PIPES_LOAD + SETTINGS_SAVE + SETTINGS

FORMATS = {"0": "compressed mono", "1": "raw mono", "2": "compressed stereo", "3": "raw stereo"}


def base(name):
    return name.split("/", 1)[0]


def args(name):
    return dict(re.findall(r"(\w+):(-?\d+)", name))


def best_runs(results):
    """One run per benchmark: with --benchmark_repetitions=N the best repetition
    counts, since on a busy machine the others measure the neighbours."""
    best = {}
    for r in results["benchmarks"]:
        if r.get("run_type", "iteration") != "iteration":
            continue
        name = r.get("run_name", r["name"])
        score = r.get("items_per_second", r.get("bytes_per_second",
                                                     r.get("fits", -r.get("real_time", 0.0))))
        if name not in best or score > best[name][0]:
            best[name] = (score, dict(r, name=name))
    return [run for _, run in best.values()]


def of(runs, *names):
    return [r for r in runs if base(r["name"]) in names]


def row(label, *columns):
    return " ".join((f"{label:44}",) + columns)


def mixing(runs, out):
    ref = {}
    for r in of(runs, "BM_ReferenceMix"):
        a = args(r["name"])
        ref[(a["pitch"], a["voices"])] = 1e9 / r["items_per_second"]
    mixers = of(runs, "BM_MixVoices", "BM_RenderBlock")
    if not (ref or mixers):
        return
    out.append(row("path", f"{'ns/voice-frame':>15}", f"{'x reference':>12}", f"{'voices/core':>12}"))

    def line(label, cost, reference):
        ratio = f"{cost / reference:12.2f}" if reference else f"{'-':>12}"
        out.append(row(label, f"{cost:15.2f}", ratio, f"{1e9 / (44100 * cost):12.0f}"))

    for r in of(runs, "BM_MixVoices"):
        a = args(r["name"])
        line(f"{FORMATS[a['format']]}, pitch {a['pitch']}, filter {a['filter']}, {a['voices']} voices",
             1e9 / r["items_per_second"], ref.get((a["pitch"], a["voices"])))
    for (pitch, voices), cost in sorted(ref.items()):
        line(f"reference, pitch {pitch}, {voices} voices", cost, cost)
    for r in of(runs, "BM_RenderBlock"):
        a = args(r["name"])
        workers = "inline" if a["workers"] == "0" else f"{a['workers']} workers"
        line(f"renderer, {workers}, {a['voices']} voices", 1e9 / r["items_per_second"],
             ref.get(("0", "256")))


def renderer(runs, out):
    cpu = {}
    for r in of(runs, "BM_RenderCpu"):
        a = args(r["name"])
        cpu[(int(a["voices"]), int(a["workers"]))] = r["cpu_time"]
    if cpu:
        out.append(row("processor time per block, all threads", f"{'us inline':>15}", f"{'us 7 workers':>12}"))
        for voices in sorted({v for v, _ in cpu}):
            out.append(row(f"  {voices} voices", f"{cpu.get((voices, 0), 0):15.0f}",
                           f"{cpu.get((voices, 7), 0):12.0f}"))
    capacity = of(runs, "BM_RenderCapacity")
    if capacity:
        out.append(row("renderer capacity per 1024-frame block", f"{'voices':>15}", f"{'x inline':>12}",
                       f"{'taken over':>12}"))
        inline = None
        for r in capacity:
            a = args(r["name"])
            if a["workers"] == "0":
                inline = r["fits"]
            workers = "inline" if a["workers"] == "0" else f"{a['workers']} workers"
            ratio = r["fits"] / inline if inline else 0.0
            # takenOver: the runs per block the renderer mixed in a late worker's place
            out.append(row(f"  {workers}", f"{int(r['fits']):15d}", f"{ratio:12.2f}",
                           f"{r.get('takenOver', 0.0):12.1f}"))


def converter(runs, out):
    rows = of(runs, "BM_OutputConverter")
    if not rows:
        return
    out.append(row("output conversion of one 128-frame block", f"{'ns/frame':>15}"))
    for r in rows:
        out.append(row(f"  row {args(r['name']).get('row', '?')}, {r.get('label', '')}",
                       f"{1e9 / r['items_per_second']:15.2f}"))


def load(runs, out, title, names, labels):
    rows = of(runs, *names)
    if not rows:
        return
    out.append(row(title, f"{'MB/s':>15}", f"{'x plain read':>12}"))
    plain = next((r["bytes_per_second"] for r in rows if base(r["name"]) == names[0]), None)
    for r in rows:
        value = r["bytes_per_second"]
        ratio = value / plain if plain else 0.0
        out.append(row(labels(r["name"]), f"{value / 1e6:15.1f}", f"{ratio:12.2f}"))


def wav_label(name):
    if base(name) == "BM_PlainRead":
        return "plain read of the WAV files"
    threads = args(name).get("threads", "1")
    return f"load from the WAV files, {threads} thread" + ("s" if threads != "1" else "")


PIPES_LABELS = {
    "BM_PipesPlainRead": "plain read of the .pipes file",
    "BM_PipesPlainReadIntoNewMemory": "plain read into new memory",
    "BM_PipesReader": "every record through the .pipes reader",
    "BM_PipesCacheLoad": "organ load from the .pipes cache",
}


MS_PER_UNIT = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}
SETTINGS_ENDS = {"0": "flush and delete (the framework's end)",
                 "1": "the program's end (EndSettingsStore)"}


def settings_save(runs, out):
    rows = of(runs, *SETTINGS_SAVE)
    if not rows:
        return
    out.append(row("save of the demo organ's user settings", f"{'ms':>15}", f"{'bytes':>12}"))
    for r in rows:
        full = args(r["name"]).get("setzer_full", "0") != "0"
        label = "  Setzer memory full" if full else "  as loaded"
        ms = r["real_time"] * MS_PER_UNIT[r.get("time_unit", "ns")]
        out.append(row(label, f"{ms:15.3f}", f"{int(r.get('bytes', 0)):12d}"))


def settings(runs, out):
    rows = of(runs, *SETTINGS)
    if not rows:
        return
    mib = rows[0].get("MiB", 0.0)
    out.append(row(f"settings store end, {mib:.0f} MiB file, nothing changed", f"{'ms':>15}"))
    for r in rows:
        label = SETTINGS_ENDS.get(args(r["name"]).get("mode", ""), r["name"])
        ms = r["real_time"] * MS_PER_UNIT[r.get("time_unit", "ns")]
        out.append(row(f"  {label}", f"{ms:15.3f}"))


def report(results):
    runs = best_runs(results)
    out = []
    mixing(runs, out)
    renderer(runs, out)
    converter(runs, out)
    load(runs, out, "organ load (same WAV files, same run)", WAV_LOAD, wav_label)
    load(runs, out, ".pipes cache load (same file, same run)", PIPES_LOAD,
         lambda name: PIPES_LABELS[base(name)])
    settings_save(runs, out)
    settings(runs, out)
    return "\n".join(out) + "\n"


if __name__ == "__main__":
    with open(sys.argv[1], encoding="utf-8") as f:
        sys.stdout.write(report(json.load(f)))
