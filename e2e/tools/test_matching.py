"""The one cross-correlation and the one splitter into runs: checked against
the plain definitions on signals whose answers are known."""

import os
import sys
import unittest

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import matching  # noqa: E402
from signals import band_noise  # noqa: E402

RATE = 44100


class CrossCorrelationTest(unittest.TestCase):
    def test_is_the_sum_of_products_at_each_lag(self):
        rng = np.random.default_rng(5)
        for la, lb, count in ((50, 7, 50), (8, 30, 8), (1, 1, 1), (64, 64, 10)):
            with self.subTest(la=la, lb=lb, count=count):
                a, b = rng.standard_normal(la), rng.standard_normal(lb)
                want = [sum(a[n + k] * b[n] for n in range(lb) if n + k < la)
                        for k in range(count)]
                np.testing.assert_allclose(matching.cross_correlation(a, b, count), want,
                                           atol=1e-9)

    def test_best_lag_finds_a_delay_within_its_limit_only(self):
        noise = band_noise(RATE, RATE, 3, 300, 6000)
        late = np.concatenate([np.zeros(1234), noise])
        self.assertEqual(matching.best_lag(late, noise, 2000), 1234)
        self.assertEqual(matching.best_lag(late, noise, 1234), 1234)
        self.assertNotEqual(matching.best_lag(late, noise, 1233), 1234)
        self.assertEqual(matching.best_lag(noise, noise, 100), 0)


class LocateTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.ref = np.concatenate([np.zeros(5000), band_noise(RATE, RATE, 9, 300, 6000),
                                  np.zeros(5000)])

    def test_a_piece_is_found_where_it_came_from_at_any_level(self):
        for at, gain in ((5000, 1.0), (20011, 0.01), (5000 + RATE - 176, 300.0)):
            with self.subTest(at=at):
                where, score = matching.locate(gain * self.ref[at:at + 176], self.ref, 0,
                                               len(self.ref))
                self.assertEqual(where, at)
                self.assertAlmostEqual(score, 1.0, places=6)

    # Another stretch of the noise correlates with a piece by chance, far
    # below what the analysers take for a match (0.9).
    def test_only_the_range_given_is_searched(self):
        where, score = matching.locate(self.ref[20000:20176], self.ref, 21000, 40000)
        self.assertNotEqual(where, 20000)
        self.assertLess(score, 0.8)
        self.assertEqual(matching.locate(self.ref[20000:20176], self.ref, 20000, 20100),
                         (None, 0.0))

    def test_sound_from_elsewhere_and_silence_match_nothing(self):
        other = band_noise(176, RATE, 10, 300, 6000)
        self.assertLess(matching.locate(other, self.ref, 0, len(self.ref))[1], 0.8)
        self.assertEqual(matching.locate(np.zeros(176), self.ref, 0, len(self.ref)),
                         (None, 0.0))
        self.assertEqual(matching.locate(self.ref[6000:6176], self.ref, 0, 5000)[1], 0.0)


class RunsTest(unittest.TestCase):
    def test_runs_and_bridged_gaps(self):
        mask = np.array([0, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0, 1, 1], dtype=bool)
        cases = {
            0: [(1, 3), (4, 5), (7, 8), (11, 13)],
            1: [(1, 3), (4, 5), (7, 8), (11, 13)],
            2: [(1, 5), (7, 8), (11, 13)],       # gaps of 1 joined
            3: [(1, 8), (11, 13)],               # and of 2
            4: [(1, 13)],                        # and of 3
        }
        for bridge, want in cases.items():
            with self.subTest(bridge=bridge):
                self.assertEqual(matching.runs(mask, bridge), want)

    def test_edges_and_empty(self):
        self.assertEqual(matching.runs(np.zeros(5, dtype=bool)), [])
        self.assertEqual(matching.runs(np.ones(4, dtype=bool), 3), [(0, 4)])
        self.assertEqual(matching.runs(np.array([5, 0, -2]) != 0), [(0, 1), (2, 3)])


if __name__ == "__main__":
    unittest.main()
