#!/usr/bin/env bash
# The kick's pitch card in the built Standalone app, reached with real clicks: a right click on
# the KICK name opens its menu, "Pitch..." (its first item) opens the card beside the name, a
# click on the card's keyboard picks a note and a click beside the card closes it; the saved
# state holds the new pitch.
#
#   track-pitch.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor: the KICK row's name, the first item of its menu (the menu opens
# upwards from the pointer, to the top of the screen) and the pitch card that opens beside the
# name (the name at 68, 329, 50 x 17: the card at 122, 282, 151 x 110, its keyboard 8, 48 in).
name_x=93 name_y=337
pitch_item_x=131 pitch_item_y=12
card_area="122 282 151 110"
key_x=$((122 + 8 + 70)) key_y=$((282 + 48 + 50))

sa_start
sa_keep_screen standalone-pitch-closed

sa_open_menu "$name_x" "$name_y"
sa_choose_item "$pitch_item_x" "$pitch_item_y"
# shellcheck disable=SC2086
sa_wait_for "the pitch card beside the KICK name" sa_changed_from standalone-pitch-closed 2000 $card_area
sa_wait_still $card_area
sa_keep_screen standalone-pitch-open
sa_snapshot standalone-pitch-card
echo "ok: \"Pitch...\" in the KICK name's menu opened its card"
sa_click "$key_x" "$key_y"
sa_click 600 480
# shellcheck disable=SC2086
sa_wait_for "the pitch card gone after a click beside it" sa_changed_from standalone-pitch-open 2000 $card_area
sa_wait_still $card_area
sa_keep_screen standalone-pitch-gone
echo "ok: a click beside the card closed it"
sa_close

pitch="$(sa_dump --pitches | awk '$1 == "pitch" && $2 == 0 { print $3 }')"
[ -n "$pitch" ] && [ "$pitch" != 36 ] || { echo "FAIL: the kick's pitch is still \"$pitch\"" >&2; exit 1; }
echo "ok: the kick's pitch is $pitch"
