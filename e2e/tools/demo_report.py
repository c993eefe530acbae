#!/usr/bin/python3
"""Reports what the program did with the demo's sound, from one recording of
every device at once (the rig's probe).

  demo_report.py PROBE.wav --mic N --cable N [--speakers N] --layout FILE
                 --out-dir DIR [--facts FILE]
(report(), which the demo calls, gives the report's lines.)

N is the probe channel holding a device's left channel (its right one is the
next). FILE lists what was played into the recording device, one part a line:
"speech START END" or "hiss START END", in seconds from the start of what was
played. Writes DIR/input.wav (what the recording device heard), DIR/output.wav
(what reached the chosen playback device) and DIR/input-output.png (the two
against time), and prints a short report. The gate's level is the program's,
from the facts file (facts.py: OSTRELLE_FACTS or --facts).
"""

import argparse
import os

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

import facts  # noqa: E402
import matching  # noqa: E402
import wavfile  # noqa: E402

BLOCK_S = 640 / 88200  # what one recorded buffer holds, in every format


def read_layout(path):
    parts = []
    with open(path) as f:
        for line in f:
            kind, start, end = line.split()
            parts.append((kind, float(start), float(end)))
    return parts


def delay_in(inp, out, rate, start, end, limit):
    """Delay of out behind inp over [start, end) by cross-correlation, in
    samples, searched from 0 to limit; None where out is silent there."""
    a, b = round(start * rate), round(end * rate)
    x, y = inp[a:b], out[a:b + limit]
    if not np.any(x) or not np.any(y):
        return None
    return matching.best_lag(y, x, limit - 1)


def report(probe_path, mic, cable, layout, out_dir, gate, speakers=None):
    """The report's lines, for the probe recording PROBE_PATH (the recording
    device on channel MIC, the chosen playback device on CABLE, the other
    one on SPEAKERS) of what LAYOUT lists ([(kind, start, end)]); writes the
    recordings and the plot into OUT_DIR."""
    lines = []
    probe, rate = wavfile.read(probe_path)
    inp = probe[:, mic:mic + 2].astype(np.int64)
    out = probe[:, cable:cable + 2].astype(np.int64)
    wavfile.write(os.path.join(out_dir, "input.wav"), inp, rate)
    wavfile.write(os.path.join(out_dir, "output.wav"), out, rate)

    # Where what was played starts in the recording.
    heard = matching.runs(np.any(inp != 0, axis=1))
    if not heard:
        raise SystemExit("the recording device heard nothing")
    origin = heard[0][0] / rate
    parts = [(k, s + origin, e + origin) for k, s, e in layout]

    # The input cut into blocks as the program records it: blocks of the
    # played span whose largest sample is below the gate are held back.
    block = round(BLOCK_S * rate)
    first, last = round(parts[0][1] * rate), round(parts[-1][2] * rate)
    blocks = inp[first:first + (last - first) // block * block].reshape(-1, block * 2)
    quiet = blocks.max(axis=1) < gate
    sound = np.any(blocks != 0, axis=1)

    def kind_of_block(i):
        t = (first + (i + 0.5) * block) / rate
        return next((k for k, s, e in parts if s <= t < e), None)

    kinds = [kind_of_block(i) for i in range(len(blocks))]
    in_hiss = np.array([k == "hiss" for k in kinds])
    in_speech = np.array([k == "speech" for k in kinds])

    # Delay: the output against the input, in half-second windows of speech.
    limit = round(0.5 * rate)
    delays = []
    for kind, s, e in parts:
        if kind != "speech":
            continue
        t = s
        while t + 0.5 <= e:
            d = delay_in(inp[:, 0], out[:, 0], rate, t, t + 0.5, limit)
            if d is not None:
                delays.append(d / rate * 1000)
            t += 0.5
    median = float(np.median(delays)) if delays else float("nan")

    # What reached the chosen device while only hiss was played (allowing for
    # the delay, which varies by some tens of milliseconds as the sound
    # system hands buffers on in clumps): the gate should leave digital
    # silence there.
    lag = round(median / 1000 * rate) if delays else 0
    margin = round(0.1 * rate)
    hiss_out = 0
    hiss_s = 0.0
    for kind, s, e in parts:
        if kind == "hiss":
            a, b = round(s * rate) + lag + margin, round(e * rate) + lag - margin
            hiss_out += int(np.count_nonzero(out[a:b]))
            hiss_s += e - s

    relayed = np.count_nonzero(np.any(out != 0, axis=1)) / rate
    played = np.count_nonzero(np.any(inp != 0, axis=1)) / rate
    lines.append(f"sound played into the recording device: {played:.1f} s "
          f"({sum(e - s for k, s, e in parts if k == 'speech'):.1f} s speech, {hiss_s:.1f} s hiss)")
    lines.append(f"sound relayed to the chosen device: {relayed:.1f} s")
    lines.append(f"held back by the noise gate: {np.count_nonzero(quiet & sound)} of "
          f"{np.count_nonzero(sound)} blocks of {BLOCK_S * 1000:.2f} ms with sound "
          f"({100 * np.count_nonzero(quiet & sound) / max(1, np.count_nonzero(sound)):.0f}%): "
          f"{100 * np.count_nonzero(quiet & in_hiss) / max(1, np.count_nonzero(in_hiss)):.0f}% "
          f"of the hiss, {100 * np.count_nonzero(quiet & in_speech) / max(1, np.count_nonzero(in_speech)):.0f}% "
          "of the speech (its pauses)")
    lines.append(f"non-zero samples at the chosen device while only hiss was played: {hiss_out}"
          + (" (digital silence)" if hiss_out == 0 else ""))
    if delays:
        lines.append(f"input-to-output delay: median {median:.1f} ms "
              f"(min {min(delays):.1f}, max {max(delays):.1f}, over {len(delays)} half-second windows)")
    if speakers is not None:
        other = int(np.count_nonzero(probe[:, speakers:speakers + 2]))
        lines.append(f"non-zero samples at the other playback device (Speakers): {other}")

    t = np.arange(len(inp)) / rate
    fig, axes = plt.subplots(2, 1, figsize=(14, 6), sharex=True, sharey=True)
    titles = ("input: the default recording device (Mic_In); shaded: the quiet hiss between "
              f"the phrases (peak 400); dashed: the gate's level, {gate}",
              "output: Cable_Out, the chosen playback device")
    for ax, data, title, colour in ((axes[0], inp[:, 0], titles[0], "tab:blue"),
                                    (axes[1], out[:, 0], titles[1], "tab:orange")):
        for kind, s, e in parts:
            if kind == "hiss":
                ax.axvspan(s, e, color="tab:red", alpha=0.08, lw=0)
        ax.plot(t, data, color=colour, lw=0.4)
        ax.axhline(gate, color="grey", lw=0.6, ls="--")
        ax.set_title(title, loc="left", fontsize=10)
        ax.set_ylabel("sample value")
        # Linear up to the gate's level, logarithmic above, so the quiet hiss
        # shows beside the speech.
        ax.set_yscale("symlog", linthresh=1000, linscale=1.5)
        ax.set_ylim(-32768, 32767)
    axes[1].set_xlabel("seconds (one sample clock for both devices)")
    axes[1].set_xlim(max(0.0, origin - 0.2), min(t[-1], parts[-1][2] + 0.4))
    fig.suptitle(f"Ostrelle: input against output (left channel); delay {median:.0f} ms")
    fig.tight_layout()
    fig.savefig(os.path.join(out_dir, "input-output.png"), dpi=100)
    plt.close(fig)
    return lines


def main():
    p = argparse.ArgumentParser(description=__doc__,
                                formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("probe")
    p.add_argument("--mic", type=int, required=True)
    p.add_argument("--cable", type=int, required=True)
    p.add_argument("--speakers", type=int)
    p.add_argument("--layout", required=True)
    p.add_argument("--out-dir", required=True)
    p.add_argument("--facts")
    args = p.parse_args()
    print("\n".join(report(args.probe, args.mic, args.cable, read_layout(args.layout),
                           args.out_dir, facts.read(args.facts).gate, args.speakers)))


if __name__ == "__main__":
    main()
