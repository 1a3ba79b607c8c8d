#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (1280 x 800, 24 bits) and stops the display
# after it. Each run takes a display number of its own from 100 up: the X server's lock file
# decides which run gets a number, so runs started side by side never share one (as `xvfb-run -a`
# now and then does). The numbers stay clear of :0, where JUCE connects when DISPLAY is unset: a
# test without a window must never find, and then lose, another test's display.
#
#   with-xvfb.sh COMMAND [ARGUMENTS...]
set -euo pipefail

dir="$(mktemp -d "${TMPDIR:-/tmp}/brindlex-xvfb-XXXXXX")"
xvfb_pid=""
stop_display() {
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$dir"
}
trap stop_display EXIT

started=""
# A random first number, so that runs started together rarely try the same ones.
first=$((100 + RANDOM % 800))
for ((n = first; n < first + 200; n++)); do
    : >"$dir/display"
    Xvfb ":$n" -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
    xvfb_pid=$!
    # The number is written once the display takes connections; a number in use ends the server.
    deadline=$((SECONDS + 60))
    while [ ! -s "$dir/display" ] && kill -0 "$xvfb_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
        sleep 0.05
    done
    if [ -s "$dir/display" ]; then
        started=":$n"
        break
    fi
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
[ -n "$started" ] || { echo "with-xvfb: no virtual display started: $(tail -n 5 "$dir/xvfb.log")" >&2; exit 1; }

DISPLAY="$started"
export DISPLAY
unset XAUTHORITY
"$@"
