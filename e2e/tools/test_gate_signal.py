#!/usr/bin/python3
"""Checks the gate signal and its checker against gates simulated here: the
program's gate passes, gates with a wrong rule fail, at the level the facts
file gives.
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


def gated(signal, block, offset, passes, delay=300, split=None, lose_last=False, lost=()):
    """What a relay with blocks of `block` samples (the first starting at
    `offset`) plays when `passes(block samples)` decides; played blocks come
    `delay` samples late. With `split` a block's first `split` samples are
    played at once and the rest only with the next block played; with
    `lose_last` the last block before each pause is lost, as Wine may lose
    it; blocks that start within a span of `lost` (start, end) never reach
    the gate, as on a machine too busy to keep up."""
    out = np.zeros(len(signal) + delay + 4 * block, dtype=np.int64)
    held = None
    last = None
    for start in range(offset, len(signal), block):
        if any(a <= start < b for a, b in lost):
            continue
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


def passes_at(level):
    """The program's rule: the largest sample reaches the level."""
    return lambda b: b.max(initial=0) >= level


class GateSignalTest(unittest.TestCase):
    LEVEL = 984

    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        # The tools take the level from a facts file like the build's.
        self.facts = os.path.join(self.dir.name, "facts.txt")
        with open(self.facts, "w") as f:
            f.write(f"# test\ngate {self.LEVEL}\nformat 0 1 22050 16 1Chanel,22050Hz,16bits\n")
        self.signal_path = os.path.join(self.dir.name, "gate.wav")
        subprocess.run([sys.executable, os.path.join(HERE, "gate_signal.py"), "make",
                        self.signal_path, "--rate", "22050", "--facts", self.facts], check=True)
        self.signal = wavfile.read(self.signal_path)[0][:, 0].astype(np.int64)

    def check(self, rec):
        path = os.path.join(self.dir.name, "rec.wav")
        wavfile.write(path, rec, 22050)
        out = subprocess.run([sys.executable, os.path.join(HERE, "gate_signal.py"), "check",
                              path, "--signal", self.signal_path],
                             env=dict(os.environ, OSTRELLE_FACTS=self.facts),
                             check=True, capture_output=True, text=True).stdout
        return {k: int(v) for k, v in (line.split() for line in out.splitlines())}

    def test_every_block_of_a_segment_has_the_segments_peak(self):
        sys.path.insert(0, HERE)
        import gate_signal
        peaks, troughs = [], []
        for start, end, peak in gate_signal.segments(self.signal):
            peaks.append(peak)
            troughs.append(self.signal[start:end].min())
            for first in range(start, end - 160 if peak <= self.LEVEL else start, 7):
                self.assertEqual(self.signal[first:first + 160].max(), peak)
        below, at, loud = self.LEVEL - 1, self.LEVEL, 8 * self.LEVEL
        self.assertEqual(peaks, [below, at, below, at, loud, below, at, below, at, below, at,
                                 loud])
        # Loud below zero where it is to be dropped.
        self.assertEqual(troughs[2], -4 * self.LEVEL)
        self.assertEqual(troughs[7], -4 * self.LEVEL)

    def test_the_programs_gate_passes_at_any_block_alignment(self):
        for offset in (0, 37, 159):
            for split, lose_last in ((None, False), (100, False), (None, True), (100, True)):
                with self.subTest(offset=offset, split=split, lose_last=lose_last):
                    result = self.check(gated(self.signal, 160, offset, passes_at(self.LEVEL),
                                              split=split, lose_last=lose_last))
                    self.assertEqual(result["gate_ok"], 1, result)
                    self.assertEqual((result["level"], result["pass_heard"]), (self.LEVEL, 5))

    def test_wrong_gates_fail(self):
        wrong = {
            "a level one lower": passes_at(self.LEVEL - 1),
            "a level one higher": passes_at(self.LEVEL + 1),
            "magnitude, not the positive peak": lambda b: np.abs(b).max(initial=0) >= self.LEVEL,
            "no gate": lambda b: True,
        }
        for name, passes in wrong.items():
            with self.subTest(name):
                self.assertEqual(self.check(gated(self.signal, 160, 11, passes))["gate_ok"], 0)

    def test_segments_lost_on_the_way_hide_no_fault_of_the_gate(self):
        import gate_signal
        segs = gate_signal.segments(self.signal)
        at = [(a, b) for a, b, p in segs if p == self.LEVEL]
        loud = [(a, b) for a, b, p in segs if p > self.LEVEL]

        def lose(spans):
            return [(a - 200, b) for a, b in spans]  # the whole segment, from the block before

        cases = {
            "two of five segments at the level lost": (passes_at(self.LEVEL), lose(at[1:3]), 1),
            "a loud segment lost": (passes_at(self.LEVEL), lose(loud[:1]), 1),
            "three of five at the level lost: too few left to tell": (
                passes_at(self.LEVEL), lose(at[:3]), 0),
            "both loud segments lost": (passes_at(self.LEVEL), lose(loud), 0),
            "a level one too high, with losses": (passes_at(self.LEVEL + 1), lose(at[:1]), 0),
            "a level one too low, with losses": (passes_at(self.LEVEL - 1), lose(at[:2]), 0),
        }
        for name, (passes, lost, ok) in cases.items():
            with self.subTest(name):
                result = self.check(gated(self.signal, 160, 23, passes, lost=lost))
                self.assertEqual(result["gate_ok"], ok, result)

    def test_changed_values_and_silence_fail(self):
        good = gated(self.signal, 160, 0, passes_at(self.LEVEL))
        self.assertEqual(self.check(good // 2)["gate_ok"], 0)
        self.assertEqual(self.check(np.zeros_like(good))["gate_ok"], 0)


class AnotherLevelTest(GateSignalTest):
    """The signal and the check follow the level the facts file gives, not one
    of their own: at another level the same cases hold."""
    LEVEL = 3000

    def test_the_programs_level_is_not_this_ones(self):
        self.assertEqual(self.check(gated(self.signal, 160, 0, passes_at(984)))["gate_ok"], 0)


if __name__ == "__main__":
    unittest.main()
