#!/usr/bin/python3
"""Checks the signal maker and the analyser on signals whose answers are known.
Run: /usr/bin/python3 -m unittest discover -s e2e/tools -p 'test_*.py'
"""

import os
import struct
import subprocess
import sys
import tempfile
import unittest

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import signals  # noqa: E402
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

    def write(self, name, samples):
        wavfile.write(self.path(name), samples, RATE)
        return self.path(name)


class SignalsTest(ToolTest):
    def test_peak_is_exact_for_every_kind(self):
        for kind, option in (("tone", "--amp"), ("hiss", "--peak")):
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

    def test_band_noise_holds_nothing_outside_its_band_and_repeats_by_seed(self):
        # The bursts' band (300..6000 Hz): every burst is made from it.
        x = signals.band_noise(RATE, RATE, 7, 300, 6000)
        power = np.abs(np.fft.rfft(x)) ** 2
        hz = np.fft.rfftfreq(len(x), 1 / RATE)
        outside = power[(hz < 295) | (hz > 6005)].sum()
        self.assertLess(outside / power.sum(), 1e-12)
        self.assertGreater(power[(hz > 300) & (hz < 400)].sum() / power.sum(), 1e-3)
        np.testing.assert_array_equal(x, signals.band_noise(RATE, RATE, 7, 300, 6000))
        self.assertFalse(np.allclose(x, signals.band_noise(RATE, RATE, 8, 300, 6000)))

    def test_only_channel_leaves_the_other_silent(self):
        run("signals.py", "tone", self.path("t.wav"), "--channels", 2, "--only-channel", 1)
        samples, _ = wavfile.read(self.path("t.wav"))
        self.assertFalse(samples[:, 0].any())
        self.assertTrue(samples[:, 1].any())


class WavFileTest(ToolTest):
    def header(self, channels, data_size, extensible=False):
        fmt = struct.pack("<HHIIHH", 0xFFFE if extensible else 1, channels, RATE,
                          RATE * 2 * channels, 2 * channels, 16)
        if extensible:
            fmt += struct.pack("<HHI", 22, 16, 0) + b"\x01\x00\x00\x00\x00\x00\x10\x00" \
                b"\x80\x00\x00\xaa\x00\x38\x9b\x71"
        body = b"fmt " + struct.pack("<I", len(fmt)) + fmt
        return b"RIFF" + struct.pack("<I", 0) + b"WAVE" + body + b"data" + \
            struct.pack("<I", data_size)

    def test_recordings_in_every_form_a_recorder_leaves_are_read_whole(self):
        samples = np.arange(-600, 600, dtype=np.int16).reshape(-1, 6)
        body = samples.astype("<i2").tobytes()
        # (what the data chunk's size says, the extensible format or not):
        # a recorder stopped before it wrote the sizes leaves 0 or 0xFFFFFFFF.
        for size, extensible in ((len(body), False), (len(body), True), (0, False),
                                 (0xFFFFFFFF, True)):
            with self.subTest(size=size, extensible=extensible):
                path = self.path("r.wav")
                with open(path, "wb") as f:
                    f.write(self.header(6, size, extensible) + body)
                got, rate = wavfile.read(path)
                self.assertEqual(rate, RATE)
                np.testing.assert_array_equal(got, samples)
                np.testing.assert_array_equal(wavfile.read_channel(path + ":4")[0], samples[:, 4])

    def test_what_is_written_is_read_back(self):
        samples = np.array([[0, -32768], [32767, 983], [984, -1]])
        got, rate = wavfile.read(self.write("w.wav", samples))
        self.assertEqual(rate, RATE)
        np.testing.assert_array_equal(got, samples)


class AnalyseTest(ToolTest):
    def test_stats_of_silence_and_of_a_tone(self):
        run("signals.py", "tone", self.path("t.wav"), "--freq", 440, "--amp", 983, "--lead", 0.5)
        got = run("analyse.py", "stats", self.path("t.wav"))
        self.assertEqual(got["ch0.peak"], "983")
        self.assertAlmostEqual(float(got["ch0.hz"]), 440, delta=1)
        self.assertAlmostEqual(float(got["ch0.first_s"]), 0.5, delta=0.001)
        got = run("analyse.py", "stats", self.path("t.wav"), "--end", 0.5)
        self.assertEqual(got["ch0.nonzero"], "0")

    def test_a_tone_is_measured_as_most_of_it_shows(self):
        # A dropout, a stretch played at another pitch and the ringing of an
        # edge: the tone's own frequency and peak are still what is reported.
        rate, amp = 44100, 12000
        t = np.arange(round(0.6 * rate)) / rate
        x = np.round(amp * np.sin(2 * np.pi * 1000 * t)).astype(np.int64)
        x[round(0.2 * rate):round(0.28 * rate)] = 0
        pitched = slice(round(0.4 * rate), round(0.46 * rate))
        x[pitched] = np.round(amp * np.sin(2 * np.pi * 1070 * t[pitched]))
        x[round(0.1 * rate):][:3] = round(amp * 1.2)
        quiet = np.zeros(round(0.4 * rate), dtype=np.int64)
        got = run("analyse.py", "stats", self.write("t.wav", np.concatenate([quiet, x, quiet])))
        self.assertEqual(got["ch0.peak"], str(round(amp * 1.2)))
        self.assertAlmostEqual(float(got["ch0.tone_hz"]), 1000, delta=2)
        self.assertAlmostEqual(int(got["ch0.tone_peak"]), amp, delta=amp // 100)

    def test_a_tone_cut_into_blocks_keeps_its_frequency(self):
        # What a relay starved of time delivers: a few stretches of the tone,
        # each made of recorded blocks (7.26 ms) of which some were lost, so
        # the tone jumps in phase at their joins, with silence between the
        # stretches where the stream ran dry.
        rate, amp, block = 44100, 6000, 320
        t = np.arange(round(0.6 * rate)) / rate
        x = np.round(amp * np.sin(2 * np.pi * 1000 * t)).astype(np.int64)
        blocks = [x[i:i + block] for i in range(0, len(x) - block + 1, block)]
        kept = [b for i, b in enumerate(blocks) if i % 3 != 1]
        # A resampler after the relay rings at each join, above the tone.
        ring = np.round(0.1 * amp * np.exp(-np.arange(40) / 8)).astype(np.int64)
        kept = [np.concatenate([b[:40] + ring * np.sign(b[:40]), b[40:]]) for b in kept]
        out = np.concatenate([np.zeros(3000, dtype=np.int64), *kept[:2],
                              np.zeros(30000, dtype=np.int64), *kept[5:12],
                              np.zeros(4000, dtype=np.int64)])
        got = run("analyse.py", "stats", self.write("cut.wav", out))
        self.assertAlmostEqual(float(got["ch0.tone_hz"]), 1000, delta=1)
        self.assertAlmostEqual(int(got["ch0.tone_peak"]), amp, delta=amp // 200)
        self.assertGreater(int(got["ch0.peak"]), amp + amp // 50)
        self.assertAlmostEqual(float(got["ch0.tone_ms"]), 9 * block / rate * 1000, delta=4)

    def test_a_high_tone_keeps_its_peak(self):
        # At 15 kHz a period is three samples at 44100: the peak is a span's.
        rate, amp = 44100, 11000
        t = np.arange(round(0.3 * rate)) / rate
        x = np.round(amp * np.sin(2 * np.pi * 15000 * t + 0.3)).astype(np.int64)
        got = run("analyse.py", "stats", self.write("high.wav", x))
        self.assertAlmostEqual(float(got["ch0.tone_hz"]), 15000, delta=15)
        self.assertAlmostEqual(int(got["ch0.tone_peak"]), amp, delta=amp // 100)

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
