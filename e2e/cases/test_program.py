"""End-to-end cases of the real program, run as a user runs it: each brings up
a private sound server, an Xvfb display and a Wine prefix of its own (a rig),
copies the program into a fresh program folder with the settings file the
case needs, starts it, plays sound into the default recording device, clicks
the tray icon and types into the settings window, and records every playback
device at once from one sample clock (the rig's probe).

Every sound check records all devices at once: what reached Cable_Out, that
Speakers stayed silent, and that Mic_In carried exactly what was played and
nothing more."""

from pathlib import Path
from typing import NamedTuple

import analyse
import gate_signal
import signals
import pytest
from checks import check, check_unmanaged
from program import EXE, Program, settings_bytes

from rig import bounds, screen, sound

# Where the settings window is designed to open on the rig's 1280 x 1024 screen.
DESIGNED_PLACE = (511, 393)
# The tones that show a format row: a low one on the left input channel
# alone, then a high one on both, which only rows above twice its frequency
# carry (at 22050 it is filtered out, and what is left is far below the gate).
LOW_HZ, HIGH_HZ, TONE_AMP = 1000, 15000, 12000
# The low tone's first second in what arrives (it lasts 0.6 s, then 0.5 s of
# silence), and where the high tone's window begins.
LOW_WINDOW_S, HIGH_FROM_S = 1.05, 1.08
# A tone arrives at its peak, give or take what a busy machine's resampling
# and the edges change: the left tone sent at 12000 arrives at 11000..12100
# on stereo rows, half that on mono rows (the mono recording mixes both
# input channels); the high tone at 10000..12100.
LOW_PEAK = (11000, 12100)
HIGH_PEAK = (10000, 12100)
# A tone's frequency within 2 % of what was sent, over more than one
# recorded block (10 ms).
TONE_HZ_TOLERANCE = 0.02
TONE_MS_LEAST = 10


class Place(NamedTuple):
    """Where the program runs as a user has it: the name of the folder it was
    unpacked into, the code page its Windows runs in, which Wine takes from
    the locale it runs in (LOCALE; "" for the rig's usual one), and the names
    its Windows gives the devices the case does not choose (DEVICES: a sink's
    description, which Wine shows as the device's name)."""
    folder: str
    code_page: int
    locale: str = ""
    devices: tuple = ()

    @property
    def codec(self):
        """Python's name of the code page, in which the settings file holds
        its text."""
        return f"cp{self.code_page}"


# The rig's usual code page, and the double-byte one of Japanese Windows,
# whose locale the Wine roots make.
WESTERN, JAPANESE = 1252, 932
JAPANESE_LOCALE = "ja_JP.UTF-8"
# Folders the Western code page cannot spell (a Downloads folder under a
# Russian or Japanese user's name), which the Japanese one spells in two
# bytes a character, some of whose second bytes are ASCII letters. Japanese
# Windows names its devices in Japanese.
JAPANESE_SPEAKERS = (("Speakers", "スピーカー"),)
PLACES = {
    "ascii": Place("program", WESTERN),
    "cyrillic": Place("Пример", WESTERN),
    "japanese": Place("例え フォルダ", WESTERN),
    "cp932": Place("program", JAPANESE, JAPANESE_LOCALE, JAPANESE_SPEAKERS),
    "cp932_cyrillic": Place("Пример", JAPANESE, JAPANESE_LOCALE, JAPANESE_SPEAKERS),
    "cp932_japanese": Place("例え フォルダ", JAPANESE, JAPANESE_LOCALE, JAPANESE_SPEAKERS),
}
ASCII = PLACES["ascii"]


def places(*names):
    """The cases' parameter: each place named, by its name."""
    return pytest.mark.parametrize("place", [PLACES[n] for n in names], ids=names)


# What the wave interface keeps of a device's name: MAXPNAMELEN characters,
# its NUL among them.
WAVE_NAME_CHARACTERS = 31
# A playback device named as Japanese Windows names them, longer than that:
# full-width letters and brackets, half-width katakana (one byte each in code
# page 932), and characters whose second byte in 932 is a backslash (ソ, 表)
# or an ASCII letter. Its first 31 characters are 56 bytes in 932, and its
# first 31 bytes end inside a character.
JAPANESE_DEVICE = "ヘッドホン（ＵＳＢオーディオ・ソフト表示・ｽﾋﾟｰｶｰ・ハイレゾ対応デバイス）"


def code_page(rig, tools):
    """The code page Wine gives a program in RIG (code_page.exe in the
    folder TOOLS), or what went wrong."""
    helper = Path(tools or "") / "code_page.exe"
    if not helper.is_file():
        return f"no {helper} (the cases' --tools)"
    said = rig.run_wine(helper)
    answer = said.stdout.split()
    return int(answer[0]) if said.returncode == 0 and answer and answer[0].isdigit() else \
        f"code_page.exe said {said.stdout.strip()!r}, status {said.returncode}"


def start(new_rig, exe, settings=None, place=ASCII, tools=None, **rig_options):
    """A rig for the case (with a display and the probe) in PLACE's locale,
    the program in a fresh folder of PLACE's name with SETTINGS (a list of
    lines in PLACE's code page; None for no file), started. The code page
    is checked first where the place names one other than the usual."""
    rig_options.setdefault("describe", dict(place.devices))
    r = new_rig(display=True, probe=True, locale=place.locale, **rig_options)
    check_unmanaged(r)
    if place != ASCII:
        got = code_page(r, tools)
        check(got == place.code_page,
              f"Wine gives programs code page {place.code_page} here"
              f"{f' (LANG={place.locale})' if place.locale else ''}", got)
    program = Program(r, exe, Path(r.env["RIG_DIR"]) / place.folder).install(settings,
                                                                             place.codec)
    program.start()
    return program


def showing(program):
    """The windows on screen, for a failure's message (an error box is a
    window "Ostrelle" too)."""
    shown = ", ".join(f"'{name}' {w}x{h} at {x},{y}"
                      for _, name, x, y, w, h in program.windows_on_screen())
    return f"showing: {shown or 'nothing'}"


def still_running(program, status):
    """What a program that did not end with status 0 shows."""
    return f"status {status}" if status is not None else f"still running, {showing(program)}"


def ended(program):
    """What a program that should be running is doing, for a failure's
    message."""
    return f"running, {showing(program)}" if program.running() else \
        f"the program ended, status {program.wait_exit()}"


def exit_program(program):
    """The tray menu's Exit, checked."""
    status = program.exit_from_tray(bounds.ENDS)
    check(status == 0, "the tray menu's Exit ends the program with exit code 0",
          lambda: f"status {status}, running: {'yes' if program.running() else 'no'}")


def record_while_playing(program, wav, signal_wav):
    """Records every device (the probe) while SIGNAL_WAV plays into Mic_In."""
    check(sound.record_while_playing(program.rig, wav, signal_wav),
          "the probe records every device while the signal plays",
          "the probe or the player did not run")


def has_tone(ch, hz, low, high):
    """CH (a channel's stats) carries a tone within TONE_HZ_TOLERANCE of HZ
    whose peak is within LOW..HIGH, over more than one recorded block.
    What the format decides is judged elsewhere and exactly: the streams'
    rate and channels as the sound server has them, which channel carries
    the tone, its level, and whether 15 kHz passes. The frequency only tells
    that this is the tone sent and that no stream plays at another rate
    than it says (two rates a server may use, 44100 and 48000, are 8.8 %
    apart). The frequency and peak are the tone's own, wherever it arrived
    and however cut: on a busy machine the relay drops recorded blocks its
    queue has no room for, a stream may run dry, and a test of the format is
    no test of continuity."""
    return (hz * (1 - TONE_HZ_TOLERANCE) <= ch["tone_hz"] <= hz * (1 + TONE_HZ_TOLERANCE)
            and low <= ch["tone_peak"] <= high and ch["tone_ms"] >= TONE_MS_LEAST)


def tone_detail(ch):
    return (f"{ch['tone_hz']:.1f} Hz, peak {ch['tone_peak']}, {ch['tone_ms']:.1f} ms of it "
            f"(whole window: {ch['hz']:.1f} Hz, peak {ch['peak']})")


def silent_or_late_tone(ch, low, high):
    """CH is silent in the window, or what it carries is the first tone, at its
    level: the relay fell so far behind on a busy machine that the end of the
    first tone arrived after the second had begun. (At 22050 samples per
    second the program's streams cannot carry 15 kHz at all; the window shows
    that nothing of the second tone came through in its place.)"""
    return ch["nonzero"] == 0 or has_tone(ch, LOW_HZ, low, high)


def check_streams(program):
    """The program plays on Cable_Out alone and records from the default
    recording device."""
    played = [s.device for s in program.streams("sink-inputs") or []]
    recorded = [s.device for s in program.streams("source-outputs") or []]
    check(played == ["Cable_Out"], "the program plays on Cable_Out and no other device",
          f"plays on: {' '.join(played)}")
    check(recorded == ["Mic_In.monitor"], "the program records from the default recording device",
          f"records from: {' '.join(recorded)}")


def check_input_only(r, stats, sent):
    """Mic_In carried exactly the signal, nothing more (nothing played back
    into it), and Speakers nothing at all."""
    mic = sound.probe_channel(r, "Mic_In")
    speakers = sound.probe_channel(r, "Speakers")
    channels = stats["channels"]
    for c in (0, 1):
        got, want = channels[mic + c]["nonzero"], sent["channels"][c]["nonzero"]
        check(got == want, f"Mic_In carries the signal and nothing more (channel {c})",
              f"{got} non-zero samples, sent {want}")
    left, right = channels[speakers]["nonzero"], channels[speakers + 1]["nonzero"]
    check((left, right) == (0, 0), "nothing reaches Speakers",
          f"{left} and {right} non-zero samples")


def check_relay(program, row):
    """Plays a 1 kHz tone on the left channel alone, then a 15 kHz tone on
    both, and checks that they reach Cable_Out as format ROW carries them:
    mono rows put the left tone on both output channels (at half level, as
    the mono recording mixes both input channels), stereo rows keep it on
    the left; only a rate above twice 15 kHz carries the high one."""
    r = program.rig
    work = Path(r.env["RIG_DIR"]) / "work" / f"relay-{row.row}"
    work.mkdir(parents=True)
    signals.write(work / "left.wav", signals.tone(0.6, freq=LOW_HZ, amp=TONE_AMP, fade=10),
                  channels=2, only_channel=0, tail=0.5)
    signals.write(work / "high.wav", signals.tone(0.6, freq=HIGH_HZ, amp=TONE_AMP, fade=10),
                  channels=2, tail=0.8)
    signals.join(work / "signal.wav", work / "left.wav", work / "high.wav")

    check(bounds.wait_for(bounds.STARTS, lambda: program.relaying("Cable_Out")),
          "the program relays (records, and has a playback stream on Cable_Out)",
          lambda: f"{sound.describe(program.streams('sink-inputs'))} / "
                  f"{sound.describe(program.streams('source-outputs'))}")
    probe = work / "probe.wav"
    record_while_playing(program, probe, work / "signal.wav")
    stats = analyse.stats(probe)
    check_streams(program)
    want = f"s16le {row.channels}ch {row.rate}Hz"
    for kind in ("sink-inputs", "source-outputs"):
        specs = [s.spec for s in program.streams(kind) or []]
        check(specs == [want], f"row {row.row}: the program's {kind} are {want}",
              f"the server has: {';'.join(specs)}")
    check_input_only(r, stats, analyse.stats(work / "signal.wav"))

    mic = sound.probe_channel(r, "Mic_In")
    cable = sound.probe_channel(r, "Cable_Out")
    t0 = stats["channels"][mic]["first_s"]
    left = analyse.stats(probe, t0, t0 + LOW_WINDOW_S)["channels"]
    high = analyse.stats(probe, t0 + HIGH_FROM_S)["channels"]
    scale = 1 if row.channels == 2 else 2
    low, top = LOW_PEAK[0] // scale, LOW_PEAK[1] // scale
    check(has_tone(left[cable], LOW_HZ, low, top),
          f"row {row.row}: the left-channel tone arrives on Cable_Out's left channel",
          tone_detail(left[cable]))
    if row.channels == 2:
        check(left[cable + 1]["nonzero"] == 0, f"row {row.row} (stereo): the right channel stays "
              "silent", f"{left[cable + 1]['nonzero']} non-zero samples")
    else:
        check(has_tone(left[cable + 1], LOW_HZ, low, top),
              f"row {row.row} (mono): the right channel carries the tone too",
              tone_detail(left[cable + 1]))
    for c in (cable, cable + 1):
        ch = high[c]
        name = f"ch{c}"
        if row.rate > 2 * HIGH_HZ:
            check(has_tone(ch, HIGH_HZ, *HIGH_PEAK),
                  f"row {row.row} ({row.rate}/s): a 15 kHz tone passes ({name})", tone_detail(ch))
        else:
            # What does pass is named: a late end of the first tone is
            # allowed, anything else is another fault than 15 kHz let through.
            check(silent_or_late_tone(ch, low, top),
                  f"row {row.row} ({row.rate}/s): a 15 kHz tone does not pass ({name})",
                  f"{ch['nonzero']} non-zero samples, from {ch['first_s']} s: {tone_detail(ch)}")


def check_relays_nothing(new_rig, exe, settings, place=ASCII, tools=None):
    """The program started with SETTINGS in PLACE shows its icon and nothing
    else, opens no stream and plays nothing, and ends by the tray menu's
    Exit."""
    program = start(new_rig, exe, settings, place, tools)
    r = program.rig
    check(bounds.wait_for(bounds.STARTS, program.tray_icon), "the tray icon appears",
          lambda: f"no tray window of Wine's; {ended(program)}")
    colours = program.tray_slot_colours(0)
    check((colours or 0) > 2, "the tray shows the program's icon",
          f"{colours or 'no tray, no'} colours in its square")
    # A loud tone is the time given to anything that might still show up.
    work = Path(r.env["RIG_DIR"]) / "work"
    work.mkdir()
    signals.write(work / "tone.wav", signals.tone(1.5, freq=LOW_HZ, amp=TONE_AMP, fade=10),
                  channels=2)
    record_while_playing(program, work / "probe.wav", work / "tone.wav")
    stats = analyse.stats(work / "probe.wav")
    shown = program.windows_on_screen()
    check(not shown, "no window and no taskbar button on screen, only the tray", f"visible: {shown}")
    plays = program.streams("sink-inputs")
    check(plays == [], "the program opens no playback stream", sound.describe(plays))
    records = program.streams("source-outputs")
    check(records == [], "the program records nothing", sound.describe(records))
    channels = stats["channels"]
    cable, speakers = sound.probe_channel(r, "Cable_Out"), sound.probe_channel(r, "Speakers")
    heard = [channels[c]["nonzero"] for c in (cable, cable + 1, speakers, speakers + 1)]
    check(heard == [0, 0, 0, 0], "nothing is played on any device",
          f"non-zero samples on Cable_Out/Speakers: {heard[0]}/{heard[2]}")
    exit_program(program)
    return program


@places("ascii", "cyrillic", "japanese", "cp932", "cp932_cyrillic", "cp932_japanese")
def test_first_start(new_rig, exe, tools, place):
    """No settings file, in a folder of PLACE's name and its code page: a
    tray icon with the program's picture, no window on screen, no stream
    opened, silence on every device, no file written."""
    program = check_relays_nothing(new_rig, exe, None, place, tools)
    check(not program.settings.exists(), f"no settings file is written (in {place.folder})",
          lambda: " ".join(p.name for p in program.folder.iterdir()))


def test_missing_device(new_rig, exe):
    """A saved device that is not there: neither playback nor recording
    opens, and the settings file is left as it was."""
    settings = ["OutDevice=Cable_Gone", "Format=3"]
    program = check_relays_nothing(new_rig, exe, settings)
    check(program.settings.read_bytes() == settings_bytes(settings),
          "Exit leaves the settings file as it was", lambda: repr(program.settings.read_bytes()))


def test_format(new_rig, exe, row):
    """OutDevice=Cable_Out, Format=ROW: a tone arrives at Cable_Out alone, and
    the row shows in what arrives (see check_relay)."""
    program = start(new_rig, exe, ["OutDevice=Cable_Out", f"Format={row.row}"])
    check_relay(program, row)
    exit_program(program)


def test_gate(new_rig, exe, facts, row):
    """At the row's own rate, where sample values cross the rig unchanged
    (rig.Options.exact): every block whose largest sample is one below the
    gate's level is silenced, also when it reaches four times the level below
    zero; blocks that reach the level pass."""
    level = facts.gate
    below = level - 1
    program = start(new_rig, exe, ["OutDevice=Cable_Out", f"Format={row.row}"], rate=row.rate,
                    exact=True)
    r = program.rig
    work = Path(r.env["RIG_DIR"]) / "work"
    work.mkdir()
    gate_signal.make(work / "gate.wav", level, row.rate)
    check(bounds.wait_for(bounds.STARTS, lambda: program.relaying("Cable_Out")),
          "the program relays", lambda: sound.describe(program.streams("sink-inputs")))
    record_while_playing(program, work / "probe.wav", work / "gate.wav")
    mic = sound.probe_channel(r, "Mic_In")
    cable = sound.probe_channel(r, "Cable_Out")
    compared = analyse.compare(f"{work / 'probe.wav'}:{mic}", str(work / "gate.wav"))
    check(compared["differing"] == 0,
          f"row {row.row}: the input carries the signal value for value ({below} stays {below})",
          f"differing {compared['differing']} rec_peak {compared['rec_peak']}")
    for c in (0, 1):
        out = gate_signal.check_files(f"{work / 'probe.wav'}:{cable + c}", work / "gate.wav", level)
        print(f"  Cable_Out channel {c}: " + " ".join(f"{k} {v}" for k, v in out.items()))
        check(out["gate_ok"] == 1,
              f"row {row.row}: at Cable_Out (channel {c}) blocks of peak {below} are silenced, "
              f"{level} passes", " ".join(f"{k} {v}" for k, v in out.items()))
    exit_program(program)


@places("ascii", "cyrillic", "japanese", "cp932", "cp932_cyrillic", "cp932_japanese")
def test_settings_window(new_rig, exe, tools, facts, place):
    """In a folder of PLACE's name and its code page: a left click on the
    tray icon shows the window at its designed place; c, Shift+Tab, Down,
    Enter choose Cable_Out and row 1, save beside the program and end it;
    the next start relays in that format."""
    program = start(new_rig, exe, None, place, tools)
    r = program.rig
    bounds.wait_for(bounds.STARTS, program.tray_icon)
    screen.tray_click(r, 0, 1)
    check(bounds.wait_for(bounds.ANSWERS, program.window),
          "a click on the tray icon shows the settings window", "not shown")
    x, y, width, height = screen.geometry(r, program.window())
    check((x, y) == DESIGNED_PLACE, "the window is at its designed place, 511,393", f"at {x},{y}")
    wrong = program.wait_keyboard(tools, bounds.KEYBOARD)
    check(wrong is None, "the window takes the keyboard", wrong)
    # The keyboard reaches the window under the pointer: Edit1 has the focus.
    screen.move_pointer(r, x + 20, y + height - 20)
    screen.keys(r, "c")          # the device list: the first name with C
    screen.keys(r, "shift+Tab")  # back round to the format list
    screen.keys(r, "Down")       # one row down: row 1, checked below
    screen.keys(r, "Return")     # the default button, "&Save and Exit"
    status = program.wait_exit(bounds.ENDS)
    check(status == 0, "Enter saves and ends the program with exit code 0",
          lambda: still_running(program, status))
    saved = program.settings.read_bytes() if program.settings.exists() else None
    check(saved == b"OutDevice=Cable_Out\r\nFormat=1\r\n",
          f"the settings file beside the program (in {place.folder}) holds the chosen device and "
          "format", lambda: f"file: {saved!r}; the folder holds: "
                            f"{' '.join(p.name for p in program.folder.iterdir())}")
    program.start()
    check_relay(program, facts.row(1))
    exit_program(program)


def test_exit_and_close(new_rig, exe, tools):
    """The close box and Alt+F4 only hide the window and the relay goes on;
    the tray menu's Exit ends the program with code 0."""
    program = start(new_rig, exe, ["OutDevice=Cable_Out", "Format=3"])
    r = program.rig
    bounds.wait_for(bounds.STARTS, lambda: program.relaying("Cable_Out"))
    screen.tray_click(r, 0, 1)
    bounds.wait_for(bounds.ANSWERS, program.window)
    place = screen.geometry(r, program.window()) if program.window() else None
    check(place is not None, "a click on the tray icon shows the settings window", "not shown")
    x, y, width, height = place
    # Wine draws the caption; its close box is at the right end.
    screen.click_at(r, x + width - 13, y + 11)
    check(bounds.wait_for(bounds.ANSWERS, program.window_hidden), "the close box hides the window",
          "still shown")
    check(program.relaying_on("Cable_Out"), "the close box leaves the program running and relaying",
          lambda: f"running: {'yes' if program.running() else 'no'}")
    screen.tray_click(r, 0, 1)
    check(bounds.wait_for(bounds.ANSWERS, program.window), "the tray icon shows the window again",
          "not shown")
    # A window X shows takes keys only once Wine has made it the active one,
    # which on a busy machine can come later: the keys wait for that, and go
    # once. Alt+F4 is a close request too; the drop-down list that has the
    # focus when the window opens keeps it for itself under Wine, so Tab
    # leaves the list first.
    wrong = program.wait_keyboard(tools, bounds.KEYBOARD)
    check(wrong is None, "the window shown again takes the keyboard", wrong)
    screen.move_pointer(r, x + 20, y + height - 20)
    screen.keys(r, "Tab", "alt+F4")
    check(bounds.wait_for(bounds.ANSWERS, program.window_hidden), "Alt+F4 hides the window",
          "still shown")
    check(program.relaying_on("Cable_Out"), "Alt+F4 leaves the program running and relaying",
          lambda: f"running: {'yes' if program.running() else 'no'}")
    exit_program(program)
    left = (sound.streams(r, "sink-inputs", "Ostrelle") or []) + \
        (sound.streams(r, "source-outputs", "Ostrelle") or [])
    check(left == [], "after Exit the program's streams are gone", sound.describe(left))
    shown = program.windows_on_screen()
    check(not shown, "after Exit no window of the program is left", str(shown))


@places("ascii", "cp932")
def test_lenient_settings(new_rig, exe, tools, facts, place):
    """A name in other letter case, a quoted name and a registry-style dword
    value are read, in PLACE's code page: the relay runs on Cable_Out in
    row 1."""
    settings = ["outdevice=cable_out", '"Format"=dword:00000001']
    program = start(new_rig, exe, settings, place, tools)
    check_relay(program, facts.row(1))
    exit_program(program)
    check(program.settings.read_bytes() == settings_bytes(settings),
          "Exit leaves the settings file as it was", lambda: repr(program.settings.read_bytes()))


def test_cp932_device(new_rig, exe, tools, facts):
    """Under code page 932, Cable_Out named in Japanese beyond the wave
    interface's 31 characters, and so listed by its first 31: the settings
    file naming those in 932's bytes starts the relay on it; a keyboard save
    in the settings window (another format) writes the same bytes, whole
    characters; the next start relays on it in that format."""
    place = PLACES["cp932"]
    listed = JAPANESE_DEVICE[:WAVE_NAME_CHARACTERS]
    program = start(new_rig, exe, [f"OutDevice={listed}", "Format=1"], place, tools,
                    describe={**dict(place.devices), "Cable_Out": JAPANESE_DEVICE})
    r = program.rig
    check(bounds.wait_for(bounds.STARTS, lambda: program.relaying("Cable_Out")),
          "the device named in 932's bytes by its first 31 characters relays",
          lambda: f"{sound.describe(program.streams('sink-inputs'))} / "
                  f"{sound.describe(program.streams('source-outputs'))}; {ended(program)}; Wine "
                  f"lists: {wine_lists(r, tools)}")
    screen.tray_click(r, 0, 1)
    check(bounds.wait_for(bounds.ANSWERS, program.window),
          "a click on the tray icon shows the settings window", "not shown")
    x, y, width, height = screen.geometry(r, program.window())
    wrong = program.wait_keyboard(tools, bounds.KEYBOARD)
    check(wrong is None, "the window takes the keyboard", wrong)
    # The device list has the focus, on the device the file named.
    screen.move_pointer(r, x + 20, y + height - 20)
    screen.keys(r, "shift+Tab")  # the format list
    screen.keys(r, "Down")       # row 2
    screen.keys(r, "Return")     # "&Save and Exit"
    status = program.wait_exit(bounds.ENDS)
    check(status == 0, "Enter saves and ends the program with exit code 0",
          lambda: still_running(program, status))
    saved = program.settings.read_bytes() if program.settings.exists() else None
    want = settings_bytes([f"OutDevice={listed}", "Format=2"], place.codec)
    check(saved == want, "the save writes the device's first 31 characters in 932's bytes",
          lambda: f"file: {saved!r}, not {want!r}")
    program.start()
    check_relay(program, facts.row(2))
    exit_program(program)


def wine_lists(rig, tools):
    """The playback devices as Wine names them to programs
    (list_wave_devices.exe in the folder TOOLS)."""
    said = rig.run_wine(Path(tools or "") / "list_wave_devices.exe").stdout.replace("\r", "")
    return "; ".join(line[4:] for line in said.splitlines()
                     if line.startswith("out ") and not line[4:].isdigit()) or "nothing"


def end_session(program, tools, how):
    """Sends each top-level window of the program WM_QUERYENDSESSION, then
    WM_ENDSESSION, as HOW ends the session (end_session.exe in the folder
    TOOLS: "closeapp", an installer's request through the Restart Manager;
    "logoff", a sign-out), and checks that every window answered yes."""
    helper = Path(tools or "") / "end_session.exe"
    check(helper.is_file(), "the cases' tools hold end_session.exe", f"no {helper}")
    said = program.rig.run_wine(helper, EXE, how, f"{bounds.ANSWERS.limit:.0f}")
    lines = said.stdout.replace("\r", "").strip().splitlines()
    print("\n".join(f"  end_session {how}: {line}" for line in lines))
    answers = [line for line in lines if line.startswith("query ")]
    check(said.returncode == 0 and answers and all(a.endswith(": TRUE") for a in answers),
          f"every window of the program answers the question before the end ({how}) with yes",
          f"status {said.returncode}: {'; '.join(lines) or said.stderr.strip()}")


def test_end_session(new_rig, exe, tools):
    """While the program relays, a sign-out's end of the session
    (WM_ENDSESSION without ENDSESSION_CLOSEAPP) leaves it running and
    relaying, its tray icon answering, as Windows ends it with the session;
    then, with its settings window open, an installer's request to close
    (ENDSESSION_CLOSEAPP, as the Restart Manager sends it) ends it as Exit
    does: status 0, its streams and windows gone."""
    program = start(new_rig, exe, ["OutDevice=Cable_Out", "Format=3"])
    r = program.rig
    check(bounds.wait_for(bounds.STARTS, lambda: program.relaying("Cable_Out")),
          "the program relays", lambda: sound.describe(program.streams("sink-inputs")))
    end_session(program, tools, "logoff")
    # A program that ends on it has left its message loop when the helper
    # returns: the tray icon then opens nothing.
    screen.tray_click(r, 0, 1)
    bounds.wait_for(bounds.ANSWERS, lambda: program.window() or program.ended())
    check(program.window() is not None,
          "after a sign-out's end the tray icon still opens the settings window (the session, "
          "not the program, ends it)", lambda: f"not shown; {ended(program)}")
    check(program.relaying_on("Cable_Out"), "after a sign-out's end the program still relays",
          lambda: sound.describe(program.streams("sink-inputs")))
    end_session(program, tools, "closeapp")
    status = program.wait_exit(bounds.ENDS)
    check(status == 0, "an installer's request to close ends the program with exit code 0",
          lambda: still_running(program, status))
    left = (sound.streams(r, "sink-inputs", "Ostrelle") or []) + \
        (sound.streams(r, "source-outputs", "Ostrelle") or [])
    check(left == [], "after an installer's request to close the program's streams are gone",
          sound.describe(left))
    shown = program.windows_on_screen()
    check(not shown, "no window of the program is left", str(shown))
