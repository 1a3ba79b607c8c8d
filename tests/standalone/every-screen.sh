#!/usr/bin/env bash
# Every screen and overlay of the editor in the built Standalone app opens and closes with real
# mouse events: the settings panel, the preset and genre browsers, the master volume card, the
# randomiser, the export overlay, the FX preset editor, the instrument screen with its three
# pages, the kit browser and the EQ editor. Each open screen is kept as a picture in the
# snapshots folder ("standalone-screen-*.png") and must change its area of the editor clearly;
# after each close the editor must look as it did before it opened (the pointer parked on an
# empty spot, so no hover or tooltip differs).
#
#   every-screen.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor (1074 x 563).
settings_x=1020 settings_y=34          # top bar: settings button
preset_x=301 preset_y=34               # top bar: preset selector
meter_x=914 meter_y=34                 # top bar: volume meter
instrument_x=764 instrument_y=34       # top bar: instrument screen toggle
style_x=95 style_y=499                 # bottom row: style selector
export_x=531 export_y=101              # step editor: export button
randomiser_x=531 randomiser_y=142      # step editor: randomiser button
fx_tab_x=392 fx_tab_y=100              # step editor: FX tab
step_tab_x=257 step_tab_y=100          # step editor: STEP tab
fx_row3_x=85 fx_row3_y=263             # FX tab: the third row's effect name
kits_x=852 kits_y=92                   # instrument screen: "Drum Kits"
mod_page_x=928 mod_page_y=92           # instrument screen: MOD page button
fx_page_x=1004 fx_page_y=92            # instrument screen: FX page button
eq_x=681 eq_y=274                      # sound page: EQ button
kit_done_x=805 kit_done_y=482          # kit browser card (640 x 458 at 217, 52): "Done"
eq_done_x=1000 eq_done_y=99            # EQ editor: DONE
rest_x=540 rest_y=440                  # an empty spot between the step editor and the bottom row

# Areas the screens cover: the pad bank (also the instrument screen's and the FX preset
# editor's place) and the whole editor.
pads_area="588 78 452 344"
editor_area="0 0 1074 563"
fx_name_area="600 122 110 28"          # FX preset editor: the effect name

last_changed=""
sa_on_fail() {
    [ -z "$last_changed" ] || echo "last count: $last_changed pixels changed"
    [ -z "${SA_SNAPSHOTS:-}" ] || echo "pictures: $SA_SNAPSHOTS/standalone-screen-*.png"
}

# Parks the pointer on an empty spot, so that no hover light or tooltip differs.
rest() {
    sa_move_to "$rest_x" "$rest_y"
}

# True when the screen, kept as NAME, differs from the editor at the start by at least MIN
# pixels in the area (x y w h).
differs_by() {
    local name="$1" min="$2"
    shift 2
    sa_keep_screen "$name"
    last_changed="$(sa_changed_pixels standalone-screen-main "$name" "$@")" && [ "$last_changed" -ge "$min" ]
}

# True when the screen, kept as NAME, looks like the editor at the start but for a few pixels of
# anti-aliasing.
like_the_start() {
    sa_keep_screen "$1"
    # shellcheck disable=SC2086
    last_changed="$(sa_changed_pixels standalone-screen-main "$1" $editor_area)" && [ "$last_changed" -le 40 ]
}

# NAME: the screen now shows; it must differ from the editor before it by at least MIN pixels
# in the area (x y w h). On a loaded machine the app may paint late: the screen is looked at
# again until it does, within the driver's time-out.
shown() {
    local name="$1" min="$2"
    shift 2
    rest
    sa_wait_for "$name shown, $min or more pixels changed in ($*)" differs_by "standalone-screen-$name" "$min" "$@"
    echo "ok: $name shows ($last_changed pixels changed)"
}

# NAME was closed: the whole editor looks as it did at the start, but for a few pixels of
# anti-aliasing. As with shown, a late paint (a button's hover light still on) is looked at again.
closed() {
    local name="$1"
    rest
    sa_wait_for "the editor as at the start after $name closed" like_the_start "standalone-screen-$name-closed"
    echo "ok: $name closed ($last_changed pixels differ from the start)"
}

sa_start
rest
# The editor at the start, once a hover light the pointer left has faded.
sa_wait_still
sa_keep_screen standalone-screen-main

# The top bar's overlays; each closes with a click outside its card.
sa_click "$settings_x" "$settings_y"
# shellcheck disable=SC2086
shown settings 20000 $editor_area
sa_click 30 540
closed settings

sa_click "$preset_x" "$preset_y"
shown preset-browser 5000 183 55 276 228
sa_click 800 300
closed preset-browser

sa_click "$meter_x" "$meter_y"
shown master-volume 1000 854 50 120 104
sa_click 800 300
closed master-volume

sa_click "$style_x" "$style_y"
shown genre-browser 1000 24 382 142 102
sa_click 800 300
closed genre-browser

# The step editor's overlays.
sa_click "$randomiser_x" "$randomiser_y"
shown randomiser 5000 440 124 236 165
sa_click 200 300
closed randomiser

sa_click "$export_x" "$export_y"
# shellcheck disable=SC2086
shown export 20000 $editor_area
sa_click 540 555
closed export

# The FX tab shows the FX preset editor where the pads were; the STEP tab takes it away.
sa_click "$fx_tab_x" "$fx_tab_y"
# shellcheck disable=SC2086
shown fx-preset-editor 10000 $pads_area
# A click on the third FX row's effect name ("Bitrot") shows that row's effect in the editor,
# whose effect name ("Repeat" for the first row) changes.
sa_click "$fx_row3_x" "$fx_row3_y"
rest
follows_row3() {
    sa_keep_screen standalone-screen-fx-preset-editor-row3
    # shellcheck disable=SC2086
    last_changed="$(sa_changed_pixels standalone-screen-fx-preset-editor standalone-screen-fx-preset-editor-row3 $fx_name_area)" \
        && [ "$last_changed" -ge 30 ]
}
sa_wait_for "the FX preset editor showing the third row's effect" follows_row3
echo "ok: the FX preset editor shows the third row's effect ($last_changed pixels changed)"
sa_click "$step_tab_x" "$step_tab_y"
closed fx-preset-editor

# The instrument screen and its pages, then back to the pads.
sa_click "$instrument_x" "$instrument_y"
# shellcheck disable=SC2086
shown instrument-sound 10000 $pads_area
sa_click "$fx_page_x" "$fx_page_y"
# shellcheck disable=SC2086
shown instrument-fx 10000 $pads_area
sa_click "$mod_page_x" "$mod_page_y"
# shellcheck disable=SC2086
shown instrument-mod 10000 $pads_area
sa_click "$mod_page_x" "$mod_page_y"
sa_click "$instrument_x" "$instrument_y"
closed instrument

# The kit browser and the EQ editor open from the instrument screen's sound page.
sa_click "$instrument_x" "$instrument_y"
sa_click "$kits_x" "$kits_y"
shown kit-browser 20000 217 52 640 458
sa_click "$kit_done_x" "$kit_done_y"
sa_click "$instrument_x" "$instrument_y"
closed kit-browser

sa_click "$instrument_x" "$instrument_y"
sa_click "$eq_x" "$eq_y"
# shellcheck disable=SC2086
shown eq-editor 20000 $editor_area
sa_click "$eq_done_x" "$eq_done_y"
sa_click "$instrument_x" "$instrument_y"
closed eq-editor

sa_close
echo "ok: every screen opened and closed"
