#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (1280 x 800, 24 bits) and stops the display
# after it. Xvfb picks a free display number itself and says which (-displayfd), so tests started
# side by side never race for one number and one authority file, as `xvfb-run -a` does.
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

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$dir/display" 2>"$dir/xvfb.log" &
xvfb_pid=$!
# The number is written once the display takes connections.
deadline=$((SECONDS + 60))
until [ -s "$dir/display" ]; do
    if ! kill -0 "$xvfb_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
        echo "with-xvfb: no virtual display started: $(tail -n 5 "$dir/xvfb.log")" >&2
        exit 1
    fi
    sleep 0.05
done
DISPLAY=":$(head -n 1 "$dir/display")"
export DISPLAY
unset XAUTHORITY
"$@"
