#!/usr/bin/env bash
# A knob held while its window is hidden, in the built Standalone app, driven by real mouse events:
# MASTER LOW is pressed and turned up, its window is unmapped (as a window manager minimises it,
# or as a host hides the window a plug-in's editor sits in) and mapped again, and the hand, still
# holding the button, goes on moving up before it lets go. The drag ended when the window went:
# what the pointer did after that turned nothing. The knob then turns again with a new press. The
# saved value is the one two plain turns of the same distance leave.
#
#   hidden-window-drags.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design position in the editor: the middle of MASTER LOW (the master strip under the pads).
low_x=740 low_y=391

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

master_low() {
    sa_dump --params | grep '^param MasterLow ' || sa_fail "no MasterLow in the saved state"
}

# One turn of MASTER LOW: pressed, moved up 20 pixels, released.
turn_up() {
    sa_drag "$low_x" "$low_y" "$low_x" $((low_y - 10)) "$low_x" $((low_y - 20))
}

# 1. Two plain turns, from a new project.
sa_start
turn_up
turn_up
sa_close
default_low="param MasterLow 0"
two_turns="$(master_low)"
[ "$two_turns" != "$default_low" ] || fail "two turns left MASTER LOW at its default: $two_turns"
echo "ok: two turns of MASTER LOW: $two_turns"

# 2. A new project again: the first turn is held while the window goes and comes back, and the
#    hand goes on moving up 40 pixels more before it lets go; then a plain turn.
rm -f "$(sa_settings_file)"
sa_start
sa_hold "$low_x" "$low_y"
sa_move_held "$low_x" $((low_y - 10)) "$low_x" $((low_y - 20))
# The knob has drawn the turn so far before the window goes.
sa_wait_still 680 340 120 100
xdotool windowunmap --sync "$SA_WINDOW"
# The window stays away until the app has seen it go (it says so in its log).
sa_wait_for "the held drag ended when its window went" grep -q "A held drag ended" "$SA_HOME/app.log"
xdotool windowmap --sync "$SA_WINDOW"
sa_wait_for "the editor painted again" sa_drawn 20000 0 0 1074 563
sa_move_held "$low_x" $((low_y - 30)) "$low_x" $((low_y - 40)) "$low_x" $((low_y - 50)) "$low_x" $((low_y - 60))
sa_let_go
turn_up
sa_close
held_through="$(master_low)"
[ "$held_through" = "$two_turns" ] \
    || fail "moves after the window was hidden turned the knob: $held_through, against $two_turns from two plain turns"
echo "ok: nothing the pointer did after the window was hidden turned the knob, and it turned again ($held_through)"
