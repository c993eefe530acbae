#!/bin/bash
# watch_relay_stream.sh COMMAND...: runs a test program (COMMAND) inside
# rig/with-rig and tells it, when it asks, which devices the sound server has
# its playback streams on. The program asks by creating the file "relaying" in
# the folder named by OSTRELLE_STREAM_WATCH and reads the answer from the
# file "device" there: the devices of its playback streams, sorted, on one
# line. The server is the one witness that cannot be misled: Wine's
# waveOutGetID answers another device once the prefix has played sound.
# Ends with the program's exit status.
set -uo pipefail
source "$(dirname "$0")/../../rig/lib.sh"

watch=$RIG_DIR/stream-watch
rm -rf "$watch" && mkdir -p "$watch"
OSTRELLE_STREAM_WATCH=$(env -u TMPDIR winepath -w "$watch" 2>/dev/null) || {
    echo "watch_relay_stream: winepath cannot name $watch" >&2
    exit 1
}
export OSTRELLE_STREAM_WATCH

"$@" &
program=$!

# The program's streams are those of the command's own Unix process (a test
# program plays there, beside the product's code) and those the product names
# "Ostrelle" (under a window, Wine may play them from another process). The
# rig is private: no other program plays.
answer() {
    local devices
    devices=$({ rig_streams sink-inputs "$program"; rig_streams sink-inputs Ostrelle; } |
        sort -u | awk '{ print $2 }' | sort | paste -sd' ')
    echo "${devices:-(no playback stream)}"
}

asked() { [[ -e $watch/relaying ]] || ! kill -0 "$program" 2>/dev/null; }
rig_wait_for 120 asked || echo "watch_relay_stream: the program never asked" >&2
if [[ -e $watch/relaying ]]; then
    answer >"$watch/device.part" && mv "$watch/device.part" "$watch/device"
    echo "watch_relay_stream: the program's playback streams are on: $(cat "$watch/device")"
fi
wait "$program"
