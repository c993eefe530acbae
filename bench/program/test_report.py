"""The benchmark's report on a small fixture of two Wines' runs: that each
figure lands under the Wine it was measured under, that the load is the
samples' own, that the tray with no device is shown for the program now and
before, and that a later report compares itself with the one before it, Wine
for Wine. And the load sampler that the runs write the load with."""

import json
import os
import shutil
import sys
import tempfile
import time
import unittest
from pathlib import Path
from types import SimpleNamespace

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
sys.path[:0] = [str(HERE), str(ROOT), str(ROOT / "e2e"), str(ROOT / "e2e" / "tools")]
import measure  # noqa: E402
import report  # noqa: E402

HZ = 100
# Each Wine's run in the fixture: what its root said, its load samples (time,
# phase, 1-minute load) and its CPU windows (ticks over 60 s).
RUNS = {
    "bookworm": {
        "wine": {"wine": "wine-8.0 (Debian 8.0~repack-4)", "pulseaudio": "16.1",
                 "debian": "Debian GNU/Linux 12 (bookworm)"},
        "load": [(1000, "cost", 2.0), (1010, "cost", 4.0), (1020, "continuity", 9.0)],
        "cost": {"server_alone": (30, None, None), "program_relaying": (90, 120, 300),
                 "program_idle": (30, 12, 0), "program_idle_baseline": (31, 96, 150)},
    },
    "trixie": {
        "wine": {"wine": "wine-10.0 (Debian 10.0~repack-6)", "pulseaudio": "17.0",
                 "debian": "Debian GNU/Linux 13 (trixie)"},
        "load": [(2000, "cost", 1.0), (2010, "cost", 1.5), (2020, "continuity", 3.0)],
        "cost": {"server_alone": (30, None, None), "program_relaying": (80, 100, 270),
                 "program_idle": (30, 6, 1), "program_idle_baseline": (31, 60, 90)},
    },
}
MACHINE = {"cores": 15, "cpu": "Test CPU", "memory_kb": 24 * 1024 * 1024, "kernel": "6.1"}


def make_runs(out, runs=RUNS):
    for release, run in runs.items():
        folder = Path(out, release)
        folder.mkdir(parents=True)
        (folder / "wine.json").write_text(json.dumps({**MACHINE, **run["wine"]}))
        with open(folder / "load.csv", "w") as f:
            f.write("time,phase,load1,load5,load15\n")
            for t, phase, load1 in run["load"]:
                f.write(f"{t},{phase},{load1},1.0,1.0\n")
        first, last = run["load"][0][0], run["load"][-1][0]
        (folder / "phases.json").write_text(json.dumps(
            {"cost": {"started": first, "ended": first + 15},
             "continuity": {"started": first + 15, "ended": last + 5}}))
        with open(folder / "cost.jsonl", "w") as f:
            for name, (pulse, wineserver, program) in run["cost"].items():
                f.write(json.dumps({"name": name, "seconds": 60, "hz": HZ, "pulse": pulse,
                                    "wineserver": wineserver, "program": program}) + "\n")
    programs = Path(out, "programs")
    programs.mkdir()
    (programs / "programs.json").write_text(json.dumps(
        {"now": "now.exe", "baseline": "before.exe", "baseline_commit": "abc1234 The old pump"}))


def row(text, start):
    """The cells of the table row of TEXT that starts with START."""
    lines = [line for line in text.splitlines() if line.startswith(start)]
    if len(lines) != 1:
        raise AssertionError(f"{len(lines)} rows start with {start!r} in:\n{text}")
    return [cell.strip() for cell in lines[0].strip("|").split("|")]


class Fixture(unittest.TestCase):
    def setUp(self):
        self.dir = Path(tempfile.mkdtemp(prefix="report-test."))
        self.addCleanup(shutil.rmtree, self.dir)
        self.out, self.docs = self.dir / "out", self.dir / "docs"
        self.docs.mkdir()

    def report(self, docs=True):
        with open(os.devnull, "w") as quiet:
            stdout, sys.stdout = sys.stdout, quiet
            try:
                report.report(SimpleNamespace(out=str(self.out),
                                              docs=str(self.docs) if docs else None))
            finally:
                sys.stdout = stdout
        return (self.docs / "performance.md").read_text()


class ReportTest(Fixture):
    def test_header_names_each_wine_and_the_load_of_its_own_run(self):
        make_runs(self.out)
        text = self.report()
        self.assertEqual(row(text, "| |"), ["", "Wine 8", "Wine 10"])
        self.assertEqual(row(text, "| Wine |")[1:], ["wine-8.0 (Debian 8.0~repack-4)",
                                                    "wine-10.0 (Debian 10.0~repack-6)"])
        self.assertEqual(row(text, "| 1-minute load")[1:],
                         ["4.0 (2.0–9.0), 3 samples", "1.5 (1.0–3.0), 3 samples"])
        # By phase: the median and highest of that phase's samples alone.
        self.assertEqual(row(text, "| cost |")[1:], ["3.0, 4.0; 0.2 min", "1.2, 1.5; 0.2 min"])
        self.assertEqual(row(text, "| continuity |")[1:], ["9.0, 9.0; 0.2 min",
                                                          "3.0, 3.0; 0.2 min"])
        self.assertIn("15 cores (Test CPU), 24 GiB of memory", text)

    def test_the_tray_with_no_device_now_and_before_under_each_wine(self):
        make_runs(self.out)
        text = self.report()
        self.assertEqual(row(text, "| what |")[2:], ["Wine 8 (CPU s/min)", "Wine 10 (CPU s/min)"])
        per_minute = lambda ticks: f"{ticks / HZ:.2f}"  # noqa: E731  (over 60 s)
        now = "| tray, no device chosen: the program now |"
        before = "| tray, no device chosen: the program before (abc1234) |"
        self.assertEqual(row(text, now + " ostrelle.exe")[2:], [per_minute(0), per_minute(1)])
        self.assertEqual(row(text, now + " wineserver")[2:], [per_minute(12), per_minute(6)])
        self.assertEqual(row(text, before + " ostrelle.exe")[2:],
                         [per_minute(150), per_minute(90)])
        self.assertEqual(row(text, before + " wineserver")[2:], [per_minute(96), per_minute(60)])
        # The sound server's share is its CPU beyond its CPU alone.
        self.assertEqual(row(text, "| program relaying, row 3 | PulseAudio")[2:],
                         [per_minute(60), per_minute(50)])
        self.assertIn("the program built from commit abc1234,", text)

    def test_one_wines_run_alone_is_reported_as_that_wine(self):
        make_runs(self.out, {"trixie": RUNS["trixie"]})
        text = self.report()
        self.assertEqual(row(text, "| |"), ["", "Wine 10"])
        self.assertNotIn("Wine 8", text)

    def test_no_run_is_an_error_not_an_empty_report(self):
        self.out.mkdir()
        with self.assertRaises(SystemExit):
            self.report()
        self.assertFalse((self.docs / "performance.md").exists())


class PreviousRunTest(Fixture):
    def test_the_first_report_compares_with_nothing(self):
        make_runs(self.out)
        self.assertNotIn("Beside the previous run", self.report())
        self.assertTrue((self.docs / "performance.json").exists())

    def test_a_later_report_shows_the_previous_figures_wine_for_wine(self):
        make_runs(self.out)
        self.report()
        later = json.loads(json.dumps(RUNS))
        later["bookworm"]["cost"]["program_idle_baseline"] = (31, 96, 300)
        later["bookworm"]["load"] = [(5000, "cost", 7.0)]
        shutil.rmtree(self.out)
        make_runs(self.out, later)
        text = self.report()
        self.assertIn("## Beside the previous run", text)
        self.assertEqual(row(text, "| CPU s/min relaying: program | Wine 8 |")[2:],
                         ["3.0", "3.0"])
        self.assertEqual(row(text, "| CPU s/min relaying: program | Wine 10 |")[2:],
                         ["2.7", "2.7"])
        self.assertEqual(row(text, "| 1-minute load average, median | Wine 8 |")[2:],
                         ["4.0", "7.0"])

    def test_a_wine_the_previous_run_did_not_measure_is_not_compared(self):
        make_runs(self.out, {"bookworm": RUNS["bookworm"]})
        self.report()
        shutil.rmtree(self.out)
        make_runs(self.out)
        text = self.report()
        self.assertEqual(len([line for line in text.splitlines() if "| Wine 10 |" in line
                              and line.startswith("| CPU")]), 0)
        self.assertEqual(len([line for line in text.splitlines() if "| Wine 8 |" in line
                              and line.startswith("| CPU")]), 4)


class ContinuityMemoryTest(unittest.TestCase):
    """The continuity check's judgement of the program's memory."""

    def failures(self, rows):
        out = Path(tempfile.mkdtemp(prefix="continuity-test."))
        self.addCleanup(shutil.rmtree, out)
        whole = {**{k: 0 for k in report.COUNTS}, "bursts": 100, "onset_ms": [30.0],
                 "problems": [], "extra_at_s": []}
        (out / "continuity.json").write_text(
            json.dumps({name: whole for name in ("program", "loopback", "loopback_1ms")}))
        with open(out / "memory.csv", "w") as f:
            f.write("seconds,rss_kb,rss_anon_kb,private_kb\n")
            for seconds, rss, anon, private in rows:
                f.write(f"{seconds},{rss},{anon},{private}\n")
        return report.continuity_failures(str(out))[1]

    def test_growth_of_resident_or_anonymous_memory_fails_and_shared_pages_turned_private_do_not(self):
        settled = report.MEMORY_SETTLE_S
        grown = report.MEMORY_GROWTH_LIMIT_KB + 1000
        cases = [
            ("flat", [(settled, 33700, 14264, 14000), (settled + 20, 33700, 14264, 14000)], []),
            ("another process's end turns shared pages private",
             [(settled, 33700, 14264, 14000), (settled + 20, 33750, 14264, 31500)], []),
            ("the heap grows",
             [(settled, 33700, 14264, 14000), (settled + 20, 33700 + grown, 14264 + grown, 15000)],
             [f"rss_kb grew by {grown} kB", f"rss_anon_kb grew by {grown} kB"]),
        ]
        for what, rows, expected in cases:
            with self.subTest(what):
                self.assertEqual(self.failures(rows), expected)


class LoadSamplerTest(unittest.TestCase):
    def test_samples_carry_the_phase_under_way(self):
        folder = Path(tempfile.mkdtemp(prefix="load-test."))
        self.addCleanup(shutil.rmtree, folder)
        every, measure.LOAD_EVERY_S = measure.LOAD_EVERY_S, 0.01
        self.addCleanup(setattr, measure, "LOAD_EVERY_S", every)
        sampler = measure.LoadSampler(folder / "load.csv")
        # Its thread writes a sample as soon as it starts, before the loop
        # below could name a phase: the first phase is named before it.
        sampler.phase = "delay"
        with sampler:
            for phase in ("delay", "cost"):
                sampler.phase = phase
                deadline = time.monotonic() + 10
                while (sum(s["phase"] == phase for s in report.load_samples(folder)) < 2
                       and time.monotonic() < deadline):
                    time.sleep(0.01)
        samples = report.load_samples(folder)
        self.assertGreaterEqual(sum(s["phase"] == "delay" for s in samples), 2)
        self.assertGreaterEqual(sum(s["phase"] == "cost" for s in samples), 2)
        self.assertEqual([s["phase"] for s in samples],
                         sorted((s["phase"] for s in samples), key=("delay", "cost").index))


if __name__ == "__main__":
    unittest.main()
