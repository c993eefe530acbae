"""The burst analysis finds what a relay did to each burst: a made-up output
with one known fault per burst must be reported exactly so."""

import os
import subprocess
import sys
import tempfile
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import bursts  # noqa: E402
import wavfile  # noqa: E402

RATE = 44100
DELAY = round(0.030 * RATE)
MS = RATE // 1000


def burst_spans(ref):
    return bursts.pieces(ref.astype(np.float64), RATE, np.max(np.abs(ref)) / 20)


class Faults(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ref = bursts.signal(4.0)
        cls.spans = burst_spans(cls.ref)

    def relay(self, faults):
        """Plays every burst DELAY later, except where faults[i] says how:
        a list of (offset in the burst, length, extra delay) in samples."""
        out = np.zeros(len(self.ref) + RATE, dtype=np.int16)
        for i, (s, e) in enumerate(self.spans):
            for a, n, late in faults.get(i, [(0, e - s, 0)]):
                at = s + a + DELAY + late
                out[at:at + n] = self.ref[s + a:s + a + n]
        return out

    def analyse(self, out):
        return bursts.analyse_arrays(self.ref, {"relay": out}, RATE)["relay"]

    def test_a_faithful_relay_passes_every_burst_at_its_delay(self):
        r = self.analyse(self.relay({}))
        self.assertEqual(r["bursts"], 14)
        for key in ("missing", "cut", "doubled", "split", "late", "extra", "specks"):
            self.assertEqual(r[key], 0, key)
        np.testing.assert_allclose(r["onset_ms"], 30.0, atol=0.05)

    def test_each_fault_is_counted_as_what_it_is(self):
        n = self.spans[0][1] - self.spans[0][0]
        half = n // 2
        faults = {
            1: [],                                                   # missing
            2: [(0, half, 0), (half, n - half, 20 * MS)],            # split
            3: [(0, n, 0), (0, 10 * MS, n + 10 * MS)],               # doubled (and split)
            4: [(0, 30 * MS, 0)],                                    # cut
            5: [(0, n - 10 * MS, 0), (n - 10 * MS, 10 * MS, 150 * MS)],  # late (and split)
            6: [(0, 20 * MS, 0), (30 * MS, n - 30 * MS, -10 * MS)],  # cut, joined without a pause
            7: [(0, half, 0), (half, n - half, MS)],                 # split by 1 ms of silence
        }
        r = self.analyse(self.relay(faults))
        self.assertEqual(
            {k: r[k] for k in ("missing", "cut", "doubled", "split", "late", "extra")},
            {"missing": 1, "cut": 2, "doubled": 1, "split": 5, "late": 1, "extra": 0})
        self.assertEqual([p[0] for p in r["problems"]], [1, 2, 3, 4, 5, 6, 7])
        self.assertEqual(r["problems"][0][2], "missing")
        self.assertEqual(r["problems"][3][2], "cut")
        self.assertAlmostEqual(r["lost_ms"], (n - 30 * MS + 10 * MS) * 1000 / RATE, delta=1.0)

    def test_sound_from_no_burst_is_extra(self):
        out = self.relay({})
        foreign = bursts.signal(1.0, lead=0.0, seed=99)[:20 * MS]
        at = self.spans[6][1] + DELAY + 100 * MS
        out[at:at + len(foreign)] = foreign
        r = self.analyse(out)
        self.assertEqual(r["extra"], 1)
        self.assertEqual(r["missing"] + r["cut"] + r["doubled"] + r["split"], 0)

    def test_a_piece_too_short_to_trace_is_a_speck(self):
        out = self.relay({})
        s = self.spans[7][0]
        at = self.spans[7][1] + DELAY + 100 * MS
        out[at:at + MS] = self.ref[s + 10 * MS:s + 11 * MS]
        self.assertEqual(self.analyse(out)["specks"], 1)

    def test_delay_survives_a_trip_through_half_the_rate(self):
        # As in format rows 0 and 1: the relay runs at 22050 Hz between
        # devices at 44100 Hz.
        out = self.relay({}).astype(np.float64)
        spectrum = np.fft.rfft(out)
        spectrum[len(out) // 4:] = 0
        out = np.round(np.fft.irfft(spectrum, len(out))).astype(np.int16)
        r = self.analyse(out)
        self.assertEqual((r["missing"], r["cut"], r["doubled"], r["split"]), (0, 0, 0, 0))
        np.testing.assert_allclose(r["onset_ms"], 30.0, atol=0.1)


class CommandLine(unittest.TestCase):
    """What the rig's self-test and the benchmark read: a probe-like recording
    (the input on channel 0, a relay's output on channel 2) made with make."""

    def test_make_then_analyse_reports_every_burst_with_its_delay(self):
        tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "bursts.py")
        with tempfile.TemporaryDirectory() as folder:
            made = os.path.join(folder, "bursts.wav")
            subprocess.run([sys.executable, tool, "make", made, "--seconds", "3", "--lead", "0.3",
                            "--period", "0.5", "--tail", "0.4"], check=True)
            signal, rate = wavfile.read(made)
            self.assertEqual(len(signal), round(3.4 * rate))
            self.assertFalse(signal[round(3.0 * rate):].any(), "the tail is silent")
            probe = np.zeros((len(signal), 4), dtype=np.int64)
            probe[:, 0] = signal[:, 0]
            probe[DELAY:, 2] = signal[:-DELAY, 0]
            probe[10 * RATE // 4:, 2] = 0  # the relay loses every burst from 2.5 s on
            recording = os.path.join(folder, "probe.wav")
            wavfile.write(recording, probe, RATE)
            out = subprocess.run([sys.executable, tool, "analyse", recording, "--ref", "0",
                                  "--out", "relay=2"], check=True, capture_output=True,
                                 text=True).stdout
        got = dict(line.split() for line in out.splitlines())
        self.assertEqual({k: got[f"relay.{k}"] for k in bursts.COUNTS},
                         {"bursts": "6", "missing": "1", "cut": "0", "doubled": "0",
                          "split": "0", "late": "0", "extra": "0", "specks": "0"})
        for key in ("min", "median", "max"):
            self.assertAlmostEqual(float(got[f"relay.onset_ms_{key}"]), 30.0, delta=0.05)


if __name__ == "__main__":
    unittest.main()
