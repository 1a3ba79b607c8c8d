#!/usr/bin/env bash
# The step editor in the built Standalone app, driven by real mouse events: after Generate, four
# step clicks and a drag across a row change exactly those steps of the pad that plays in the
# saved state, and the undo button takes them back one gesture at a time.
#
#   step-editor-gestures.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

# Design position in the editor: the undo button.
undo_x=640 undo_y=34
step_at() { sa_step_at "$@"; }

clicks=("2 1" "4 3" "8 6" "11 14")
drag_track=7
drag_columns=(2 4 6 9)

do_gestures() {
    for c in "${clicks[@]}"; do
        # shellcheck disable=SC2046,SC2086
        sa_click $(step_at $c)
    done
    local path=()
    for c in "${drag_columns[@]}"; do
        # shellcheck disable=SC2207
        path+=($(step_at "$drag_track" "$c"))
    done
    sa_drag "${path[@]}"
}

# The expected notes: the baseline with the first n clicks toggled (new notes at velocity 100)
# and, when asked, the drag's steps switched on.
expected() {
    local n="$1" with_drag="$2" lines
    lines="$(tail -n +2 "$baseline_dump")"
    local i=0
    for c in "${clicks[@]}"; do
        [ "$i" -lt "$n" ] || break
        i=$((i + 1))
        read -r t s <<<"$c"
        if echo "$lines" | grep -q "^$t $s "; then
            lines="$(echo "$lines" | grep -v "^$t $s ")"
        else
            lines="$(printf '%s\n%s 100' "$lines" "$t $s")"
        fi
    done
    if [ "$with_drag" = yes ]; then
        for ((s = drag_columns[0]; s <= drag_columns[${#drag_columns[@]} - 1]; s++)); do
            echo "$lines" | grep -q "^$drag_track $s " || lines="$(printf '%s\n%s 100' "$lines" "$drag_track $s")"
        done
    fi
    echo "$(head -n 1 "$baseline_dump")"
    echo "$lines" | grep -v '^$' | sort -n -k1,1 -k2,2
}

check() {
    local name="$1" want="$2" got
    got="$(sa_dump_state | (read -r pad; echo "$pad"; sort -n -k1,1 -k2,2))"
    if [ "$got" != "$want" ]; then
        echo "FAIL: $name" >&2
        diff <(echo "$want") <(echo "$got") >&2 || true
        exit 1
    fi
    echo "ok: $name"
}

# 1. Generate, and keep the saved state as the baseline of the next runs.
sa_start
sa_generate
sa_close
baseline="$SA_HOME/baseline.settings"
baseline_dump="$SA_HOME/baseline.txt"
cp "$(sa_settings_file)" "$baseline"
sa_dump_state >"$baseline_dump"
[ "$(wc -l <"$baseline_dump")" -gt 8 ] || sa_fail "Generate left the pad nearly empty: $(cat "$baseline_dump")"

# 2. The gestures change exactly their steps.
sa_start
do_gestures
sa_close
check "four clicks and a drag" "$(expected 4 yes)"

# 3. Three undos take back the drag and the last two clicks, one gesture each.
cp "$baseline" "$(sa_settings_file)"
sa_start
do_gestures
for _ in 1 2 3; do
    sa_click "$undo_x" "$undo_y"
done
sa_close
check "three undos" "$(expected 2 no)"
