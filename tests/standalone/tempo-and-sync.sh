#!/usr/bin/env bash
# The Standalone app's own transport across restarts, driven with real mouse events: it starts
# with SYNC off (there is no host to follow), a tempo dragged in the tempo box comes back after a
# restart, and loading a factory preset changes neither SYNC nor the tempo.
#
#   tempo-and-sync.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor: the tempo box (shown while SYNC is off) and the next-preset
# arrow of the top bar.
tempo_x=476 tempo_y=34
next_x=434 next_y=34

transport() { sa_dump --transport | tail -n +2 | tr '\n' ' '; }

# 1. First start: SYNC is off, so the tempo box shows; a drag upwards speeds it up.
sa_start
sa_drag "$tempo_x" "$tempo_y" "$tempo_x" $((tempo_y - 10)) "$tempo_x" $((tempo_y - 25)) "$tempo_x" $((tempo_y - 40))
sa_close
first="$(transport)"
tempo="$(echo "$first" | awk '{ print $2 }')"
case "$first" in
    *"sync 0"*) ;;
    *) echo "FAIL: the app started with SYNC on: $first" >&2; exit 1 ;;
esac
awk -v t="$tempo" 'BEGIN { exit !(t > 120.5 && t <= 300) }' || { echo "FAIL: the dragged tempo is $tempo" >&2; exit 1; }
echo "ok: SYNC starts off and the tempo box set $tempo BPM"

# 2. A restart keeps that tempo; a factory preset loaded then changes neither it nor SYNC.
sa_start
sa_click "$next_x" "$next_y"
sa_close
second="$(transport)"
[ "$second" = "$first" ] || { echo "FAIL: after a restart and a preset load the transport is \"$second\", was \"$first\"" >&2; exit 1; }
echo "ok: the tempo came back after the restart, and the preset kept SYNC off and the tempo"
