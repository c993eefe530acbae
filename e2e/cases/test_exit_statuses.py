"""How processes with a playback stream end under this build's Wine, counted
(--runs times each: ten in the test suites, 50 for the counts in
e2e/README.md), in one rig:
  - open_playback_at_exit returning with its device still playing ("leave"),
  - the same, closing its device first ("close"),
  - the program relaying a tone to Cable_Out, ended from its tray menu's
    Exit while it plays, as a user ends it.
A process that ends with a playback stream still open can crash Wine's
teardown (see e2e/README.md); the program closes its playback device as the
relay stops, and only ever ends with status 0. The statuses seen are printed
a line a kind ("repro leave: status 0: 50 times")."""

import collections
from pathlib import Path

import signals
from checks import check, check_unmanaged
from program import Program

from rig import bounds, sound

# Longer than all the program's runs together: the player is stopped at the end.
TONE_S = 600


def tally(label, statuses):
    for status, times in sorted(collections.Counter(statuses).items()):
        print(f"{label}: status {status}: {times} times")


def test_exit_statuses(new_rig, exe, tools, runs):
    repro = tools / "open_playback_at_exit.exe"
    check(repro.is_file(), "the build has open_playback_at_exit.exe", str(repro))
    r = new_rig(display=True)
    check_unmanaged(r)
    for mode in ("leave", "close"):
        statuses = [r.run_wine(repro, "Cable_Out", mode).returncode for _ in range(runs)]
        tally(f"repro {mode}", statuses)
    tone = Path(r.env["RIG_DIR"]) / "tone.wav"
    signals.write(tone, signals.tone(TONE_S, amp=12000), channels=2)
    player = sound.start_playing(r, "Mic_In", tone)
    statuses = []
    program = Program(r, exe, Path(r.env["RIG_DIR"]) / "program")
    for i in range(runs):
        program.install(["OutDevice=Cable_Out", "Format=3"]).start()
        # Playing, not only open: the tone passes the gate.
        check(bounds.wait_for(bounds.STARTS, lambda: sound.streams_running(r, "sink-inputs",
                                                                           program.pid)),
              f"run {i}: the program plays on Cable_Out",
              lambda: sound.describe(program.streams("sink-inputs")))
        status = program.exit_from_tray(bounds.ENDS)
        check(status is not None, f"run {i}: the program ends from its tray menu", "still running")
        statuses.append(status)
    r.end(player)
    tally("program", statuses)
    check(all(s == 0 for s in statuses), f"the program ends with status 0 every time of {runs}",
          f"statuses {collections.Counter(statuses)}")
