#!/usr/bin/env bash
# The LOCK tab in the built Standalone app, driven by real mouse and key events: a stroke across
# six steps of the first lock lane (Pitch of the kick) and a built-in motion ("Gate 8ths" from
# the motions menu's Volume group) applied to the shown bar both land in the saved state.
#
#   lock-lane-gestures.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions: the LOCK tab and the MOTIONS button of the step editor (at 20, 78).
lock_tab_x=347 lock_tab_y=100
motions_x=466 motions_y=100
# The lanes sit at 48, 122 (456 x 226); the first lane spans y 32..73 of them.
lane_y=$((122 + 36))
lane_step_x() {
    awk -v c="$1" 'BEGIN { gw = (456 - 149) / 4; cw = (gw - 6) / 4
        printf "%d", 48 + int(131 + int(c / 4) * (gw + 6) + (c % 4) * (cw + 2) + cw / 2) }'
}

sa_start
sa_click "$lock_tab_x" "$lock_tab_y"
path=()
for c in 2 3 4 5 6 7; do path+=("$(lane_step_x "$c")" "$lane_y"); done
sa_drag "${path[@]}"

sa_open_menu "$motions_x" "$motions_y" 1
# Out of the menu's way, so the pointer highlights nothing while the keys choose: "Apply to the
# shown bar", "Apply to the whole pattern", the Pan group, the Volume group, its first motion.
sa_move_to 30 560
sa_menu_pointer_pace
sa_keys Down Down Down Down Right Return
sa_wait_for "the motions menu closed" sa_menu_closed
sa_close

locks="$(sa_dump --locks | tail -n +2)"
pitch="$(echo "$locks" | awk '$1 == 0 && $2 == 0 { print $3 }' | tr '\n' ' ')"
pitch_bytes="$(echo "$locks" | awk '$1 == 0 && $2 == 0 { print $4 }' | sort -u | wc -l)"
volume="$(echo "$locks" | awk '$1 == 0 && $2 == 5 { print $3 }' | tr '\n' ' ')"
others="$(echo "$locks" | awk '!($1 == 0 && ($2 == 0 || $2 == 5))' | wc -l)"

[ "$pitch" = "2 3 4 5 6 7 " ] || sa_fail "the stroke's Pitch locks: '$pitch' (all locks: $locks)"
[ "$pitch_bytes" = 1 ] || sa_fail "the stroke drew one height, its locks differ: $locks"
echo "ok: the stroke locks six steps"
[ "$volume" = "2 3 6 7 10 11 14 15 " ] || sa_fail "the motion's Volume locks: '$volume' (all locks: $locks)"
echo "ok: the motion gates the shown bar in eighths"
[ "$others" = 0 ] || sa_fail "locks nobody asked for: $locks"
