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

# Presses at the first point of POINTS_BEFORE ("x y x y ..."), moves through the rest of it in
# small steps, presses G and waits until the generated beat shows in BEAT_AREA (compared with the
# screen BEFORE), moves through POINTS_AFTER and releases on its last point.
drag_with_generate() {
    local before="$1" beat_area="$2" points_before="$3" points_after="$4"
    local -a xy
    read -r -a xy <<<"$points_before"
    sa_move_to "${xy[0]}" "${xy[1]}"
    xdotool mousedown 1
    local i
    for ((i = 2; i + 1 < ${#xy[@]}; i += 2)); do
        sleep 0.08
        sa_move_to "${xy[i]}" "${xy[i + 1]}"
    done
    # shellcheck disable=SC2086
    generate_mid_drag "$before" $beat_area
    read -r -a xy <<<"$points_after"
    for ((i = 0; i + 1 < ${#xy[@]}; i += 2)); do
        sleep 0.08
        sa_move_to "${xy[i]}" "${xy[i + 1]}"
    done
    sleep 0.08
    xdotool mouseup 1
}

# After a drag: the dragged AREA changed by more than MIN pixels from the screen BEFORE; one
# Ctrl+Z makes it look as before the drag, and BEAT_AREA keeps the beat generated during it.
# Keeps the screens as standalone-drag-NAME-released and -undone.
expect_one_undo_step() {
    local before="$1" name="$2" area="$3" min="$4" beat_area="$5"
    local drawn left beat
    # shellcheck disable=SC2086
    drawn="$(changed_since "$before" $area)"
    [ "$drawn" -gt "$min" ] || fail "the $name drag changed nothing to see ($drawn pixels changed)"
    sa_snapshot "standalone-drag-$name-released"
    sa_keys ctrl+z
    # shellcheck disable=SC2086
    left="$(changed_since "$before" $area)"
    sa_snapshot "standalone-drag-$name-undone"
    [ "$left" -eq 0 ] || fail "one undo left the $name drag's change ($left pixels differ from before the drag)"
    # shellcheck disable=SC2086
    beat="$(changed_since "$before" $beat_area)"
    [ "$beat" -ge 300 ] || fail "one undo after the $name drag took back the generated beat too"
    echo "ok: one undo took back the whole $name drag and kept the beat generated during it"
}

sa_factory_samples

# 1. The FX preset editor's knob.
sa_start
sa_click "$fx_tab_x" "$fx_tab_y"
sa_move_to "$rest_x" "$rest_y"
sa_wait_still
sa_dump_screen fx-before
drag_with_generate fx-before "$overview_area" \
    "$knob_x $knob_y $knob_x $((knob_y - 6)) $knob_x $((knob_y - 12)) $knob_x $((knob_y - 18)) $knob_x $((knob_y - 24))" \
    "$knob_x $((knob_y - 30)) $knob_x $((knob_y - 36)) $knob_x $((knob_y - 42)) $knob_x $((knob_y - 48))"
expect_one_undo_step fx-before knob "$knob_area" 20 "$overview_area"
sa_close

# 2. The sound page's waveform, in a new project.
rm -f "$(sa_settings_file)"
sa_start
sa_click "$instrument_x" "$instrument_y"
sa_move_to "$rest_x" "$rest_y"
sa_wait_still
sa_dump_screen wave-before
drag_with_generate wave-before "$rows_area" \
    "760 $wave_y 780 $wave_y 800 $wave_y 820 $wave_y" \
    "850 $wave_y 880 $wave_y 910 $wave_y"
expect_one_undo_step wave-before region "$wave_area" 100 "$rows_area"
sa_close
[ "$(sa_dump_state | wc -l)" -gt 1 ] || fail "the saved state holds no generated notes"
