#!/bin/bash
# second_copy.sh OSTRELLE_EXE: the program as a user starts it, run inside
# rig/with-rig --display. A first copy settles in the tray and plays on the
# saved device; a second copy ends at once with exit code 0, creating no
# window and opening no sound stream, not even for a moment (the sound server
# is watched for its whole life); "E&xit" from the tray menu ends the first
# copy, and a copy started after that runs normally.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../../rig/lib.sh"
source "$here/../../e2e/program-lib.sh"
# How long a whole Wine start may take on a busy shared machine: a guard
# against a copy that stays or a window that never comes, not a measure of
# speed.
start_limit=60

failures=0
check() { # description command...
    local what=$1
    shift
    if "$@"; then
        echo "ok: $what"
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

# The program's streams are named after it, by its version resource.
streams() { rig_streams "$1" Ostrelle; }
plays_on_cable_out() { [[ $(streams sink-inputs | cut -d" " -f2) == Cable_Out ]]; }
relays_on_cable_out() { plays_on_cable_out && [[ $(streams source-outputs | wc -l) == 1 ]]; }

# A copy of the program with its own settings: the saved device name is in
# other letter case than the listed "Cable_Out".
app=$RIG_DIR/app
settings='OutDevice=cable_out
Format=3'
program_install "$app" "${1:?usage: second_copy.sh OSTRELLE_EXE}" "$settings" ||
    { echo "FAIL: could not install the program in $app"; exit 1; }
program_unmanaged

program_start "$app"
first=$program_pid
check "the first copy puts its icon in the tray" rig_wait_for "$start_limit" program_tray_icon
check "the first copy plays on the listed Cable_Out and records" \
    rig_wait_for "$start_limit" relays_on_cable_out

# Every window a program makes on this display is created on its root; a
# watcher of the root's children sees each one. A marker window of our own
# (a second xev) shows when the watcher is listening, and a second marker
# after the copy has ended shows that it has reported all that came before.
xev_log=$RIG_DIR/xev.log
# stdbuf keeps xev from holding its lines back when it writes to a file.
stdbuf -oL xev -root -event substructure >"$xev_log" 2>&1 &
watcher=$!
markers=$RIG_DIR/markers
: >"$markers"
# Windows created on the root other than the markers: xev prints the created
# window on the line after "CreateNotify event".
creations() {
    grep -A1 '^CreateNotify event' "$xev_log" | grep '^ *parent ' | grep -o 'window 0x[0-9a-f]*,' |
        cut -d' ' -f2 | tr -d , | grep -cvxFf <(grep . "$markers" || echo none)
}
marker_seen() { grep -A1 '^CreateNotify event' "$xev_log" | grep '^ *parent ' | grep -qF "window $1,"; }
# mark: makes marker windows (a second xev, which prints its window's id)
# until the watcher reports one; the first ones may come before it listens.
mark() {
    local marker id deadline=$((SECONDS + 60))
    while ((SECONDS < deadline)); do
        stdbuf -oL xev -name ostrelle-test-marker >"$RIG_DIR/marker.out" 2>&1 &
        marker=$!
        rig_wait_for 10 grep -q 'Outer window is' "$RIG_DIR/marker.out"
        id=$(sed -n 's/^Outer window is \(0x[0-9a-f]*\),.*/\1/p' "$RIG_DIR/marker.out")
        [[ -z $id ]] || echo "$id" >>"$markers"
        local seen=1
        [[ -n $id ]] && rig_wait_for 2 marker_seen "$id" || seen=0
        kill "$marker" 2>/dev/null
        wait "$marker" 2>/dev/null
        ((seen)) && return 0
    done
    return 1
}
check "the window watcher is listening" mark
before=$(creations)

# The sound server's events, watched for the second copy's whole life: a
# stream it opened, even for a moment, shows as an event 'new' on a
# sink-input or source-output. Marker events (Speakers' mute toggled twice;
# nothing plays there) show when the subscriber listens, and later that it
# has reported all that came before. The rig is private: while the first copy
# plays on, a new stream can only be the second copy's.
events=$RIG_DIR/sound-events.log
stdbuf -oL pactl subscribe >"$events" 2>&1 &
subscriber=$!
speakers=$(pactl list short sinks | awk '$2 == "Speakers" { print $1 }')
speakers_changes() { grep -c "^Event 'change' on sink #$speakers\$" "$events"; }
changes_beyond() { (($(speakers_changes) > $1)); }
sound_mark() {
    local seen deadline=$((SECONDS + 60))
    [[ -n $speakers ]] || return 1
    while ((SECONDS < deadline)); do
        seen=$(speakers_changes)
        pactl set-sink-mute Speakers toggle && pactl set-sink-mute Speakers toggle || return 1
        rig_wait_for 5 changes_beyond "$seen" && return 0
    done
    return 1
}
new_streams() { # FROM_LINE: streams opened after that line of the log
    tail -n +"$(($1 + 1))" "$events" | grep -cE "^Event 'new' on (sink-input|source-output) #"
}
check "the sound server watcher is listening" sound_mark
from_line=$(wc -l <"$events")

program_start "$app"
second=$program_pid
started=$(date +%s%N)
rig_wait_for "$start_limit" program_ended
took_ms=$((($(date +%s%N) - started) / 1000000))
status=running
program_running || { status=0; wait "$second" || status=$?; }
check "the watcher has seen everything up to now" mark
check "the sound server watcher has reported everything up to now" sound_mark
created=$(($(creations) - before))
opened=$(new_streams "$from_line")
kill "$watcher" "$subscriber" 2>/dev/null
wait "$watcher" "$subscriber" 2>/dev/null
echo "the second copy ended after ${took_ms} ms with status $status"
check "the second copy ends by itself with exit code 0" test "$status" = 0
check "the second copy creates no window ($created seen)" test "$created" -eq 0
check "the second copy opens no stream, not even for a moment ($opened seen)" \
    test "$opened" -eq 0
check "the first copy still plays and records" \
    test "$(streams sink-inputs | wc -l) $(streams source-outputs | wc -l)" = "1 1"
program_pid=$first
check "the first copy still runs" program_running

# The tray menu's only item, "E&xit".
program_exit_from_tray "$start_limit"
check "E&xit in the tray menu ends the first copy" program_ended
check "the first copy's exit code is 0" test "${program_status:-none}" = 0
check "its settings are left as they were" \
    cmp -s "$app/ostrelle.ini" <(printf '%s' "$settings" | sed 's/$/\r/')

program_start "$app"
check "a copy started after the first one ended runs and plays" \
    rig_wait_for "$start_limit" plays_on_cable_out

echo "$failures failed"
((failures == 0))
