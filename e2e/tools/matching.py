"""Finding sound in sound: the one cross-correlation and the one splitter into
runs of the measuring tools. The analysers (analyse.py, bursts.py,
gate_signal.py, demo_report.py) line recordings up and cut them into
stretches of sound with these.
"""

import numpy as np


def cross_correlation(a, b, count):
    """c[k] = sum over n of a[n + k] * b[n], for the lags k = 0 .. count - 1
    (b slid along a; a is zero beyond its end), by FFT."""
    a = np.asarray(a, dtype=np.float64)
    b = np.asarray(b, dtype=np.float64)
    size = 1 << max(len(a) + len(b) - 1, 1).bit_length()
    corr = np.fft.irfft(np.fft.rfft(a, size) * np.conj(np.fft.rfft(b, size)), size)
    return corr[:max(0, min(count, len(a)))]


def best_lag(late, early, limit):
    """How many samples (0 .. limit) `late` lags behind `early`: the lag at
    which the two match best."""
    return int(np.argmax(cross_correlation(late, early, limit + 1)))


def locate(piece, ref, lo, hi):
    """Where in ref[lo:hi] piece matches best, by normalised correlation:
    (position in ref, score from -1 to 1), or (None, 0.0) when the range is
    shorter than the piece or the piece is silent. Stretches of ref far
    quieter than its loudest (a thousandth of its energy) score 0: silence
    matches nothing."""
    lo = max(lo, 0)
    hi = min(hi, len(ref))
    window = np.asarray(ref[lo:hi], dtype=np.float64)
    piece = np.asarray(piece, dtype=np.float64)
    n = len(piece)
    if len(window) < n or not np.any(piece):
        return None, 0.0
    corr = cross_correlation(window, piece, len(window) - n + 1)
    energy = np.concatenate([[0.0], np.cumsum(window * window)])
    seg = energy[n:] - energy[:-n]
    norm = np.sqrt(np.maximum(seg, 1e-9) * float(np.dot(piece, piece)))
    with np.errstate(invalid="ignore", divide="ignore"):
        score = np.divide(corr, norm, out=np.zeros_like(corr), where=seg > 1e-3 * seg.max(initial=0))
    best = int(np.argmax(score))
    return lo + best, float(score[best])


def runs(mask, bridge=0):
    """[(start, end)] of the runs of True in mask; a gap of fewer than
    `bridge` False items between two runs joins them into one."""
    idx = np.flatnonzero(mask)
    if len(idx) == 0:
        return []
    breaks = np.flatnonzero(np.diff(idx) > max(bridge, 1))
    starts = np.concatenate([[idx[0]], idx[breaks + 1]])
    ends = np.concatenate([idx[breaks], [idx[-1]]]) + 1
    return list(zip(starts.tolist(), ends.tolist()))
