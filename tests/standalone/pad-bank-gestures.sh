#!/usr/bin/env bash
# The pad bank in the built Standalone app, driven by real mouse events, with an audio output so
# its sequencer runs: locked, pad 2 keeps its notes when Clear is chosen from its menu, and the
# line under Generate says why until another pad is shown, and again until the next edit (a step
# clicked); it keeps its locks when Clear is chosen from the LOCK tab's menu, and the line says
# why; dragging pad 2 onto pad 9 copies pad 2's notes and locks to pad 9 (saved state); with
# the own transport playing pad 2, a click on pad 9 queues it: its countdown shows on screen
# while pad 2, still heard, carries the play mark; the countdown disappears when the sequencer
# switches to it at the bar, and pad 9 is the pad the saved state plays. Pads are counted from 0
# here (the screen shows them from 1).
#
#   pad-bank-gestures.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor: the pad bank (at 588, 78; pads 107 x 59, 115 across and 65
# down, pad 0 bottom left), the tempo box and play/stop in the top bar.
pad_x() { echo $((588 + ($1 % 4) * 115)); }
pad_y() { echo $((78 + (3 - $1 / 4) * 65)); }
pad_at() { echo "$(($(pad_x "$1") + 53)) $(($(pad_y "$1") + 29))"; }
# A pad's lock, at its bottom right.
lock_at() { echo "$(($(pad_x "$1") + 90)) $(($(pad_y "$1") + 44))"; }
# The message line under Generate.
message_line="387 534 300 20"
undo_x=640 undo_y=34
# The middle of a pad, where its countdown is drawn and nothing else.
countdown_area() { echo "$(($(pad_x "$1") + 38)) $(($(pad_y "$1") + 14)) 30 30"; }
tempo_x=476 tempo_y=34
play_x=568 play_y=35
# The step editor's STEP and LOCK tabs; the lock lanes sit at 48, 122 (456 x 226): the first
# lane (the kick's Pitch) spans y 32..73 of them, its name at their left.
step_tab_x=257 step_tab_y=100
lock_tab_x=347 lock_tab_y=100
lane_y=$((122 + 36))
lane_name_x=$((48 + 12))
lane_step_x() {
    awk -v c="$1" 'BEGIN { gw = (456 - 149) / 4; cw = (gw - 6) / 4
        printf "%d", 48 + int(131 + int(c / 4) * (gw + 6) + (c % 4) * (cw + 2) + cw / 2) }'
}
locked_steps="2 3 4 5 6 7"

source_pad=2 target_pad=9
source_steps=("0 0" "0 8" "2 4" "2 12" "4 2" "4 6" "4 10" "4 14")

# Pixels drawn in a pad's middle now (0 when no countdown shows).
countdown_pixels() {
    # shellcheck disable=SC2046
    sa_marked_pixels $(countdown_area "$1")
}

# The play mark of a pad, left of its lock: it shows on the pad that is heard.
play_mark_area() { echo "$(($(pad_x "$1") + 69)) $(($(pad_y "$1") + 38)) 10 12"; }

# Clicks a pad while the transport plays (pad $2 heard) and dumps the screen at once, a few times
# over the next second; then says whether any dump shows the pad's countdown (and keeps that
# screen as a snapshot). The same screen must show the play mark on the pad still heard.
queue_and_watch() {
    local pad="$1" heard="$2" i ax ay aw ah mx my mw mh marked mark
    read -r ax ay aw ah <<<"$(countdown_area "$pad")"
    read -r mx my mw mh <<<"$(play_mark_area "$heard")"
    # shellcheck disable=SC2046
    sa_move_to $(pad_at "$pad")
    sa_press 1
    for i in 1 2 3 4 5 6 7 8; do
        xwd -root -silent >"$SA_HOME/queued-$i.xwd"
    done
    for i in 1 2 3 4 5 6 7 8; do
        # shellcheck disable=SC2046
        marked="$("$SA_PROBE" "$SA_HOME/queued-$i.xwd" $(sa_at "$ax" "$ay") "$aw" "$ah" "$SA_HOME/queued.png" \
                  2>>"$SA_HOME/probe.log" | sed -n 's/^marked //p')" || sa_fail "the screen probe failed"
        if [ "$marked" -ge 40 ]; then
            # shellcheck disable=SC2046
            mark="$("$SA_PROBE" "$SA_HOME/queued-$i.xwd" $(sa_at "$mx" "$my") "$mw" "$mh" \
                    2>>"$SA_HOME/probe.log" | sed -n 's/^marked //p')" || sa_fail "the screen probe failed"
            [ "$mark" -ge 20 ] || sa_fail "while pad $pad counts down, pad $heard (still heard) shows no play mark"
            if [ -n "${SA_SNAPSHOTS:-}" ]; then
                mkdir -p "$SA_SNAPSHOTS" && cp "$SA_HOME/queued.png" "$SA_SNAPSHOTS/standalone-pad-queued.png"
            fi
            return 0
        fi
    done
    return 1
}

# Whether the message line shows text now, or none.
line_shows() {
    # shellcheck disable=SC2086
    sa_drawn 20 $message_line
}
line_empty() {
    local marked
    # shellcheck disable=SC2086
    marked="$(sa_marked_pixels $message_line)" && [ "$marked" -eq 0 ]
}

# Chooses the n-th enabled entry of a pad's menu with the keys: Copy, then Clear while nothing
# was copied (Paste stays disabled until then).
choose_from_pad_menu() {
    local downs=() i
    for ((i = 0; i < $2; i++)); do downs+=(Down); done
    # shellcheck disable=SC2046
    sa_open_menu $(pad_at "$1")
    # Out of the menu's way, so the pointer highlights nothing while the keys choose.
    sa_move_to 30 560
    sa_menu_pointer_pace
    sa_keys "${downs[@]}" Return
    sa_wait_for "the pad menu closed" sa_menu_closed
}
clear_from_pad_menu() { choose_from_pad_menu "$1" 2; }
copy_from_pad_menu() { choose_from_pad_menu "$1" 1; }

# Waits until a pad's countdown is gone: the sequencer switched to it.
countdown_gone() {
    local marked
    marked="$(countdown_pixels "$1")" && [ "$marked" -eq 0 ]
}
wait_for_switch() {
    sa_wait_for "the switch to pad $1 (its countdown gone)" countdown_gone "$1"
}

sa_audio_on
sa_start

# 1. Pad 2 gets a few notes, and Pitch locks on six steps of the kick (a stroke in the LOCK tab).
# shellcheck disable=SC2046
sa_click $(pad_at "$source_pad")
for s in "${source_steps[@]}"; do
    # shellcheck disable=SC2046,SC2086
    sa_click $(sa_step_at $s)
done
sa_click "$lock_tab_x" "$lock_tab_y"
path=()
for c in $locked_steps; do path+=("$(lane_step_x "$c")" "$lane_y"); done
sa_drag "${path[@]}"
sa_click "$step_tab_x" "$step_tab_y"

# 2. Pad 2 is locked: Clear from its menu leaves its notes (checked in the saved state at the
#    end) and the line under Generate says why, until another pad is shown; refused again, the
#    reason stays through a copy of the pad (no edit) until the next edit, a step clicked on the
#    pad (and taken back with undo).
sa_wait_for "an empty message line" line_empty
# shellcheck disable=SC2046
sa_click $(lock_at "$source_pad")
clear_from_pad_menu "$source_pad"
sa_wait_for "the reason for the refused Clear under Generate" line_shows
sa_snapshot standalone-pad-clear-refused
# shellcheck disable=SC2046
sa_click $(pad_at 0)
sa_wait_for "the message line emptied by showing another pad" line_empty
echo "ok: Clear leaves locked pad $source_pad and says why, until another pad shows"
# shellcheck disable=SC2046
sa_click $(pad_at "$source_pad")
clear_from_pad_menu "$source_pad"
sa_wait_for "the reason for the refused Clear under Generate" line_shows
copy_from_pad_menu "$source_pad"
line_shows || sa_fail "the reason for the refused Clear went at a copy of the pad, which edits nothing"
# shellcheck disable=SC2046
sa_click $(sa_step_at 6 0)
sa_wait_for "the message line emptied by the next edit" line_empty
sa_click "$undo_x" "$undo_y"
echo "ok: refused again, the reason stays through a copy and goes at the next edit"
# Clear from the LOCK tab's menu (a right click on the first lane's name; Copy, then Clear while
# no locks were copied) leaves the locks (checked in the saved state) and says why.
sa_wait_for "an empty message line" line_empty
sa_click "$lock_tab_x" "$lock_tab_y"
sa_open_menu "$lane_name_x" "$lane_y"
sa_move_to 30 560
sa_menu_pointer_pace
sa_keys Down Down Return
sa_wait_for "the lock menu closed" sa_menu_closed
sa_wait_for "the reason for the refused Clear of the locks under Generate" line_shows
sa_snapshot standalone-pad-lock-clear-refused
sa_click "$step_tab_x" "$step_tab_y"
echo "ok: the LOCK tab's Clear leaves locked pad $source_pad's locks and says why"

# 3. Pad 2 (locked: copying it is no change of it) is dragged onto pad 9.
read -r from_x from_y <<<"$(pad_at "$source_pad")"
read -r to_x to_y <<<"$(pad_at "$target_pad")"
sa_drag "$from_x" "$from_y" $((from_x + 4)) $((from_y - 20)) $(((from_x + to_x) / 2)) $(((from_y + to_y) / 2)) \
    $((to_x + 6)) $((to_y + 4)) "$to_x" "$to_y"

# 4. Pad 2 plays on the own transport at the slowest tempo (a bar lasts 6 s: the countdown has
#    time to show), then pad 9 is clicked. A click that lands in the last moments of a bar
#    switches before the screen is read; the pads are then swapped back and pad 9 queued again.
# shellcheck disable=SC2046
sa_click $(pad_at "$source_pad")
# The app starts with sync off, so the tempo box and play/stop are there.
sa_drag "$tempo_x" "$tempo_y" "$tempo_x" $((tempo_y + 40)) "$tempo_x" $((tempo_y + 90)) "$tempo_x" $((tempo_y + 120))
sa_click "$play_x" "$play_y"
marked="$(countdown_pixels "$target_pad")"
[ "$marked" -eq 0 ] || sa_fail "pad $target_pad shows marks in its middle before it was queued"
seen=no
for _ in 1 2 3; do
    if queue_and_watch "$target_pad" "$source_pad"; then
        seen=yes
        break
    fi
    queue_and_watch "$source_pad" "$target_pad" || true
    wait_for_switch "$source_pad"
done
[ "$seen" = yes ] || { echo "FAIL: no countdown showed on pad $target_pad after it was clicked while playing" >&2; exit 1; }
echo "ok: the countdown shows on queued pad $target_pad, the play mark on pad $source_pad still heard"
wait_for_switch "$target_pad"
echo "ok: the countdown went when the sequencer switched to pad $target_pad"
sa_close

# 5. The saved state: pad 9 plays and holds pad 2's notes, which locked pad 2 kept.
pads="$(sa_dump --pads)"
[ "$(echo "$pads" | head -n 1)" = "pad $target_pad" ] || { echo "FAIL: the saved state plays $(echo "$pads" | head -n 1), not pad $target_pad" >&2; exit 1; }
notes_of() { echo "$pads" | awk -v p="$1" 'NR > 1 && $1 == p { print $2, $3, $4 }' | sort -n -k1,1 -k2,2; }
want="$(for s in "${source_steps[@]}"; do echo "$s 100"; done | sort -n -k1,1 -k2,2)"
if [ "$(notes_of "$source_pad")" != "$want" ] || [ "$(notes_of "$target_pad")" != "$want" ]; then
    echo "FAIL: pad $target_pad does not hold a copy of pad $source_pad's clicked notes" >&2
    diff <(echo "$want") <(notes_of "$source_pad") >&2 || true
    diff <(echo "$want") <(notes_of "$target_pad") >&2 || true
    exit 1
fi
echo "ok: pad $source_pad dragged onto pad $target_pad copied its notes"
# Pad 9, the pad the saved state shows, holds the locks locked pad 2 kept through its Clear.
locks="$(sa_dump --locks | tail -n +2)"
pitch="$(echo "$locks" | awk '$1 == 0 && $2 == 0 { print $3 }' | tr '\n' ' ')"
[ "$pitch" = "$locked_steps " ] || sa_fail "pad $target_pad's Pitch locks: '$pitch', not those of steps $locked_steps (all locks: $locks)"
echo "ok: pad $target_pad holds the locks locked pad $source_pad kept"
