#!/usr/bin/env bash
# The tempo box in the built Standalone app, driven by real mouse and key events. With SYNC off,
# a double click opens a field that takes a typed tempo (Return); one wheel notch moves the tempo
# by one BPM and, with Shift held, by a tenth; Escape leaves the tempo as it was. What the box
# shows after a gesture is compared with what it shows after typing the tempo the gesture should
# have reached: the two screens of the box must be the same.
#
#   tempo-gestures.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions: the tempo box (461, 13, 30 x 42) in the top bar.
tempo_x=476 tempo_y=34
box=(461 13 30 42)

# Waits until the box on screen differs from the kept screen $2 ("differs") or matches it
# ("matches") and has stopped changing (the typing field closes a moment after its key), then
# keeps that screen as $3. With a fourth argument "open" the typing field is still open: its caret
# blinks, so the box is not asked to keep still. The wait is bounded by SA_TIMEOUT seconds of
# wall time, however slowly a loaded machine takes the screens.
wait_box() {
    local want="$1" reference="standalone-tempo-$2" name="standalone-tempo-$3" open="${4:-}" changed still
    local deadline=$((SECONDS + SA_TIMEOUT))
    sa_keep_screen "$name"
    while true; do
        cp "$SA_HOME/kept-$name.xwd" "$SA_HOME/kept-previous.xwd"
        sleep 0.2
        sa_keep_screen "$name"
        changed="$(sa_changed_pixels "$reference" "$name" "${box[@]}")"
        still=0
        [ -n "$open" ] || still="$(sa_changed_pixels previous "$name" "${box[@]}")"
        if [ "$still" -eq 0 ] && { { [ "$want" = differs ] && [ "$changed" -gt 0 ]; } || { [ "$want" = matches ] && [ "$changed" -eq 0 ]; }; }; then
            return 0
        fi
        [ "$SECONDS" -lt "$deadline" ] || sa_fail "the tempo box never $want screen $2 (last: $changed pixels differ, $still changing)"
    done
}

# The pointer away from the box, so its hover look does not differ between two screens.
away() {
    # shellcheck disable=SC2046
    xdotool mousemove --sync $(sa_at 300 300)
}

# A double click on the box, the text typed into the field it opens, and Return.
type_tempo() {
    # shellcheck disable=SC2046
    xdotool mousemove --sync $(sa_at "$tempo_x" "$tempo_y") click --repeat 2 --delay 90 1
    xdotool type --delay 60 "$1"
    xdotool key Return
    away
}

# Wheel notches over the box: up or down, a count, and "shift" to hold Shift meanwhile.
wheel() {
    local button=4
    [ "$1" = down ] && button=5
    # shellcheck disable=SC2046
    xdotool mousemove --sync $(sa_at "$tempo_x" "$tempo_y")
    [ "${3:-}" = shift ] && xdotool keydown shift
    xdotool click --repeat "$2" --delay 80 "$button"
    [ "${3:-}" = shift ] && xdotool keyup shift
    away
}

sa_start
# The app starts with SYNC off, so the tempo box shows.
deadline=$((SECONDS + SA_TIMEOUT))
until [ "$(sa_marked_pixels "${box[@]}")" -gt 20 ]; do
    sleep 0.2
    [ "$SECONDS" -lt "$deadline" ] || sa_fail "the tempo box did not show with SYNC off"
done
sa_keep_screen standalone-tempo-at-120

# 1. Typing: 97.5 and Return.
type_tempo 97.5
wait_box differs at-120 typed-97.5

# 2. One wheel notch up: 98.5, as typing 98.5 shows it (typing 100 between, so the match is
#    not the screen left over from the wheel).
wheel up 1
wait_box differs typed-97.5 wheel-98.5
type_tempo 100
wait_box differs wheel-98.5 typed-100
type_tempo 98.5
wait_box matches wheel-98.5 typed-98.5
echo "ok: one wheel notch moved the tempo by one BPM"

# 3. Five notches down with Shift: 98.0, shown as "98".
wheel down 5 shift
wait_box differs typed-98.5 shift-wheel-98
type_tempo 100
wait_box differs shift-wheel-98 typed-100-again
type_tempo 98
wait_box matches shift-wheel-98 typed-98
echo "ok: with Shift each notch moved the tempo by a tenth"

# 4. A double click neither resets the tempo nor keeps what Escape cancels.
# shellcheck disable=SC2046
xdotool mousemove --sync $(sa_at "$tempo_x" "$tempo_y") click --repeat 2 --delay 90 1
xdotool type --delay 60 150
wait_box differs typed-98 typing-150 open
xdotool key Escape
away
wait_box matches typed-98 after-escape
echo "ok: Escape left the tempo at 98 and the double click did not reset it"
sa_close
