#!/usr/bin/env bash
# The settings panel's "Restart sound engine" in the built Standalone app, reached with real
# clicks: with a beat playing on the own transport the engine is restarted from the panel (it
# compiles its orchestra again), the volume meter moves again, and the saved state still holds
# the beat.
#
#   restart-engine.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor: play/stop, the volume meter, the settings button, the
# panel's restart row (the card at 303, 120, the row 226 down, 14 high) and the first bar's
# thumbnail in the bar overview (its centre, and 15 px to either side).
play_x=568 play_y=35
meter_area="874 24 80 20"
settings_x=1020 settings_y=34
restart_x=537 restart_y=$((120 + 226 + 7))
beat_steps=("0 0" "0 4" "0 8" "0 12" "2 4" "2 12" "4 2" "4 6" "4 10" "4 14")
first_bar_y=$((78 + 276 + 18 + 19))
first_bar_from=$((20 + 22 + 8 + 25 - 15)) first_bar_to=$((20 + 22 + 8 + 25 + 15))

sa_factory_samples
sa_audio_on
sa_start

for s in "${beat_steps[@]}"; do
    # shellcheck disable=SC2046,SC2086
    sa_click $(sa_step_at $s)
done
# The pad loops the bar the beat is in: over all eight bars it would sound for two seconds in
# sixteen, between which a loaded machine's polls of the meter (one in 10 to 30 seconds there)
# fall.
sa_drag "$first_bar_from" "$first_bar_y" "$first_bar_to" "$first_bar_y"
sa_keep_screen standalone-restart-silent
sa_click "$play_x" "$play_y"
# Whether the meter shows sound within SA_TIMEOUT seconds (its screen kept as NAME): a restart
# on a loaded machine takes a while to compile and fill its tables again.
meter_moves() {
    local moved started=$SECONDS
    while [ $((SECONDS - started)) -lt "$SA_TIMEOUT" ]; do
        sa_dump_screen "$1"
        # shellcheck disable=SC2086
        moved="$(sa_changed_pixels standalone-restart-silent "$1" $meter_area)"
        if [ "$moved" -ge 30 ]; then
            sa_snapshot "$1"
            return 0
        fi
        sleep 0.3
    done
    sa_snapshot "$1"
    return 1
}
meter_moves standalone-restart-playing || { echo "FAIL: the meter never moved while the beat played" >&2; exit 1; }
echo "ok: the beat plays"
# The engine logs each compile of its orchestra.
compiles() { grep -c "Csound compiled successfully" "$SA_HOME/app.log" || true; }
before="$(compiles)"
sa_click "$settings_x" "$settings_y"
sa_snapshot standalone-settings-restart
sa_click "$restart_x" "$restart_y"
recompiled() { [ "$(compiles)" -gt "$before" ]; }
sa_wait_for "a new engine compiled after the restart row" recompiled
echo "ok: the restart row started the engine afresh"
# Closes the panel with a click beside its card.
sa_click 150 300
meter_moves standalone-restart-restarted || { echo "FAIL: the meter stayed still after the engine was restarted" >&2; exit 1; }
echo "ok: after the restart the beat plays again"
sa_click "$play_x" "$play_y"
sa_close

[ "$(sa_dump_loop)" = "loop 0 0" ] || { echo "FAIL: the saved pad loops $(sa_dump_loop), not its first bar" >&2; exit 1; }
notes="$(sa_dump | tail -n +2 | wc -l)"
[ "$notes" -eq "${#beat_steps[@]}" ] || { echo "FAIL: the saved pad holds $notes notes, not ${#beat_steps[@]}" >&2; exit 1; }
echo "ok: the restart kept the beat"
