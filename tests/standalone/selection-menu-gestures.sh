#!/usr/bin/env bash
# The step editor's selection menu in the built Standalone app, driven by real mouse and key
# events: after Generate, region mode and a marquee over three tracks and eight steps, a right
# click inside the range opens the menu; "Shift right" and then "Fill every beat" from its Steps
# submenu change exactly the range in the saved state, and the undo button takes them back one
# choice at a time.
#
#   selection-menu-gestures.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor: undo and the step editor's region-mode button.
undo_x=640 undo_y=34
region_x=$((20 + 48 + 13)) region_y=$((78 + 9 + 13))

# The marquee: tracks 0..2, columns 4..11 of the first bar.
first_track=0 last_track=2 first_step=4 last_step=11

# Opens the menu on the range and picks the n-th entry (1-based) of its Steps submenu. The keys
# walk the enabled entries: Copy, Clear, Vary, Steps (Paste and Paste to all pads stay disabled
# without a clipboard).
choose_step_entry() {
    # shellcheck disable=SC2046
    sa_open_menu $(sa_step_at 1 6)
    # Out of the menu's way, so the pointer highlights nothing while the keys choose.
    sa_move_to 30 560
    sa_menu_pointer_pace
    local downs=()
    for ((i = 1; i < $1; i++)); do downs+=(Down); done
    sa_keys Down Down Down Down Right "${downs[@]}" Return
    sa_wait_for "the selection menu closed" sa_menu_closed
}

gestures() {
    sa_click "$region_x" "$region_y"
    # shellcheck disable=SC2046
    sa_drag $(sa_step_at "$last_track" "$first_step") $(sa_step_at 1 8) $(sa_step_at "$first_track" "$last_step")
    choose_step_entry 5 # Shift right
    choose_step_entry 3 # Fill every beat
}

# The baseline's notes after the menu choices: "shift" rotates the range's notes of the marked
# tracks one step right (the last step comes back at the first); "fill" then adds a note of
# velocity 100 on every fourth step of the range that holds none.
expected() {
    tail -n +2 "$baseline_dump" | awk -v what="$1" -v t0="$first_track" -v t1="$last_track" \
        -v s0="$first_step" -v s1="$last_step" '
        { t = $1; s = $2
          if (what != "none" && t >= t0 && t <= t1 && s >= s0 && s <= s1) s = (s == s1) ? s0 : s + 1
          print t, s, $3; has[t " " s] = 1 }
        END { if (what == "fill")
                  for (t = t0; t <= t1; t++)
                      for (s = s0; s <= s1; s += 4)
                          if (! ((t " " s) in has)) print t, s, 100 }' \
        | sort -n -k1,1 -k2,2
}

check() {
    local name="$1" want="$2" got
    got="$(sa_dump_state | tail -n +2 | sort -n -k1,1 -k2,2)"
    if [ "$got" != "$want" ]; then
        echo "FAIL: $name" >&2
        diff <(echo "$want") <(echo "$got") >&2 || true
        exit 1
    fi
    echo "ok: $name"
}

# 1. Generate, and keep the saved state as the baseline of the next runs.
sa_start
sa_generate
sa_close
baseline="$SA_HOME/baseline.settings"
baseline_dump="$SA_HOME/baseline.txt"
cp "$(sa_settings_file)" "$baseline"
sa_dump_state >"$baseline_dump"
[ "$(wc -l <"$baseline_dump")" -gt 8 ] || sa_fail "Generate left the pad nearly empty: $(cat "$baseline_dump")"
[ "$(expected shift)" != "$(expected none)" ] || sa_fail "the range holds no note to shift: $(cat "$baseline_dump")"

# 2. Shift right and Fill every beat change exactly the range.
sa_start
gestures
sa_close
check "shift and fill" "$(expected fill)"

# 3. One undo takes back the fill alone; a second one the shift.
cp "$baseline" "$(sa_settings_file)"
sa_start
gestures
sa_click "$undo_x" "$undo_y"
sa_close
check "one undo" "$(expected shift)"

cp "$baseline" "$(sa_settings_file)"
sa_start
gestures
sa_click "$undo_x" "$undo_y"
sa_click "$undo_x" "$undo_y"
sa_close
check "two undos" "$(expected none)"
