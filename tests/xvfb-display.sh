#!/usr/bin/env bash
# Starting and stopping a virtual X display, for with-xvfb.sh and for a scenario that needs a
# screen of another size. Each display takes a number of its own from 100 up: the X server's lock
# file decides which run gets a number, so runs started side by side never share one (as
# `xvfb-run -a` now and then does). The numbers stay clear of :0, where JUCE connects when DISPLAY
# is unset: a test without a window must never find, and then lose, another test's display.
#
#   source xvfb-display.sh
#   xvfb_start 1280x800x24    # sets XVFB_DISPLAY (":N"); stops a display started before
#   xvfb_stop

XVFB_PID=""
XVFB_DIR=""
XVFB_DISPLAY=""

xvfb_stop() {
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
    fi
    [ -z "$XVFB_DIR" ] || rm -rf "$XVFB_DIR"
    XVFB_PID=""
    XVFB_DIR=""
    XVFB_DISPLAY=""
}

xvfb_start() {
    local screen="$1" n first deadline
    xvfb_stop
    XVFB_DIR="$(mktemp -d "${TMPDIR:-/tmp}/brindlex-xvfb-XXXXXX")"
    # A random first number, so that runs started together rarely try the same ones.
    first=$((100 + RANDOM % 800))
    for ((n = first; n < first + 200; n++)); do
        : >"$XVFB_DIR/display"
        Xvfb ":$n" -displayfd 3 -screen 0 "$screen" -nolisten tcp 3>"$XVFB_DIR/display" 2>"$XVFB_DIR/xvfb.log" &
        XVFB_PID=$!
        # The number is written once the display takes connections; a number in use ends the server.
        # A server that is only slow to start (on a busy machine) is given minutes before the next
        # number is tried.
        deadline=$((SECONDS + 300))
        while [ ! -s "$XVFB_DIR/display" ] && kill -0 "$XVFB_PID" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
            sleep 0.05
        done
        if [ -s "$XVFB_DIR/display" ]; then
            XVFB_DISPLAY=":$n"
            return 0
        fi
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    done
    echo "xvfb: no virtual display started: $(tail -n 5 "$XVFB_DIR/xvfb.log")" >&2
    return 1
}
