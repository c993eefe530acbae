#!/usr/bin/python3
"""Makes the test signals of the end-to-end tests as 16-bit PCM WAV files, and
holds the one band-limited noise maker of the measuring tools (band_noise),
which the gate signal and the burst signal are made from too.

  signals.py tone   OUT.wav [--freq 1000] [--amp 8000] ...
  signals.py hiss   OUT.wav [--peak 800] [--cutoff 3000] [--seed 1] ...
  signals.py silence OUT.wav ...
Common: --rate 44100 --channels 1 --seconds 2 --lead 0 (silence before, s)
        --tail 0 (silence after, s) --only-channel N (sound on channel N only)
        --fade MS (raised-cosine ramps at the start and end of the sound; a
        hard edge makes a resampler ring above the peak).

The largest positive sample of a tone or hiss is exactly the amplitude asked
for (--amp or --peak), and no sample goes below minus it, so a signal can be
placed on either side of a threshold to the unit. Bursts of noise, each one
different, come from bursts.py.
"""

import argparse

import numpy as np

import wavfile


def exact_peak(x, peak):
    """Scales x so its largest positive sample is peak and none is below -peak."""
    top = np.max(np.abs(x))
    if top == 0:
        return np.zeros(len(x), dtype=np.int64)
    if np.max(x) < top:  # the largest magnitude is negative: flip it up
        x = -x
    y = np.round(x * (peak / top)).astype(np.int64)
    return np.clip(y, -peak, peak)


def faded(x, rate, fade_ms):
    """Applies raised-cosine ramps of fade_ms to both ends of x (floats)."""
    m = min(round(fade_ms / 1000 * rate), len(x) // 2)
    if m > 0:
        ramp = 0.5 - 0.5 * np.cos(np.pi * (np.arange(m) + 0.5) / m)
        x = x.copy()
        x[:m] *= ramp
        x[-m:] *= ramp[::-1]
    return x


def band_noise(n, rate, seed, low=0.0, high=None):
    """n samples of white noise (floats) from the seeded generator with every
    frequency below low or above high Hz removed by a brick-wall FFT filter.
    A brick wall keeps the peak where it is set, whereas a resampler lets
    white noise overshoot by half again; and no stretch of a few milliseconds
    of it is like any other, so a piece of it can be found in the original."""
    spectrum = np.fft.rfft(np.random.default_rng(seed).standard_normal(n))
    hz = np.fft.rfftfreq(n, 1 / rate)
    spectrum[hz < low] = 0
    if high is not None:
        spectrum[hz > high] = 0
    return np.fft.irfft(spectrum, n)


def tone(args, n):
    t = np.arange(n) / args.rate
    return exact_peak(faded(np.sin(2 * np.pi * args.freq * t), args.rate, args.fade), args.amp)


def hiss(args, n):
    noise = band_noise(n, args.rate, args.seed, high=args.cutoff)
    return exact_peak(faded(noise, args.rate, args.fade), args.peak)


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawTextHelpFormatter)
    p.add_argument("kind", choices=["tone", "hiss", "silence"])
    p.add_argument("out")
    p.add_argument("--rate", type=int, default=44100)
    p.add_argument("--channels", type=int, default=1)
    p.add_argument("--only-channel", type=int, default=None)
    p.add_argument("--seconds", type=float, default=2.0)
    p.add_argument("--lead", type=float, default=0.0)
    p.add_argument("--tail", type=float, default=0.0)
    p.add_argument("--freq", type=float, default=1000.0)
    p.add_argument("--amp", type=int, default=8000)
    p.add_argument("--peak", type=int, default=800)
    p.add_argument("--cutoff", type=float, default=3000.0)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--fade", type=float, default=0.0)
    args = p.parse_args()

    n = round(args.seconds * args.rate)
    make = {"tone": tone, "hiss": hiss,
            "silence": lambda a, m: np.zeros(m, dtype=np.int64)}[args.kind]
    body = make(args, n)
    mono = np.concatenate([np.zeros(round(args.lead * args.rate), dtype=np.int64), body,
                           np.zeros(round(args.tail * args.rate), dtype=np.int64)])
    out = np.zeros((len(mono), args.channels), dtype=np.int64)
    if args.only_channel is None:
        out[:, :] = mono[:, None]
    else:
        out[:, args.only_channel] = mono
    wavfile.write(args.out, out, args.rate)


if __name__ == "__main__":
    main()
