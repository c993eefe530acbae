"""The rig's own test (rig/), before any case relies on it: sound played into
Mic_In reaches its monitor; a relay (the sound server's loopback) to
Cable_Out is seen through the probe passing every burst once, after it was
played, and nothing reaches Speakers; Wine lists the rig's devices and
records what is played, value for value; clicks reach tray icons; with-rig
passes on its command's status; two rigs run side by side, each on a display
and a sound server of its own; and a rig leaves nothing behind, also when it
is killed outright or its starter is.

Some of it runs inside rigs that with-rig brings up, as this file run as a
program: test_rig.py PHASE ARGS... (see the phases at the end)."""

import os
import re
import signal
import subprocess
import sys
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
ROOT = HERE.parent.parent
WITH_RIG = ROOT / "rig" / "with-rig"
# A killed rig's command stays up longer than any test waits for it.
STAYS_S = 300
# The default loopback holds the last 200 ms of what it relays: a signal
# played through it ends with this much silence, which pushes them out.
LOOPBACK_HOLDS_S = 0.5


def pid_namespace(pid="self"):
    """The pid namespace of a process, as the kernel names it everywhere:
    pid:[NUMBER]."""
    try:
        return os.readlink(f"/proc/{pid}/ns/pid")
    except OSError:
        return None


def in_namespace(namespace):
    """The processes (pid, command) of this pid namespace's view that are in
    NAMESPACE."""
    found = []
    for entry in os.listdir("/proc"):
        if entry.isdigit() and pid_namespace(entry) == namespace:
            try:
                command = Path(f"/proc/{entry}/cmdline").read_bytes().replace(b"\0", b" ")
            except OSError:
                continue
            found.append((int(entry), command.decode(errors="replace").strip()[:80]))
    return found


# --- the phases run inside rigs of with-rig ---------------------------------------
def phase_identity(report, go):
    """Reports what the rig shows its command (its display, its pid namespace,
    its sinks) and, once both rigs have reported, which markers its display
    shows: each rig shows a marker window of its own."""
    sys.path[:0] = [str(ROOT)]
    import rig
    from rig import bounds, screen
    here = rig.Inside()
    me = Path(report).name
    with here:
        here.start(["xev", "-name", f"marker-{me}"], stdout=subprocess.DEVNULL)
        bounds.wait_for(bounds.WATCHER_LISTENS, lambda: screen.window(here, f"marker-{me}"))
        sinks = here.output(["pactl", "list", "short", "sinks"]) or ""
        names = [line.split("\t")[1] for line in sinks.splitlines() if "\t" in line]
        Path(report + ".part").write_text(f"{here.env['DISPLAY']} {pid_namespace()} "
                                          f"{','.join(names)}\n")
        os.replace(report + ".part", report)
        if not bounds.wait_for(bounds.ANSWERS, lambda: Path(go).exists()):
            sys.exit(1)
        shown = sorted(screen.name_of(here, w) for w in screen.visible(here, name="^marker-"))
        Path(report + ".shown").write_text(" ".join(shown) + "\n")


def phase_killed(info, tools):
    """Starts a Windows program (so the prefix's Wine server and its helpers
    run too), reports the rig's pid namespace and stays until killed."""
    sys.path[:0] = [str(ROOT)]
    import rig
    from rig import bounds
    here = rig.Inside()
    if here.options.wine:
        out = here.dir / "tray.out"
        with open(out, "wb") as f:
            here.start_wine(Path(tools) / "tray_probe.exe", 1, STAYS_S, stdout=f)
        bounds.wait_for(bounds.STARTS, lambda: "ready" in out.read_text(errors="replace"))
    Path(info + ".part").write_text(f"{pid_namespace()}\n")
    os.replace(info + ".part", info)
    time.sleep(STAYS_S)


if __name__ == "__main__":
    {"identity": phase_identity, "killed": phase_killed}[sys.argv[1]](*sys.argv[2:])
    sys.exit(0)


# --- the cases ---------------------------------------------------------------------
import analyse  # noqa: E402
import bursts  # noqa: E402
import signals  # noqa: E402
from checks import check  # noqa: E402

import rig  # noqa: E402
from rig import bounds, screen, sound  # noqa: E402


def nice_of(pid):
    """The nice level of process PID (field 19 of its stat)."""
    return int(Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[16])


def tmp_entries():
    """What is in this run's /tmp, its own namespace's: a rig of with-rig
    leaves nothing here (its /tmp is its own)."""
    return set(os.listdir("/tmp"))


def test_sound_through_plain_null_sinks(new_rig, tmp_path):
    r = new_rig(wine=False)
    tone = tmp_path / "tone.wav"
    signals.write(tone, signals.tone(1.5, freq=1000, amp=20000), tail=LOOPBACK_HOLDS_S)

    # What is played into Mic_In is what its monitor, the default recording
    # device, records.
    recorder = sound.record(r, "Mic_In", tmp_path / "mic.wav", 44100, 2)
    recorder.wait_running()
    sound.play(r, "Mic_In", tone)
    recorder.stop()
    mic = analyse.stats(tmp_path / "mic.wav")["channels"]
    check(19990 <= mic[0]["peak"] <= 20010,
          "tone played into Mic_In reaches Mic_In.monitor at its own peak",
          f"peak {mic[0]['peak']}, want 20000")
    check(995 <= mic[1]["hz"] <= 1005, "the tone keeps its frequency", f"{mic[1]['hz']:.1f} Hz")
    source = r.output(["pactl", "get-default-source"]).strip()
    check(source == "Mic_In.monitor", "the default source is Mic_In's monitor", source)
    sink = r.output(["pactl", "get-default-sink"]).strip()
    check(sink == "Speakers", "the default sink is Speakers", sink)
    # The sound server raises its own priority where it may; the rig runs
    # everything it starts, and so every player, recorder and Wine, at the
    # same.
    mine, server = os.getpriority(os.PRIO_PROCESS, 0), nice_of(r.pulse_pid)
    check(mine == server, "the rig's commands run at its sound server's priority",
          f"nice {mine}, the server's {server}")

    # A loopback from Mic_In's monitor to Cable_Out stands in for the program.
    module = r.output(["pactl", "load-module", "module-loopback", "source=Mic_In.monitor",
                       "sink=Cable_Out"]).strip()
    cable = sound.record(r, "Cable_Out", tmp_path / "cable.wav", 44100, 2)
    speakers = sound.record(r, "Speakers", tmp_path / "speakers.wav", 44100, 2)
    cable.wait_running()
    speakers.wait_running()
    sound.play(r, "Mic_In", tone)
    cable.stop()
    speakers.stop()
    r.run(["pactl", "unload-module", module])
    got = analyse.stats(tmp_path / "cable.wav")["channels"][0]
    check(19000 <= got["peak"] <= 20010, "a loopback to Cable_Out carries the tone there",
          f"peak {got['peak']}")
    got = analyse.stats(tmp_path / "speakers.wav")["channels"][0]
    check(got["nonzero"] == 0, "nothing reaches Speakers", f"{got['nonzero']} non-zero samples")


def test_a_relay_through_the_probe(new_rig, tmp_path):
    """The cases rely on the probe recording what was played into Mic_In and
    what a relay made of it on one sample clock, each device on its own
    channels. The sound server's own delays and smoothness are its business
    (a loaded machine moves the delays and may make the loopback pause
    inside a burst): only that every burst arrives, once, after it was
    played, and nothing else does, is checked."""
    r = new_rig(wine=False, probe=True)
    signal_wav = tmp_path / "bursts.wav"
    # Silence after the last burst, for the default loopback's 200 ms.
    bursts.write(signal_wav, 3, period=0.5, lead=0.3, tail=0.6)
    mic = sound.probe_channel(r, "Mic_In")
    cable = sound.probe_channel(r, "Cable_Out")
    speakers = sound.probe_channel(r, "Speakers")
    for latency in ("default", "1"):
        extra = [] if latency == "default" else ["latency_msec=1"]
        module = r.output(["pactl", "load-module", "module-loopback", "source=Mic_In.monitor",
                           "sink=Cable_Out", *extra]).strip()
        probe = tmp_path / f"probe-{latency}.wav"
        recorder = sound.probe(r, probe)
        recorder.wait_running()
        sound.play(r, "Mic_In", signal_wav)
        recorder.stop()
        r.run(["pactl", "unload-module", module])
        out = bursts.analyse_file(probe, mic, {"loopback": cable})["loopback"]
        summary = " ".join(bursts.summary("loopback", out))
        print(f"  loopback latency {latency}: {summary}")
        counts = [out[k] for k in ("bursts", "missing", "doubled", "extra")]
        check(counts == [6, 0, 0, 0],
              f"loopback ({latency} latency) passes every burst once, and nothing else", summary)
        least = min(out["onset_ms"]) if out["onset_ms"] else None
        check(least is not None and 0.001 <= least <= 10000,
              f"loopback ({latency} latency): every burst arrives after it was played",
              f"least delay {least} ms")
        compared = analyse.compare(f"{probe}:{mic}", str(signal_wav))
        check(compared["differing"] == 0, "the probe records Mic_In value for value",
              f"differing {compared['differing']} max_abs_diff {compared['max_abs_diff']}")
        heard = analyse.stats(probe)["channels"][speakers]["nonzero"]
        check(heard == 0, "the probe hears nothing on Speakers", str(heard))


def test_with_rig_passes_on_its_commands_status():
    status = subprocess.run([str(WITH_RIG), "--no-prefix", "--", "sh", "-c", "exit 7"]).returncode
    check(status == 7, "the rig passes on its command's exit status", f"got {status}")


def test_wine_sees_the_devices_and_the_tray(tools, facts, tmp_path):
    """Wine lists the rig's devices, records what is played value for value,
    and clicks reach the right tray icons; the rig's prefix is its own. Wine
    rewrites a registry file in place: the rig's registry must be a file of
    its own, what Wine writes there must land in the rig's own layer, and
    the prefix the rig started from must never see it. (Its contents as a
    whole are not compared: other tests run Wine in it meanwhile.)"""
    from conftest import wine_here
    wine_here()
    source = Path(os.environ.get("WINEPREFIX", ""))
    marker = f"rig-selftest-{os.getpid()}-{time.time_ns()}"
    kept = tmp_path / "wine-rig"
    with rig.Rig(rig.Options(display=True, keep=str(kept))) as r:
        wine_phase(r, tools, facts, tmp_path)
        registry = Path(r.env["WINEPREFIX"]) / "system.reg"
        own = registry.is_file() and \
            (not source.name or not registry.samefile(source / "system.reg"))
        check(own, "the Wine rig's prefix is its own", str(registry))
        wrote = r.run_wine("reg", "add", r"HKCU\Software\Ostrelle rig self-test", "/v", "Marker",
                           "/d", marker, "/f")
        check(wrote.returncode == 0, "Wine writes a value into the rig's registry", wrote.stderr)
    # The rig's teardown ended its Wine server, which wrote the registry out.
    layer = kept / "prefix-layer" / "upper" / "user.reg"
    written = layer.read_text(errors="replace") if layer.is_file() else ""
    check(marker in written, "what Wine writes lands in the rig's own layer of the prefix",
          f"{layer}: {'no marker' if layer.is_file() else 'no such file'}")
    if source.name:
        seen = [p.name for p in sorted(source.glob("*.reg")) if marker in p.read_text(errors="replace")]
        check(not seen, "the prefix the rig started from never sees what the rig wrote",
              f"the marker is in {seen}")


def wine_phase(r, tools, facts, work):
    listing = r.run_wine(tools / "list_wave_devices.exe").stdout.replace("\r", "").splitlines()
    for line in listing:
        print(f"  wine: {line}")
    check(any(re.fullmatch(r"out [0-9]* Cable_Out", line) for line in listing),
          "Wine lists Cable_Out as a playback device", "see the listing")
    # The default device is named "PulseAudio" by Wine 8, "PulseAudio Output"
    # by Wine 10.
    listed = sum(bool(re.fullmatch(r"out [0-9]* (PulseAudio( Output)?|Mic_In|Cable_Out|Speakers)",
                                   line)) for line in listing)
    first = sum(bool(re.fullmatch(r"out 0 PulseAudio( Output)?", line)) for line in listing)
    check((listed, first) == (4, 1), "Wine lists every sink and the default device first",
          "see the listing")
    check(any(re.fullmatch(r"in [0-9]* Monitor of Mic_In", line) for line in listing),
          "Wine records from Mic_In's monitor", "see the listing")

    # Sample values reach a Windows program unchanged when it records at the
    # sinks' rate: the end-to-end gate case depends on that to the unit,
    # just below the gate's level.
    below = facts.gate - 1
    hiss = work / "hiss.wav"
    signals.write(hiss, signals.hiss(1, peak=below, cutoff=3000, fade=20))
    recorded = work / "in.wav"
    recorder = r.start_wine(tools / "wave_probe.exe", "record", recorded, 1, 44100, 3,
                            stdout=subprocess.DEVNULL)
    bounds.wait_for(bounds.STARTS, lambda: sound.streams_running(r, "source-outputs",
                                                                 "wave_probe.exe"))
    sound.play(r, "Mic_In", hiss)
    recorder.wait()
    compared = analyse.compare(str(recorded), str(hiss), max_delay=3) \
        if recorded.exists() else {"same_values": 0, "rec_peak": None}
    check((compared["same_values"], compared["rec_peak"]) == (1, below),
          "a Windows program records what was played into Mic_In, value for value",
          " ".join(f"{k} {v}" for k, v in compared.items()))

    # Two icons; a left click on the second and a right click on the first
    # must reach the right icon's callback.
    said = work / "tray.out"
    with open(said, "wb") as f:
        r.start_wine(tools / "tray_probe.exe", 2, 60, stdout=f)
    text = lambda: said.read_text(errors="replace")  # noqa: E731
    if bounds.wait_for(bounds.STARTS, lambda: "ready" in text()) and \
            bounds.wait_for(bounds.ANSWERS, lambda: screen.tray_window(r)):
        screen.tray_click(r, 1, 1)
        screen.tray_click(r, 0, 3)
        bounds.wait_for(bounds.ANSWERS, lambda: "icon 1 WM_RBUTTONUP" in text())
    seen = " ".join(text().split())
    lines = text().replace("\r", "").splitlines()
    check(any(line.startswith("icon 2 WM_LBUTTONUP") for line in lines),
          "a left click on tray icon 1 reaches the second icon", seen)
    check(any(line.startswith("icon 1 WM_RBUTTONUP") for line in lines),
          "a right click on tray icon 0 reaches the first icon", seen)
    # The rig's teardown ends the probe with the rest of the prefix's processes.


def test_two_rigs_side_by_side_each_torn_down(tmp_path):
    """Two rigs of with-rig at once, each on a display, a sound server and in
    namespaces of its own: each display shows its own marker window alone
    (the two may have the same number: each rig's display is in namespaces
    of its own), and when they end, nothing of them is left."""
    before = tmp_entries()
    rigs = {}
    for me, sink in (("one", "A_One"), ("two", "B_Two")):
        rigs[me] = subprocess.Popen([str(WITH_RIG), "--no-prefix", "--display", "--sinks", sink,
                                     "--default-sink", sink, "--default-source", sink, "--",
                                     sys.executable, "-B", __file__, "identity",
                                     str(tmp_path / me), str(tmp_path / "go")])
    bounds.wait_for(bounds.WITH_RIG_REPORTS, lambda: all((tmp_path / me).exists() for me in rigs))
    (tmp_path / "go").touch()
    statuses = {me: p.wait() for me, p in rigs.items()}
    said = {me: ((tmp_path / me).read_text().split() if (tmp_path / me).exists() else ["", "", ""])
            for me in rigs}
    shown = {me: ((tmp_path / f"{me}.shown").read_text().strip()
                  if (tmp_path / f"{me}.shown").exists() else "") for me in rigs}
    check(statuses == {"one": 0, "two": 0}, "two rigs run side by side", str(statuses))
    check(shown == {"one": "marker-one", "two": "marker-two"},
          "two rigs have their own displays", f"displays {said['one'][0]} and {said['two'][0]}, "
          f"showing {shown}")
    check(f"{said['one'][2]} {said['two'][2]}" == "A_One B_Two", "two rigs have their own sinks",
          f"{said['one'][2]} and {said['two'][2]}")
    check(said["one"][1] != said["two"][1] and None not in (said["one"][1], said["two"][1]),
          "two rigs have pid namespaces of their own", f"{said['one'][1]} and {said['two'][1]}")
    left = [p for me in rigs for p in in_namespace(said[me][1])]
    check(not left, "a finished rig leaves no process behind", str(left))
    check(tmp_entries() == before, "a finished rig leaves nothing in its starter's /tmp (no folder, "
          "no display's lock or socket)", str(tmp_entries() - before))


def test_a_killed_rig_leaves_nothing_behind(tools, tmp_path):
    """What is killed: the rig alone, as ctest kills a test's own process when
    it runs out of time; or the script that started the rig."""
    from conftest import wine_here
    wine_here()
    before = tmp_entries()
    for kill_what in ("rig", "starter"):
        info = tmp_path / f"killed-{kill_what}"
        starter = subprocess.Popen(["bash", "-c", '"$@" & echo $! >"$0.rig"; wait', str(info),
                                    str(WITH_RIG), "--display", "--", sys.executable, "-B",
                                    __file__, "killed", str(info), str(tools)],
                                   start_new_session=True)
        bounds.wait_for(bounds.WITH_RIG_REPORTS, lambda: info.exists())
        namespace = info.read_text().strip() if info.exists() else None
        had = len(in_namespace(namespace)) if namespace else 0
        the_rig = int(Path(f"{info}.rig").read_text())
        os.kill(the_rig if kill_what == "rig" else starter.pid, signal.SIGKILL)
        starter.wait()
        check(namespace and had > 2, f"a rig ({kill_what} killed) was up with its processes",
              f"namespace {namespace}, {had} processes")
        gone = bounds.wait_for(bounds.RIG_KILLED, lambda: not in_namespace(namespace))
        check(gone, f"a rig ({kill_what} killed) leaves no process",
              lambda: f"left: {in_namespace(namespace)}")
        check(tmp_entries() == before, f"a rig ({kill_what} killed) leaves nothing in its "
              "starter's /tmp (no folder, no display's lock or socket)", str(tmp_entries() - before))
