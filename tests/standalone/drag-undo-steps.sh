#!/usr/bin/env bash
# Two drags in the built Standalone app, driven by real mouse and key events, each with a Generate
# (the G key) landing while the button is held: a knob turn in the FX preset editor and a region
# drawn on the sound page's waveform. One undo (Ctrl+Z) after each release takes back the whole
# drag (the knob and the waveform look as before it) and leaves the generated beat.
#
#   drag-undo-steps.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor (1074 x 563).
fx_tab_x=392 fx_tab_y=100              # step editor: FX tab (the FX preset editor shows over the pads)
knob_x=777 knob_y=267                  # FX preset editor: the Pitch knob of Repeat's preset A
knob_area="753 248 50 57"              # that knob with its value text
overview_area="50 370 450 42"          # the step editor's bar overview (the pad's notes, any tab)
instrument_x=764 instrument_y=34       # top bar: the instrument screen toggle
wave_y=320                             # the sound page's waveform, inside its frame
wave_area="596 292 436 62"
rows_area="179 122 330 226"            # the STEP tab's rows
rest_x=330 rest_y=455                  # an empty spot for the pointer while the screen is compared

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Presses G while the drag holds the button and waits until the generated beat shows in AREA.
generate_mid_drag() {
    local before="$1"
    shift
    xdotool key g
    sa_wait_for "the generated beat during the drag" sa_changed_from "$before" 300 "$@"
}

# The screen compared with NAME in a design rectangle: how many pixels differ.
changed_since() {
    local name="$1"
    shift
    sa_move_to "$rest_x" "$rest_y"
    sa_wait_still
    sa_dump_screen "$name-then"
    sa_changed_pixels "$name" "$name-then" "$@"
}

sa_factory_samples

# 1. The FX preset editor's knob.
sa_start
sa_click "$fx_tab_x" "$fx_tab_y"
sa_move_to "$rest_x" "$rest_y"
sa_wait_still
sa_dump_screen fx-before
sa_move_to "$knob_x" "$knob_y"
xdotool mousedown 1
for dy in 6 12 18 24; do
    sleep 0.08
    sa_move_to "$knob_x" $((knob_y - dy))
done
# shellcheck disable=SC2086
generate_mid_drag fx-before $overview_area
for dy in 30 36 42 48; do
    sleep 0.08
    sa_move_to "$knob_x" $((knob_y - dy))
done
sleep 0.08
xdotool mouseup 1
# shellcheck disable=SC2086
turned="$(changed_since fx-before $knob_area)"
[ "$turned" -gt 20 ] || fail "the knob drag did not turn the knob ($turned pixels changed)"
sa_snapshot standalone-drag-knob-released
sa_keys ctrl+z
# shellcheck disable=SC2086
left="$(changed_since fx-before $knob_area)"
sa_snapshot standalone-drag-knob-undone
[ "$left" -eq 0 ] || fail "one undo left the knob turned ($left pixels differ from before the drag)"
# shellcheck disable=SC2086
beat="$(changed_since fx-before $overview_area)"
[ "$beat" -ge 300 ] || fail "one undo after the knob drag took back the generated beat too"
echo "ok: one undo took back the whole knob turn and kept the beat generated during it"
sa_close

# 2. The sound page's waveform, in a new project.
rm -f "$(sa_settings_file)"
sa_start
sa_click "$instrument_x" "$instrument_y"
sa_move_to "$rest_x" "$rest_y"
sa_wait_still
sa_dump_screen wave-before
sa_move_to 760 "$wave_y"
xdotool mousedown 1
for x in 780 800 820; do
    sleep 0.08
    sa_move_to "$x" "$wave_y"
done
# shellcheck disable=SC2086
generate_mid_drag wave-before $rows_area
for x in 850 880 910; do
    sleep 0.08
    sa_move_to "$x" "$wave_y"
done
sleep 0.08
xdotool mouseup 1
# shellcheck disable=SC2086
drawn="$(changed_since wave-before $wave_area)"
[ "$drawn" -gt 100 ] || fail "the waveform drag drew no region ($drawn pixels changed)"
sa_snapshot standalone-drag-region-released
sa_keys ctrl+z
# shellcheck disable=SC2086
left="$(changed_since wave-before $wave_area)"
sa_snapshot standalone-drag-region-undone
[ "$left" -eq 0 ] || fail "one undo left a region on the waveform ($left pixels differ from before the drag)"
# shellcheck disable=SC2086
beat="$(changed_since wave-before $rows_area)"
[ "$beat" -ge 300 ] || fail "one undo after the region drag took back the generated beat too"
echo "ok: one undo took back the whole region drag and kept the beat generated during it"
sa_close
[ "$(sa_dump_state | wc -l)" -gt 1 ] || fail "the saved state holds no generated notes"
