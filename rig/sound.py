"""The rig's sound server as tests see it: the streams of a program, played
and recorded sound, and the probe, which records every sink at once from one
sample clock. Each function takes the rig whose server it asks."""

import json
import signal
import subprocess
from pathlib import Path
from typing import NamedTuple

from . import bounds


class Stream(NamedTuple):
    index: int
    device: str      # the sink (a playback stream) or source (a recording stream)
    corked: bool
    state: str       # the device's state: RUNNING, IDLE, SUSPENDED
    spec: str        # the sample format as the server has it: "s16le 2ch 44100Hz"
    pid: str         # application.process.id
    app: str         # application.name
    client: str      # "-" for the server's own streams (the probe's slices)


KINDS = {"sink-inputs": ("sinks", "sink"), "source-outputs": ("sources", "source")}


def _pactl_json(rig, *what):
    # C: pactl's text is translated, its numbers written in the locale.
    done = rig.run(["pactl", "-f", "json", *what], env=dict(rig.env, LC_ALL="C"))
    if done.returncode != 0:
        return None
    try:
        return json.loads(done.stdout or "[]")
    except json.JSONDecodeError:
        return None


def streams(rig, kind, who=None):
    """The streams of KIND (sink-inputs: playback, source-outputs: recording)
    that belong to WHO, a process id or an application name (Wine names a
    program's streams after the product name in its version resource, e.g.
    Ostrelle, or else after its file name); all of them without WHO. None
    when the server cannot be asked."""
    devices_kind, key = KINDS[kind]
    devices = _pactl_json(rig, "list", "short", devices_kind)
    listing = _pactl_json(rig, "list", kind)
    if devices is None or listing is None:
        return None
    by_index = {d["index"]: d for d in devices}
    found = []
    for s in listing:
        props = s.get("properties", {})
        device = by_index.get(s.get(key), {})
        stream = Stream(s["index"], device.get("name", "?"), bool(s.get("corked")),
                        device.get("state", "?"), s.get("sample_specification", ""),
                        props.get("application.process.id", ""), props.get("application.name", ""),
                        str(s.get("client", "-")))
        if who is None or str(who) in (stream.pid, stream.app):
            found.append(stream)
    return found


def describe(found):
    """Streams as one line of text, for a failure's message."""
    if found is None:
        return "(the sound server did not answer)"
    return "; ".join(f"#{s.index} {s.device} corked={'yes' if s.corked else 'no'} {s.state} "
                     f"{s.spec}" for s in found) or "none"


def streams_running(rig, kind, who):
    """WHO has streams of KIND, each uncorked on a device that is RUNNING."""
    found = streams(rig, kind, who)
    return bool(found) and all(not s.corked and s.state == "RUNNING" for s in found)


def client_streams(rig):
    """The streams of clients, as lines: streams without one are the rig's
    own (the probe's slices of one sink)."""
    lines = []
    for kind in KINDS:
        for s in streams(rig, kind) or []:
            if s.client not in ("-", "", "None"):
                lines.append(f"{kind} #{s.index} {s.device} {s.app} pid {s.pid}")
    return lines


def play(rig, sink, wav):
    """Plays WAV into SINK (e.g. Mic_In, whose monitor the programs record)
    and returns when it has been played."""
    return rig.run(["paplay", f"--device={sink}", str(wav)]).returncode == 0


def start_playing(rig, sink, wav):
    """Starts playing WAV into SINK; its Popen (end it with rig.end)."""
    return rig.start(["paplay", f"--device={sink}", str(wav)], what="paplay")


class Recorder:
    """A recording of a device's monitor into a WAV file, as 16-bit PCM.
    Low latency keeps the timing of what is recorded close to when the
    server produced it. stop() ends it; its WAV is complete then."""

    def __init__(self, rig, device, wav, rate, channels, channel_map=None):
        command = ["parecord", f"--device={device}", "--file-format=wav", "--format=s16le",
                   f"--rate={rate}", f"--channels={channels}", "--latency-msec=10", str(wav)]
        if channel_map:
            command.insert(-1, f"--channel-map={channel_map}")
        self.rig = rig
        self.wav = wav
        # What it says (a channel map a WAV file cannot hold, say) goes to the
        # rig's log.
        with open(Path(rig.env["RIG_DIR"]) / "recorders.log", "ab") as log:
            self.process = rig.start(command, what="parecord", stderr=log)

    @property
    def pid(self):
        return self.process.pid

    def running(self):
        return streams_running(self.rig, "source-outputs", self.pid)

    def wait_running(self, bound=bounds.RECORDER_STARTS):
        return bounds.wait_for(bound, self.running)

    def stop(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGINT)
        try:
            self.process.wait(bounds.PROCESS_ENDS.limit)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def record(rig, sink, wav, rate, channels):
    """Starts recording the monitor of SINK (what is played into it)."""
    return Recorder(rig, f"{sink}.monitor", wav, rate, channels)


def probe(rig, wav):
    """In a rig with a probe, starts recording every sink at once to WAV (one
    stream, one sample clock): channels 2i and 2i+1 hold what was played into
    sink i (probe_channel)."""
    if not rig.has_probe:
        raise ValueError("the rig has no probe (--probe)")
    count = 2 * len(rig.sinks)
    return Recorder(rig, "Probe.monitor", wav, rig.rate, count,
                    ",".join(f"aux{i}" for i in range(count)))


def probe_channel(rig, sink):
    """The probe recording's channel holding SINK's left channel (its right
    channel is the next one)."""
    return 2 * list(rig.sinks).index(sink)


def record_while_playing(rig, wav, signal_wav):
    """Records every sink (the probe) while SIGNAL_WAV is played into Mic_In,
    whose monitor is the default recording device; True when the recording
    is complete. The signal ends in silence longer than a relay's delay."""
    recorder = probe(rig, wav)
    if not recorder.wait_running():
        recorder.stop()
        return False
    played = play(rig, "Mic_In", signal_wav)
    recorder.stop()
    return played
