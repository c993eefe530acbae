"""The benchmark's measurements of the real program in a rig (see ./measure):
each phase runs the program (or relay_trace) beside the sound server's own
relay (module-loopback) from the same recording device to the same kind of
playback device, all recorded from one sample clock (the rig's probe), and
writes JSON or logs into its output folder for report.py. continuity() is
also the test suites' continuity check (the case program_continuity)."""

import json
import os
import platform
import subprocess
import sys
import threading
import time
from pathlib import Path

import bursts
import wavfile
from program import Program, unmanaged

import rig
from rig import bounds, sound

SINKS = ("Mic_In", "Cable_Out", "Loop_Std", "Loop_Low")
RIG_OPTIONS = dict(probe=True, display=True, sinks=SINKS, default_sink="Cable_Out")
# The program's own figures settle a moment after it starts: an idle program
# after its tray icon is up, a relaying one after it records.
IDLE_SETTLES_S, RELAY_SETTLES_S = 2, 1
# Before the signal, the probe records this long; after it, the default
# loopback still holds the last 200 ms.
LEAD_S, HOLD_S = 0.3, 0.6
# How often the program's memory is sampled.
MEMORY_EVERY_S = 2
# relay_trace runs this much longer than the signal it relays.
TRACE_MARGIN_S = 3
# How often the machine's load average is sampled through a run: often
# enough that the shortest phase (the trace, a minute or two) gets several.
LOAD_EVERY_S = 10


def log(*words):
    print("measure:", *words, file=sys.stderr, flush=True)


class Failed(Exception):
    pass


def ticks(pid):
    """CPU ticks (user + system) of all of PID's threads so far."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])


def wineserver_pid(r):
    """This rig's Wine server, found by its prefix."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if "wineserver" not in os.readlink(f"/proc/{entry}/exe"):
                continue
            env = Path(f"/proc/{entry}/environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if f"WINEPREFIX={r.env['WINEPREFIX']}".encode() in env:
            return int(entry)
    return None


class Bench:
    """The phases in one rig R (made with RIG_OPTIONS), writing into OUT."""

    def __init__(self, r, exe, out, keep_recordings=False):
        self.rig, self.exe, self.out = r, exe, Path(out)
        self.work = Path(r.env["RIG_DIR"]) / "work"
        self.work.mkdir(exist_ok=True)
        self.keep = keep_recordings
        self.program = None
        self.loopbacks = []
        self.mic = sound.probe_channel(r, "Mic_In")
        self.outputs = {"program": sound.probe_channel(r, "Cable_Out"),
                        "loopback": sound.probe_channel(r, "Loop_Std"),
                        "loopback_1ms": sound.probe_channel(r, "Loop_Low")}
        self.hz = os.sysconf("SC_CLK_TCK")
        if not unmanaged(r):
            raise Failed("could not set Managed=N")

    # --- the program and the loopbacks -------------------------------------------
    def start_program(self, row, env=None, exe=None):
        """Installs and starts the program (EXE, by default the one measured)
        with "Cable_Out" and format ROW, or with no device chosen when ROW is
        None, and waits until it records (or, with no device, until its tray
        icon is up)."""
        settings = ["Format=3"] if row is None else ["OutDevice=Cable_Out", f"Format={row}"]
        self.program = Program(self.rig, exe or self.exe, self.work / "program").install(settings)
        self.program.start(env)
        if row is None:
            if not bounds.wait_for(bounds.STARTS, self.program.tray_icon):
                raise Failed("the program's tray icon did not appear")
            time.sleep(IDLE_SETTLES_S)
        else:
            if not bounds.wait_for(bounds.STARTS, lambda: sound.streams_running(
                    self.rig, "source-outputs", self.program.pid)):
                raise Failed("the program did not start recording")
            time.sleep(RELAY_SETTLES_S)

    def stop_program(self):
        """Ends the program as a user does, from its tray menu. Its exit
        status must be 0, as in every other test: anything else (a crash on
        the way out, say) stops the measurement."""
        status = self.program.exit_from_tray(bounds.ENDS)
        if status is None:
            raise Failed("the program did not end from its tray menu")
        log(f"the program ended with status {status}")
        self.program = None
        if status != 0:
            raise Failed("the program's exit status after Exit is not 0")

    def load_loopbacks(self):
        for sink, extra in (("Loop_Std", []), ("Loop_Low", ["latency_msec=1"])):
            module = self.rig.output(["pactl", "load-module", "module-loopback",
                                      "source=Mic_In.monitor", f"sink={sink}", *extra])
            if module is None:
                raise Failed(f"could not load a loopback to {sink}")
            self.loopbacks.append(module.strip())

    def unload_loopbacks(self):
        for module in self.loopbacks:
            self.rig.run(["pactl", "unload-module", module])
        self.loopbacks = []

    # --- recording and analysing -----------------------------------------------------
    def probe_record(self, wav, signal_wav):
        """Records every device while SIGNAL_WAV plays into Mic_In, and returns
        when the recording is complete."""
        recorder = sound.probe(self.rig, wav)
        if not recorder.wait_running():
            raise Failed("the probe recorder did not start")
        time.sleep(LEAD_S)
        sound.play(self.rig, "Mic_In", signal_wav)
        time.sleep(HOLD_S)
        recorder.stop()

    def analyse(self, wav, json_path, outputs=None):
        """What became of each burst at each output (bursts.py), into JSON_PATH."""
        report = bursts.analyse_file(wav, self.mic, outputs or self.outputs)
        with open(json_path, "w") as f:
            json.dump(report, f)
        for name, result in report.items():
            print("\n".join(bursts.summary(name, result)), file=sys.stderr)
        return report

    def keep_recording(self, wav, name):
        if self.keep:
            os.replace(wav, self.out / name)
        else:
            Path(wav).unlink(missing_ok=True)

    # --- the phases -----------------------------------------------------------------
    def delay(self, reps):
        for old in self.out.glob("delay-*.json"):
            old.unlink()
        signal = self.work / "delay.wav"
        bursts.write(signal, 10)
        for rep in range(1, reps + 1):
            for row in (3, 1):
                log(f"delay: repetition {rep} of {reps}, format row {row}")
                self.load_loopbacks()
                self.start_program(row)
                self.probe_record(self.work / "delay.rec.wav", signal)
                self.stop_program()
                self.unload_loopbacks()
                self.analyse(self.work / "delay.rec.wav", self.out / f"delay-row{row}-rep{rep}.json")
                self.keep_recording(self.work / "delay.rec.wav", f"delay-row{row}-rep{rep}.wav")

    def trace_run(self, trace_exe, mode, signal, name):
        """relay_trace in MODE (format row 3) while SIGNAL plays, its log in
        trace-NAME.log and the bursts it passed in trace-NAME.json."""
        log(f"trace: relay_trace {mode}, {name}")
        seconds = bursts_seconds(signal) + TRACE_MARGIN_S
        with open(self.out / "wine.log", "ab") as wine_log:
            traced = self.rig.start_wine(trace_exe, mode, "Cable_Out", 3, f"{seconds:g}",
                                         f"Z:{self.out / f'trace-{name}.log'}", stdout=wine_log,
                                         stderr=wine_log)
        bounds.wait_for(bounds.STARTS, lambda: sound.streams_running(self.rig, "source-outputs",
                                                                     traced.pid))
        time.sleep(RELAY_SETTLES_S)
        self.probe_record(self.work / "trace.rec.wav", signal)
        if traced.wait() != 0:
            log(f"relay_trace {mode} failed (status {traced.returncode})")
        self.analyse(self.work / "trace.rec.wav", self.out / f"trace-{name}.json",
                     {name: self.outputs["program"]})

    def trace(self, trace_exe):
        for pattern in ("trace-*.json", "trace-*.log", "dense.json"):
            for old in self.out.glob(pattern):
                old.unlink()
        delay, dense = self.work / "delay.wav", self.work / "dense.wav"
        bursts.write(delay, 10)
        # Bursts 5 ms apart leave no recorded buffer quiet: every block passes
        # the gate and the playback stream never runs dry, as with
        # continuous loud sound.
        bursts.write(dense, 20, period=0.055)
        self.trace_run(trace_exe, "pump", delay, "pump")
        self.trace_run(trace_exe, "direct", delay, "direct")
        self.trace_run(trace_exe, "pump", dense, "dense")
        # The program itself, with libpulse told to keep 10 ms in the server
        # whatever Wine asks for: how much of the delay is that buffer.
        log("trace: the program with PULSE_LATENCY_MSEC=10")
        self.start_program(3, {"PULSE_LATENCY_MSEC": "10"})
        self.probe_record(self.work / "trace.rec.wav", delay)
        self.stop_program()
        self.analyse(self.work / "trace.rec.wav", self.out / "trace-latency10.json",
                     {"latency10": self.outputs["program"]})
        # The program with the gate held open by the same dense bursts.
        log("trace: the program with the gate held open")
        self.load_loopbacks()
        self.start_program(3)
        self.probe_record(self.work / "dense.rec.wav", dense)
        self.stop_program()
        self.unload_loopbacks()
        self.analyse(self.work / "dense.rec.wav", self.out / "dense.json")
        self.keep_recording(self.work / "dense.rec.wav", "dense.wav")

    def cost_window(self, name, seconds, pid=None):
        """CPU ticks over SECONDS of the sound server, this rig's Wine server
        and, if given, the program."""
        ws = wineserver_pid(self.rig)
        who = {"pulse": self.rig.pulse_pid, "wineserver": ws, "program": pid}
        before = {k: ticks(p) for k, p in who.items() if p}
        time.sleep(seconds)
        after = {k: ticks(p) for k, p in who.items() if p}
        line = {"name": name, "seconds": seconds, "hz": self.hz,
                **{k: (after[k] - before[k] if k in before else None) for k in who}}
        with open(self.out / "cost.jsonl", "a") as f:
            f.write(json.dumps(line) + "\n")

    def cost(self, seconds, idle_baseline):
        """CPU a minute over windows of SECONDS; the tray with no device chosen
        for the program measured and for IDLE_BASELINE, one after the
        other."""
        total = 6 * (seconds + 15) + 30
        signal = self.work / "cost.wav"
        bursts.write(signal, total)
        (self.out / "cost.jsonl").unlink(missing_ok=True)
        player = sound.start_playing(self.rig, "Mic_In", signal)
        time.sleep(IDLE_SETTLES_S)
        log("cost: sound server alone")
        self.cost_window("server_alone", seconds)
        log("cost: loopback")
        for name, sink, extra in (("loopback", "Loop_Std", []),
                                  ("loopback_1ms", "Loop_Low", ["latency_msec=1"])):
            module = self.rig.output(["pactl", "load-module", "module-loopback",
                                      "source=Mic_In.monitor", f"sink={sink}", *extra]).strip()
            time.sleep(IDLE_SETTLES_S)
            self.cost_window(name, seconds)
            self.rig.run(["pactl", "unload-module", module])
        log("cost: program relaying (row 3)")
        self.start_program(3)
        self.cost_window("program_relaying", seconds, self.program.pid)
        self.stop_program()
        for name, exe in (("program_idle", self.exe), ("program_idle_baseline", idle_baseline)):
            log(f"cost: {name}, no device chosen ({exe})")
            self.start_program(None, exe=exe)
            self.cost_window(name, seconds, self.program.pid)
            self.stop_program()
        self.rig.end(player)

    def continuity(self, seconds):
        for old in [*self.out.glob("continuity*.json"), self.out / "memory.csv"]:
            old.unlink(missing_ok=True)
        signal = self.work / "long.wav"
        bursts.write(signal, seconds, seed=2)
        self.load_loopbacks()
        self.start_program(3)
        pid = self.program.pid
        sampler = threading.Thread(target=sample_memory, args=(pid, self.out / "memory.csv"))
        sampler.start()
        ws = wineserver_pid(self.rig)
        who = {"program": pid, "pulse": self.rig.pulse_pid, "wineserver": ws}
        t0, before = time.monotonic(), {k: ticks(p) for k, p in who.items() if p}
        log(f"continuity: {seconds} s of bursts")
        self.probe_record(self.work / "long.rec.wav", signal)
        t1, after = time.monotonic(), {k: ticks(p) for k, p in who.items() if p}
        self.stop_program()
        sampler.join()
        self.unload_loopbacks()
        with open(self.out / "continuity-cost.json", "w") as f:
            json.dump({"name": "continuity", "seconds": round(t1 - t0, 1), "hz": self.hz,
                       **{k: (after[k] - before[k] if k in before else None) for k in who}}, f)
        log("continuity: analysing")
        self.analyse(self.work / "long.rec.wav", self.out / "continuity.json")
        self.keep_recording(self.work / "long.rec.wav", "continuity.wav")


class LoadSampler:
    """Samples the machine's load averages (/proc/loadavg: it is the whole
    machine's, in any namespace) every LOAD_EVERY_S into CSV, each with the
    phase under way (set .phase), while in a with block."""

    def __init__(self, csv):
        self.csv, self.phase = csv, ""
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        with open(self.csv, "w") as f:
            f.write("time,phase,load1,load5,load15\n")
            while True:
                load = Path("/proc/loadavg").read_text().split()[:3]
                f.write(f"{time.time():.0f},{self.phase},{','.join(load)}\n")
                f.flush()
                if self.done.wait(LOAD_EVERY_S):
                    return

    def __enter__(self):
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.done.set()
        self.thread.join()
        return False


def phase_took(out, phase, started, ended):
    """Notes in OUT/phases.json when PHASE ran."""
    path = Path(out) / "phases.json"
    took = json.loads(path.read_text()) if path.exists() else {}
    took[phase] = {"started": started, "ended": ended}
    path.write_text(json.dumps(took))


def describe_wine(path):
    """Writes to PATH the Wine this process runs programs with
    (rig.wine_loader), its Debian package's version, the sound server's,
    the Debian release and the machine: what the report's header names."""
    def output(*command):
        try:
            return subprocess.run(command, capture_output=True, text=True).stdout.strip()
        except OSError:
            return ""

    def package(name):
        return output("dpkg-query", "-W", "-f=${Version}", name)

    model = "unknown"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    meminfo = Path("/proc/meminfo").read_text().splitlines()
    memory_kb = next(int(line.split()[1]) for line in meminfo if line.startswith("MemTotal:"))
    release = {}
    for line in Path("/etc/os-release").read_text().splitlines():
        key, _, value = line.partition("=")
        release[key] = value.strip('"')
    facts = {"wine": output(rig.wine_loader(), "--version"), "wine_package": package("wine"),
             "pulseaudio": package("pulseaudio"), "debian": release.get("PRETTY_NAME", ""),
             "cores": os.cpu_count(), "cpu": model, "memory_kb": memory_kb,
             "kernel": platform.release(), "started": time.time()}
    Path(path).write_text(json.dumps(facts))


def bursts_seconds(wav):
    samples, rate = wavfile.read(wav)
    return len(samples) / rate


def sample_memory(pid, csv):
    """Every MEMORY_EVERY_S, seconds since start, VmRSS, RssAnon and private
    (clean + dirty) memory in kB, until PID ends."""
    start = time.monotonic()
    with open(csv, "w") as f:
        f.write("seconds,rss_kb,rss_anon_kb,private_kb\n")
        while True:
            try:
                status = Path(f"/proc/{pid}/status").read_text()
                rollup = Path(f"/proc/{pid}/smaps_rollup").read_text()
                state = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0]
            except OSError:
                return
            if state == "Z":
                return
            values = {line.split(":")[0]: line.split()[1] for line in status.splitlines()
                      if line.startswith(("VmRSS:", "RssAnon:"))}
            private = sum(int(line.split()[1]) for line in rollup.splitlines()
                          if line.startswith("Private_"))
            if "VmRSS" in values:
                f.write(f"{int(time.monotonic() - start)},{values['VmRSS']},"
                        f"{values.get('RssAnon', 0)},{private}\n")
                f.flush()
            time.sleep(MEMORY_EVERY_S)


def continuity(r, exe, out, seconds):
    """The test suites' continuity check in rig R (RIG_OPTIONS, exact): the
    figures in OUT, to be judged by report.continuity_failures."""
    Bench(r, exe, out).continuity(seconds)

