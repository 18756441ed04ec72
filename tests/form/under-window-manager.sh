#!/usr/bin/env bash
# Runs a command on an X display of its own under a real window manager (Openbox), which frames
# windows as a desktop does: their frame margins become known only once they are mapped.
#   under-window-manager.sh WIDTHxHEIGHT COMMAND...
# Xvfb and Openbox run in a scratch folder and end with the command; its exit status is this
# script's.
set -euo pipefail
size=$1
shift

work=$(mktemp -d)
xvfb_pid=
openbox_pid=
cleanup() {
    [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null && wait "$openbox_pid" 2>/dev/null
    [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# Waits until CONDITION holds, for 10 s at most: the servers are ready in well under one.
await() {
    local what=$1
    shift
    for _ in $(seq 100); do
        "$@" && return 0
        sleep 0.1
    done
    echo "$what did not start:" >&2
    cat "$work"/*.log >&2
    return 1
}

# Xvfb picks a free display and writes its number once it accepts connections. Without -noreset
# it would start anew whenever its last client leaves (the probes below), refusing connections
# for a moment.
Xvfb -displayfd 3 -noreset -screen 0 "${size}x24" 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
await Xvfb grep -q '^[0-9]' "$work/display"
export DISPLAY=":$(head -n 1 "$work/display")"
await Xvfb sh -c 'xprop -root >/dev/null 2>&1'

# Nothing of the user's: Openbox's configuration, cache and session stay in the scratch folder.
mkdir -p "$work/config" "$work/cache" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
export XDG_CONFIG_HOME="$work/config" XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data"
export XDG_RUNTIME_DIR="$work/runtime"
openbox --sm-disable >"$work/openbox.log" 2>&1 &
openbox_pid=$!
# The window manager announces itself on the root window once it manages windows.
await Openbox sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"'

QT_QPA_PLATFORM=xcb "$@"
