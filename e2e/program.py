"""The real program run as a user runs it, inside a rig (rig/: a private
sound server, an Xvfb display with no window manager, a Wine prefix of its
own): how it is installed, started, seen, clicked, pictured and ended. The
end-to-end cases, the demo, the benchmark and the screenshot all use this.

How the program is seen from outside:
  - Wine shows the notification area as a window of its own desktop
    process when no tray host runs (rig.screen.tray_window); the program's
    icon is the first square in it (rig.screen.tray_square).
  - Every X window Wine makes for the program has the class "ostrelle.exe";
    the settings window is the visible one named "Ostrelle", the tray menu
    a visible one with no name.
  - Its sound streams carry the Unix pid of its Wine loader's process (the
    loader the rig starts it with, rig.wine_loader), and its name, Ostrelle,
    from its version resource.
"""

import shutil
import subprocess
import tempfile
from pathlib import Path

from rig import bounds, screen, sound

NAME = "Ostrelle"          # the settings window's title and the streams' name
EXE = "ostrelle.exe"
SETTINGS = "ostrelle.ini"
CLASS = r"^ostrelle\.exe$"
# A picture with fewer colours than this is a window not painted yet.
PAINTED_COLOURS = 16


def settings_bytes(lines, code_page="ascii"):
    """A settings file as the program writes it: the lines with CRLF ends, in
    the program's code page (a Python codec's name: cp1252, cp932)."""
    return "".join(f"{line}\r\n" for line in lines).encode(code_page)


def unmanaged(rig):
    """Has Wine draw the program's windows itself, frame and close box
    included (no window manager runs on the rig's display). The rig's prefix
    is its own, so this changes nothing outside it. Before the program
    starts."""
    user = Path(rig.env["WINEPREFIX"]) / "user.reg"
    if user.is_file() and '"Managed"="N"' in user.read_text(errors="replace"):
        return True
    return rig.run_wine("reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N",
                        "/f").returncode == 0


class Program:
    """The program in FOLDER (a folder of its own in the rig), from EXE."""

    def __init__(self, rig, exe, folder=None):
        self.rig = rig
        self.exe = Path(exe)
        self.folder = Path(folder or Path(rig.env["RIG_DIR"]) / "program")
        self.process = None
        self.status = None

    @property
    def settings(self):
        return self.folder / SETTINGS

    @property
    def pid(self):
        return self.process.pid

    def install(self, settings=None, code_page="ascii"):
        """A fresh program folder holding a copy of the program and, if
        SETTINGS (a list of lines) is given, its settings file as the program
        writes it in CODE_PAGE."""
        shutil.rmtree(self.folder, ignore_errors=True)
        self.folder.mkdir(parents=True)
        shutil.copy(self.exe, self.folder / EXE)
        if settings is not None:
            self.settings.write_bytes(settings_bytes(settings, code_page))
        return self

    def start(self, env=None):
        """Starts the program, with ENV's variables added to its
        environment."""
        self.status = None
        self.process = self.rig.start_wine(self.folder / EXE, what=EXE,
                                           env=dict(self.rig.wine_env, **(env or {})),
                                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return self

    def running(self):
        return self.process is not None and self.process.poll() is None

    def ended(self):
        return not self.running()

    def wait_exit(self, bound=bounds.ENDS):
        """Waits until the program ends and returns its exit status (also in
        self.status); None, leaving it running, if it still runs after
        BOUND."""
        if not bounds.wait_for(bound, self.ended):
            return None
        self.status = self.process.returncode
        return self.status

    # --- what is shown ---------------------------------------------------------
    def tray_icon(self):
        """Whether the tray shows an icon (Wine opens its tray window with the
        first icon added)."""
        return screen.tray_window(self.rig) is not None

    def window(self):
        """The settings window's id while it is visible, else None."""
        return screen.window(self.rig, NAME)

    def window_hidden(self):
        return self.window() is None

    def window_on_screen(self):
        """Whether the settings window is shown at a place on the screen (it
        is moved off the screen while hidden)."""
        wid = self.window()
        place = screen.geometry(self.rig, wid) if wid else None
        return bool(place) and place[0] >= 0

    def menu(self):
        """The program's visible tray menu: a visible window of the program
        that has no name; None while there is none."""
        for wid in screen.visible(self.rig, classname=CLASS):
            if not screen.name_of(self.rig, wid):
                return wid
        return None

    def windows_on_screen(self):
        """Every visible window on the screen other than Wine's tray."""
        tray = screen.tray_window(self.rig)
        return screen.windows_on_screen(self.rig, leave_out=(tray,) if tray else ())

    def tray_slot_colours(self, icon=0):
        """How many colours the 16 x 16 picture in tray square ICON has: 1 for
        an empty square, many for an icon."""
        corner = screen.tray_square(self.rig, icon)
        return screen.colours(self.rig, corner[0] + 2, corner[1] + 2, 16, 16) if corner else None

    # --- sound -----------------------------------------------------------------
    def streams(self, kind):
        return sound.streams(self.rig, kind, self.pid)

    def relaying(self, sink=None):
        """Whether the program records (a running source-output) and has a
        playback stream, on SINK if given. The playback stream is corked while
        the gate lets nothing through, so only its presence is waited for."""
        if not sound.streams_running(self.rig, "source-outputs", self.pid):
            return False
        plays = self.streams("sink-inputs")
        return bool(plays) and (sink is None or all(s.device == sink for s in plays))

    def relaying_on(self, sink):
        return self.running() and self.relaying(sink)

    # --- doing as a user does ----------------------------------------------------
    def exit_from_tray(self, bound=bounds.ENDS):
        """Ends the program as a user does: a right click on its tray icon,
        then a click on the one item of the menu that opens, "Exit". Returns
        its exit status, or None when that did not end it within BOUND."""
        if not screen.tray_click(self.rig, 0, 3):
            return None
        menu = bounds.wait_for(bounds.ANSWERS, self.menu)
        place = screen.geometry(self.rig, menu) if menu else None
        if not place:
            return None
        x, y, w, h = place
        screen.click_at(self.rig, x + w // 2, y + h // 2)
        return self.wait_exit(bound)

    def focus_window(self):
        """Puts the pointer over the settings window's caption and clicks it.
        With no window manager the keyboard goes to the window under the
        pointer, so keys typed afterwards reach the settings window."""
        wid = self.window()
        place = screen.geometry(self.rig, wid) if wid else None
        if not place:
            return False
        x, y, w, _ = place
        return screen.click_at(self.rig, x + w // 2, y + 8)

    def wait_keyboard(self, tools, bound=bounds.KEYBOARD):
        """Waits at most BOUND until the settings window has the keyboard:
        until it is the foreground window, the one Windows directs keys to
        (asked of Wine by foreground_window.exe in the folder TOOLS), and the
        display's input focus has followed it. Returns None then, else what
        is wrong. Only the active window takes keys: keys sent to a window
        just shown before Wine has made it the active one reach nobody.

        With no window manager, Wine moves the X input focus itself when a
        window of its own becomes the foreground one, in a request it stamps
        with a time of its own; the X server ignores a focus request stamped
        before the last focus change or after its own clock. Wine 10 sends
        two, and has been seen (2 of 25 runs of exit-and-close, the
        program's X calls logged) to stamp one with the time of the
        program's last click, before the tray took the focus on the press
        that opened the window, and the other 1 ms ahead of the server: the
        window was the foreground window and the keys went to the tray. A
        window manager gives the focus to the window Wine asks it for; the
        rig has none, so when the settings window is the foreground window
        and the focus has not followed within FOCUS_FOLLOWS, it gives the
        window the focus itself, and says so."""
        helper = Path(tools or "") / "foreground_window.exe"
        if not helper.is_file():
            return f"no {helper} (the cases' --tools)"
        said = self.rig.run_wine(helper, f"{bound.limit:.0f}", NAME).stdout.replace("\r", "").strip()
        if said != f"{EXE}|{NAME}":
            return (f"the foreground window is {said or 'not known'}, not the settings window, "
                    f"after {bound.limit:.0f} s")
        wid = self.window()
        if wid is None:
            return "the settings window is not shown"
        if bounds.wait_for(bounds.FOCUS_FOLLOWS, lambda: screen.focus_is(self.rig, wid)):
            return None
        focus = screen.focus(self.rig)
        print(f"wait_keyboard: the settings window is the foreground window and the input focus "
              f"is on window {focus} ({screen.name_of(self.rig, focus) if focus else ''}); the "
              "rig gives it to the settings window, as a window manager would")
        screen.give_focus(self.rig, wid)
        if bounds.wait_for(bounds.FOCUS, lambda: screen.focus_is(self.rig, wid)):
            return None
        return f"the input focus stays on window {screen.focus(self.rig)}"

    def settings_picture(self, png, border=8):
        """Saves a picture of the settings window, shown after a tray click,
        with a BORDER pixels wide frame in a desktop colour. The window is
        painted (its focus and selection last) after it has come on screen:
        the picture is taken once two grabs in a row are the same and show
        more than a blank face. Returns None, or what went wrong."""
        if not bounds.wait_for(bounds.ANSWERS, self.window_on_screen):
            return "the settings window did not come on screen"
        place = screen.geometry(self.rig, self.window())
        if not place:
            return "the settings window went away"
        with tempfile.TemporaryDirectory(dir=self.rig.env.get("TMPDIR")) as scratch:
            grab, last = Path(scratch) / "grab.png", Path(scratch) / "last.png"

            def settled():
                if not screen.grab(self.rig, grab, place):
                    return False
                same = last.exists() and grab.read_bytes() == last.read_bytes()
                if same and screen.picture_colours(self.rig, grab) > PAINTED_COLOURS:
                    return True
                shutil.copy(grab, last)
                return False
            if not bounds.wait_for(bounds.SETTLES, settled, poll=0.1):
                return f"the window did not settle within {bounds.SETTLES.limit:.0f} s"
            if self.rig.run(["convert", str(grab), "-bordercolor", "#3a6ea5", "-border",
                             str(border), str(png)]).returncode != 0:
                return "convert could not frame the picture"
        return None
