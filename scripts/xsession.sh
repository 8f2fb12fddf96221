#!/usr/bin/env bash
# Runs a command on a real desktop of its own: a fresh Xvfb server on a free display with the openbox
# window manager on it. Waits until the window manager has taken the screen, runs the command with
# DISPLAY set and QT_QPA_PLATFORM=xcb, then ends the window manager and the server, whatever way the
# command ends, and exits with the command's exit code. When a tool it needs is missing (Xvfb, openbox,
# xprop, and xdotool, which drives the desktop tests and the screenshots) it says which and exits with
# 77, the skip code the x11 tests give ctest (SKIP_RETURN_CODE).
#   scripts/xsession.sh CMD [ARG...]
# Environment: BIRZHA_XSESSION_SCREEN (default 1280x1024x24), BIRZHA_XSESSION_TIMEOUT (seconds to wait
# for the server and the window manager, default 30).
set -uo pipefail

if [ $# -eq 0 ]; then
    echo "usage: $0 CMD [ARG...]" >&2
    exit 2
fi
for tool in Xvfb openbox xprop xdotool; do
    if ! command -v "$tool" >/dev/null; then
        echo "SKIP: xsession: $tool is missing (packages xvfb, openbox, x11-utils, xdotool; scripts/deps.sh)" >&2
        exit 77
    fi
done

screen=${BIRZHA_XSESSION_SCREEN:-1280x1024x24}
timeout=${BIRZHA_XSESSION_TIMEOUT:-30}
workdir=$(mktemp -d "${TMPDIR:-/tmp}/xsession.XXXXXX")
chmod 700 "$workdir"
xvfb_pid=
wm_pid=
cmd_pid=

cleanup() {
    local pid
    for pid in "$cmd_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && kill "$pid" 2>/dev/null
    done
    for pid in "$cmd_pid" "$wm_pid" "$xvfb_pid"; do
        [ -n "$pid" ] && wait "$pid" 2>/dev/null
    done
    rm -rf "$workdir"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# Waits up to $timeout seconds for the command in "$@" to succeed.
wait_for() {
    local deadline=$((SECONDS + timeout))
    until "$@" >/dev/null 2>&1; do
        if [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.1
    done
}

# The server picks a free display itself and writes its number to the pipe once it accepts clients.
mkfifo "$workdir/displayfd"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$workdir/displayfd" \
    >"$workdir/xvfb.log" 2>&1 &
xvfb_pid=$!
display=
if ! read -r -t "$timeout" display <"$workdir/displayfd" || [ -z "$display" ]; then
    echo "xsession: Xvfb did not start" >&2
    cat "$workdir/xvfb.log" >&2
    exit 1
fi
export DISPLAY=":$display"

# openbox keeps its settings under HOME; a private one leaves the operator's own untouched.
mkdir -p "$workdir/home"
HOME="$workdir/home" openbox --sm-disable >"$workdir/openbox.log" 2>&1 &
wm_pid=$!

# The window manager is running once the root window names its check window and that window names
# the manager (both set by openbox after it has taken the screen).
wm_running() {
    local check
    check=$(xprop -root _NET_SUPPORTING_WM_CHECK) || return 1
    check=${check##* }
    [[ $check == 0x* ]] || return 1
    xprop -id "$check" _NET_WM_NAME | grep -q '='
}
if ! wait_for wm_running; then
    echo "xsession: openbox did not take the screen $DISPLAY" >&2
    cat "$workdir/openbox.log" >&2
    exit 1
fi

export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR="$workdir"
"$@" &
cmd_pid=$!
wait "$cmd_pid"
status=$?
cmd_pid=
exit "$status"
