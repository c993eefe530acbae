"""16-bit PCM WAV files as numpy arrays (frames x channels), the one WAV reader
and writer of the measuring tools.

A path may end in ":N" to pick channel N of a file, e.g. probe.wav:2.
Recordings are mapped, not read: a ten-minute probe recording of every device
is hundreds of megabytes, of which a tool often needs a few channels.
"""

import struct
import wave

import numpy as np


def read(path):
    """Returns (samples as a read-only int16 array of frames x channels, rate)."""
    with open(path, "rb") as f:
        head = f.read(12)
        if head[:4] != b"RIFF" or head[8:12] != b"WAVE":
            raise SystemExit(f"{path}: not a WAV file")
        channels = rate = None
        while True:
            chunk = f.read(8)
            if len(chunk) < 8:
                raise SystemExit(f"{path}: no data chunk")
            tag, size = chunk[:4], struct.unpack("<I", chunk[4:])[0]
            if tag == b"fmt ":
                fmt = f.read(size + (size & 1))
                # The plain and the extensible form both start like this.
                _, channels, rate, _, _, bits = struct.unpack("<HHIIHH", fmt[:16])
                if bits != 16:
                    raise SystemExit(f"{path}: only 16-bit PCM is handled")
            elif tag == b"data":
                offset = f.tell()
                break
            else:
                f.seek(size + (size & 1), 1)
    if channels is None:
        raise SystemExit(f"{path}: no fmt chunk before the data")
    # A recorder stopped before it could write the final sizes leaves 0 or
    # 0xFFFFFFFF: then the data runs to the end of the file.
    available = np.memmap(path, dtype=np.uint8, mode="r").size - offset
    if size == 0 or size > available:
        size = available
    frames = size // (2 * channels)
    if frames == 0:
        return np.zeros((0, channels), dtype=np.int16), rate
    data = np.memmap(path, dtype="<i2", mode="r", offset=offset, shape=(frames, channels))
    return data, rate


def write(path, samples, rate):
    """Writes an int16 array of frames x channels (or a 1-D mono array)."""
    samples = np.asarray(samples)
    if samples.ndim == 1:
        samples = samples[:, None]
    with wave.open(str(path), "wb") as w:
        w.setnchannels(samples.shape[1])
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(np.ascontiguousarray(samples, dtype="<i2").tobytes())


def read_channel(spec, default_channel=0):
    """Reads "file.wav" or "file.wav:N"; returns (one channel as int array, rate)."""
    spec = str(spec)
    path, channel = spec, default_channel
    head, sep, tail = spec.rpartition(":")
    if sep and tail.isdigit():
        path, channel = head, int(tail)
    samples, rate = read(path)
    if channel >= samples.shape[1]:
        raise SystemExit(f"{path}: has {samples.shape[1]} channels, no channel {channel}")
    return samples[:, channel].astype(np.int64), rate
