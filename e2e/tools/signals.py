#!/usr/bin/python3
"""Makes the test signals of the end-to-end tests as 16-bit PCM WAV files, and
holds the one band-limited noise maker of the measuring tools (band_noise),
which the gate signal and the burst signal are made from too.

  signals.py tone   OUT.wav [--freq 1000] [--amp 8000] ...
  signals.py hiss   OUT.wav [--peak 800] [--cutoff 3000] [--seed 1] ...
  signals.py silence OUT.wav ...
(tone(), hiss(), write() and join() are what the cases call.)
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


def tone(seconds, rate=44100, freq=1000.0, amp=8000, fade=0.0):
    """SECONDS of a sine at FREQ whose largest sample is AMP, mono."""
    t = np.arange(round(seconds * rate)) / rate
    return exact_peak(faded(np.sin(2 * np.pi * freq * t), rate, fade), amp)


def hiss(seconds, rate=44100, peak=800, cutoff=3000.0, seed=1, fade=0.0):
    """SECONDS of noise below CUTOFF Hz whose largest sample is PEAK, mono."""
    noise = band_noise(round(seconds * rate), rate, seed, high=cutoff)
    return exact_peak(faded(noise, rate, fade), peak)


def silence(seconds, rate=44100):
    return np.zeros(round(seconds * rate), dtype=np.int64)


def write(path, mono, rate=44100, channels=1, only_channel=None, lead=0.0, tail=0.0):
    """Writes the sound MONO to the WAV file PATH, LEAD seconds of silence
    before and TAIL after, on every one of CHANNELS or on ONLY_CHANNEL."""
    mono = np.concatenate([silence(lead, rate), mono, silence(tail, rate)])
    out = np.zeros((len(mono), channels), dtype=np.int64)
    if only_channel is None:
        out[:, :] = mono[:, None]
    else:
        out[:, only_channel] = mono
    wavfile.write(path, out, rate)


def join(out, *paths):
    """Writes the WAV files PATHS, one after the other, to OUT (all of one
    rate and channel count)."""
    parts = [wavfile.read(p) for p in paths]
    if len({(rate, x.shape[1]) for x, rate in parts}) != 1:
        raise SystemExit("join: the files differ in rate or channels")
    wavfile.write(out, np.concatenate([x for x, _ in parts]), parts[0][1])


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
    a = p.parse_args()
    if a.kind == "tone":
        body = tone(a.seconds, a.rate, a.freq, a.amp, a.fade)
    elif a.kind == "hiss":
        body = hiss(a.seconds, a.rate, a.peak, a.cutoff, a.seed, a.fade)
    else:
        body = silence(a.seconds, a.rate)
    write(a.out, body, a.rate, a.channels, a.only_channel, a.lead, a.tail)


if __name__ == "__main__":
    main()
