"""The rig's display as tests see it: windows by name and class, their
places, the input focus, clicks, and Wine's own tray. Each function takes the
rig whose display it asks. Windows are found by what every Wine shares (a
name, an X class), never by number or one version's looks."""

import re
import subprocess

from . import bounds

# The tray lays icons out left to right in squares this wide (a small icon
# and its margin) along the bottom of its client area.
TRAY_SQUARE = 20


def _xdotool(rig, *args):
    return rig.output(["xdotool", *map(str, args)])


def _ids(text):
    return [int(line) for line in (text or "").split() if line.isdigit()]


def visible(rig, name=None, classname=None):
    """Ids of visible windows whose title (or X class name) matches the
    regular expression."""
    if classname is not None:
        return _ids(_xdotool(rig, "search", "--onlyvisible", "--classname", classname))
    return _ids(_xdotool(rig, "search", "--onlyvisible", "--name", name or ""))


def window(rig, name):
    """The id of the first visible window titled NAME, or None."""
    found = visible(rig, name=f"^{re.escape(name)}$")
    return found[0] if found else None


def name_of(rig, wid):
    return (_xdotool(rig, "getwindowname", wid) or "").rstrip("\n")


def geometry(rig, wid):
    """(x, y, width, height) of window WID in root coordinates, or None."""
    text = _xdotool(rig, "getwindowgeometry", "--shell", wid)
    if not text:
        return None
    values = dict(line.split("=", 1) for line in text.split() if "=" in line)
    try:
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))
    except (KeyError, ValueError):
        return None


def root(rig):
    """The id of the screen's root window."""
    text = rig.output(["xwininfo", "-root"]) or ""
    found = re.search(r"Window id: (0x[0-9a-fA-F]+)", text)
    return int(found.group(1), 16) if found else None


def screen_size(rig):
    text = _xdotool(rig, "getdisplaygeometry") or "0 0"
    width, height = map(int, text.split())
    return width, height


def focus(rig):
    """The id of the window with the display's input focus, or None."""
    found = _ids(_xdotool(rig, "getwindowfocus"))
    return found[0] if found else None


def focus_is(rig, wid):
    return focus(rig) == wid


def give_focus(rig, wid):
    """Gives window WID the input focus, as a window manager would."""
    return rig.run(["xdotool", "windowfocus", "--sync", str(wid)]).returncode == 0


def move_pointer(rig, x, y):
    return rig.run(["xdotool", "mousemove", "--sync", str(x), str(y)]).returncode == 0


def click_at(rig, x, y, button=1):
    return rig.run(["xdotool", "mousemove", "--sync", str(x), str(y), "click",
                    str(button)]).returncode == 0


def keys(rig, *names):
    """Sends keys (xdotool's names: c, shift+Tab, Down, Return, alt+F4) to
    the window with the input focus, one after the other."""
    return rig.run(["xdotool", "key", *names]).returncode == 0


def shown_windows(rig):
    """Windows shown on the display other than its root, as lines (for a
    shared rig's idle check)."""
    if not rig.env.get("DISPLAY"):
        return []
    top = root(rig)
    return [f"window {wid} '{name_of(rig, wid)}'" for wid in visible(rig) if wid != top]


def tray_window(rig):
    """The id of Wine's own notification area, the window Wine shows when no
    tray host runs: the one visible window of Wine's desktop process,
    explorer.exe (its X class). Wine 8 titles it "Wine System Tray", Wine 10
    gives it no title; both make it with the first icon added."""
    found = visible(rig, classname=r"^explorer\.exe$")
    return found[0] if found else None


def tray_square(rig, icon=0):
    """(x, y), the top left corner of the square of tray icon number ICON
    (0 = first) in Wine's own tray window, or None without one. A prefix with
    Managed=N has Wine draw the window's frame itself, inside the X window:
    its side and bottom borders then make up the width beyond whole
    squares."""
    tray = tray_window(rig)
    place = geometry(rig, tray) if tray else None
    if not place:
        return None
    x, y, w, h = place
    border = 0 if h == TRAY_SQUARE else (w % TRAY_SQUARE) // 2
    return x + border + icon * TRAY_SQUARE, y + h - border - TRAY_SQUARE


def tray_click(rig, icon=0, button=1):
    """Clicks the middle of tray icon number ICON with BUTTON (1 left, 3
    right), as a person does: the button goes up once the press has been
    handled. With no window manager, Wine gives the tray window the input
    focus some tens of milliseconds after a press on it; a release sent
    before that has the program answer it first, and the focus the program
    then takes for a window it shows goes back to the tray (seen in 2 to 8 of
    160 runs of exit-and-close on a busy machine). So the release waits for
    the tray to have the focus. That shows the press handled only if the tray
    did not have the focus already, as it has when the program's window was
    hidden and Wine activated the tray in its place (then the release went
    at once, and the focus went back to the tray as before: seen under both
    Wines with another suite beside): the focus goes to the screen's root
    first."""
    corner = tray_square(rig, icon)
    tray = tray_window(rig)
    if not corner or not tray:
        return False
    if focus_is(rig, tray):
        give_focus(rig, root(rig))
        bounds.wait_for(bounds.FOCUS, lambda: not focus_is(rig, tray))
    x, y = corner
    if rig.run(["xdotool", "mousemove", "--sync", str(x + TRAY_SQUARE // 2),
                str(y + TRAY_SQUARE // 2), "mousedown", str(button)]).returncode != 0:
        return False
    bounds.wait_for(bounds.FOCUS, lambda: focus_is(rig, tray))
    return rig.run(["xdotool", "mouseup", str(button)]).returncode == 0


def windows_on_screen(rig, leave_out=()):
    """(id, name, x, y, width, height) of every visible window at least
    partly on the screen, other than the root and those in LEAVE_OUT,
    whoever made it. (A window moved far off the screen is visible to X, and
    to nobody else.)"""
    top = root(rig)
    width, height = screen_size(rig)
    found = []
    for wid in visible(rig):
        if wid == top or wid in leave_out:
            continue
        place = geometry(rig, wid)
        if not place:
            continue
        x, y, w, h = place
        if x + w > 0 and y + h > 0 and x < width and y < height:
            found.append((wid, name_of(rig, wid) or "(no name)", x, y, w, h))
    return found


def colours(rig, x, y, width, height):
    """How many colours the screen has in the rectangle."""
    text = rig.output(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}",
                       "-format", "%k", "info:"])
    return int(text) if text and text.strip().isdigit() else None


def grab(rig, png, place=None):
    """Saves a picture of the whole screen, or of PLACE (x, y, width,
    height), to PNG."""
    command = ["import", "-window", "root"]
    if place:
        x, y, w, h = place
        command += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
    return rig.run(command + [str(png)]).returncode == 0


def picture_colours(rig, png):
    text = rig.output(["identify", "-format", "%k", str(png)])
    return int(text) if text and text.strip().isdigit() else 0


def watch_root(rig, log):
    """Starts a watcher of the root's children (every window a program makes
    on this display is created on the root), writing its events to LOG;
    its Popen."""
    # stdbuf keeps xev from holding its lines back when it writes to a file.
    return rig.start(["stdbuf", "-oL", "xev", "-root", "-event", "substructure"], what="xev",
                     stdout=open(log, "wb"), stderr=subprocess.STDOUT)


def created_windows(log):
    """The windows created on the root, by the watcher's LOG: xev prints the
    created window on the line after "CreateNotify event"."""
    lines = open(log, errors="replace").read().splitlines()
    found = []
    for head, detail in zip(lines, lines[1:]):
        if head.startswith("CreateNotify event"):
            m = re.search(r"^\s*parent .*window (0x[0-9a-f]+),", detail)
            if m:
                found.append(m.group(1))
    return found
