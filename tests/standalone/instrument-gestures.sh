#!/usr/bin/env bash
# The instrument screen in the built Standalone app, driven by real mouse events, with the
# factory samples installed: selecting the snare tile, turning its pitch knob up and stepping to
# the next sample change exactly the snare's pitch and sample choice in the saved state, and the
# snare's offline render (its stem export) from the saved state changes with them.
#
#   instrument-gestures.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor: the instrument screen's toggle in the top bar; in the screen
# (over the pad bank, at 588, 78) the snare's tile (track 2: third tile of the bottom row), the
# middle of the Pitch knob (third knob of page A) and the next-sample arrow.
instrument_x=764 instrument_y=34
snare_x=871 snare_y=215
pitch_x=729 pitch_y=388
next_sample_x=907 next_sample_y=252
wave_area="596 292 436 62"             # the waveform of the sound page, inside its frame
snare=2
snare_steps=(0 4 8 12 14)

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

sa_factory_samples

# 1. The baseline: the selected pad gets a few snare notes.
sa_start
for c in "${snare_steps[@]}"; do
    # shellcheck disable=SC2046
    sa_click $(sa_step_at "$snare" "$c")
done
sa_close
params_before="$(sa_dump --params)"
samples_before="$(sa_dump --samples)"
render_before="$(sa_dump --render "$snare" "$SA_HOME/before.wav" | tail -n 1)"
[ "$(echo "$samples_before" | grep "^sample $snare ")" = "sample $snare 1 SNARE_01_Crack" ] \
    || fail "the snare does not start on its first factory sample: $(echo "$samples_before" | grep "^sample $snare ")"

# 2. The gestures on the instrument screen.
sa_start
sa_click "$instrument_x" "$instrument_y"
sa_click "$snare_x" "$snare_y"
sa_drag "$pitch_x" "$pitch_y" "$pitch_x" $((pitch_y - 10)) "$pitch_x" $((pitch_y - 30)) "$pitch_x" $((pitch_y - 50))
sa_dump_screen before-step
sa_click "$next_sample_x" "$next_sample_y"
# The sample step applies 250 ms after the click (the label shows the choice at once): the
# waveform shows the next sample then.
# shellcheck disable=SC2086
sa_wait_for "the snare's next sample in the waveform" sa_changed_from before-step 200 $wave_area
sa_snapshot standalone-instrument-snare
sa_close

# 3. The saved state: the snare's pitch went up and nothing else moved; the snare's sample is the
#    next factory sample and no other track's changed.
changed="$(diff <(echo "$params_before") <(sa_dump --params) | sed -n 's/^> //p' || true)"
[ "$(echo "$changed" | wc -l)" -eq 1 ] && [ "$(echo "$changed" | cut -d' ' -f2)" = "Pitch$snare" ] \
    || fail "the pitch drag should change the snare's pitch alone; changed: $changed"
awk -v v="$(echo "$changed" | cut -d' ' -f3)" 'BEGIN { exit !(v > 0.05) }' || fail "the snare's pitch did not go up: $changed"
echo "ok: the pitch knob turned the snare's pitch up ($changed)"

want="$(echo "$samples_before" | sed "s/^sample $snare 1 .*/sample $snare 2 SNARE_02_Analog/")"
samples_after="$(sa_dump --samples)"
[ "$samples_after" = "$want" ] || { diff <(echo "$want") <(echo "$samples_after") >&2; fail "the sample step should move the snare alone to its next sample"; }
echo "ok: the snare stepped to its next sample"

# 4. The render changes: the snare's stem before and after, both sounding, not the same audio.
render_after="$(sa_dump --render "$snare" "$SA_HOME/after.wav" | tail -n 1)"
for r in "$render_before" "$render_after"; do
    awk -v line="$r" 'BEGIN { split(line, f, " "); exit !(f[1] == "render" && f[4] > 0 && f[6] > 0.001) }' \
        || fail "the snare's render is silent or missing: $r"
done
! cmp -s "$SA_HOME/before.wav" "$SA_HOME/after.wav" || fail "the snare renders the same before and after the gestures"
echo "ok: the snare's render changed ($render_before -> $render_after)"
