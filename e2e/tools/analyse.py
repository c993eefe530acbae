#!/usr/bin/python3
"""Measures recordings of the end-to-end tests. Prints "name value" lines.

  analyse.py stats FILE.wav [--start S] [--end S]
      per channel N: chN.peak (largest positive sample), chN.trough (most
      negative), chN.rms, chN.hz (dominant frequency), chN.nonzero (count of
      samples that are not 0), chN.first_s / chN.last_s (first and last
      non-zero sample, s; -1 if none), plus frames, rate, channels.
  analyse.py bursts REC.wav[:N] --ref REF.wav[:N] [--threshold 0.25]
                   [--max-delay 2] [--join-ms 10] [--cut-ms 2]
      finds the bursts of REF in REC. A burst is a stretch where |x| reaches
      threshold x REF's peak, with quieter gaps under join-ms inside it. Each
      REC burst is paired with the REF burst nearest to it once the overall
      delay (envelope cross-correlation, at most max-delay s) is taken off.
      Prints one "burst" line per REF burst (index, onset s in REF, delay ms,
      length ms in REF and in REC, status ok / missing / cut (shorter by more
      than cut-ms) / doubled (more than one REC burst)), then the counts
      ref_bursts, rec_bursts, missing, cut, doubled, extra (REC bursts near no
      REF burst) and delay_ms_min / delay_ms_median / delay_ms_max over the
      bursts found.
  analyse.py delay REC.wav[:N] --ref REF.wav[:N] [--max-delay 2]
      delay of REC behind REF by cross-correlation, in samples and ms.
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

import numpy as np

import wavfile


def dominant_hz(x, rate):
    if len(x) < 2 or not np.any(x):
        return 0.0
    spectrum = np.abs(np.fft.rfft((x - np.mean(x)) * np.hanning(len(x))))
    return float(np.fft.rfftfreq(len(x), 1 / rate)[np.argmax(spectrum)])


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
        print(f"ch{c}.nonzero", len(nz))
        print(f"ch{c}.first_s", f"{(first + nz[0]) / rate:.6f}" if len(nz) else -1)
        print(f"ch{c}.last_s", f"{(first + nz[-1]) / rate:.6f}" if len(nz) else -1)


def find_bursts(x, rate, threshold, min_gap_s):
    """Returns [(start, end)] sample ranges where |x| reaches threshold, joined
    across gaps shorter than min_gap_s (the zero crossings inside a tone)."""
    loud = np.flatnonzero(np.abs(x) >= threshold)
    if len(loud) == 0:
        return []
    breaks = np.flatnonzero(np.diff(loud) > min_gap_s * rate)
    starts = np.concatenate([[loud[0]], loud[breaks + 1]])
    ends = np.concatenate([loud[breaks], [loud[-1]]]) + 1
    return list(zip(starts.tolist(), ends.tolist()))


def load_pair(args):
    rec, rec_rate = wavfile.read_channel(args.rec)
    ref, ref_rate = wavfile.read_channel(args.ref)
    return rec, rec_rate, ref, ref_rate


def bursts(args):
    rec, rec_rate, ref, ref_rate = load_pair(args)
    level = args.threshold * max(int(np.abs(ref).max(initial=0)), 1)
    ref_b = find_bursts(ref, ref_rate, level, args.join_ms / 1000)
    rec_b = find_bursts(rec, rec_rate, level, args.join_ms / 1000)
    ref_on = np.array([b[0] / ref_rate for b in ref_b])
    rec_on = [b[0] / rec_rate for b in rec_b]

    # Each REC burst belongs to the REF burst whose onset, moved by the overall
    # delay, is nearest; that holds even when the delay exceeds the spacing of
    # the bursts, and a missing burst does not shift the pairing of the rest.
    overall = overall_delay_s(rec, rec_rate, ref, ref_rate, args.max_delay)
    spacing = float(np.min(np.diff(ref_on))) if len(ref_on) > 1 else float("inf")
    owners = [[] for _ in ref_b]
    extra = 0
    for j, onset in enumerate(rec_on):
        if len(ref_on) == 0:
            extra += 1
            continue
        i = int(np.argmin(np.abs(ref_on + overall - onset)))
        if abs(ref_on[i] + overall - onset) < min(spacing / 2, args.max_delay):
            owners[i].append(j)
        else:
            extra += 1

    delays = []
    missing = cut = doubled = 0
    for i, (s, e) in enumerate(ref_b):
        ref_ms = (e - s) / ref_rate * 1000
        if not owners[i]:
            missing += 1
            print("burst", i, f"{ref_on[i]:.6f}", "-", f"{ref_ms:.2f}", "-", "missing")
            continue
        rs, re_ = rec_b[owners[i][0]]
        delay = (rs / rec_rate - ref_on[i]) * 1000
        rec_ms = (re_ - rs) / rec_rate * 1000
        status = "ok"
        if len(owners[i]) > 1:
            status = "doubled"
            doubled += len(owners[i]) - 1
        elif rec_ms < ref_ms - args.cut_ms:
            status = "cut"
            cut += 1
        delays.append(delay)
        print("burst", i, f"{ref_on[i]:.6f}", f"{delay:.2f}", f"{ref_ms:.2f}", f"{rec_ms:.2f}", status)
    print("ref_bursts", len(ref_b))
    print("rec_bursts", len(rec_b))
    print("missing", missing)
    print("cut", cut)
    print("doubled", doubled)
    print("extra", extra)
    if delays:
        print("delay_ms_min", f"{min(delays):.2f}")
        print("delay_ms_median", f"{float(np.median(delays)):.2f}")
        print("delay_ms_max", f"{max(delays):.2f}")


def overall_delay_s(rec, rec_rate, ref, ref_rate, max_delay):
    """The delay of REC behind REF, from the cross-correlation of their
    envelopes (REF brought to REC's rate), in seconds."""
    if ref_rate != rec_rate:
        t = np.arange(round(len(ref) * rec_rate / ref_rate)) / rec_rate
        ref = np.interp(t, np.arange(len(ref)) / ref_rate, ref)
    return best_lag(np.abs(rec).astype(float), np.abs(ref).astype(float),
                    round(max_delay * rec_rate)) / rec_rate


def best_lag(rec, ref, limit, with_value=False):
    """The lag (0..limit samples) at which REC matches REF best."""
    n = len(rec) + len(ref)
    size = 1 << (n - 1).bit_length()
    corr = np.fft.irfft(np.fft.rfft(rec, size) * np.conj(np.fft.rfft(ref, size)), size)
    lag = int(np.argmax(corr[:min(limit, size - 1) + 1]))
    return (lag, corr[lag]) if with_value else lag


def delay(args):
    rec, rec_rate, ref, ref_rate = load_pair(args)
    rec, ref = rec.astype(float), ref.astype(float)
    if rec_rate != ref_rate:
        raise SystemExit("delay: REF and REC need the same rate")
    lag, corr = best_lag(rec, ref, round(args.max_delay * rec_rate), with_value=True)
    print("delay_samples", lag)
    print("delay_ms", f"{lag / rec_rate * 1000:.3f}")
    print("correlation", f"{corr / max(np.sqrt(np.dot(ref, ref) * np.dot(rec, rec)), 1.0):.3f}")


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
    for name in ("bursts", "delay", "compare"):
        b = sub.add_parser(name)
        b.add_argument("rec")
        b.add_argument("--ref", required=True)
        b.add_argument("--max-delay", type=float, default=2.0)
        if name == "bursts":
            b.add_argument("--threshold", type=float, default=0.25)
            b.add_argument("--cut-ms", type=float, default=2.0)
            b.add_argument("--join-ms", type=float, default=10.0)
    args = p.parse_args()
    {"stats": stats, "bursts": bursts, "delay": delay, "compare": compare}[args.command](args)


if __name__ == "__main__":
    main()
