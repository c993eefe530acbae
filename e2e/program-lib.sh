# shellcheck shell=bash
# Helpers to run the real program as a user would, inside rig/with-rig (a
# private sound server, an Xvfb display with no window manager, a Wine prefix
# of its own). Source it after rig/lib.sh. Like rig/lib.sh, no function exits:
# each reports on stderr and returns non-zero, and the test decides.
#
# How the program is seen from outside:
#   - Wine shows the notification area as its own "Wine System Tray" window
#     when no tray host runs; the program's icon is the first square in it
#     (program_tray_square).
#   - Every X window Wine makes for the program has the class "ostrelle.exe";
#     the settings window is the visible one named "Ostrelle", the tray menu
#     a visible one with no name.
#   - Its sound streams carry the Unix pid of its wine64 process.

wine64=/usr/lib/wine/wine64

# program_install DIR EXE [SETTINGS]
#   Makes DIR a fresh program folder holding a copy of EXE and, if SETTINGS is
#   given, its settings file: SETTINGS is a list of lines separated by "\n",
#   written with CRLF line ends as the program writes them.
program_install() {
    local dir=$1 exe=$2
    rm -rf "$dir" && mkdir -p "$dir" && cp "$exe" "$dir/ostrelle.exe" || return 1
    if (($# > 2)); then
        printf '%s' "$3" | sed 's/$/\r/' >"$dir/ostrelle.ini"
    fi
}

# program_unmanaged
#   Has Wine draw the program's windows itself, frame and close box included
#   (no window manager runs on the rig's display). The rig's prefix is a copy,
#   so this changes nothing outside it. Must run before the program starts.
program_unmanaged() {
    grep -q '^"Managed"="N"' "$WINEPREFIX/user.reg" 2>/dev/null && return 0
    "$wine64" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}

# program_start DIR
#   Starts DIR/ostrelle.exe in the background; sets program_pid.
program_start() {
    "$wine64" "$1/ostrelle.exe" </dev/null >/dev/null 2>&1 &
    program_pid=$!
}

# program_running
#   Succeeds while the program started last is running (an ended one that has
#   not been waited for yet is a zombie, which kill -0 would still find).
program_running() {
    local state
    state=$(ps -o stat= -p "$program_pid" 2>/dev/null) && [[ $state != Z* ]]
}

program_ended() { ! program_running; }

# program_wait_exit SECONDS
#   Waits until the program ends; sets program_status to its exit code. Fails
#   (leaving it running) if it is still running after SECONDS.
# shellcheck disable=SC2034 # program_status is for the caller
program_wait_exit() {
    rig_wait_for "$1" program_ended || return 1
    program_status=0
    wait "$program_pid" || program_status=$?
}

# program_tray_icon
#   Succeeds once the tray shows an icon (Wine opens its tray window with the
#   first icon added).
program_tray_icon() {
    rig_window "Wine System Tray"
}

# program_window
#   Prints the id of the settings window while it is visible.
program_window() {
    rig_window Ostrelle
}

# program_menu
#   Prints the id of the program's visible tray menu: a visible window of the
#   program that has no name.
program_menu() {
    local id
    for id in $(xdotool search --onlyvisible --classname '^ostrelle\.exe$' 2>/dev/null); do
        [[ -z $(xdotool getwindowname "$id" 2>/dev/null) ]] && { echo "$id"; return 0; }
    done
    return 1
}

program_window_hidden() { ! program_window; }

# program_windows_on_screen
#   Prints "id name x y width height" for every visible window that is at
#   least partly on the screen, other than the root and the Wine System Tray,
#   whoever made it. (A window moved far off the screen is visible to X, and
#   to nobody else.)
program_windows_on_screen() {
    local id name root screen_width screen_height x y width height
    root=$(($(xwininfo -root | awk '/Window id:/ { print $4 }')))
    read -r screen_width screen_height < <(xdotool getdisplaygeometry)
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        ((id != root)) || continue
        name=$(xdotool getwindowname "$id" 2>/dev/null)
        [[ $name == "Wine System Tray" ]] && continue
        read -r x y width height < <(rig_geometry "$id") || continue
        ((x + width > 0 && y + height > 0 && x < screen_width && y < screen_height)) || continue
        echo "$id ${name:-(no name)} $x $y $width $height"
    done
}

# program_exit_from_tray SECONDS
#   Ends the program as a user does: a right click on its tray icon, then a
#   click on the one item of the menu that opens, "Exit". Waits at most
#   SECONDS for it to end; sets program_status, and program_had_playback
#   (non-empty when the program had a playback stream open).
program_exit_from_tray() {
    local seconds=$1 menu x y width height
    program_had_playback=$(program_streams sink-inputs)
    program_tray_click 0 3 || return 1
    rig_wait_for 10 program_menu || return 1
    menu=$(program_menu) || return 1
    read -r x y width height < <(rig_geometry "$menu") || return 1
    xdotool mousemove --sync $((x + width / 2)) $((y + height / 2)) click 1
    program_wait_exit "$seconds"
}

# program_focus_window
#   Puts the pointer over the settings window's caption and clicks it. With no
#   window manager the keyboard goes to the window under the pointer, so keys
#   typed afterwards reach the settings window.
program_focus_window() {
    local id x y width height
    id=$(program_window) || return 1
    read -r x y width height < <(rig_geometry "$id") || return 1
    xdotool mousemove --sync $((x + width / 2)) $((y + 8)) click 1
}

# program_streams KIND
#   Prints the program's streams of KIND (sink-inputs or source-outputs), as
#   rig_streams does.
program_streams() {
    rig_streams "$1" "$program_pid"
}

# program_relaying [SINK]
#   Succeeds when the program records (a running source-output) and has a
#   playback stream, on SINK if given. The playback stream is corked while the
#   gate lets nothing through, so only its presence is waited for.
program_relaying() {
    local sink=${1:-}
    rig_streams_running source-outputs "$program_pid" || return 1
    local lines
    lines=$(program_streams sink-inputs) || return 1
    [[ -n $lines ]] || return 1
    [[ -z $sink ]] || awk -v s="$sink" '$2 != s { bad = 1 } END { exit bad }' <<<"$lines"
}

# program_tray_square N
#   Prints "x y" of the top left corner of square N (0 = first) of the Wine
#   System Tray window. The tray lays icons out left to right in 20-pixel
#   squares along the bottom of its client area; when Wine draws the window's
#   frame itself (Managed=N), the X window holds the frame too, and its side
#   and bottom borders make up the width beyond whole squares.
program_tray_square() {
    local slot=$1 tray x y width height square=20 border=0
    tray=$(rig_window "Wine System Tray") || return 1
    read -r x y width height < <(rig_geometry "$tray") || return 1
    ((height == square)) || border=$(((width % square) / 2))
    echo "$((x + border + slot * square)) $((y + height - border - square))"
}

# program_tray_click [N] [BUTTON]
#   Clicks the icon in square N (default 0) with BUTTON (1 left, default; 3
#   right).
program_tray_click() {
    local x y
    read -r x y < <(program_tray_square "${1:-0}") || return 1
    xdotool mousemove --sync $((x + 10)) $((y + 10)) click "${2:-1}"
}

# program_tray_slot_colours N
#   Prints how many colours the 16 x 16 picture in square N has: 1 for an
#   empty square, many for an icon.
program_tray_slot_colours() {
    local x y
    read -r x y < <(program_tray_square "$1") || return 1
    import -window root -crop "16x16+$((x + 2))+$((y + 2))" -format '%k' info:
}

# program_relaying_on SINK
#   Succeeds when the program runs and relays to SINK.
program_relaying_on() {
    program_running && program_relaying "$1"
}

# program_exit_clean
#   Succeeds when the program ended with exit code 0. The program leaves its
#   playback device open for the end of the process to release, and Wine's
#   own teardown then sometimes dies of a segmentation fault after the
#   program has returned (status 139, a Unix signal, where a fault in the
#   program would end in a Windows exception code); a small program that
#   opens a wave device and returns without closing it does the same, one
#   run in ten or so. That case is accepted, with a note, when a playback
#   stream was open.
program_exit_clean() {
    [[ ${program_status:-} == 0 ]] && return 0
    if [[ ${program_status:-} == 139 && -n ${program_had_playback:-} ]]; then
        echo "  note: Wine's teardown died of a segmentation fault after the program ended" \
            "(status 139, playback device left open)"
        return 0
    fi
    return 1
}
