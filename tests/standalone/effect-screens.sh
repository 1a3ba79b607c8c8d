#!/usr/bin/env bash
# The effects and EQ screens in the built Standalone app, driven by real mouse and key events:
# the instrument screen's sound, FX and MOD pages, the EQ editor and the FX preset editor each
# open and close (a picture of each goes to the snapshots folder); Reverb picked in the first
# slot of send bus 1 and a raised Bell 2 on the snare's EQ are both in the saved state.
#
#   effect-screens.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor (1074 x 563).
instrument_x=764 instrument_y=34       # top bar: the instrument screen toggle
fx_page_x=1004 fx_page_y=92            # instrument screen: FX page button
mod_page_x=928 mod_page_y=92           # instrument screen: MOD page button
eq_x=681 eq_y=274                      # sound page: EQ button
send1_slot1_x=618 send1_slot1_y=164    # FX page: effect button of slot 1 of send bus 1
eq_next_x=191 eq_next_y=99             # EQ editor: next track
eq_done_x=1000 eq_done_y=99            # EQ editor: DONE
bell2_x=595 bell2_y=280                # EQ editor: handle 3 (Bell 2 at 1 kHz, 0 dB)
fx_tab_x=392 fx_tab_y=100              # step editor: FX tab
step_tab_x=257 step_tab_y=100          # step editor: STEP tab

shot() {
    sa_wait_still
    sa_snapshot "standalone-effects-$1"
}

sa_start
shot main

# Instrument screen: sound page, FX page with Reverb picked on send bus 1, MOD page.
sa_click "$instrument_x" "$instrument_y"
shot instrument-sound
sa_click "$fx_page_x" "$fx_page_y"
shot instrument-fx
sa_open_menu "$send1_slot1_x" "$send1_slot1_y" 1
shot send-effect-menu
# The menu lists Room, Plate, Reverb first: three steps down, then Return.
sa_keys Down Down Down Return
sa_wait_for "the send effect menu closed" sa_menu_closed
shot instrument-fx-reverb
sa_click "$mod_page_x" "$mod_page_y"
shot instrument-mod
sa_click "$mod_page_x" "$mod_page_y"
shot instrument-sound-again

# EQ editor: opens for KICK; two steps to SNARE; Bell 2 dragged up by 60 pixels; DONE.
sa_click "$eq_x" "$eq_y"
shot eq-editor
sa_click "$eq_next_x" "$eq_next_y"
sa_click "$eq_next_x" "$eq_next_y"
sa_drag "$bell2_x" "$bell2_y" "$bell2_x" $((bell2_y - 20)) "$bell2_x" $((bell2_y - 40)) "$bell2_x" $((bell2_y - 60))
shot eq-editor-snare
sa_click "$eq_done_x" "$eq_done_y"
shot eq-editor-closed

# Back to the pads; the step editor's FX tab shows the FX preset editor over them.
sa_click "$instrument_x" "$instrument_y"
sa_click "$fx_tab_x" "$fx_tab_y"
shot fx-preset-editor
sa_click "$step_tab_x" "$step_tab_y"
shot fx-preset-editor-closed
sa_close

state="$(sa_dump --params | grep -E '^param (SendEffect1|BellGain2|EqxGain1_2) ')"
echo "$state"
effect="$(echo "$state" | awk '$2 == "SendEffect1" { print $3 }')"
gain="$(echo "$state" | awk '$2 == "BellGain2" { print $3 }')"
other="$(echo "$state" | awk '$2 == "EqxGain1_2" { print $3 }')"
[ "$effect" = "1" ] || sa_fail "send bus 1 slot 1 holds effect $effect, not Reverb (1)"
awk -v g="$gain" 'BEGIN { exit !(g >= 3.5 && g <= 6) }' || sa_fail "the snare's Bell 2 gain is $gain dB, not about +4.7"
[ "$other" = "0" ] || sa_fail "the snare's Bell 1 moved too: $other"
echo "ok: Reverb on send bus 1 and the snare's raised band are in the saved state"
