#!/usr/bin/python3
"""Checks the gate signal and its checker against gates simulated here: the
program's gate passes, gates with a wrong rule fail.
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


def gated(signal, block, offset, passes, delay=300, split=None, lose_last=False):
    """What a relay with blocks of `block` samples (the first starting at
    `offset`) plays when `passes(block samples)` decides; played blocks come
    `delay` samples late. With `split` a block's first `split` samples are
    played at once and the rest only with the next block played; with
    `lose_last` the last block before each pause is lost, as Wine may lose
    it."""
    out = np.zeros(len(signal) + delay + 4 * block, dtype=np.int64)
    held = None
    last = None
    for start in range(offset, len(signal), block):
        part = signal[start:start + block]
        at = delay + start
        if not passes(part):
            if lose_last and last is not None:
                out[last:last + block] = 0
            last = None
            continue
        if held is not None:
            out[at - len(held):at] = held
            held = None
        if split:
            out[at:at + split] = part[:split]
            held = part[split:]
        else:
            out[at:at + len(part)] = part
        last = at
    return out


class GateSignalTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.signal_path = os.path.join(self.dir.name, "gate.wav")
        subprocess.run([sys.executable, os.path.join(HERE, "gate_signal.py"), "make",
                        self.signal_path, "--rate", "22050"], check=True)
        self.signal = wavfile.read(self.signal_path)[0][:, 0].astype(np.int64)

    def check(self, rec):
        path = os.path.join(self.dir.name, "rec.wav")
        wavfile.write(path, rec, 22050)
        out = subprocess.run([sys.executable, os.path.join(HERE, "gate_signal.py"), "check",
                              path, "--signal", self.signal_path],
                             check=True, capture_output=True, text=True).stdout
        return {k: int(v) for k, v in (line.split() for line in out.splitlines())}

    def test_every_block_of_a_segment_has_the_segments_peak(self):
        sys.path.insert(0, HERE)
        import gate_signal
        peaks, troughs = [], []
        for start, end, peak in gate_signal.segments(self.signal):
            peaks.append(peak)
            troughs.append(self.signal[start:end].min())
            for first in range(start, end - 160 if peak < 8000 else start, 7):
                self.assertEqual(self.signal[first:first + 160].max(), peak)
        self.assertEqual(peaks, [983, 984, 983, 984, 983, 984, 983, 984, 983, 984, 8000])
        # Loud below zero where it is to be dropped.
        self.assertEqual(troughs[2], -4000)
        self.assertEqual(troughs[6], -4000)

    def test_the_programs_gate_passes_at_any_block_alignment(self):
        for offset in (0, 37, 159):
            for split, lose_last in ((None, False), (100, False), (None, True), (100, True)):
                with self.subTest(offset=offset, split=split, lose_last=lose_last):
                    result = self.check(gated(self.signal, 160, offset,
                                              lambda b: b.max(initial=0) >= 984, split=split,
                                              lose_last=lose_last))
                    self.assertEqual(result["gate_ok"], 1, result)
                    self.assertEqual(result["pass_heard"], 5)

    def test_wrong_gates_fail(self):
        wrong = {
            "threshold 983": lambda b: b.max(initial=0) >= 983,
            "threshold 985": lambda b: b.max(initial=0) >= 985,
            "magnitude, not the positive peak": lambda b: np.abs(b).max(initial=0) >= 984,
            "no gate": lambda b: True,
        }
        for name, passes in wrong.items():
            with self.subTest(name):
                self.assertEqual(self.check(gated(self.signal, 160, 11, passes))["gate_ok"], 0)

    def test_changed_values_and_silence_fail(self):
        good = gated(self.signal, 160, 0, lambda b: b.max(initial=0) >= 984)
        self.assertEqual(self.check(good // 2)["gate_ok"], 0)
        self.assertEqual(self.check(np.zeros_like(good))["gate_ok"], 0)


if __name__ == "__main__":
    unittest.main()
