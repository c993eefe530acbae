#!/usr/bin/python3 -B
"""Every time bound of the rig, the end-to-end cases, the demo and the
benchmark, each with the reason for its length. A bound guards against what
never comes; it is no measure: a wait ends as soon as its condition holds,
and a bound is chosen to hold on a busy 2-core machine shared with builds.

On an emulated machine everything runs many times slower: RIG_TIME_SCALE
(a whole number) stretches every bound, and every poll's pause, that many
times.

  bounds.py NAME    prints the bound NAME in seconds, stretched (for the few
                    shell scripts left that bound a run: the emulated guest's)
"""

import os
import sys
import time
from typing import NamedTuple


def scale():
    """How many times slower than this machine the rig's machine is."""
    text = os.environ.get("RIG_TIME_SCALE", "1")
    if not text.isdigit() or int(text) < 1:
        raise SystemExit(f"RIG_TIME_SCALE must be a whole number of times, not {text!r}")
    return int(text)


class Bound(NamedTuple):
    seconds: float
    why: str

    @property
    def limit(self):
        """The bound in seconds on this machine."""
        return self.seconds * scale()


# --- the rig's own servers ---------------------------------------------------
SERVER_STARTS = Bound(20, "the rig's sound server or X server answering its first request: well "
                          "under a second here, a few seconds on a loaded machine")
WINE_DESKTOP = Bound(60, "a shared rig's first Wine process setting up Wine's desktop, its tray "
                         "host and services: seconds here, most of a minute under emulation even "
                         "stretched")
WINE_SETTLES = Bound(60, "a Wine prefix's server ending after its last program, with the prefix's "
                         "setup written out: seconds, on a slow machine tens of them")
PROCESS_ENDS = Bound(10, "a process of a rig ending after SIGTERM before it is killed: a sound "
                         "server or display takes milliseconds to clear its files")
RIG_IDLE = Bound(20, "a shared rig becoming idle between two cases (the last case's streams and "
                     "windows gone): Wine removes a window some milliseconds after its process")

# --- the program under test ------------------------------------------------
STARTS = Bound(60, "a Windows program's start under Wine until it shows its tray icon or opens "
                   "its streams: the first program of a rig also starts Wine's server, desktop "
                   "and services, seconds here and up to half a minute on a loaded machine")
ANSWERS = Bound(30, "the program's answer to a click, a key or a changed device (its window or "
                    "menu shown or hidden, its streams opened): a fraction of a second here, "
                    "seconds on a loaded machine")
ENDS = Bound(20, "the program's end after Exit or Save: it closes its devices and its window "
                 "at once, and Wine ends the process within a second")
KEYBOARD = Bound(30, "a window just shown becoming Windows' foreground window, to which keys go "
                     "(see program.wait_keyboard)")
FOCUS_FOLLOWS = Bound(2, "the display's input focus following the foreground window, which Wine "
                         "sets itself with no window manager; after that the rig gives it, as a "
                         "window manager would (see program.wait_keyboard)")
FOCUS = Bound(5, "Wine giving a window the display's input focus after a press on it, or the X "
                 "server moving the focus it was asked to")
SETTLES = Bound(20, "the settings window painted and unchanged between two pictures after it "
                    "came on screen")

# --- recording and watching ----------------------------------------------------
RECORDER_STARTS = Bound(30, "a recorder or player of the rig's own (parecord, a probe) running on "
                            "the sound server: milliseconds, seconds on a loaded machine")
WATCHER_LISTENS = Bound(10, "a watcher of the display or the sound server (xev, pactl subscribe) "
                            "reporting the marker that shows it listens")
MARKER_SEEN = Bound(2, "a marker window or event reaching a watcher that already listens; a "
                       "marker not seen by then is made again")
MARKING = Bound(60, "all the tries at a marker a watcher reports: the first ones may come before "
                    "the watcher listens")

# --- whole runs ---------------------------------------------------------------
WITH_RIG_REPORTS = Bound(SERVER_STARTS.seconds + STARTS.seconds,
                         "a rig of with-rig up, its servers answering (SERVER_STARTS), and its "
                         "command reporting from inside it: at the latest once a Windows program "
                         "it started there shows that it runs (STARTS); a watcher of its display "
                         "listening takes far less")
CASE = Bound(120, "one end-to-end case: a rig of its own, one or two program starts and its "
                  "recordings: about 5-10 s here")
LONG_CASE = Bound(300, "a case that starts twenty programs or more, or records half a minute "
                       "(the exit statuses, the rig's own test, the continuity check)")
RIG_KILLED = Bound(60, "a rig that was killed outright gone, with all it started: the kernel ends "
                       "its namespaces at once")
GUEST_PREPARE = Bound(2400, "the emulated machine's first boot, in which Wine makes its prefix: "
                            "ten minutes on a busy 2-core machine")
GUEST_BOOT = Bound(600, "the emulated machine's boot and shared rig, before its first case")
GUEST_CASE = Bound(420, "each case of the emulated machine, beyond the boot: up to a quarter of "
                        "an hour for the sound cases on a busy 2-core machine, stretched "
                        "already by RIG_TIME_SCALE inside")

# How often a wait looks again, stretched like the bounds, so as not to take
# the processor from what it waits for.
POLL_S = 0.05


def wait_for(bound, condition, poll=POLL_S):
    """Polls condition() until it returns something true, which it returns;
    returns None once bound's limit has passed."""
    deadline = time.monotonic() + bound.limit
    pause = poll * scale()
    while True:
        got = condition()
        if got:
            return got
        if time.monotonic() >= deadline:
            return None
        time.sleep(pause)


def main(argv):
    bound = globals().get(argv[1]) if len(argv) == 2 else None
    if not isinstance(bound, Bound):
        names = sorted(n for n, v in globals().items() if isinstance(v, Bound))
        print(__doc__ + "\nBounds: " + " ".join(names), file=sys.stderr)
        return 2
    print(int(bound.limit) if float(bound.limit).is_integer() else bound.limit)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
