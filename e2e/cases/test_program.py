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

import analyse
import gate_signal
import signals
from checks import check
from program import Program, settings_bytes, unmanaged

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


def start(new_rig, exe, settings=None, **rig_options):
    """A rig for the case (with a display and the probe), the program in a
    fresh folder with SETTINGS (a list of lines; None for no file), started."""
    r = new_rig(display=True, probe=True, **rig_options)
    check(unmanaged(r), "Wine draws the program's frames itself (Managed=N)",
          "reg add failed")
    program = Program(r, exe).install(settings)
    program.start()
    return program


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


def check_relays_nothing(new_rig, exe, settings):
    """The program started with SETTINGS shows its icon and nothing else,
    opens no stream and plays nothing, and ends by the tray menu's Exit."""
    program = start(new_rig, exe, settings)
    r = program.rig
    check(bounds.wait_for(bounds.STARTS, program.tray_icon), "the tray icon appears",
          "no tray window of Wine's")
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


def test_first_start(new_rig, exe):
    """No settings file: a tray icon with the program's picture, no window on
    screen, no stream opened, silence on every device, no file written."""
    program = check_relays_nothing(new_rig, exe, None)
    check(not program.settings.exists(), "no settings file is written",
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


def test_settings_window(new_rig, exe, tools, facts):
    """A left click on the tray icon shows the window at its designed place;
    c, Shift+Tab, Down, Enter choose Cable_Out and row 1, save and end the
    program; the next start relays in that format."""
    program = start(new_rig, exe)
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
          f"status {'still running' if status is None else status}")
    saved = program.settings.read_bytes() if program.settings.exists() else None
    check(saved == b"OutDevice=Cable_Out\r\nFormat=1\r\n",
          "the settings file holds the chosen device and format", f"file: {saved!r}")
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


def test_lenient_settings(new_rig, exe, facts):
    """A name in other letter case, a quoted name and a registry-style dword
    value are read: the relay runs on Cable_Out in row 1."""
    settings = ["outdevice=cable_out", '"Format"=dword:00000001']
    program = start(new_rig, exe, settings)
    check_relay(program, facts.row(1))
    exit_program(program)
    check(program.settings.read_bytes() == settings_bytes(settings),
          "Exit leaves the settings file as it was", lambda: repr(program.settings.read_bytes()))
