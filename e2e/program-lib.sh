# shellcheck shell=bash
# Helpers to run the real program as a user would, inside rig/with-rig (a
# private sound server, an Xvfb display with no window manager, a Wine prefix
# of its own). Source it after rig/lib.sh. Like rig/lib.sh, no function exits:
# each reports on stderr and returns non-zero, and the test decides. The
# end-to-end tests, tests/program, the demo, the benchmark and the screenshot
# all install, start, click, picture and end the program with these.
#
# How the program is seen from outside:
#   - Wine shows the notification area as a window of its own desktop
#     process when no tray host runs (rig_tray_window); the program's icon is
#     the first square in it (rig_tray_square).
#   - Every X window Wine makes for the program has the class "ostrelle.exe";
#     the settings window is the visible one named "Ostrelle", the tray menu
#     a visible one with no name.
#   - Its sound streams carry the Unix pid of its Wine loader's process
#     (rig_wine in rig/lib.sh: wine64, or the 32-bit wine, started by
#     rig/wine, which execs it).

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
    "$rig_wine" reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
}

# program_start DIR [NAME=VALUE...]
#   Starts DIR/ostrelle.exe in the background, with the given variables added
#   to its environment; sets program_pid.
program_start() {
    env "${@:2}" "$rig_wine" "$1/ostrelle.exe" </dev/null >/dev/null 2>&1 &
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
    rig_tray_window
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

# program_wait_keyboard SECONDS
#   Waits at most SECONDS until the settings window has the keyboard: until
#   it is the foreground window, the one Windows directs keys to (asked of
#   Wine by foreground_window.exe, in the folder program_tools names), and
#   the display's input focus has followed it. If it is not, says which
#   window is. Only the active window takes keys: keys sent to a window just
#   shown before Wine has made it the active one reach nobody.
#
#   With no window manager, Wine moves the X input focus itself when a window
#   of its own becomes the foreground one, in a request it stamps with a time
#   of its own; the X server ignores a focus request stamped before the last
#   focus change or after its own clock. Wine 10 sends two, and has been seen
#   (2 of 25 runs of exit-and-close, the program's X calls logged) to stamp
#   one with the time of the program's last click, before the tray took the
#   focus on the press that opened the window, and the other 1 ms ahead of the
#   server: the window was the foreground window and the keys went to the
#   tray. A window manager gives the focus to the window Wine asks it for; the
#   rig has none, so when the settings window is the foreground window and
#   the focus has not followed within 2 s, it gives the window the focus
#   itself, and says so.
program_wait_keyboard() {
    local helper=${program_tools:-}/foreground_window.exe said window focus
    if [[ ! -f $helper ]]; then
        echo "program_wait_keyboard: no $helper (program-tests --tools)" >&2
        return 1
    fi
    said=$("$rig_wine" "$helper" "$1" Ostrelle 2>/dev/null | tr -d '\r')
    if [[ $said != "ostrelle.exe|Ostrelle" ]]; then
        echo "program_wait_keyboard: the foreground window is ${said:-not known}," \
            "not the settings window, after $1 s" >&2
        return 1
    fi
    window=$(program_window) || {
        echo "program_wait_keyboard: the settings window is not shown" >&2
        return 1
    }
    rig_wait_for 2 rig_focus_is "$window" 2>/dev/null && return 0
    focus=$(xdotool getwindowfocus 2>/dev/null)
    echo "program_wait_keyboard: the settings window is the foreground window and the" \
        "input focus is on window ${focus:-none} ($(xdotool getwindowname "$focus" 2>/dev/null));" \
        "the rig gives it to the settings window, as a window manager would" >&2
    xdotool windowfocus --sync "$window" 2>/dev/null
    rig_wait_for 5 rig_focus_is "$window"
}

# program_windows_on_screen
#   Prints "id name x y width height" for every visible window that is at
#   least partly on the screen, other than the root and Wine's tray window,
#   whoever made it. (A window moved far off the screen is visible to X, and
#   to nobody else.)
program_windows_on_screen() {
    local id name root tray screen_width screen_height x y width height
    root=$(($(xwininfo -root | awk '/Window id:/ { print $4 }')))
    tray=$(rig_tray_window) || tray=
    read -r screen_width screen_height < <(xdotool getdisplaygeometry)
    for id in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        ((id != root)) || continue
        [[ $id != "$tray" ]] || continue
        name=$(xdotool getwindowname "$id" 2>/dev/null)
        read -r x y width height < <(rig_geometry "$id") || continue
        ((x + width > 0 && y + height > 0 && x < screen_width && y < screen_height)) || continue
        echo "$id ${name:-(no name)} $x $y $width $height"
    done
}

# program_exit_from_tray SECONDS
#   Ends the program as a user does: a right click on its tray icon, then a
#   click on the one item of the menu that opens, "Exit". Waits at most
#   SECONDS for it to end; sets program_status.
program_exit_from_tray() {
    local seconds=$1 menu x y width height
    rig_tray_click 0 3 || return 1
    rig_wait_for 30 program_menu || return 1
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

# program_tray_slot_colours N
#   Prints how many colours the 16 x 16 picture in square N has: 1 for an
#   empty square, many for an icon.
program_tray_slot_colours() {
    local x y
    read -r x y < <(rig_tray_square "$1") || return 1
    import -window root -crop "16x16+$((x + 2))+$((y + 2))" -format '%k' info:
}

# program_relaying_on SINK
#   Succeeds when the program runs and relays to SINK.
program_relaying_on() {
    program_running && program_relaying "$1"
}

# program_window_on_screen
#   Succeeds once the settings window is shown at a place on the screen (it
#   is moved off the screen while hidden).
program_window_on_screen() {
    local window x
    window=$(program_window) && read -r x _ < <(rig_geometry "$window") && ((x >= 0))
}

# program_settings_picture PNG [BORDER]
#   Saves a picture of the settings window, shown after a tray click, with a
#   BORDER (default 8) pixels wide frame in a desktop colour. The window is
#   painted (its focus and selection last) after it has come on screen: the
#   picture is taken once two grabs in a row are the same and show more than
#   a blank face.
program_settings_picture() {
    local png=$1 border=${2:-8} window x y width height grab last _
    rig_wait_for 20 program_window_on_screen || return 1
    window=$(program_window) || return 1
    read -r x y width height < <(rig_geometry "$window") || return 1
    grab=$(mktemp --suffix=.png) && last=$(mktemp --suffix=.png) || return 1
    local deadline=$((SECONDS + 20)) status=1
    while ((SECONDS < deadline)); do
        import -window root -crop "${width}x${height}+${x}+${y}" +repage "$grab" || break
        if (($(identify -format '%k' "$grab") > 16)) && cmp -s "$grab" "$last"; then
            convert "$grab" -bordercolor '#3a6ea5' -border "$border" "$png" && status=0
            break
        fi
        cp "$grab" "$last"
        sleep 0.1
    done
    ((status == 0)) || echo "program_settings_picture: the window did not settle within 20 s" >&2
    rm -f "$grab" "$last"
    return "$status"
}

