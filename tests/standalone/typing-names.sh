#!/usr/bin/env bash
# Typing names in the built Standalone app with real mouse and key events: a name with a "g" and
# a space typed into a pad's name field right after choosing "Name..." in its menu (a mouse click
# on the menu item), and a preset name typed into the save dialog that the top bar's "+" opens.
# The keys go into the fields, never to the shortcuts: G would run Generate on the selected pad
# and Space would start playback (SYNC is off in the app). The saved state holds the pad's name
# and no note at all, the preset file exists, and the play button never turned to stop.
#
#   typing-names.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor: pad 1 (bottom left of the bank) and the line its name field
# opens on, the "Name..." item of its menu (the menu opens under the pad), the top bar's "+" and
# play/stop.
pad_x=641 pad_y=302
pad_name_area="606 278 86 20"
name_item_x=627 name_item_y=459
add_x=205 add_y=34
play_area="550 17 37 37"

sa_start
sa_keep_screen standalone-typing-start

# 1. The pad's name, typed as soon as its field shows after the menu's item is clicked.
sa_open_menu "$pad_x" "$pad_y"
sa_choose_item "$name_item_x" "$name_item_y"
# shellcheck disable=SC2086
sa_wait_for "the pad's name field" sa_changed_from standalone-typing-start 100 $pad_name_area
xdotool type --delay 120 "gig 1"
sa_keys Return

# 2. A preset name, typed as soon as the dialog of the "+" button shows.
sa_dump_screen before-add
sa_click "$add_x" "$add_y"
sa_wait_for "the save dialog" sa_changed_from before-add 20000 0 0 1074 563
xdotool type --delay 120 "big beat"
sa_snapshot standalone-typing-names
sa_keys Return

presets="$SA_HOME/.config/Vemor/Brindlex/Presets"
preset="$presets/big beat.rvlpreset"
sa_within "$SA_TIMEOUT" test -f "$preset" \
    || { echo "FAIL: the typed preset name saved no preset ($(ls "$presets" 2>&1))" >&2; exit 1; }
echo "ok: the preset named in the dialog was saved"
# The dialog covers the play button until the app has drawn the editor where it was: the step
# grid under it looks as before the "+" again.
dialog_gone() {
    local changed
    sa_dump_screen now
    changed="$(sa_changed_pixels before-add now 260 90 290 380)" && [ "$changed" -lt 20 ]
}
sa_wait_for "the editor drawn where the save dialog was" dialog_gone
sa_keep_screen standalone-typing-typed
# shellcheck disable=SC2086
changed="$(sa_changed_pixels standalone-typing-start standalone-typing-typed $play_area)"
[ "$changed" -lt 20 ] || { echo "FAIL: the play button changed ($changed pixels): Space started playback" >&2; exit 1; }
echo "ok: playback never started"
sa_close

# 3. The saved state: the pad is named, and Generate never ran.
names="$(sa_dump --names)"
echo "$names" | grep -qx 'name 0 gig 1' || { echo "FAIL: pad 1 is not named \"gig 1\": $names" >&2; exit 1; }
echo "ok: the pad holds the typed name"
notes="$(sa_dump --pads | tail -n +2)"
[ -z "$notes" ] || { echo "FAIL: the project holds notes, so Generate ran: $(echo "$notes" | head -n 3)" >&2; exit 1; }
echo "ok: no key ran Generate"
