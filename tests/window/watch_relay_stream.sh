#!/bin/bash
# watch_relay_stream.sh COMMAND...: runs a window test program (COMMAND) inside
# rig/with-rig and tells it, when it asks, which device the sound server has
# its playback stream on. The program asks by creating the file "relaying" in
# the folder named by OSTRELLE_STREAM_WATCH and reads the answer from the
# file "device" there. The server is the one witness that cannot be misled:
# Wine's waveOutGetID answers another device once the prefix has played sound.
# Ends with the program's exit status.
set -uo pipefail
source "$(dirname "$0")/../../rig/lib.sh"

watch=$RIG_DIR/stream-watch
rm -rf "$watch" && mkdir -p "$watch"
OSTRELLE_STREAM_WATCH=$(winepath -w "$watch" 2>/dev/null) || {
    echo "watch_relay_stream: winepath cannot name $watch" >&2
    exit 1
}
export OSTRELLE_STREAM_WATCH

"$@" &
program=$!

# The rig is private: the only playback streams are the program's.
answer() {
    local streams
    streams=$(rig_streams sink-inputs Ostrelle)
    if [[ -z $streams ]]; then
        echo "(no playback stream)"
    elif (($(wc -l <<<"$streams") > 1)); then
        echo "(several playback streams: $(awk '{ print $2 }' <<<"$streams" | tr '\n' ' '))"
    else
        awk '{ print $2 }' <<<"$streams"
    fi
}

asked() { [[ -e $watch/relaying ]] || ! kill -0 "$program" 2>/dev/null; }
rig_wait_for 120 asked || echo "watch_relay_stream: the program never asked" >&2
if [[ -e $watch/relaying ]]; then
    answer >"$watch/device.part" && mv "$watch/device.part" "$watch/device"
    echo "watch_relay_stream: the program's playback stream is on: $(cat "$watch/device")"
fi
wait "$program"
