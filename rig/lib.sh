# shellcheck shell=bash
# Helpers for tests that run inside rig/with-rig. Source this file:
#   source "$(dirname "$0")/../rig/lib.sh"
# Every function reports a failure on stderr and returns non-zero; none exits,
# so the test decides what a failure means.

# rig_wine: what starts the programs under test, ./wine: Debian's wine64 for
# the 64-bit build, or the loader OSTRELLE_WINE_LOADER names (the 32-bit
# build's tests name Debian's 32-bit /usr/lib/wine/wine), without TMPDIR.
rig_wine=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/wine

# rig_no_tmpdir COMMAND [ARGS...]
#   Runs COMMAND (wineserver, wineboot, wine) without TMPDIR. Debian 13's
#   Wine 10 aborts as its server starts ("free(): invalid pointer") when
#   TMPDIR is set and /run/user/UID does not exist, as in a root or a rig;
#   Debian 12's Wine 8 works either way. Without TMPDIR, Debian's Wines keep
#   the server's socket in the folder of /tmp that the prefix's file
#   "wineserver" names (see rig_wine_tmp).
rig_no_tmpdir() {
    env -u TMPDIR "$@"
}

# rig_wait_for SECONDS COMMAND [ARGS...]
#   Polls COMMAND every 50 ms until it succeeds; fails after SECONDS, times
#   RIG_TIME_SCALE if set (a whole number: an emulated machine is that many
#   times slower, and the bounds are guards, not measures). The polls are
#   that many times further apart too, so as not to take the time of what
#   they wait for.
rig_wait_for() {
    local scale=${RIG_TIME_SCALE:-1}
    local seconds=$(($1 * scale)) pause
    printf -v pause '%d.%02d' $((5 * scale / 100)) $((5 * scale % 100))
    shift
    local deadline=$((SECONDS + seconds))
    until "$@" >/dev/null 2>&1; do
        if ((SECONDS >= deadline)); then
            echo "rig: timed out after ${seconds}s waiting for: $*" >&2
            return 1
        fi
        sleep "$pause"
    done
}

# rig_stream_listing KIND
#   What rig_streams and rig_stream_formats read: the server's short list of
#   the devices of KIND (sink-inputs: sinks, source-outputs: sources), a line
#   "--", then its long list of KIND.
rig_stream_listing() {
    local devices
    case $1 in
    sink-inputs) devices=sinks ;;
    source-outputs) devices=sources ;;
    *) echo "${FUNCNAME[1]}: KIND is sink-inputs or source-outputs, not '$1'" >&2; return 2 ;;
    esac
    pactl list short "$devices" && echo "--" && pactl list "$1"
}

# rig_streams KIND WHO
#   Prints one line per stream of KIND (sink-inputs or source-outputs) that
#   belongs to WHO, a process id or an application name (Wine names a
#   program's streams after the product name in its version resource, e.g.
#   Ostrelle, or else after its file name):
#     <stream index> <device name> <corked yes|no> <device state>
#   The device is the sink (for sink-inputs) or source (for source-outputs).
rig_streams() {
    local kind=$1 who=$2 listing
    listing=$(rig_stream_listing "$kind") || return
    # The short device list maps index -> name and state.
    awk -v who="$who" '
        !listed && $0 == "--" { listed = 1; next }
        !listed { name[$1] = $2; state[$1] = $NF; next }
        function flush() {
            if (idx != "" && (pid == who || app == who))
                print idx, name[dev], corked, state[dev]
            idx = ""; pid = ""; app = ""
        }
        /^(Sink Input|Source Output) #/ { flush(); idx = substr($3, 2); next }
        /^\t(Sink|Source): / { dev = $2; next }
        /^\tCorked: / { corked = $2; next }
        /application\.process\.id = / { pid = $3; gsub(/"/, "", pid); next }
        /application\.name = / { app = $0; sub(/^[^"]*"/, "", app); sub(/"$/, "", app); next }
        END { flush() }' <<<"$listing"
}

# rig_stream_formats KIND WHO
#   Prints one line per stream of KIND that belongs to WHO (as rig_streams):
#   its device and its sample format as the server has it, e.g.
#     Cable_Out s16le 2ch 44100Hz
rig_stream_formats() {
    local kind=$1 who=$2 listing
    listing=$(rig_stream_listing "$kind") || return
    awk -v who="$who" '
        !listed && $0 == "--" { listed = 1; next }
        !listed { name[$1] = $2; next }
        function flush() {
            if (started && (pid == who || app == who)) print name[dev], spec
            started = 0; pid = ""; app = ""
        }
        /^(Sink Input|Source Output) #/ { flush(); started = 1; next }
        /^\t(Sink|Source): / { dev = $2; next }
        /^\tSample Specification: / { spec = $3 " " $4 " " $5; next }
        /application\.process\.id = / { pid = $3; gsub(/"/, "", pid); next }
        /application\.name = / { app = $0; sub(/^[^"]*"/, "", app); sub(/"$/, "", app); next }
        END { flush() }' <<<"$listing"
}

# rig_streams_running KIND WHO [COUNT]
#   Succeeds when WHO has at least COUNT (default 1) streams of KIND and every
#   one of them is uncorked on a device that is RUNNING.
rig_streams_running() {
    local kind=$1 who=$2 count=${3:-1} lines
    lines=$(rig_streams "$kind" "$who") || return 1
    [[ -n $lines ]] || return 1
    (($(wc -l <<<"$lines") >= count)) || return 1
    ! grep -qv ' no RUNNING$' <<<"$lines"
}

# rig_wait_streams WHO [SECONDS]
#   Waits until WHO plays (a running sink-input) and records (a running
#   source-output). An idle null sink works in 2-second blocks, so a signal
#   sent before the program's streams run may arrive seconds late or be lost.
rig_wait_streams() {
    local who=$1 seconds=${2:-20}
    rig_wait_for "$seconds" rig_streams_running sink-inputs "$who" &&
        rig_wait_for "$seconds" rig_streams_running source-outputs "$who"
}

# rig_play SINK WAV
#   Plays WAV into SINK (e.g. Mic_In, whose monitor the programs record) and
#   returns when it has been played. Run it with & to play in the background;
#   its streams are then found by the name "paplay".
rig_play() {
    paplay --device="$1" "$2"
}

# rig_record_start SINK WAV RATE CHANNELS
#   Starts recording the monitor of SINK (what is played into it) to WAV as
#   16-bit PCM at RATE and CHANNELS, and prints the recorder's pid for
#   rig_record_stop. Recording low-latency keeps the timing of what is
#   recorded close to when the server produced it.
rig_record_start() {
    local sink=$1 wav=$2 rate=$3 channels=$4
    parecord --device="$sink.monitor" --file-format=wav --format=s16le --rate="$rate" \
        --channels="$channels" --latency-msec=10 "$wav" </dev/null &
    echo $!
}

# rig_record_stop PID
#   Stops a recorder started by rig_record_start; its WAV is complete when
#   this returns.
rig_record_stop() {
    kill -INT "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# rig_window NAME
#   Prints the X window id of the first visible window whose title is NAME.
rig_window() {
    xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1 | grep .
}

# rig_geometry WINDOW
#   Prints "X Y WIDTH HEIGHT" of WINDOW (an id) in root coordinates.
rig_geometry() {
    local X Y WIDTH HEIGHT
    eval "$(xdotool getwindowgeometry --shell "$1")" || return 1
    echo "$X $Y $WIDTH $HEIGHT"
}

# rig_tray_window
#   Prints the X window id of Wine's own notification area, the window Wine
#   shows when no tray host runs: the one visible window of Wine's desktop
#   process, explorer.exe (its X class). Wine 8 titles it "Wine System Tray",
#   Wine 10 gives it no title; both make it with the first icon added.
rig_tray_window() {
    xdotool search --onlyvisible --classname '^explorer\.exe$' 2>/dev/null | head -n 1 | grep .
}

# rig_tray_square [ICON]
#   Prints "x y", the top left corner of the square of tray icon number ICON
#   (0 = first, default) in Wine's own tray window (rig_tray_window). Wait
#   for the window with rig_wait_for 20 rig_tray_window.
rig_tray_square() {
    local icon=${1:-0} window x y w h
    window=$(rig_tray_window) || {
        echo "rig_tray_square: no tray window of Wine's" >&2
        return 1
    }
    read -r x y w h < <(rig_geometry "$window") || return 1
    # The tray lays icons out left to right in 20-pixel squares (a small icon
    # and its margin) along the bottom of its client area. A prefix with
    # Managed=N has Wine draw the window's frame itself, inside the X window:
    # its side and bottom borders then make up the width beyond whole squares.
    local square=20 border=0
    ((h == square)) || border=$(((w % square) / 2))
    echo "$((x + border + icon * square)) $((y + h - border - square))"
}

# rig_focus_is WINDOW
#   Succeeds while WINDOW (an id) has the display's input focus.
rig_focus_is() {
    [[ $(xdotool getwindowfocus 2>/dev/null) == "$1" ]]
}

# rig_tray_click [ICON] [BUTTON]
#   Clicks the middle of tray icon number ICON (default 0) with BUTTON (1 left,
#   default; 3 right), as a person does: the button goes up once the press
#   has been handled. With no window manager, Wine gives the tray window the
#   input focus some tens of milliseconds after a press on it; a release sent
#   before that has the program answer it first, and the focus the program
#   then takes for a window it shows goes back to the tray (seen in 2 to 8 of
#   160 runs of exit-and-close on a busy machine). So the release waits for
#   the tray to have the focus. That shows the press handled only if the tray
#   did not have the focus already, as it has when the program's window was
#   hidden and Wine activated the tray in its place (then the release went at
#   once, and the focus went back to the tray as before: seen under both
#   Wines with another suite beside): the focus goes to the screen's root
#   first.
rig_tray_click() {
    local x y tray
    read -r x y < <(rig_tray_square "${1:-0}") || return 1
    tray=$(rig_tray_window) || return 1
    if rig_focus_is "$tray"; then
        xdotool windowfocus --sync "$(xwininfo -root | awk '/Window id:/ { print $4 }')" \
            2>/dev/null || true
        rig_wait_for 5 rig_focus_off "$tray" 2>/dev/null
    fi
    xdotool mousemove --sync $((x + 10)) $((y + 10)) mousedown "${2:-1}" || return 1
    rig_wait_for 5 rig_focus_is "$tray" 2>/dev/null
    xdotool mouseup "${2:-1}"
}

# rig_focus_off WINDOW
#   Succeeds while WINDOW (an id) does not have the display's input focus.
rig_focus_off() {
    ! rig_focus_is "$1"
}

# rig_probe_start WAV
#   In a rig made with --probe, starts recording every sink at once to WAV
#   (one stream, one sample clock) and prints the recorder's pid for
#   rig_record_stop. Channels 2i and 2i+1 hold what was played into sink i;
#   rig_probe_channel tells which channel a sink is on.
rig_probe_start() {
    local count map="" i
    ((RIG_PROBE)) || { echo "rig_probe_start: the rig has no probe (--probe)" >&2; return 1; }
    IFS=, read -r -a _rig_sinks <<<"$RIG_SINKS"
    count=$((2 * ${#_rig_sinks[@]}))
    for ((i = 0; i < count; ++i)); do map+=${map:+,}aux$i; done
    parecord --device=Probe.monitor --file-format=wav --format=s16le --rate="$RIG_RATE" \
        --channels="$count" --channel-map="$map" --latency-msec=10 "$1" </dev/null &
    echo $!
}

# rig_probe_channel SINK
#   Prints the probe recording's channel holding SINK's left channel (its right
#   channel is the next one).
rig_probe_channel() {
    local i
    IFS=, read -r -a _rig_sinks <<<"$RIG_SINKS"
    for i in "${!_rig_sinks[@]}"; do
        [[ ${_rig_sinks[i]} == "$1" ]] && { echo $((2 * i)); return 0; }
    done
    echo "rig_probe_channel: no sink $1 in $RIG_SINKS" >&2
    return 1
}

# rig_wine_tmp PREFIX
#   Prints the folder where Wine keeps the socket of PREFIX's server, which
#   stays after the server has ended: Debian's Wine, run without TMPDIR
#   (rig_no_tmpdir), makes a folder in /tmp and writes its name into the
#   prefix's file "wineserver".
rig_wine_tmp() {
    local name
    name=$(cat "$1/wineserver" 2>/dev/null) && [[ $name == wine-* ]] || return 1
    echo "/tmp/$name"
}
