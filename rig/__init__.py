"""The test rig: a private sound server whose null sinks are the devices, an
optional Xvfb display with no window manager, and a Wine prefix of its own.
with-rig runs a command in one; the end-to-end cases, the demo, the
benchmark and the screenshot bring one up with Rig(...) and drive it with
rig.sound and rig.screen. Run it in namespaces of its own first
(rig.isolation.isolate): then nothing a rig started outlives it.

    with Rig(Options(display=True, probe=True)) as rig:
        program = rig.start(rig.wine_command("ostrelle.exe"))

A rig sets no variable of its process: commands get rig.env (rig.start,
rig.run), so that two rigs can run side by side in one process.

What a rig's command sees: RIG_DIR, RIG_SINKS, RIG_DEFAULT_SINK,
RIG_DEFAULT_SOURCE, RIG_RATE, RIG_PROBE (1 with a probe, else 0),
XDG_RUNTIME_DIR, PULSE_SERVER, PULSE_RUNTIME_PATH, PULSE_COOKIE,
PULSE_CLIENTCONFIG, WINEPREFIX, WINEDEBUG (-all unless already set), TMPDIR
(a folder in the rig's) and, with a display, DISPLAY. Without a display,
DISPLAY is unset, so nothing reaches a real X server.

Wine lists the default device "PulseAudio" (Wine 8) or "PulseAudio Output"
(Wine 10) first, then one playback device per sink and one recording device
"Monitor of <sink>" per sink, in an order that changes from run to run:
find devices by name, never by number.

A given prefix is not used in place (unless in_place): the rig sees it
through a layer of its own (an overlay mount in the rig's namespace), whose
writes go to the rig's folder, so the prefix it came from is only ever read.
A Wine prefix has one wineserver, and that server's tray host and services
keep the environment of whoever started them; two rigs sharing a prefix
would share them, and the tray would appear on the first rig's display. The
layer costs nothing to make; changes made to the prefix are dropped with it.
"""

import dataclasses
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

from . import bounds, isolation
from .isolation import shell_status  # noqa: F401 - rig.shell_status, for the rig's commands

HERE = Path(__file__).resolve().parent
DEFAULT_SINKS = ("Mic_In", "Cable_Out", "Speakers")
# The sound server raises itself to this priority where it may (its
# default nice level for real-time work).
SOUND_PRIORITY = -11
# A probe records at most this many sinks in one stream (32 channels).
PROBE_SINKS = 16
# The status of a test that cannot run on this machine (ctest's
# SKIP_RETURN_CODE, OSTRELLE_SKIP_RETURN_CODE in cmake/WineTests.cmake).
SKIPPED = 77
# What a shared rig's desktop says once its tray host is made (its trace).
DESKTOP_UP = "desktop message loop starting"


class RigError(Exception):
    """The rig could not be brought up, or was not what was asked for."""


@dataclasses.dataclass
class Options:
    """What a rig is made of; the defaults are the end-to-end cases'
    devices. with-rig's options are these (see its --help)."""
    sinks: tuple = DEFAULT_SINKS
    describe: dict = dataclasses.field(default_factory=dict)  # sink: its description
    default_sink: str = "Speakers"
    default_source: str = "Mic_In"
    display: bool = False
    screen: str = "1280x1024"
    work_area: str = ""
    dpi: int = 0
    prefix: str = ""          # the prefix to copy; "" for $WINEPREFIX, else a fresh one
    wine: bool = True
    rate: int = 44100
    exact: bool = False
    probe: bool = False
    keep: str = ""
    in_place: bool = False
    warm: bool = False        # Wine's server, desktop and tray host up before the command
    locale: str = ""          # the locale its processes run in (LANG, LC_ALL); "" for this one's

    # Options a joined rig cannot have: they need servers of a rig's own.
    OWN_SETUP = ("describe", "screen", "work_area", "dpi", "prefix", "in_place", "warm", "locale")

    def check(self):
        """Raises RigError naming what is wrong."""
        if not self.sinks:
            raise RigError("no sinks")
        for s in self.sinks:
            if not re.fullmatch(r"[A-Za-z0-9_.-]+", s):
                raise RigError(f"sink name '{s}' must be letters, digits, _ . or -")
        if "Probe" in self.sinks:
            raise RigError("the sink name Probe is the rig's own")
        for s, text in self.describe.items():
            if s not in self.sinks:
                raise RigError(f"--describe names '{s}', which is not among '{','.join(self.sinks)}'")
            if not text or re.search(r"[\s\"'\\,=]", text):
                raise RigError(f"--describe text '{text}' has a space, quote, backslash, comma or "
                               "'=', or is empty")
        if self.rate <= 0:
            raise RigError("--rate must be a number of hertz")
        if not re.fullmatch(r"[1-9][0-9]*x[1-9][0-9]*", self.screen):
            raise RigError("--screen must be WIDTHxHEIGHT, e.g. 1024x768")
        if self.work_area:
            if not re.fullmatch(r"[0-9]+,[0-9]+,[1-9][0-9]*,[1-9][0-9]*", self.work_area):
                raise RigError("--work-area must be X,Y,WIDTH,HEIGHT, e.g. 40,30,1240,994")
            if not self.display:
                raise RigError("--work-area is a part of the display; it needs --display")
        if self.dpi and not self.wine:
            raise RigError("--dpi is a setting of the Wine prefix; not with --no-prefix")
        if self.probe and len(self.sinks) > PROBE_SINKS:
            raise RigError(f"--probe takes at most {PROBE_SINKS} sinks")
        if self.default_sink not in self.sinks:
            raise RigError(f"default sink '{self.default_sink}' is not among '{','.join(self.sinks)}'")
        if self.default_source not in self.sinks:
            raise RigError(f"default source '{self.default_source}' is not among "
                           f"'{','.join(self.sinks)}'")
        if self.in_place and not self.wine:
            raise RigError("--in-place is a way to use a Wine prefix; not with --no-prefix")
        if self.locale and not re.fullmatch(r"[A-Za-z0-9_.@-]+", self.locale):
            raise RigError(f"--locale '{self.locale}' is no locale's name (e.g. ja_JP.UTF-8)")

    def own_setup(self):
        """The options set that only a rig of its own can have."""
        base = Options()
        return [name for name in self.OWN_SETUP if getattr(self, name) != getattr(base, name)] + \
            ([] if self.wine else ["wine"])


def wine_loader(env=None):
    """The Wine loader of the build under test: OSTRELLE_WINE_LOADER, by
    default Debian's wine64 (the 32-bit build's tests name Debian's 32-bit
    /usr/lib/wine/wine)."""
    return (env or os.environ).get("OSTRELLE_WINE_LOADER") or "/usr/lib/wine/wine64"


def without_tmpdir(env):
    """ENV without TMPDIR, for every Wine process (wineserver, wineboot, wine).
    Debian 13's Wine 10 aborts as its server starts ("free(): invalid
    pointer") when TMPDIR is set and /run/user/UID does not exist, as in a
    root or a rig; Debian 12's Wine 8 works either way. Without TMPDIR,
    Debian's Wines keep the server's socket in the folder of /tmp that the
    prefix's file "wineserver" names (see wine_tmp)."""
    return {k: v for k, v in env.items() if k != "TMPDIR"}


def wine_tmp(prefix):
    """The folder where Wine keeps the socket of PREFIX's server, which stays
    after the server has ended, or None: Debian's Wine, run without TMPDIR,
    makes a folder in /tmp and writes its name into the prefix's file
    "wineserver"."""
    try:
        name = (Path(prefix) / "wineserver").read_text().strip()
    except OSError:
        return None
    return Path("/tmp") / name if name.startswith("wine-") else None


def runs_here(loader):
    """None when this machine's kernel can run LOADER, else why not: a 32-bit
    loader needs a kernel that runs 32-bit code, told by running the system's
    own 32-bit loader (or the command OSTRELLE_WIN32_PROBE names, to see this
    path on a machine that does, by naming one that fails). A loader that is
    not there is no reason to skip: running it fails, loudly."""
    try:
        with open(loader, "rb") as f:
            head = f.read(5)
    except OSError:
        return None
    if head[:4] != b"\x7fELF" or head[4] != 1:
        return None
    probe = os.environ.get("OSTRELLE_WIN32_PROBE", "/lib/ld-linux.so.2 --version").split()
    try:
        said = subprocess.run(probe, stdin=subprocess.DEVNULL, capture_output=True, text=True)
    except OSError as e:
        return f"this machine's kernel runs no 32-bit code ({' '.join(probe)}: {e.strerror})"
    if said.returncode != 0:
        first = (said.stdout + said.stderr).strip().splitlines()[:1]
        return (f"this machine's kernel runs no 32-bit code ({' '.join(probe)}: "
                f"{first[0] if first else 'status ' + str(said.returncode)})")
    return None


class Rig:
    """A rig of its own (see the module's comment). Use it as a context
    manager; it ends everything it started, newest first."""

    def __init__(self, options=None, name="rig"):
        self.options = options or Options()
        self.options.check()
        self.name = name
        self.dir = None
        self.env = {}
        self._processes = []   # (Popen, what) started through the rig, oldest first
        self._servers = []     # (Popen, what): the sound server, the display
        self._wine_started = False
        self._overlay = None
        self.up = False

    # --- what the rig is -------------------------------------------------------
    @property
    def sinks(self):
        return list(self.options.sinks)

    @property
    def rate(self):
        return self.options.rate

    @property
    def has_probe(self):
        return self.options.probe

    # --- starting and running commands -------------------------------------------
    def run(self, command, env=None, **kw):
        """Runs COMMAND in the rig and waits: a CompletedProcess, its output
        captured as text unless told otherwise. The output goes through
        files, not pipes: a process that a Wine program starts (its server,
        its services) holds what it was given, and a pipe would not end
        before they do."""
        kw.setdefault("stdin", subprocess.DEVNULL)
        if kw.get("stdout") is not None or kw.get("stderr") is not None or \
                not kw.pop("capture_output", True):
            return subprocess.run(command, env=env or self.env, **kw)
        text = kw.pop("text", True)
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            done = subprocess.run(command, env=env or self.env, stdout=out, stderr=err, **kw)
            out.seek(0)
            err.seek(0)
            done.stdout, done.stderr = out.read(), err.read()
        if text:
            done.stdout = done.stdout.decode(errors="replace")
            done.stderr = done.stderr.decode(errors="replace")
        return done

    def output(self, command, env=None):
        """COMMAND's output, or None when it fails."""
        try:
            done = self.run(command, env=env)
        except OSError:
            return None
        return done.stdout if done.returncode == 0 else None

    def start(self, command, what=None, env=None, **kw):
        """Starts COMMAND in the rig, in a process group of its own, which the
        rig ends when it is torn down; returns its Popen."""
        kw.setdefault("stdin", subprocess.DEVNULL)
        process = subprocess.Popen(command, env=env or self.env, start_new_session=True, **kw)
        self._processes.append((process, what or os.path.basename(str(command[0]))))
        return process

    @property
    def wine_env(self):
        """The rig's environment for Wine's processes (see without_tmpdir)."""
        return without_tmpdir(self.env)

    def wine_command(self, *args):
        """The command that runs a Windows program under the build's Wine
        loader (wine_loader)."""
        return [wine_loader(self.env), *map(str, args)]

    def start_wine(self, *args, what=None, env=None, **kw):
        """Starts a Windows program in the rig (wine_command), with ENV in
        place of the rig's Wine environment if given."""
        return self.start(self.wine_command(*args), what=what or os.path.basename(str(args[0])),
                          env=env or self.wine_env, **kw)

    def run_wine(self, *args, env=None, **kw):
        return self.run(self.wine_command(*args), env=env or self.wine_env, **kw)

    def end(self, process, bound=bounds.PROCESS_ENDS):
        """Ends PROCESS (started by start) and its process group: SIGTERM,
        then SIGKILL after BOUND."""
        end_group(process, bound)

    # --- bring-up ---------------------------------------------------------------
    def __enter__(self):
        try:
            self._bring_up()
        except BaseException:
            self._tear_down(failed=True)
            raise
        self.up = True
        return self

    def __exit__(self, *exc):
        self._tear_down(failed=False)
        return False

    def _bring_up(self):
        o = self.options
        if not os.environ.get(isolation.ISOLATED):
            raise RigError("a rig runs in namespaces of its own: rig.isolation.isolate() first "
                           "(with-rig and the cases' runner do)")
        raise_priority()
        if o.keep:
            keep = Path(o.keep)
            keep.mkdir(parents=True, exist_ok=True)
            if any(keep.iterdir()):
                raise RigError(f"--keep folder '{keep}' is not empty")
            self.dir = keep.resolve()
        else:
            self.dir = Path(tempfile.mkdtemp(prefix=f"{self.name}.",
                                             dir=os.environ.get("TMPDIR", "/tmp")))
        for sub in ("run", "pulse", "home", "tmp"):
            (self.dir / sub).mkdir(mode=0o700)
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY")}
        pulse = self.dir / "pulse"
        env.update(XDG_RUNTIME_DIR=str(self.dir / "run"), PULSE_RUNTIME_PATH=str(pulse),
                   PULSE_SERVER=f"unix:{pulse}/native", PULSE_COOKIE=str(pulse / "cookie"),
                   PULSE_CLIENTCONFIG=str(pulse / "client.conf"), TMPDIR=str(self.dir / "tmp"),
                   RIG_DIR=str(self.dir), RIG_SINKS=",".join(o.sinks),
                   RIG_DEFAULT_SINK=o.default_sink, RIG_DEFAULT_SOURCE=o.default_source,
                   RIG_RATE=str(o.rate), RIG_PROBE="1" if o.probe else "0")
        if len(env["PULSE_SERVER"]) >= 108:
            raise RigError(f"working folder path too long for a socket: {self.dir}")
        if o.locale:
            env.update(LANG=o.locale, LC_ALL=o.locale)
            self._check_locale(env)
        self.env = env
        # The servers start side by side; the prefix is laid out meanwhile.
        pulse_process = self._start_pulse()
        display = self._start_display() if o.display else None
        if o.wine:
            self._make_prefix()
        self._wait_server(pulse_process, "PulseAudio", lambda: self.run(["pactl", "info"]))
        if display:
            self._wait_display(*display)
        if o.wine:
            self._settle_prefix()

    def _check_locale(self, env):
        """A locale that is not made here would leave everything in the C
        locale without a word (Wine then gives its programs code page 1252)."""
        said = subprocess.run(["locale", "charmap"], env=env, capture_output=True, text=True,
                              stdin=subprocess.DEVNULL)
        if said.returncode != 0 or said.stderr.strip():
            raise RigError(f"the locale {self.options.locale} is not made on this machine "
                           f"(locale: {said.stderr.strip() or said.returncode}); the Wine roots "
                           "make ja_JP.UTF-8 (e2e/wine/root)")

    def _start_pulse(self):
        o, pulse = self.options, self.dir / "pulse"
        with open("/dev/urandom", "rb") as f:
            (pulse / "cookie").write_bytes(f.read(256))
        # No client of the rig may start or find any other server.
        client = f"autospawn = no\ndefault-server = {self.env['PULSE_SERVER']}\n" \
                 f"cookie-file = {pulse / 'cookie'}\n"
        # The server's own settings, so nothing from /etc/pulse changes how
        # samples are converted. The trivial resampler (exact) copies each
        # sample of a stream at the sinks' rate, where speex's filters them
        # even then; Wine 10 lets the server vary every playback stream's
        # rate, so the server resamples it even at the sinks' own rate
        # (e2e/measure-gate-path shows it). Streams at another rate are then
        # resampled crudely: not for tests that judge sound converted.
        daemon = (f"default-sample-format = s16le\ndefault-sample-rate = {o.rate}\n"
                  f"alternate-sample-rate = {o.rate}\ndefault-sample-channels = 2\n"
                  f"resample-method = {'trivial' if o.exact else 'speex-float-1'}\n"
                  "avoid-resampling = no\nflat-volumes = no\n")
        # On an emulated machine (RIG_TIME_SCALE) a real-time thread of the
        # server counts the time its processor is held up as its own,
        # exceeds the kernel's limit on real-time processor time and the
        # server is killed: there it runs without real-time scheduling.
        # There, too, the server has once aborted on its own check of the
        # memory its clients share with it (memblock.c: "imported_size"), so
        # they hand it their samples through the socket instead.
        if bounds.scale() != 1:
            daemon += "realtime-scheduling = no\nenable-shm = no\n"
            client += "enable-shm = no\n"
        (pulse / "client.conf").write_text(client)
        (pulse / "daemon.conf").write_text(daemon)
        lines = [f"load-module module-native-protocol-unix socket={pulse}/native "
                 f"auth-cookie={pulse / 'cookie'}"]
        # norewinds: a rewind would otherwise show up twice in the monitor.
        spec = f"format=s16le rate={o.rate}"
        if o.probe:
            channels = 2 * len(o.sinks)
            aux = ",".join(f"aux{i}" for i in range(channels))
            lines.append(f"load-module module-null-sink sink_name=Probe {spec} channels={channels} "
                         f"channel_map={aux} sink_properties=device.description=Probe norewinds=1")
            for i, s in enumerate(o.sinks):
                lines.append(f"load-module module-remap-sink sink_name={s} master=Probe {spec} "
                             "channels=2 channel_map=front-left,front-right remix=no "
                             f"master_channel_map=aux{2 * i},aux{2 * i + 1} "
                             f"sink_properties=device.description={o.describe.get(s, s)}")
        else:
            for s in o.sinks:
                lines.append(f"load-module module-null-sink sink_name={s} {spec} channels=2 "
                             f"sink_properties=device.description={o.describe.get(s, s)} "
                             "norewinds=1")
        lines += [f"set-default-sink {o.default_sink}", f"set-default-source {o.default_source}.monitor"]
        (pulse / "rig.pa").write_text("\n".join(lines) + "\n", encoding="utf-8")
        # As root and without a session bus PulseAudio runs when it is told to
        # stay a per-user server (--system=false; it only warns about root),
        # load nothing but the script (-n -F), stay in the foreground so its
        # pid is ours (--daemonize=no), keep no pid file, and never leave by
        # itself (--exit-idle-time=-1) or at a client's request
        # (--disallow-exit). HOME points into the working folder and
        # PULSE_CONFIG at the rig's daemon.conf, so its state stays private
        # and no other configuration is read.
        env = {k: v for k, v in self.env.items()
               if k not in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "DBUS_SESSION_BUS_ADDRESS")}
        env.update(HOME=str(self.dir / "home"), PULSE_CONFIG=str(pulse / "daemon.conf"))
        process = subprocess.Popen(
            ["pulseaudio", "--system=false", "--daemonize=no", "-n", "-F", str(pulse / "rig.pa"),
             "--exit-idle-time=-1", "--disallow-exit", "--use-pid-file=no",
             f"--log-target=file:{self.dir / 'pulse.log'}", "--log-level=notice"],
            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._servers.append((process, "PulseAudio"))
        self.pulse_pid = process.pid
        return process

    def _start_display(self):
        # -displayfd lets Xvfb take the first free display number itself, so
        # two rigs starting together cannot pick the same one.
        read, write = os.pipe()
        log = open(self.dir / "xvfb.log", "wb")
        process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{self.options.screen}x24",
             "-nolisten", "tcp", "-noreset"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log,
            pass_fds=(write,))
        log.close()
        os.close(write)
        self._servers.append((process, "Xvfb"))
        return process, read

    def _wait_server(self, process, what, answers):
        def up():
            if process.poll() is not None:
                raise RigError(f"{what} died while starting; see its log in {self.dir}")
            return answers().returncode == 0
        if not bounds.wait_for(bounds.SERVER_STARTS, up):
            raise RigError(f"{what} did not answer within {bounds.SERVER_STARTS.limit:.0f}s")

    def _wait_display(self, process, read):
        number = b""
        deadline = time.monotonic() + bounds.SERVER_STARTS.limit
        try:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([read], [], [], left)[0]:
                    raise RigError(f"Xvfb named no display within {bounds.SERVER_STARTS.limit:.0f}s")
                chunk = os.read(read, 16)
                if not chunk:
                    raise RigError(f"Xvfb died while starting; see its log in {self.dir}")
                number += chunk
        finally:
            os.close(read)
        self.env["DISPLAY"] = ":" + number.decode().strip()
        (self.dir / "display").write_text(number.decode())
        self._wait_server(process, "Xvfb", lambda: self.run(["xdpyinfo"]))
        if self.options.work_area:
            # As a window manager announces it: Wine takes it as the main
            # monitor's work area.
            done = self.run(["xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                             self.options.work_area.replace(",", ", ")])
            if done.returncode != 0:
                raise RigError(f"could not announce the work area {self.options.work_area}")

    def _make_prefix(self):
        o = self.options
        self.env["WINEDEBUG"] = os.environ.get("WINEDEBUG") or "-all"
        source = o.prefix or os.environ.get("WINEPREFIX", "")
        self._wine_started = True
        if source and not (Path(source) / "system.reg").is_file():
            raise RigError(f"'{source}' is not a Wine prefix (no system.reg)")
        if o.in_place:
            prefix = Path(source).resolve()
        elif source:
            # The given prefix seen through a layer of the rig's own, whose
            # writes go to the rig's folder: Wine rewrites files such as the
            # registry in place, and the prefix it came from is only read.
            prefix = self.dir / "prefix"
            layer = self.dir / "prefix-layer"
            for folder in (prefix, layer / "upper", layer / "work"):
                folder.mkdir(parents=True)
            try:
                isolation.overlay(Path(source).resolve(), layer / "upper", layer / "work", prefix)
            except isolation.IsolationError as e:
                raise RigError(f"cannot lay the rig's layer over {source}: {e}")
            self._overlay = prefix
        else:
            prefix = self.dir / "prefix"
            self.env["WINEPREFIX"] = str(prefix)
            with open(self.dir / "wineboot.log", "wb") as log:
                if subprocess.run(["wineboot", "--init"], env=self.wine_env, stdout=log,
                                  stderr=log, stdin=subprocess.DEVNULL).returncode != 0:
                    raise RigError("wineboot --init failed")
            # The fonts Wine's dialogs are made for, which it does not find
            # where fonts-wine puts them.
            fonts = prefix / "drive_c/windows/Fonts"
            for font in Path("/usr/share/wine/fonts").glob("*"):
                if font.name.startswith("tahoma") or font.name == "marlett.ttf":
                    shutil.copy(font, fonts)
        self.env["WINEPREFIX"] = str(prefix)
        # The prefix's server gets a socket folder of the rig's own: its /tmp
        # is the rig's namespace's, and the folder a prefix names was made in
        # another.
        (prefix / "wineserver").unlink(missing_ok=True)

    def _settle_prefix(self):
        o = self.options
        # Wine reads the density when it starts; the prefix is the rig's own copy.
        if o.dpi:
            done = self.run_wine("reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels",
                                 "/t", "REG_DWORD", "/d", str(o.dpi), "/f")
            (self.dir / "dpi.log").write_text(done.stdout + done.stderr)
            if done.returncode != 0:
                raise RigError(f"could not set LogPixels; see {self.dir / 'dpi.log'}")
        # Whatever the prefix's making started must be gone, so the
        # command's first Wine process starts the server and tray host with
        # this rig's environment.
        self.run(["wineserver", "-w"], env=self.wine_env, timeout=bounds.WINE_SETTLES.limit)
        if o.warm:
            self._warm_wine()

    def _warm_wine(self):
        """A server that stays when its last client ends, and the desktop
        with its tray host and the services, started now (by a first Wine
        process) and awaited: a program started while the desktop is still
        being set up finds no tray yet, and its icon is lost (Wine does not
        announce the tray host's start with "TaskbarCreated"). The desktop's
        trace says when its set-up is done: its message loop starts after
        the tray host is made."""
        said = self.dir / "desktop.log"
        server = self.start(["wineserver", "-p"], what="wineserver -p", env=self.wine_env)
        server.wait()
        env = dict(self.wine_env, WINEDEBUG="-all,trace+explorer")
        with open(said, "wb") as log:
            if subprocess.run(self.wine_command("reg", "query", r"HKCU\Software\Wine"), env=env,
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=log).returncode != 0:
                raise RigError(f"Wine did not start; see {said}")
        if not bounds.wait_for(bounds.WINE_DESKTOP,
                               lambda: DESKTOP_UP in said.read_text(errors="replace"), poll=0.2):
            raise RigError(f"Wine's desktop was not set up within {bounds.WINE_DESKTOP.limit:.0f}s; "
                           f"see {said}")

    # --- teardown ---------------------------------------------------------------
    def _tear_down(self, failed):
        """Stops what this rig started, newest first, each by its own pid: the
        processes started through it, the Wine prefix's server (the prefix is
        the rig's own, so its wineserver serves only them), the sound server
        and the display."""
        if failed and self.dir:
            for log in sorted(self.dir.glob("*.log")):
                text = log.read_text(errors="replace").strip()
                if text:
                    print(f"--- {log}\n" + "\n".join(text.splitlines()[-20:]), file=sys.stderr)
        for process, _ in reversed(self._processes):
            end_group(process)
        self._processes.clear()
        if self._wine_started and "WINEPREFIX" in self.env:
            for how in ("-k", "-w"):
                try:
                    self.run(["wineserver", how], env=self.wine_env,
                             timeout=bounds.WINE_SETTLES.limit)
                except (OSError, subprocess.TimeoutExpired):
                    pass
        for process, _ in reversed(self._servers):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(bounds.PROCESS_ENDS.limit)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        self._servers.clear()
        if self._overlay:
            try:
                isolation.unmount(self._overlay)
            except isolation.IsolationError as e:
                print(f"rig: {e}", file=sys.stderr)
            self._overlay = None
        if self.dir:
            if self.options.keep:
                print(f"rig: kept {self.dir}", file=sys.stderr)
            else:
                shutil.rmtree(self.dir, ignore_errors=True)


class JoinedRig(Rig):
    """A rig that runs in a shared rig's servers (Options.warm) as a rig of
    its own would, one at a time: with the same variables, the shared sound
    server, display and Wine prefix, and a working folder of its own in the
    shared rig's (KEEP if given, and kept). TMPDIR stays the shared rig's:
    Wine finds its server's socket there.

    None sees what another left: the rig must be idle before it starts (no
    stream of any program on the sound server, no window shown on the
    display), and when it ends, whatever it started is ended and the rig
    must be idle again; else it fails (RigError)."""

    def __init__(self, shared, options):
        self.shared_rig = shared
        super().__init__(options, name="joined")
        own = options.own_setup()
        if own:
            raise RigError(f"inside a shared rig: {' '.join(own)} would need a rig of its own")
        s = shared.options
        for what, mine, theirs in (("sinks", tuple(options.sinks), tuple(s.sinks)),
                                   ("rate", options.rate, s.rate),
                                   ("defaults", (options.default_sink, options.default_source),
                                    (s.default_sink, s.default_source))):
            if mine != theirs:
                raise RigError(f"inside a shared rig: its {what} are {theirs}, not {mine}")
        if options.probe and not s.probe:
            raise RigError("inside a shared rig: it has no probe")
        if options.display and not s.display:
            raise RigError("inside a shared rig: it has no display")

    @property
    def has_probe(self):
        return self.shared_rig.options.probe

    def _bring_up(self):
        from . import screen, sound
        self._idle = lambda: [*sound.client_streams(self), *screen.shown_windows(self)]
        self.env = dict(self.shared_rig.env)
        self.wait_idle("before the case")
        if self.options.keep:
            keep = Path(self.options.keep)
            keep.mkdir(parents=True, exist_ok=True)
            if any(keep.iterdir()):
                raise RigError(f"--keep folder '{keep}' is not empty")
            self.dir = keep.resolve()
        else:
            self.dir = Path(tempfile.mkdtemp(prefix="joined.", dir=self.shared_rig.dir))
        self.env["RIG_DIR"] = str(self.dir)

    def wait_idle(self, when):
        if not bounds.wait_for(bounds.RIG_IDLE, lambda: not self._idle(), poll=0.2):
            left = "\n".join(f"    {x}" for x in self._idle())
            raise RigError(f"{when}, the shared rig is not idle after "
                           f"{bounds.RIG_IDLE.limit:.0f}s:\n{left}")

    def _tear_down(self, failed):
        for process, _ in reversed(self._processes):
            end_group(process)
        self._processes.clear()
        if self.dir:
            if self.options.keep:
                print(f"rig: kept {self.dir}", file=sys.stderr)
            else:
                shutil.rmtree(self.dir, ignore_errors=True)
        if self.up:
            self.wait_idle("after the case")


def end_group(process, bound=bounds.PROCESS_ENDS):
    """Ends PROCESS's process group (see Rig.start): SIGTERM, SIGKILL after
    BOUND; waits for PROCESS."""
    try:
        os.killpg(process.pid, signal.SIGTERM)
    except (ProcessLookupError, PermissionError):
        pass
    try:
        process.wait(bound.limit)
    except subprocess.TimeoutExpired:
        pass
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except (ProcessLookupError, PermissionError):
        pass
    process.wait()


def raise_priority():
    """Everything in a rig is a real-time path: the players and recorders,
    Wine and the program under test. The sound server raises itself to nice
    -11 where it may, but Wine maps no Windows thread priority to the host's
    here (the time-critical threads of its wave and timer services run at
    nice 0), so on a busy machine the Windows side waits behind ordinary work
    for longer than a relay's buffers last, and a test measures the machine
    instead of the program. So this process, and all it starts, take the
    sound server's priority, where that is allowed."""
    try:
        os.setpriority(os.PRIO_PROCESS, 0, SOUND_PRIORITY)
    except OSError:
        pass
    if os.getpriority(os.PRIO_PROCESS, 0) != SOUND_PRIORITY:
        print("rig: not allowed to raise the rig's priority; on a busy machine its sound may "
              "break up", file=sys.stderr)


class Inside(Rig):
    """The rig this process runs in, as a command of with-rig sees it: its
    variables say what it is. Starts and runs commands as a rig does; its
    teardown is with-rig's."""

    def __init__(self, env=None):
        env = dict(env or os.environ)
        if "RIG_DIR" not in env:
            raise RigError("not inside a rig (no RIG_DIR): run it with rig/with-rig")
        options = Options(sinks=tuple(env["RIG_SINKS"].split(",")),
                          default_sink=env["RIG_DEFAULT_SINK"],
                          default_source=env["RIG_DEFAULT_SOURCE"], display="DISPLAY" in env,
                          wine="WINEPREFIX" in env, rate=int(env["RIG_RATE"]),
                          probe=env.get("RIG_PROBE") == "1")
        super().__init__(options, name="inside")
        self.env = env
        self.dir = Path(env["RIG_DIR"])
        self.up = True

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        for process, _ in reversed(self._processes):
            end_group(process)
        return False


def rig_for(options, shared=None):
    """A rig as OPTIONS ask: one joined to SHARED where it can be, else one of
    its own."""
    if shared is not None:
        try:
            return JoinedRig(shared, options)
        except RigError:
            pass
    return Rig(options)
