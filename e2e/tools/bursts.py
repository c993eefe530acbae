#!/usr/bin/python3
"""Evenly spaced bursts of noise, every one different, and what became of each
burst at the output of a relay: the one burst signal and the one burst
analyser of the tests, the demo and the benchmark, with the one definition of
each continuity fault.

  bursts.py make OUT.wav --seconds S [--period 0.25] [--length 0.05]
                 [--amp 10000] [--lead 0.5] [--seed 1] [--rate 44100] [--tail 0]
  bursts.py analyse REC.wav --ref N --out NAME=M [--out NAME=M ...] [--json OUT]
                 [--max-delay 1.5] [--skip S]

Each burst is band-limited noise (300 to 6000 Hz, signals.band_noise) with
2 ms raised-cosine edges, so any stretch of a few milliseconds of it appears
nowhere else in the signal: a piece of sound at a relay's output is traced
back to the very samples of the input it came from, even after a change of
sample rate. make writes bursts for S seconds (after lead seconds of silence)
and then tail seconds of silence, in two identical channels.

analyse reads a probe recording (REC, one sample clock for every device): the
input on channel N and each relay's output on channel M. It cuts each output
into pieces (runs of sound; quieter than a twentieth of the burst level for
more than 1.5 ms ends a piece), finds where each piece came from by normalised
cross-correlation with the input up to max-delay seconds earlier
(matching.locate), and gives
every input burst:
  - onset delay: how long after it reached the input its first sound left
    the output (ms), and the delay of each piece;
  - missing: no piece of it arrived;
  - cut: more than 2 ms of it never arrived;
  - doubled: more than 2 ms of it arrived twice;
  - split: it arrived in more than one piece (the output fell silent inside);
  - late: a piece of it arrived more than 100 ms after its first piece.
Pieces (or parts of pieces) that match no burst are counted as extra, pieces
under 2 ms as specks (too short to trace). skip leaves out bursts of the
first S seconds. It prints "NAME.KEY value" lines for each output: the counts
above (bursts, missing, cut, doubled, split, late, extra, specks) and
onset_ms_min / onset_ms_median / onset_ms_max. With --json it also writes one
JSON object per output, keyed by NAME, with the counts, the delays, and each
burst that was not passed whole and once ("problems": index, time in the
input, what went wrong, and its pieces as [offset in the burst, length, delay]
in ms) and where extra pieces and specks were heard.
"""

import argparse
import json

import numpy as np

import matching
import wavfile
from signals import band_noise

FRAME_S = 0.0005        # envelope resolution
JOIN_S = 0.0015         # quieter stretches up to this long stay inside a piece
ZERO_S = 0.00025        # exact zeros this long end a piece all the same
MIN_PIECE_S = 0.002     # shorter pieces cannot be traced reliably
PROBE_S = 0.004         # how much of a stretch is located in the input at once
STEP_S = 0.0005         # how finely a stretch is followed
EXTRA_S = 0.003         # this much untraceable sound counts as sound from nowhere
TOLERANCE_S = 0.002     # a burst may lose or repeat this much at its edges
LATE_S = 0.100          # a piece this much later than the burst's first is late
MATCH = 0.9             # normalised correlation that counts as the same sound
COUNTS = ["bursts", "missing", "cut", "doubled", "split", "late", "extra", "specks"]


def signal(seconds, period=0.25, length=0.05, amp=10000, lead=0.5, seed=1, rate=44100, tail=0.0):
    """The bursts as a mono int16 array: seconds of them, then tail seconds of
    silence (for a relay's delay to play out)."""
    size = round(length * rate)
    step = round(period * rate)
    count = int((seconds - lead - length) // period) + 1
    noise = band_noise(count * size, rate, seed, 300, 6000).reshape(count, size)
    m = round(0.002 * rate)
    ramp = 0.5 - 0.5 * np.cos(np.pi * (np.arange(m) + 0.5) / m)
    noise[:, :m] *= ramp
    noise[:, -m:] *= ramp[::-1]
    noise *= amp / np.max(np.abs(noise))
    out = np.zeros(round((seconds + tail) * rate), dtype=np.int16)
    first = round(lead * rate)
    for i in range(count):
        out[first + i * step:first + i * step + size] = np.round(noise[i])
    return out


def write(path, seconds, period=0.25, length=0.05, amp=10000, lead=0.5, seed=1, rate=44100,
          tail=0.0):
    """Writes the bursts (signal()) to the WAV file PATH in two identical
    channels."""
    mono = signal(seconds, period, length, amp, lead, seed, rate, tail)
    wavfile.write(path, np.repeat(mono[:, None], 2, axis=1), rate)


def make(args):
    write(args.out, args.seconds, args.period, args.length, args.amp, args.lead, args.seed,
          args.rate, args.tail)


def pieces(x, rate, level):
    """Runs of sound in x as [(start, end)] sample ranges. Digital silence
    (ZERO_S or more of exact zeros) ends a run however short it is: that is a
    playback stream that ran dry, never a quiet moment of the noise."""
    frame = round(FRAME_S * rate)
    n = len(x) // frame
    loud = np.abs(x[:n * frame]).reshape(n, frame).max(axis=1) >= level
    zeros = round(ZERO_S * rate)
    found = []
    for s, e in matching.runs(loud, round(JOIN_S / FRAME_S) + 1):
        s, e = s * frame, e * frame
        seg = x[s:e]
        # Split at stretches of exact zeros.
        cuts = [c for a, b in matching.runs(seg == 0) if b - a >= zeros for c in (a, b)]
        bounds = [0] + cuts + [len(seg)]
        for a, b in zip(bounds[::2], bounds[1::2]):
            # Sample-exact edges: the first and last sample at the level.
            inside = np.flatnonzero(np.abs(seg[a:b]) >= level)
            if len(inside):
                found.append((s + a + int(inside[0]), s + a + int(inside[-1]) + 1))
    return found


def matched_length(x, y, window):
    """How far from the start x goes on matching y, in whole windows (a last
    short window included)."""
    n = min(len(x), len(y))
    for k in range(0, n, window):
        a, b = x[k:min(k + window, n)], y[k:min(k + window, n)]
        norm = np.sqrt(float(np.dot(a, a)) * float(np.dot(b, b)))
        if norm == 0 or float(np.dot(a, b)) / norm < MATCH:
            return k
    return n


def trace(piece_start, piece, ref, rate, level, max_delay, out):
    """Appends (output start, source start, length, "") for each stretch of a
    piece that plays one stretch of the input; the output may join two
    stretches without a pause, so each is found on its own: a few ms at its
    front are located in the input, then followed as far as they keep
    matching. Loud sound that matches nothing for EXTRA_S or more is appended
    as (start, None, length, "extra"); a piece too short to trace as "speck"."""
    n = len(piece)
    shortest = round(MIN_PIECE_S * rate)
    if n < shortest:
        out.append((piece_start, None, n, "speck"))
        return
    probe, step = round(PROBE_S * rate), round(STEP_S * rate)
    loud = np.abs(piece) >= level
    pos, unmatched = 0, None

    def flush(end):
        # Counted by its loud samples: a quiet moment inside it is no sound.
        if unmatched is not None and np.count_nonzero(loud[unmatched:end]) >= EXTRA_S * rate:
            out.append((piece_start + unmatched, None, end - unmatched, "extra"))

    while True:
        ahead = np.flatnonzero(loud[pos:])
        if len(ahead) == 0 or n - (pos + ahead[0]) < shortest:
            break
        pos += int(ahead[0])
        at = piece_start + pos
        length = 0
        size = min(probe, n - pos)
        src, score = matching.locate(piece[pos:pos + size], ref, at - round(max_delay * rate),
                                     at + size)
        if src is not None and score >= MATCH:
            length = matched_length(piece[pos:], ref[src:], step)
        if length == 0:
            unmatched = pos if unmatched is None else unmatched
            pos += step
            continue
        flush(pos)
        unmatched = None
        out.append((at, src, length, ""))
        pos += length
    if unmatched is None and pos < n:
        unmatched = pos
    flush(n)


def analyse_channel(ref, ref_bursts, rec, rate, level, max_delay, first_burst):
    starts = np.array([b[0] for b in ref_bursts])
    ends = np.array([b[1] for b in ref_bursts])
    owned = [[] for _ in ref_bursts]
    extra, specks = [], []
    for s, e in pieces(rec, rate, level):
        parts = []
        trace(s, rec[s:e].astype(np.float64), ref, rate, level, max_delay, parts)
        foreign = False
        for out_start, src, n, unmatched in parts:
            if unmatched == "speck":
                specks.append(round(out_start / rate, 3))
                continue
            if unmatched == "extra":
                foreign = True
                continue
            # The burst that most of the part's source lies in.
            overlap = np.minimum(ends, src + n) - np.maximum(starts, src)
            i = int(np.argmax(overlap)) if len(overlap) else -1
            if i < 0 or overlap[i] < n / 2:
                foreign = True
                continue
            owned[i].append((out_start, src, n))
        if foreign:  # one count per piece that holds sound from no burst
            extra.append(round(s / rate, 3))

    result = {"bursts": 0, "missing": 0, "cut": 0, "doubled": 0, "split": 0, "late": 0,
              "extra": len(extra), "specks": len(specks), "extra_at_s": extra,
              "specks_at_s": specks, "onset_ms": [], "piece_ms": [],
              "lost_ms": 0.0, "repeated_ms": 0.0, "problems": []}
    ms = 1000 / rate
    tol = round(TOLERANCE_S * rate)
    for i in range(first_burst, len(ref_bursts)):
        b0, b1 = ref_bursts[i]
        result["bursts"] += 1
        got = sorted(owned[i], key=lambda p: p[1])
        if not got:
            result["missing"] += 1
            result["problems"].append([i, round(b0 / rate, 3), "missing"])
            continue
        covered = np.zeros(b1 - b0, dtype=bool)
        total = 0
        for out_start, src, n in got:
            a, z = max(src, b0) - b0, min(src + n, b1) - b0
            if z > a:
                covered[a:z] = True
                total += z - a
        lost = int(b1 - b0) - int(covered.sum())
        repeated = total - int(covered.sum())
        result["lost_ms"] += lost * ms
        result["repeated_ms"] += repeated * ms
        result["cut"] += int(lost > tol)
        result["doubled"] += int(repeated > tol)
        result["split"] += int(len(got) > 1)
        delays = [float(o - s) * ms for o, s, _ in got]
        result["late"] += int(max(delays) - min(delays) > LATE_S * 1000)
        kinds = [k for k, bad in (("cut", lost > tol), ("doubled", repeated > tol),
                                  ("split", len(got) > 1), ("late", result["late"] and
                                   max(delays) - min(delays) > LATE_S * 1000)) if bad]
        if kinds:
            result["problems"].append([i, round(b0 / rate, 3), " ".join(kinds),
                                       [[round((s - b0) * ms, 2), round(n * ms, 2),
                                         round(float(o - s) * ms, 2)] for o, s, n in got]])
        # The delay of the earliest part of the burst that arrived, measured
        # back to where that part was in the input.
        result["onset_ms"].append(delays[0])
        result["piece_ms"].extend(delays)
    return result


def analyse_arrays(ref, outputs, rate, max_delay=1.5, skip=0.0):
    """What became of each burst of ref in each output: {name: result}."""
    ref = np.asarray(ref, dtype=np.float64)
    peak = float(np.max(np.abs(ref), initial=0))
    if peak == 0:
        raise SystemExit("the input is silent")
    level = peak / 20
    ref_bursts = pieces(ref, rate, level)
    first = int(np.searchsorted([b[0] for b in ref_bursts], round(skip * rate)))
    return {name: analyse_channel(ref, ref_bursts, np.asarray(rec, dtype=np.float64), rate, level,
                                  max_delay, first)
            for name, rec in outputs.items()}


def summary(name, r):
    """"name value" lines: the counts, and the onset delays' least, median and
    most (ms; "-" when no burst arrived)."""
    lines = [f"{name}.{key} {r[key]}" for key in COUNTS]
    onset = r["onset_ms"]
    for key, f in (("min", np.min), ("median", np.median), ("max", np.max)):
        lines.append(f"{name}.onset_ms_{key} " + (f"{f(onset):.2f}" if onset else "-"))
    return lines


def analyse_file(path, ref, outputs, max_delay=1.5, skip=0.0):
    """analyse_arrays of a probe recording PATH: the input on channel REF,
    each output NAME on channel OUTPUTS[NAME]."""
    data, rate = wavfile.read(path)
    return analyse_arrays(data[:, ref], {name: data[:, c] for name, c in outputs.items()}, rate,
                          max_delay, skip)


def analyse(args):
    outputs = {}
    for spec in args.out:
        name, _, channel = spec.partition("=")
        outputs[name] = int(channel)
    report = analyse_file(args.rec, args.ref, outputs, args.max_delay, args.skip)
    if args.json:
        with open(args.json, "w") as f:
            json.dump(report, f)
    for name, r in report.items():
        print("\n".join(summary(name, r)))


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    sub = p.add_subparsers(dest="command", required=True)
    m = sub.add_parser("make")
    m.add_argument("out")
    m.add_argument("--seconds", type=float, required=True)
    m.add_argument("--period", type=float, default=0.25)
    m.add_argument("--length", type=float, default=0.05)
    m.add_argument("--amp", type=float, default=10000)
    m.add_argument("--lead", type=float, default=0.5)
    m.add_argument("--seed", type=int, default=1)
    m.add_argument("--rate", type=int, default=44100)
    m.add_argument("--tail", type=float, default=0.0)
    a = sub.add_parser("analyse")
    a.add_argument("rec")
    a.add_argument("--ref", type=int, required=True)
    a.add_argument("--out", action="append", required=True)
    a.add_argument("--json")
    a.add_argument("--max-delay", type=float, default=1.5)
    a.add_argument("--skip", type=float, default=0.0)
    args = p.parse_args()
    {"make": make, "analyse": analyse}[args.command](args)


if __name__ == "__main__":
    main()
