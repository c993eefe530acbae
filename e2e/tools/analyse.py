#!/usr/bin/python3
"""Measures recordings of the end-to-end tests: stats() and compare(), which
the cases call; as a program it prints their figures as "name value" lines.
What became of bursts at a relay's output is bursts.py's.

  analyse.py stats FILE.wav [--start S] [--end S]
      per channel N: chN.peak (largest positive sample), chN.trough (most
      negative), chN.rms, chN.hz (dominant frequency), chN.nonzero (count of
      samples that are not 0), chN.first_s / chN.last_s (first and last
      non-zero sample, s; -1 if none), chN.tone_hz / chN.tone_peak /
      chN.tone_ms (the frequency and peak of a tone as most of it shows them,
      and how much of it there is: see tone(); a dropout, a lost or doubled
      block, or the ringing of a hard edge changes only the stretch it falls
      in), plus frames, rate, channels.
  analyse.py compare REC.wav[:N] --ref REF.wav[:N] [--max-delay 2]
      lines REC up with REF by cross-correlation (matching.best_lag) and compares them sample by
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

import matching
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


# Fewer zero samples than this in a row are part of a tone (a sine sampled at
# 44100 touches 0 now and then); more are a stream that ran dry.
TONE_ZERO_GAP = 4
# A tone's frequency is taken over spans of whole periods about this long.
TONE_SPAN_S = 0.003


def crossings(x):
    """Where x crosses zero upwards within each run of sound, in samples,
    interpolated: one array per run. Digital silence ends a run."""
    found = []
    for s, e in matching.runs(x != 0, TONE_ZERO_GAP):
        seg = x[s:e].astype(float)
        i = np.flatnonzero((seg[:-1] < 0) & (seg[1:] >= 0))
        found.append(s + i + seg[i] / (seg[i] - seg[i + 1]))
    return found


def tone(x, rate):
    """(frequency, peak, milliseconds) of the tone in X, as most of it shows
    it, wherever it arrived and however cut:

    - frequency: the median, over spans of whole periods about TONE_SPAN_S
      long inside one run of sound, of the span's periods per second.
    - peak: the median, over the same spans laid end to end, of the span's
      largest sample.
    - milliseconds: how much of the tone the spans cover.

    A block lost or played twice, or a stream that ran dry, moves only the
    few spans it falls in: a transform over a piece that holds such a join
    moves its strongest frequency, and a resampler after it rings above the
    tone's level."""
    runs = [c for c in crossings(x) if len(c) > 1]
    periods = np.concatenate([np.diff(c) for c in runs]) if runs else np.zeros(0)
    if len(periods) == 0:
        return 0.0, 0, 0.0
    k = max(1, round(TONE_SPAN_S * rate / float(np.median(periods))))
    long_runs = [c for c in runs if len(c) > k] or runs
    k = min(k, min(len(c) - 1 for c in long_runs))
    spans = np.concatenate([(c[k:] - c[:-k]) / k for c in long_runs])
    peaks = [x[int(np.ceil(a)):int(b) + 1].max()
             for c in long_runs for a, b in zip(c[:-k:k], c[k::k])]
    return (float(rate / np.median(spans)), int(np.median(peaks)),
            float(periods.sum() / rate * 1000))


def channel_stats(x, rate, first=0):
    """What stats() tells of one channel X (int64 samples) that starts at
    sample FIRST of its recording."""
    nz = np.flatnonzero(x)
    hz, peak, ms = tone(x, rate)
    return {"peak": int(x.max(initial=0)), "trough": int(x.min(initial=0)),
            "rms": float(np.sqrt(np.mean(x.astype(float) ** 2))) if len(x) else 0.0,
            "hz": dominant_hz(x, rate), "tone_hz": hz, "tone_peak": peak, "tone_ms": ms,
            "nonzero": len(nz),
            "first_s": (first + nz[0]) / rate if len(nz) else -1,
            "last_s": (first + nz[-1]) / rate if len(nz) else -1}


def stats(path, start=0.0, end=None):
    """The measures of every channel of the WAV file PATH between START and
    END seconds: {"frames", "rate", "channels": [{"peak", "trough", "rms",
    "hz", "tone_hz", "tone_peak", "tone_ms", "nonzero", "first_s",
    "last_s"}, ...]} (see the module's comment)."""
    samples, rate = wavfile.read(path)
    first = round(start * rate)
    last = len(samples) if end is None else round(end * rate)
    samples = samples[first:last].astype(np.int64)
    return {"frames": len(samples), "rate": rate,
            "channels": [channel_stats(samples[:, c], rate, first)
                         for c in range(samples.shape[1])]}


def compare_arrays(rec, ref, rate, max_delay=2.0):
    """REC lined up with REF (matching.best_lag, up to MAX_DELAY seconds) and
    compared sample by sample over the whole of REF: {"delay_samples",
    "differing", "max_abs_diff", "ref_peak", "rec_peak", "same_values"} (see
    the module's comment)."""
    rec = np.asarray(rec, dtype=np.int64)
    ref = np.asarray(ref, dtype=np.int64)
    lag = matching.best_lag(rec, ref, round(max_delay * rate))
    span = rec[lag:lag + len(ref)]
    if len(span) < len(ref):
        span = np.concatenate([span, np.zeros(len(ref) - len(span), dtype=span.dtype)])
    diff = np.abs(span - ref)
    return {"delay_samples": lag, "differing": int(np.count_nonzero(diff)),
            "max_abs_diff": int(diff.max(initial=0)), "ref_peak": int(ref.max(initial=0)),
            "rec_peak": int(span.max(initial=0)),
            "same_values": int(np.array_equal(np.sort(rec[rec != 0]), np.sort(ref[ref != 0])))}


def compare(rec_spec, ref_spec, max_delay=2.0):
    """compare_arrays of two files' channels, "FILE.wav[:N]" each."""
    rec, rec_rate = wavfile.read_channel(rec_spec)
    ref, ref_rate = wavfile.read_channel(ref_spec)
    if rec_rate != ref_rate:
        raise SystemExit("compare: REF and REC need the same rate")
    return compare_arrays(rec, ref, rec_rate, max_delay)


def print_stats(args):
    got = stats(args.file, args.start, args.end)
    print("frames", got["frames"])
    print("rate", got["rate"])
    print("channels", len(got["channels"]))
    for c, ch in enumerate(got["channels"]):
        print(f"ch{c}.peak", ch["peak"])
        print(f"ch{c}.trough", ch["trough"])
        print(f"ch{c}.rms", f"{ch['rms']:.2f}")
        print(f"ch{c}.hz", f"{ch['hz']:.1f}")
        print(f"ch{c}.tone_hz", f"{ch['tone_hz']:.1f}")
        print(f"ch{c}.tone_peak", ch["tone_peak"])
        print(f"ch{c}.tone_ms", f"{ch['tone_ms']:.1f}")
        print(f"ch{c}.nonzero", ch["nonzero"])
        print(f"ch{c}.first_s", f"{ch['first_s']:.6f}" if ch["nonzero"] else -1)
        print(f"ch{c}.last_s", f"{ch['last_s']:.6f}" if ch["nonzero"] else -1)


def print_compare(args):
    for key, value in compare(args.rec, args.ref, args.max_delay).items():
        print(key, value)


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
    {"stats": print_stats, "compare": print_compare}[args.command](args)


if __name__ == "__main__":
    main()
