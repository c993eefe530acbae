"""A second copy of the program, as a user starts one: a first copy settles in
the tray and plays on the saved device; a second copy ends at once with exit
code 0, creating no window and opening no sound stream, not even for a
moment (the display and the sound server are watched for its whole life);
"E&xit" from the tray menu ends the first copy, and a copy started after
that runs normally."""

import re
import time
from pathlib import Path

from checks import check, check_unmanaged
from program import NAME, Program, settings_bytes

from rig import bounds, screen, sound

# The saved device name is in other letter case than the listed "Cable_Out".
SETTINGS = ["OutDevice=cable_out", "Format=3"]


def streams(r, kind):
    """The program's streams, by the name Wine gives them (its version
    resource's)."""
    return sound.streams(r, kind, NAME) or []


def plays_on_cable_out(r):
    return [s.device for s in streams(r, "sink-inputs")] == ["Cable_Out"]


def relays_on_cable_out(r):
    return plays_on_cable_out(r) and len(streams(r, "source-outputs")) == 1


class WindowWatcher:
    """Every window a program makes on this display is created on its root; a
    watcher of the root's children sees each one. A marker window of our own
    (a second xev) shows when the watcher is listening, and a second marker
    after the copy has ended shows that it has reported all that came
    before."""

    def __init__(self, r):
        self.rig = r
        self.dir = Path(r.env["RIG_DIR"])
        self.log = self.dir / "xev.log"
        self.markers = []
        self.process = screen.watch_root(r, self.log)

    def created(self):
        """Windows created on the root other than the markers."""
        return [w for w in screen.created_windows(self.log) if w not in self.markers]

    def mark(self):
        """Makes marker windows until the watcher reports one; the first ones
        may come before it listens."""
        out = self.dir / "marker.out"

        def one():
            with open(out, "wb") as f:
                marker = self.rig.start(["stdbuf", "-oL", "xev", "-name", "ostrelle-test-marker"],
                                        stdout=f, stderr=f)
            try:
                said = bounds.wait_for(bounds.WATCHER_LISTENS, lambda: "Outer window is" in
                                       out.read_text(errors="replace"))
                found = said and re.search(r"Outer window is (0x[0-9a-f]+),",
                                           out.read_text(errors="replace"))
                if not found:
                    return False
                self.markers.append(found.group(1))
                return bounds.wait_for(bounds.MARKER_SEEN, lambda: found.group(1) in
                                       screen.created_windows(self.log))
            finally:
                self.rig.end(marker)
        return bounds.wait_for(bounds.MARKING, one)


class SoundWatcher:
    """The sound server's events, watched for the second copy's whole life: a
    stream it opened, even for a moment, shows as an event 'new' on a
    sink-input or source-output. Marker events (Speakers' mute toggled
    twice; nothing plays there) show when the subscriber listens, and later
    that it has reported all that came before. The rig is private: while the
    first copy plays on, a new stream can only be the second copy's."""

    def __init__(self, r):
        self.rig = r
        self.log = Path(r.env["RIG_DIR"]) / "sound-events.log"
        self.process = r.start(["stdbuf", "-oL", "pactl", "subscribe"], what="pactl subscribe",
                               stdout=open(self.log, "wb"), stderr=open(self.log, "ab"))
        sinks = [s for s in (sound._pactl_json(r, "list", "short", "sinks") or [])
                 if s["name"] == "Speakers"]
        self.speakers = sinks[0]["index"] if sinks else None

    def lines(self):
        return self.log.read_text(errors="replace").splitlines()

    def speakers_changes(self):
        return self.lines().count(f"Event 'change' on sink #{self.speakers}")

    def mark(self):
        if self.speakers is None:
            return False

        def one():
            seen = self.speakers_changes()
            for _ in range(2):
                if self.rig.run(["pactl", "set-sink-mute", "Speakers", "toggle"]).returncode:
                    return False
            return bounds.wait_for(bounds.WATCHER_LISTENS, lambda: self.speakers_changes() > seen)
        return bounds.wait_for(bounds.MARKING, one)

    def new_streams(self, from_line):
        """Streams opened after that line of the log."""
        return sum(1 for line in self.lines()[from_line:]
                   if line.startswith(("Event 'new' on sink-input #",
                                       "Event 'new' on source-output #")))


def test_second_copy(new_rig, exe):
    r = new_rig(display=True)
    check_unmanaged(r)
    app = Path(r.env["RIG_DIR"]) / "app"
    first = Program(r, exe, app).install(SETTINGS).start()
    check(bounds.wait_for(bounds.STARTS, first.tray_icon), "the first copy puts its icon in the tray")
    check(bounds.wait_for(bounds.STARTS, lambda: relays_on_cable_out(r)),
          "the first copy plays on the listed Cable_Out and records",
          lambda: sound.describe(streams(r, "sink-inputs") + streams(r, "source-outputs")))

    windows = WindowWatcher(r)
    check(windows.mark(), "the window watcher is listening")
    before = len(windows.created())
    events = SoundWatcher(r)
    check(events.mark(), "the sound server watcher is listening")
    from_line = len(events.lines())

    second = Program(r, exe, app).start()
    started = time.monotonic()
    bounds.wait_for(bounds.STARTS, second.ended)
    took_ms = (time.monotonic() - started) * 1000
    status = second.wait_exit(bounds.ENDS) if second.ended() else None
    check(windows.mark(), "the watcher has seen everything up to now")
    check(events.mark(), "the sound server watcher has reported everything up to now")
    created = len(windows.created()) - before
    opened = events.new_streams(from_line)
    r.end(windows.process)
    r.end(events.process)
    print(f"the second copy ended after {took_ms:.0f} ms with status "
          f"{'running' if status is None else status}")
    check(status == 0, "the second copy ends by itself with exit code 0", f"status {status}")
    check(created == 0, f"the second copy creates no window ({created} seen)")
    check(opened == 0, f"the second copy opens no stream, not even for a moment ({opened} seen)")
    check((len(streams(r, "sink-inputs")), len(streams(r, "source-outputs"))) == (1, 1),
          "the first copy still plays and records",
          lambda: sound.describe(streams(r, "sink-inputs") + streams(r, "source-outputs")))
    check(first.running(), "the first copy still runs")

    # The tray menu's only item, "E&xit".
    status = first.exit_from_tray(bounds.ENDS)
    check(first.ended(), "E&xit in the tray menu ends the first copy")
    check(status == 0, "the first copy's exit code is 0", f"status {status}")
    check(first.settings.read_bytes() == settings_bytes(SETTINGS),
          "its settings are left as they were", lambda: repr(first.settings.read_bytes()))

    Program(r, exe, app).start()
    check(bounds.wait_for(bounds.STARTS, lambda: plays_on_cable_out(r)),
          "a copy started after the first one ended runs and plays",
          lambda: sound.describe(streams(r, "sink-inputs")))
