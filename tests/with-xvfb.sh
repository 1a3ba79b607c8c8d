#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (1280 x 800, 24 bits) and stops the display
# after it (tests/xvfb-display.sh says how the display gets its number).
#
#   with-xvfb.sh COMMAND [ARGUMENTS...]
set -euo pipefail

# shellcheck source=xvfb-display.sh
source "$(dirname "${BASH_SOURCE[0]}")/xvfb-display.sh"
trap xvfb_stop EXIT

xvfb_start 1280x800x24 || { echo "with-xvfb: no virtual display started" >&2; exit 1; }

DISPLAY="$XVFB_DISPLAY"
export DISPLAY
unset XAUTHORITY
"$@"
