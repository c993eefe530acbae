#!/bin/bash
# second_copy.sh OSTRELLE_EXE: the program as a user starts it, run inside
# rig/with-rig --display. A first copy settles in the tray and plays on the
# saved device; a second copy ends at once with exit code 0, creating no
# window and no sound of its own; "E&xit" from the tray menu ends the first
# copy, and a copy started after that runs normally.
set -uo pipefail
source "$(dirname "$0")/../../rig/lib.sh"
wine=/usr/lib/wine/wine64
# The second copy only has to start and give up; this is a guard against a
# copy that stays, not a measure of speed.
second_copy_limit=5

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

# A copy of the program with its own settings: the saved device name is in
# other letter case than the listed "Cable_Out".
app=$RIG_DIR/app
mkdir -p "$app"
cp "${1:?usage: second_copy.sh OSTRELLE_EXE}" "$app/ostrelle.exe"
printf 'OutDevice=cable_out\r\nFormat=3\r\n' >"$app/ostrelle.ini"

"$wine" "$app/ostrelle.exe" &
first=$!
check "the first copy puts its icon in the tray" rig_wait_for 30 rig_window "Wine System Tray"
check "the first copy plays on the listed Cable_Out and records" \
    rig_wait_for 20 eval '[[ $(streams sink-inputs | cut -d" " -f2) == Cable_Out &&
                            $(streams source-outputs | wc -l) == 1 ]]'

# Every window a program makes on this display is created on its root.
xev -root -event substructure >"$RIG_DIR/xev.log" 2>&1 &
watcher=$!
sleep 0.5
started=$(date +%s%N)
timeout "$second_copy_limit" "$wine" "$app/ostrelle.exe"
status=$?
took_ms=$((($(date +%s%N) - started) / 1000000))
sleep 0.5
kill "$watcher" 2>/dev/null
wait "$watcher" 2>/dev/null
echo "the second copy ended after ${took_ms} ms with status $status"
check "the second copy ends by itself with exit code 0" test "$status" -eq 0
check "the second copy creates no window" \
    test "$(grep -c CreateNotify "$RIG_DIR/xev.log")" -eq 0
check "the second copy plays and records nothing" \
    test "$(streams sink-inputs | wc -l) $(streams source-outputs | wc -l)" = "1 1"
check "the first copy still runs" kill -0 "$first"

# The tray menu's only item, "E&xit", where the menu opens: at the cursor.
rig_tray_click 0 3
sleep 0.5
eval "$(xdotool getmouselocation --shell)"
xdotool mousemove --sync $((X + 20)) $((Y + 8)) click 1
exited=1
for _ in $(seq 100); do
    kill -0 "$first" 2>/dev/null || { exited=0; break; }
    sleep 0.1
done
check "E&xit in the tray menu ends the first copy" test "$exited" -eq 0
wait "$first"
check "the first copy's exit code is 0" test $? -eq 0
check "its settings are left as they were" \
    cmp -s "$app/ostrelle.ini" <(printf 'OutDevice=cable_out\r\nFormat=3\r\n')

"$wine" "$app/ostrelle.exe" &
check "a copy started after the first one ended runs and plays" \
    rig_wait_for 30 eval '[[ $(streams sink-inputs | cut -d" " -f2) == Cable_Out ]]'

echo "$failures failed"
((failures == 0))
