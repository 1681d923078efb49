#!/usr/bin/env python3
"""The benchmark report (tools/bench_report.py): it has a place for every
benchmark that bench/ registers, prints each one's figure, and prints a run
filtered down to a few benchmarks without the others."""
import glob
import os
import re
import sys
import unittest

TOP = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(TOP, "tools"))
import bench_report  # noqa: E402


def registered():
    names = set()
    for path in glob.glob(os.path.join(TOP, "bench", "*.cpp")):
        with open(path, encoding="utf-8") as f:
            names |= set(re.findall(r"\bBENCHMARK\((BM_\w+)\)", f.read()))
    return names


def run(name, **fields):
    return dict({"name": name, "run_type": "iteration"}, **fields)


# One run of each benchmark, named as the program names them.
RUNS = [
    run("BM_MixVoices/format:3/pitch:1/filter:0/voices:256", items_per_second=2e8),
    run("BM_ReferenceMix/format:3/pitch:1/filter:0/voices:256", items_per_second=4e8),
    run("BM_ReferenceMix/format:3/pitch:0/filter:0/voices:256", items_per_second=5e8),
    run("BM_RenderBlock/voices:2048/workers:0/real_time", items_per_second=3e8),
    run("BM_RenderCpu/voices:48/workers:7", items_per_second=1e8, cpu_time=181.0),
    run("BM_RenderCapacity/workers:0", fits=14000.0, takenOver=0.0),
    run("BM_RenderCapacity/workers:7", fits=56000.0, takenOver=2.5),
    run("BM_OutputConverter/row:3", items_per_second=1e9, label="48000 Hz, 24-bit"),
    run("BM_PlainRead/min_time:2.000", bytes_per_second=4e9),
    run("BM_WavLoad/threads:1/min_time:2.000/real_time", bytes_per_second=5e7),
    run("BM_PipesPlainRead/real_time", bytes_per_second=8e9),
    run("BM_PipesPlainReadIntoNewMemory/real_time", bytes_per_second=4e9),
    run("BM_PipesReader/real_time", bytes_per_second=2e9),
    run("BM_PipesCacheLoad/real_time", bytes_per_second=1e9),
    run("BM_UserSettingsSave/setzer_full:1/min_time:1.000", real_time=2.5, time_unit="ms",
        bytes=41234.0),
    run("BM_SettingsStoreEnd/mode:0/iterations:3/real_time", real_time=150.0, time_unit="ms",
        MiB=8.0),
    run("BM_SettingsStoreEnd/mode:1/iterations:3/real_time", real_time=0.026, time_unit="ms",
        MiB=8.0),
]


class BenchReport(unittest.TestCase):
    def test_every_registered_benchmark_has_a_place(self):
        self.assertEqual(set(bench_report.REPORTED), registered())
        self.assertEqual({bench_report.base(r["name"]) for r in RUNS}, registered())

    def test_each_figure_is_printed(self):
        # Columns compared word by word: their widths are the report's own.
        text = " ".join(bench_report.report({"benchmarks": RUNS}).split())
        for line in [
            "raw stereo, pitch 1, filter 0, 256 voices",
            "renderer, inline, 2048 voices",
            "  48 voices",
            "  7 workers                                            56000         4.00          2.5",
            "row 3, 48000 Hz, 24-bit",
            "load from the WAV files, 1 thread                     50.0         0.01",
            "plain read of the .pipes file                       8000.0         1.00",
            "organ load from the .pipes cache                    1000.0         0.12",
            "Setzer memory full 2.500 41234",
            "settings store end, 8 MiB file, nothing changed",
            "flush and delete (the framework's end)              150.000",
            "the program's end (EndSettingsStore)                  0.026",
        ]:
            with self.subTest(line):
                self.assertIn(" ".join(line.split()), text)

    def test_a_filtered_run_prints_its_own_section(self):
        text = bench_report.report({"benchmarks": [r for r in RUNS if "Pipes" in r["name"]]})
        self.assertIn("organ load from the .pipes cache", text)
        self.assertNotIn("x reference", text)
        text = bench_report.report({"benchmarks": [RUNS[0]]})
        self.assertIn("raw stereo, pitch 1, filter 0, 256 voices", text)


if __name__ == "__main__":
    unittest.main()
