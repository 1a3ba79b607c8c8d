#!/usr/bin/env bash
# The bar overview in the built Standalone app, driven by real mouse events: a drag across the
# thumbnails sets the selected pad's loop, a click on a strip handle changes nothing, a drag of
# the end handle moves the end; the saved state holds the range, and the undo button takes the
# writes back one at a time (the handle click left no step of its own).
#
#   overview-loop-gestures.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design positions in the editor: the undo button, the centre of a bar's thumbnail in the bar
# overview (the step editor sits at 20, 78 and its overview at 22, 276 in it) and the strip's
# bar edges (the strip starts 8 px into the overview and 2 px down).
undo_x=640 undo_y=34
thumb_x=(8 65 123 180 238 295 353 410)
edges=(0 57 115 172 230 287 345 402 453)
overview_x=$((20 + 22)) overview_y=$((78 + 276))
bar_at() { echo "$((overview_x + thumb_x[$1] + 25)) $((overview_y + 18 + 19))"; }
strip_y=$((overview_y + 2 + 5))
edge_x() { echo $((overview_x + 8 + edges[$1])); }

check_loop() {
    local name="$1" want="$2" got
    got="$(sa_dump_loop)"
    if [ "$got" != "$want" ]; then
        echo "FAIL: $name: want '$want', got '$got'" >&2
        exit 1
    fi
    echo "ok: $name"
}

gestures() {
    # Bars 2..5 across the thumbnails.
    # shellcheck disable=SC2046
    sa_drag $(bar_at 2) $(bar_at 3) $(bar_at 4) $(bar_at 5)
    # A click on the end handle (on the edge after bar 5), then its drag to the end of bar 6.
    sa_click $(( $(edge_x 6) - 2 )) "$strip_y"
    sa_drag $(( $(edge_x 6) - 2 )) "$strip_y" $(( $(edge_x 6) + 20 )) "$strip_y" "$(edge_x 7)" "$strip_y"
}

# 1. The gestures set the loop of the pad that plays.
sa_start
gestures
sa_close
check_loop "loop dragged across bars 2..5, end handle moved to bar 6" "loop 2 6"

# 2. Undo takes back the end handle's drag, then the thumbnail drag's start: the handle click
#    between them left nothing to undo.
rm -f "$(sa_settings_file)"
sa_start
gestures
sa_click "$undo_x" "$undo_y"
sa_click "$undo_x" "$undo_y"
sa_close
check_loop "two undos" "loop 0 5"
