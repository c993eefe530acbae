#!/usr/bin/python3
"""Measures recordings of the end-to-end tests. Prints "name value" lines.
What became of bursts at a relay's output is bursts.py's.

  analyse.py stats FILE.wav [--start S] [--end S]
      per channel N: chN.peak (largest positive sample), chN.trough (most
      negative), chN.rms, chN.hz (dominant frequency), chN.nonzero (count of
      samples that are not 0), chN.first_s / chN.last_s (first and last
      non-zero sample, s; -1 if none), chN.tone_hz / chN.tone_peak (the
      frequency and peak of a tone as most of it shows them: the medians over
      its 50 ms pieces, so that a dropout, or the ringing of a hard edge,
      changes only the pieces it falls in), plus frames, rate, channels.
  analyse.py compare REC.wav[:N] --ref REF.wav[:N] [--max-delay 2]
      lines REC up with REF by cross-correlation and compares them sample by
      sample over the whole of REF: delay_samples, differing (count of
      samples that are not equal), max_abs_diff, ref_peak, rec_peak (largest
      positive sample of REC within REF's span), and same_values: 1 when the
      non-zero samples of all REC are those of REF, in any order (so the
      values survived even if silence was inserted in places), else 0.

":N" picks channel N (default 0). REF and REC may be channels of one file,
e.g. a probe recording of several devices from one sample clock.
"""

import argparse
import functools

import numpy as np

import wavfile


@functools.lru_cache(maxsize=8)
def _window(length):
    return np.hanning(length)


@functools.lru_cache(maxsize=8)
def _fine_bins(size, length):
    """Rows j = 0..2*STEP of the SIZE-point transform of LENGTH samples, for
    bins counted from a shifted start."""
    step = size // (1 << (length - 1).bit_length())
    return np.exp(-2j * np.pi * np.outer(np.arange(2 * step + 1), np.arange(length)) / size)


def dominant_hz(x, rate, size=0):
    """The strongest frequency of X; SIZE > len(X) pads it for finer steps.

    A padded transform is found in two steps, which cost a fraction of the
    whole padded one (much on an emulated machine): a transform padded to
    the next power of two holds every STEP-th of the fine bins, exactly;
    the fine bins around its strongest one are then computed one by one.
    The strongest of them is the padded transform's, unless two frequencies
    are within the level a coarse bin can miss a peak by (a fraction of a
    per cent)."""
    if len(x) < 2 or not np.any(x):
        return 0.0
    size = max(size, len(x))
    windowed = (x - np.mean(x)) * _window(len(x))
    coarse = 1 << (len(x) - 1).bit_length()
    if size <= coarse or size % coarse:
        k = int(np.argmax(np.abs(np.fft.rfft(windowed, size))))
    else:
        step = size // coarse
        around = int(np.argmax(np.abs(np.fft.rfft(windowed, coarse)))) * step
        first = max(0, around - step)
        count = min(size // 2, around + step) + 1 - first
        shifted = windowed * np.exp(-2j * np.pi * first * np.arange(len(x)) / size)
        k = first + int(np.argmax(np.abs(_fine_bins(size, len(x))[:count] @ shifted)))
    return float(k / (size * (1 / rate)))


def tone(x, rate, piece_s=0.05):
    """(frequency, peak) of the tone in X: the medians over its pieces of
    PIECE_S that carry at least half the loudest piece's level."""
    n = max(2, round(piece_s * rate))
    pieces = [x[i:i + n].astype(float) for i in range(0, len(x) - n + 1, n)]
    levels = [np.sqrt(np.mean(p ** 2)) for p in pieces]
    if not pieces or max(levels) == 0:
        return 0.0, 0
    loud = [p for p, level in zip(pieces, levels) if level >= max(levels) / 2]
    hz = np.median([dominant_hz(p, rate, 1 << 16) for p in loud])
    return float(hz), int(np.median([p.max() for p in loud]))


def stats(args):
    samples, rate = wavfile.read(args.file)
    first = round(args.start * rate)
    last = len(samples) if args.end is None else round(args.end * rate)
    samples = samples[first:last].astype(np.int64)
    print("frames", len(samples))
    print("rate", rate)
    print("channels", samples.shape[1])
    for c in range(samples.shape[1]):
        x = samples[:, c]
        nz = np.flatnonzero(x)
        print(f"ch{c}.peak", int(x.max(initial=0)))
        print(f"ch{c}.trough", int(x.min(initial=0)))
        print(f"ch{c}.rms", f"{np.sqrt(np.mean(x.astype(float) ** 2)) if len(x) else 0.0:.2f}")
        print(f"ch{c}.hz", f"{dominant_hz(x, rate):.1f}")
        hz, peak = tone(x, rate)
        print(f"ch{c}.tone_hz", f"{hz:.1f}")
        print(f"ch{c}.tone_peak", peak)
        print(f"ch{c}.nonzero", len(nz))
        print(f"ch{c}.first_s", f"{(first + nz[0]) / rate:.6f}" if len(nz) else -1)
        print(f"ch{c}.last_s", f"{(first + nz[-1]) / rate:.6f}" if len(nz) else -1)


def load_pair(args):
    rec, rec_rate = wavfile.read_channel(args.rec)
    ref, ref_rate = wavfile.read_channel(args.ref)
    return rec, rec_rate, ref, ref_rate


def best_lag(rec, ref, limit):
    """The lag (0..limit samples) at which REC matches REF best."""
    n = len(rec) + len(ref)
    size = 1 << (n - 1).bit_length()
    corr = np.fft.irfft(np.fft.rfft(rec, size) * np.conj(np.fft.rfft(ref, size)), size)
    return int(np.argmax(corr[:min(limit, size - 1) + 1]))


def compare(args):
    rec, rec_rate, ref, ref_rate = load_pair(args)
    if rec_rate != ref_rate:
        raise SystemExit("compare: REF and REC need the same rate")
    lag = best_lag(rec.astype(float), ref.astype(float), round(args.max_delay * rec_rate))
    span = rec[lag:lag + len(ref)]
    if len(span) < len(ref):
        span = np.concatenate([span, np.zeros(len(ref) - len(span), dtype=span.dtype)])
    diff = np.abs(span - ref)
    print("delay_samples", lag)
    print("differing", int(np.count_nonzero(diff)))
    print("max_abs_diff", int(diff.max(initial=0)))
    print("ref_peak", int(ref.max(initial=0)))
    print("rec_peak", int(span.max(initial=0)))
    same = np.array_equal(np.sort(rec[rec != 0]), np.sort(ref[ref != 0]))
    print("same_values", int(same))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)
    s = sub.add_parser("stats")
    s.add_argument("file")
    s.add_argument("--start", type=float, default=0.0)
    s.add_argument("--end", type=float, default=None)
    b = sub.add_parser("compare")
    b.add_argument("rec")
    b.add_argument("--ref", required=True)
    b.add_argument("--max-delay", type=float, default=2.0)
    args = p.parse_args()
    {"stats": stats, "compare": compare}[args.command](args)


if __name__ == "__main__":
    main()
