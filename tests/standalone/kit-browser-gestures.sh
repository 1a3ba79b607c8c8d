#!/usr/bin/env bash
# The kit browser in the built Standalone app, driven by real mouse and key events, with the
# factory samples installed: it opens from the instrument screen, a double click loads the factory
# kit "TightCircuit", "Save as..." with a typed name writes it as a user kit, "Choose..." picks a
# folder of WAV files made here in the folder dialog, and "Generate" builds a kit from it. The
# saved state and the Kits folder hold the results.
#
#   kit-browser-gestures.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions: the instrument toggle of the top bar and the instrument screen's "Drum Kits"
# button; inside the browser card (640 x 458, centred: at 217, 52) the list's third row
# ("FACTORY", "LowMass", "TightCircuit"), "Save as...", "Choose...", "Generate", "Factory" and
# "Done".
instrument_x=764 instrument_y=34
kits_x=852 kits_y=92
card_x=217 card_y=52
tight_x=$((card_x + 16 + 80)) tight_y=$((card_y + 46 + 2 * 22 + 11))
save_as_x=$((card_x + 76 + 28)) save_as_y=$((card_y + 382 + 12))
choose_x=$((card_x + 282 + 39)) choose_y=$((card_y + 360 + 12))
generate_x=$((card_x + 364 + 39)) generate_y=$((card_y + 360 + 12))
factory_x=$((card_x + 278 + 20)) factory_y=$((card_y + 388 + 12))
done_x=$((card_x + 552 + 36)) done_y=$((card_y + 418 + 12))
# The card's list of the tracks' sample names, and the whole card.
names_area="$((card_x + 338)) $((card_y + 64)) 230 260"
card_area="$card_x $card_y 640 458"
folder_name_area="$((card_x + 368)) $((card_y + 338)) 180 20"   # beside "SOUND FOLDER"

kits_folder="$SA_HOME/.config/Vemor/Brindlex/Kits"
crate="$SA_HOME/Crate of drums"

check() {
    local name="$1"
    shift
    if ! "$@"; then
        echo "FAIL: $name" >&2
        sa_dump --kit >&2 || true
        sa_dump --samples >&2 || true
        ls -la "$kits_folder" >&2 || true
        exit 1
    fi
    echo "ok: $name"
}

# Little-endian 16- and 32-bit numbers, for the WAV header.
le16() { printf "$(printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }

# A 0.2 s mono 16-bit WAV file at 44.1 kHz holding noise: a short percussive sound.
make_wav() {
    local bytes=$((8820 * 2))
    {
        printf 'RIFF'; le32 $((36 + bytes)); printf 'WAVEfmt '; le32 16; le16 1; le16 1
        le32 44100; le32 88200; le16 2; le16 16; printf 'data'; le32 "$bytes"
        head -c "$bytes" /dev/urandom
    } >"$1"
}

open_browser() {
    sa_click "$instrument_x" "$instrument_y"
    sa_dump_screen before-browser
    sa_click "$kits_x" "$kits_y"
    # shellcheck disable=SC2086
    sa_wait_for "the kit browser" sa_changed_from before-browser 20000 $card_area
}

sa_factory_samples

# 1. Load "TightCircuit" with a double click and save it as the user kit "Circuit Copy".
sa_start
open_browser
# Double-clicked once the card has drawn its list, then its samples are waited for however long
# the load takes.
# shellcheck disable=SC2086
sa_wait_still $card_area
sa_dump_screen before-load
sa_move_to "$tight_x" "$tight_y"
sa_double_press
# shellcheck disable=SC2086
sa_wait_for "TightCircuit's samples in the card" sa_changed_from before-load 200 $names_area
sa_click "$save_as_x" "$save_as_y"
xdotool type --delay 40 "Circuit Copy"
sa_keys Return
sa_wait_for "the saved kit file" test -f "$kits_folder/Circuit Copy.rvkit"
sa_wait_still
sa_snapshot kit-browser-saved
sa_click "$done_x" "$done_y"
sa_close

kit="$(sa_dump --kit)"
samples="$(sa_dump --samples)"
check "the saved state names the user kit" grep -qx 'kit Circuit Copy|1' <<<"$kit"
check "the kick is TightCircuit's" grep -qx 'sample 0 [1-9][0-9]* KICK_03_Tight' <<<"$samples"
check "the Kits folder holds the new kit" test -f "$kits_folder/Circuit Copy.rvkit"
check "the kit file carries its name" grep -q 'name="Circuit Copy"' "$kits_folder/Circuit Copy.rvkit"
check "the kit file names TightCircuit's kick" grep -q 'sample="KICK_03_Tight"' "$kits_folder/Circuit Copy.rvkit"
check "nothing else was written" test "$(find "$kits_folder" -type f | wc -l)" -eq 1

# 2. A folder of WAV files made here becomes the sound folder through "Choose...": the folder
#    dialog takes its path typed into the file name box (Return opens the folder, "Open" chooses
#    it). With the factory source switched off in the browser, "Generate" scans the
#    folder and every drum it has files for takes one.
mkdir -p "$crate"
for name in "Kick deep" "Kick punchy" "Snare crack" "Snare tight" "Hat closed" "Clap big"; do
    make_wav "$crate/$name.wav"
done

sa_start
open_browser
sa_dump_screen before-folder
sa_click "$choose_x" "$choose_y"
find_dialog() {
    dialog="$(xdotool search --all --onlyvisible --pid "$SA_PID" --name 'Choose a folder of drum sounds' 2>/dev/null | head -n 1)" || true
    [ -n "$dialog" ]
}
sa_wait_for "the folder dialog" find_dialog
# The dialog's own controls, from its bottom-right corner: the file name box runs across its
# middle 64 pixels above the bottom edge, "Open" is 53 pixels left of the right edge and 24 above
# the bottom. Nothing focuses the box without a window manager: a click does.
eval "$(xdotool getwindowgeometry --shell "$dialog" | sed 's/^/dialog_/')"
# shellcheck disable=SC2154
sa_wait_for "the folder dialog painted" sa_drawn 5000 $((dialog_X - SA_X0)) $((dialog_Y - SA_Y0)) "$dialog_WIDTH" "$dialog_HEIGHT"
# shellcheck disable=SC2154
sa_pointer_to $((dialog_X + dialog_WIDTH / 2)) $((dialog_Y + dialog_HEIGHT - 64))
sa_press 1
dialog_focused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$dialog" ]; }
sa_wait_for "the folder dialog's keyboard focus" dialog_focused
xdotool type --delay 30 "$crate"
sa_snapshot kit-browser-folder-dialog
sa_keys Return
sa_snapshot kit-browser-folder-dialog-inside
# shellcheck disable=SC2154
sa_pointer_to $((dialog_X + dialog_WIDTH - 53)) $((dialog_Y + dialog_HEIGHT - 24))
sa_press 1
dialog_closed() {
    ! xdotool search --all --onlyvisible --pid "$SA_PID" --name 'Choose a folder of drum sounds' >/dev/null 2>&1
}
sa_wait_for "the folder dialog closed" dialog_closed
# Until the app has drawn where the dialog was, the card still shows its pixels there.
sa_wait_still
# shellcheck disable=SC2086
sa_wait_for "the chosen folder's name in the card" sa_changed_from before-folder 30 $folder_name_area
sa_snapshot kit-browser-folder-chosen
sa_click "$factory_x" "$factory_y"
sa_dump_screen before-generate
sa_click "$generate_x" "$generate_y"
# The scan of the folder runs first; then the tracks take the folder's sounds.
# shellcheck disable=SC2086
sa_wait_for "the generated kit's samples in the card" sa_changed_from before-generate 200 $names_area
sa_wait_still
sa_snapshot kit-browser-generated
sa_click "$done_x" "$done_y"
sa_close

kit="$(sa_dump --kit)"
samples="$(sa_dump --samples)"
check "the kit keeps its name" grep -qx 'kit Circuit Copy|1' <<<"$kit"
check "the chosen folder is the sound folder, the only source now" grep -qx "folder $crate|1|0" <<<"$kit"
check "the kick comes from the folder" grep -Eqx 'sample 0 0 Kick (deep|punchy)' <<<"$samples"
check "the snare comes from the folder" grep -Eqx 'sample 2 0 Snare (crack|tight)' <<<"$samples"
check "the clap comes from the folder" grep -qx 'sample 3 0 Clap big' <<<"$samples"
check "a drum without files keeps TightCircuit's sample" grep -qx 'sample 6 [1-9][0-9]* L_TOM_04_Tight' <<<"$samples"
check "the user kit file is as it was saved" grep -q 'sample="KICK_03_Tight"' "$kits_folder/Circuit Copy.rvkit"
