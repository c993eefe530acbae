#!/usr/bin/python3
"""The noise gate's level, seen from outside the program. The level G is the
program's own, from the facts file (facts.py: OSTRELLE_FACTS or --facts).

  gate_signal.py make OUT.wav [--rate 44100] [--facts FILE]
      a mono signal of short hiss segments, each alone between stretches of
      silence longer than a recorded block: segments whose largest sample is
      G - 1 (to be dropped), G (to pass), and G - 1 with troughs down to
      -4 G (to be dropped: only positive samples count). Each of them reaches
      its largest value every 3 ms, so every block cut from it, wherever the
      cut falls, has exactly that peak; and since a segment spans several
      blocks a pass is heard even where the playback device loses the last
      block before a pause (Wine does). Every segment is hiss of its own, so
      any stretch of it is found in one place only. Two loud segments (peak
      8 G) show that loud sound passes, one in the middle, one at the end.
  gate_signal.py check REC.wav[:N] --signal OUT.wav [--facts FILE]
      (check() and check_files(), which the cases call, give the same as a
      dict) finds every stretch of sound in REC (runs of non-zero samples; shorter
      runs of zeros inside count as sound) in the signal, value for value, and
      prints "name value" lines:
        level        the gate's level G
        segments_pass / segments_drop  how many of each the signal has
                     (segments of peak G, and of peak G - 1)
        pass_heard   segments of peak G of which a stretch holding a sample
                     of G reached REC
        drop_heard   segments to drop of which any stretch reached REC
        rec_peak     largest sample of REC
        rec_trough   most negative sample of REC
        matched      non-zero samples of REC found in the signal
        unmatched    non-zero samples of REC not found there (changed values)
        short        non-zero samples in pieces too short to place (fewer
                     than 8 samples between pieces that were placed)
        loud_heard   loud segments of which any stretch reached REC
      and ends with "gate_ok 1" when no segment to drop was heard, more than
      half of those to pass were, a loud one was, and nothing unmatched came
      through, else "gate_ok 0". A relay starved of time (a busy machine)
      may lose a whole segment on its way, to pass or not: what the gate
      decides shows in those that arrive. A level one too high passes none of
      the segments at G, one too low passes those at G - 1.
"""

import argparse
import sys

import numpy as np
from numpy.lib.stride_tricks import sliding_window_view

import facts
import matching
import wavfile
from signals import band_noise

SEGMENT_S = 0.04
PEAK_EVERY_S = 0.003  # below the 7.26 ms of a block
GAP_S = 0.06
# below: peak G - 1; at: peak G; neg: G - 1 above zero, -4 G below; loud: 8 G.
KINDS = ["below", "at", "neg", "at", "loud", "below", "at", "neg", "at", "below", "at", "loud"]
MIN_RUN = 8  # a stretch shorter than this could match in many places
ZERO_GAP = 4  # fewer zeros than this in a row are part of the sound


def hiss(n, rate, peak, seed):
    x = band_noise(n, rate, seed, high=3000)
    if np.max(x) < np.max(np.abs(x)):  # the largest sample is to be positive
        x = -x
    return x / np.max(x) * peak


def segment(kind, level, n, rate, seed):
    if kind == "loud":
        return np.round(hiss(n, rate, min(8 * level, 32767), seed)).astype(np.int64)
    trough = min(4 * level, 32768)
    if kind == "neg":
        # Loud below zero, just below the level above it.
        peak, x = level - 1, -np.round(hiss(n, rate, trough, seed))
    else:
        # Hiss three times louder than the peak, cut at it.
        peak = level if kind == "at" else level - 1
        x = np.round(hiss(n, rate, 3 * peak, seed))
    x = np.clip(x, -trough, peak).astype(np.int64)
    x[::round(PEAK_EVERY_S * rate)] = peak
    return x


def signal(level, rate=44100):
    """The gate's signal (see the module's comment) for the level LEVEL, mono."""
    n, gap = round(SEGMENT_S * rate), round(GAP_S * rate)
    parts = [np.zeros(round(0.1 * rate), dtype=np.int64)]
    for i, kind in enumerate(KINDS):
        parts += [segment(kind, level, n, rate, 100 + i), np.zeros(gap, dtype=np.int64)]
    parts.append(np.zeros(round(0.4 * rate), dtype=np.int64))
    return np.concatenate(parts)


def make(path, level, rate=44100):
    """Writes the gate's signal to the WAV file PATH."""
    wavfile.write(path, signal(level, rate), rate)


def segments(signal):
    """[(start, end, peak)] of the signal's segments, from its layout."""
    return [(s, e, int(signal[s:e].max())) for s, e in matching.runs(signal != 0, ZERO_GAP * 4)]


def runs(x):
    """[(start, end)] of stretches of sound in x."""
    return matching.runs(x != 0, ZERO_GAP)


def pieces(run, signal, windows):
    """Splits a stretch of sound into the pieces of the signal it is made of
    (a device may play the end of one block right before the next block it
    is given). Yields (start in signal or None, samples): None for samples
    that could not be placed."""
    i = skipped = 0
    while i < len(run):
        hits = windows.get(run[i:i + MIN_RUN].tobytes(), []) if len(run) - i >= MIN_RUN else []
        best, length = None, 0
        for h in hits:
            n = MIN_RUN
            while i + n < len(run) and h + n < len(signal) and signal[h + n] == run[i + n]:
                n += 1
            if n > length:
                best, length = h, n
        if best is None:
            skipped += 1
            i += 1
            continue
        if skipped:
            yield None, run[i - skipped:i]
            skipped = 0
        yield best, run[i:i + length]
        i += length
    if skipped:
        yield None, run[len(run) - skipped:]


def check(rec, signal_samples, level):
    """What of the gate's signal SIGNAL_SAMPLES (mono) came through in REC
    (one channel), for the gate's level LEVEL: the figures of the module's
    comment, "gate_ok" among them, as a dict."""
    rec = np.asarray(rec, dtype=np.int64)
    signal = np.asarray(signal_samples, dtype=np.int64)
    segs = segments(signal)
    # Where each stretch of MIN_RUN samples of the signal starts.
    windows = {}
    for h, window in enumerate(sliding_window_view(signal, MIN_RUN)):
        windows.setdefault(window.tobytes(), []).append(h)
    heard = [False] * len(segs)
    peak_heard = [False] * len(segs)
    matched = unmatched = short = 0
    for s, e in runs(rec):
        for where, piece in pieces(rec[s:e], signal, windows):
            sound = int(np.count_nonzero(piece))
            if where is None:
                if len(piece) < MIN_RUN:
                    short += sound
                else:
                    unmatched += sound
                continue
            matched += sound
            for i, (a, b, _) in enumerate(segs):
                if where < b and where + len(piece) > a:
                    heard[i] = True
                    span = signal[max(a, where):min(b, where + len(piece))]
                    if np.any(span == segs[i][2]):
                        peak_heard[i] = True
    n_pass = sum(p == level for _, _, p in segs)
    n_drop = sum(p < level for _, _, p in segs)
    pass_heard = sum(1 for i, (_, _, p) in enumerate(segs) if p == level and peak_heard[i])
    drop_heard = sum(1 for i, (_, _, p) in enumerate(segs) if p < level and heard[i])
    loud_heard = sum(1 for i, (_, _, p) in enumerate(segs) if p > level and heard[i])
    ok = drop_heard == 0 and 2 * pass_heard > n_pass and loud_heard > 0 and unmatched == 0
    return {"level": level, "segments_pass": n_pass, "segments_drop": n_drop,
            "pass_heard": pass_heard, "drop_heard": drop_heard, "loud_heard": loud_heard,
            "rec_peak": int(rec.max(initial=0)), "rec_trough": int(rec.min(initial=0)),
            "matched": matched, "unmatched": unmatched, "short": short, "gate_ok": int(ok)}


def check_files(rec_spec, signal_path, level):
    """check() of a recording's channel ("REC.wav[:N]") against the signal's
    file."""
    rec_path, _, channel = rec_spec.partition(":")
    rec_all, rec_rate = wavfile.read(rec_path)
    signal_samples, rate = wavfile.read(signal_path)
    if rec_rate != rate:
        sys.exit(f"rates differ: {rec_rate} and {rate}")
    return check(rec_all[:, int(channel or 0)], signal_samples[:, 0], level)


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)
    m = sub.add_parser("make")
    m.add_argument("out")
    m.add_argument("--rate", type=int, default=44100)
    m.add_argument("--facts")
    c = sub.add_parser("check")
    c.add_argument("rec")
    c.add_argument("--signal", required=True)
    c.add_argument("--facts")
    args = p.parse_args()
    level = facts.read(args.facts).gate
    if args.command == "make":
        make(args.out, level, args.rate)
    else:
        for key, value in check_files(args.rec, args.signal, level).items():
            print(key, value)


if __name__ == "__main__":
    main()
