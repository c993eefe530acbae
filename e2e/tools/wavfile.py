"""16-bit PCM WAV files as numpy arrays (frames x channels) for the e2e tools.

A path may end in ":N" to pick channel N of a file, e.g. probe.wav:2.
"""

import wave

import numpy as np


def read(path):
    """Returns (samples as int16 array of frames x channels, rate)."""
    with wave.open(path, "rb") as w:
        if w.getsampwidth() != 2:
            raise SystemExit(f"{path}: only 16-bit PCM is handled")
        frames = w.readframes(w.getnframes())
        channels = w.getnchannels()
        rate = w.getframerate()
    data = np.frombuffer(frames, dtype="<i2").astype(np.int16)
    return data.reshape(-1, channels), rate


def write(path, samples, rate):
    """Writes an int16 array of frames x channels (or a 1-D mono array)."""
    samples = np.asarray(samples, dtype=np.int16)
    if samples.ndim == 1:
        samples = samples[:, None]
    with wave.open(path, "wb") as w:
        w.setnchannels(samples.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(samples.astype("<i2").tobytes())


def read_channel(spec, default_channel=0):
    """Reads "file.wav" or "file.wav:N"; returns (one channel as int array, rate)."""
    path, channel = spec, default_channel
    head, sep, tail = spec.rpartition(":")
    if sep and tail.isdigit():
        path, channel = head, int(tail)
    samples, rate = read(path)
    if channel >= samples.shape[1]:
        raise SystemExit(f"{path}: has {samples.shape[1]} channels, no channel {channel}")
    return samples[:, channel].astype(np.int64), rate
