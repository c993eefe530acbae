#!/usr/bin/python3
"""Checks the signal maker and the analyser on signals whose answers are known.
Run: /usr/bin/python3 -m unittest discover -s e2e/tools -p 'test_*.py'
"""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import wavfile  # noqa: E402

RATE = 44100


def run(tool, *args):
    out = subprocess.run([sys.executable, os.path.join(HERE, tool), *map(str, args)],
                         check=True, capture_output=True, text=True).stdout
    return {line.split()[0]: line.split()[1] for line in out.splitlines()
            if len(line.split()) == 2}


class ToolTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def bursts(self, period=0.25, seconds=2.0):
        """A burst signal (peak 10000, 50 ms bursts) and its samples."""
        path = self.path("ref.wav")
        run("signals.py", "bursts", path, "--period", period, "--seconds", seconds,
            "--lead", 0.1, "--tail", 0.5, "--amp", 10000, "--rate", RATE)
        return path, wavfile.read_channel(path)[0]

    def write(self, name, samples):
        wavfile.write(self.path(name), samples, RATE)
        return self.path(name)


class SignalsTest(ToolTest):
    def test_peak_is_exact_for_every_kind(self):
        for kind, option in (("tone", "--amp"), ("hiss", "--peak"), ("bursts", "--amp")):
            for peak in (983, 984):
                with self.subTest(kind=kind, peak=peak):
                    run("signals.py", kind, self.path("s.wav"), option, peak, "--fade", 5)
                    x = wavfile.read_channel(self.path("s.wav"))[0]
                    self.assertEqual(x.max(), peak)
                    self.assertGreaterEqual(x.min(), -peak)

    def test_hiss_has_nothing_above_its_cutoff(self):
        run("signals.py", "hiss", self.path("h.wav"), "--cutoff", 3000, "--peak", 8000)
        x = wavfile.read_channel(self.path("h.wav"))[0].astype(float)
        power = np.abs(np.fft.rfft(x)) ** 2
        above = power[np.fft.rfftfreq(len(x), 1 / RATE) > 3200].sum()
        self.assertLess(above / power.sum(), 1e-4)

    def test_only_channel_leaves_the_other_silent(self):
        run("signals.py", "tone", self.path("t.wav"), "--channels", 2, "--only-channel", 1)
        samples, _ = wavfile.read(self.path("t.wav"))
        self.assertFalse(samples[:, 0].any())
        self.assertTrue(samples[:, 1].any())


class AnalyseTest(ToolTest):
    def test_stats_of_silence_and_of_a_tone(self):
        run("signals.py", "tone", self.path("t.wav"), "--freq", 440, "--amp", 983, "--lead", 0.5)
        got = run("analyse.py", "stats", self.path("t.wav"))
        self.assertEqual(got["ch0.peak"], "983")
        self.assertAlmostEqual(float(got["ch0.hz"]), 440, delta=1)
        self.assertAlmostEqual(float(got["ch0.first_s"]), 0.5, delta=0.001)
        got = run("analyse.py", "stats", self.path("t.wav"), "--end", 0.5)
        self.assertEqual(got["ch0.nonzero"], "0")

    def test_bursts_found_with_their_delay(self):
        # (delay s, burst spacing s): a delay beyond the spacing must pair too.
        for delay, period in ((0.0123, 0.25), (0.25, 0.1)):
            with self.subTest(delay=delay, period=period):
                ref_path, ref = self.bursts(period=period)
                rec = np.concatenate([np.zeros(round(delay * RATE), dtype=np.int64), ref])
                got = run("analyse.py", "bursts", self.write("rec.wav", rec), "--ref", ref_path)
                self.assertEqual([got[k] for k in ("missing", "cut", "doubled", "extra")],
                                 ["0", "0", "0", "0"])
                self.assertEqual(got["ref_bursts"], got["rec_bursts"])
                for key in ("delay_ms_min", "delay_ms_max"):
                    self.assertAlmostEqual(float(got[key]), delay * 1000, delta=0.05)

    def test_missing_cut_and_doubled_bursts(self):
        ref_path, ref = self.bursts()
        step, first = round(0.25 * RATE), round(0.1 * RATE)
        burst = ref[first:first + round(0.05 * RATE)]
        rec = np.concatenate([np.zeros(441, dtype=np.int64), ref, np.zeros(RATE, dtype=np.int64)])
        start = lambda i: 441 + first + i * step  # noqa: E731
        rec[start(1):start(1) + len(burst)] = 0  # burst 1 lost
        rec[start(3) + len(burst) // 2:start(3) + len(burst)] = 0  # burst 3 cut in half
        again = start(5) + round(0.1 * RATE)  # burst 5 played again 50 ms after it ends
        rec[again:again + len(burst)] = burst
        got = run("analyse.py", "bursts", self.write("rec.wav", rec), "--ref", ref_path)
        self.assertEqual([got[k] for k in ("missing", "cut", "doubled", "extra")],
                         ["1", "1", "1", "0"])
        self.assertAlmostEqual(float(got["delay_ms_median"]), 10.0, delta=0.05)

    def test_compare_tells_changed_values_from_inserted_silence(self):
        run("signals.py", "hiss", self.path("h.wav"), "--peak", 983, "--seconds", 1)
        ref = wavfile.read_channel(self.path("h.wav"))[0]
        gap = np.concatenate([np.zeros(300, dtype=np.int64), ref[:320],
                              np.zeros(200, dtype=np.int64), ref[320:]])
        got = run("analyse.py", "compare", self.write("gap.wav", gap), "--ref", self.path("h.wav"))
        self.assertEqual((got["same_values"], got["rec_peak"], got["delay_samples"]),
                         ("1", "983", "500"))
        changed = ref.copy()
        changed[np.argmax(changed)] += 1
        got = run("analyse.py", "compare", self.write("chg.wav", changed), "--ref",
                  self.path("h.wav"))
        self.assertEqual((got["same_values"], got["differing"], got["rec_peak"]),
                         ("0", "1", "984"))


if __name__ == "__main__":
    unittest.main()
