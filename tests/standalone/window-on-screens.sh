#!/usr/bin/env bash
# A window size remembered on a big screen, opened on a smaller one. On a 3400 x 1900 screen the
# window is moved by its title bar to the top left and the editor's corner dragged out to the
# largest size (3222 x 1689), and the app closed. Started on a 1920 x 1080 screen, with the
# window's place remembered and then with none (JUCE centres it), the window, its frame
# included, lies inside the screen at the largest size of the design ratio that fits; made a few
# pixels larger from outside, its own close button closes it and the stored size stays; back on
# the big screen the window opens at the largest size again. Each screen is kept as a picture in
# the snapshots folder ("standalone-window-*.png").
#
#   window-on-screens.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"
# shellcheck source=../xvfb-display.sh
source "$(dirname "${BASH_SOURCE[0]}")/../xvfb-display.sh"
trap 'sa_cleanup; xvfb_stop' EXIT

big_screen="3400 1900"
small_screen="1920 1080"
# The editor's resize corner (16 x 16 in its bottom-right corner) and Generate, in design pixels.
corner_x=1066 corner_y=555
generate_area="480 482 114 30"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Runs the rest on a virtual screen of W x H pixels of its own.
on_screen() {
    xvfb_start "${1}x${2}x24" || fail "no ${1} x ${2} display started"
    DISPLAY="$XVFB_DISPLAY"
    export DISPLAY
}

# The app window's place and size as X reports it: "x y width height". Without a window manager
# the window is its own frame (its title bar and borders are drawn inside it).
window_geometry() {
    xwininfo -id "$SA_WINDOW" | awk '
        /Absolute upper-left X:/ { x = $NF } /Absolute upper-left Y:/ { y = $NF }
        /^ *Width:/ { w = $NF } /^ *Height:/ { h = $NF }
        END { print x, y, w, h }'
}

# True when the window is W x H.
window_is() {
    local x y w h
    read -r x y w h <<<"$(window_geometry)"
    [ "$w" -eq "$1" ] && [ "$h" -eq "$2" ]
}

# True when the window's top-left corner is at X, Y.
window_at() {
    local x y w h
    read -r x y w h <<<"$(window_geometry)"
    [ "$x" -eq "$1" ] && [ "$y" -eq "$2" ]
}

# Presses at one screen point, moves through the others in small steps and releases on the last.
drag_through() {
    sa_pointer_to "$1" "$2"
    xdotool mousedown 1
    shift 2
    while [ "$#" -ge 2 ]; do
        sleep 0.08
        sa_pointer_to "$1" "$2"
        shift 2
    done
    sleep 0.08
    xdotool mouseup 1
}

# Starts the app on the smaller screen and checks that the whole window lies inside it, at the
# largest size of the design ratio that fits, with the editor painted in it; kept as picture NAME.
expect_inside_smaller_screen() {
    local name="$1" x y w h screen_w screen_h editor_w editor_h
    start_app
    read -r x y w h <<<"$(window_geometry)"
    read -r screen_w screen_h <<<"$small_screen"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] \
        || fail "$name: the window lies at ($x, $y) with $w x $h, off the $screen_w x $screen_h screen"
    editor_w=$((w - 2 * side)) editor_h=$((h - title - side))
    # The largest of the ratio: one side of the editor within two pixels of what the screen leaves.
    [ $((screen_w - 2 * side - editor_w)) -le 2 ] || [ $((screen_h - title - side - editor_h)) -le 2 ] \
        || fail "$name: the editor opened at $editor_w x $editor_h, smaller than the screen allows"
    awk -v w="$editor_w" -v h="$editor_h" 'BEGIN { r = w / h - 1074 / 563; exit (r < 0.01 && r > -0.01) ? 0 : 1 }' \
        || fail "$name: the editor opened at $editor_w x $editor_h, off the design ratio"
    editor_origin_for "$editor_w"
    sa_wait_for "$name: Generate painted" generate_painted
    sa_snapshot "standalone-window-$name"
    echo "ok: $name: on $screen_w x $screen_h the window opens at ($x, $y) with $w x $h, inside the screen"
    # Made a few pixels larger from outside, as a window manager or a host fits a window to its
    # own: still the size the screen made it, so the stored size stays.
    xdotool windowsize "$SA_WINDOW" $((w + 6)) $((h + 3))
    sa_wait_for "$name: the window made $((w + 6)) x $((h + 3))" window_is $((w + 6)) $((h + 3))
    # Its own close button, top right, is on the screen and closes it; the stored size stays.
    sa_close
    [ "$(stored_size)" = "3222 1689" ] || fail "$name: the smaller screen replaced the stored size (stored: $(stored_size))"
    echo "ok: $name: made a few pixels larger, the close button closed it and the stored size stayed 3222 x 1689"
}

# The user settings the editor keeps its size in: "width height".
stored_size() {
    local file="$SA_HOME/.config/Vemor/Brindlex/Brindlex.settings"
    [ -f "$file" ] || fail "no user settings file at $file"
    awk -F'"' '/name="editorWidthV2"/ { w = $4 } /name="editorHeightV2"/ { h = $4 } END { print w, h }' "$file"
}

# Starts the app on the current screen and waits until its window shows.
start_app() {
    env "${SA_ENV[@]}" "$SA_APP" >"$SA_HOME/app.log" 2>&1 &
    SA_PID=$!
    sa_wait_for "the app's window" sa_find_window
}

# Sets SA_X0, SA_Y0 to the editor's top-left on the screen and EDITOR_W to WIDTH, the editor's
# width in pixels (the frame as measured at the design size: side borders and a title bar above).
editor_origin_for() {
    local x y w h
    read -r x y w h <<<"$(window_geometry)"
    SA_X0=$((x + side))
    SA_Y0=$((y + title))
    EDITOR_W=$1
}

# A design rectangle scaled to the editor's width: "x y w h" in pixels from the editor's origin.
scaled() {
    awk -v s="$EDITOR_W" -v x="$1" -v y="$2" -v w="$3" -v h="$4" \
        'BEGIN { k = s / 1074; printf "%d %d %d %d", x * k, y * k, w * k, h * k }'
}

generate_painted() {
    # shellcheck disable=SC2046
    sa_drawn 200 $(scaled $generate_area)
}

# 1. The big screen: the window at the design size is dragged by its title bar to the top left,
# then its corner is dragged out to the largest size.
on_screen $big_screen
sa_start
read -r x0 y0 w0 h0 <<<"$(window_geometry)"
side=$(((w0 - 1074) / 2))
title=$((h0 - 563 - side))
[ "$side" -ge 0 ] && [ "$title" -ge 0 ] || fail "the window ($w0 x $h0) is not the design size with a frame"
largest_w=$((3222 + 2 * side)) largest_h=$((1689 + title + side))
grab_x=$((w0 / 2)) grab_y=$((title / 2))
drag_through $((x0 + grab_x)) $((y0 + grab_y)) $((x0 / 2 + grab_x)) $((y0 / 2 + grab_y)) $((20 + grab_x)) $((20 + grab_y))
sa_wait_for "the window moved to (20, 20)" window_at 20 20
editor_origin_for 1074
# shellcheck disable=SC2046
drag_through $(sa_at "$corner_x" "$corner_y") 1200 650 1800 950 2600 1400 3300 1800 3390 1890
sa_wait_for "the window at the largest size ($largest_w x $largest_h)" window_is "$largest_w" "$largest_h"
editor_origin_for 3222
sa_wait_for "Generate painted at the largest size" generate_painted
sa_snapshot standalone-window-largest-on-big-screen
sa_close
[ "$(stored_size)" = "3222 1689" ] || fail "the largest size was not stored (stored: $(stored_size))"
echo "ok: the largest size ($largest_w x $largest_h with its frame) stored on the big screen"

# 2. The smaller screen, with the window's place remembered from the big one, and then with no
# place remembered (the window centres itself).
on_screen $small_screen
expect_inside_smaller_screen smaller-screen-remembered-place
sed -i -e '/name="windowX"/d' -e '/name="windowY"/d' "$(sa_settings_file)"
expect_inside_smaller_screen smaller-screen-centred

# 3. The big screen again: the largest size comes back.
on_screen $big_screen
start_app
sa_wait_for "the window at the largest size again" window_is "$largest_w" "$largest_h"
read -r x y w h <<<"$(window_geometry)"
read -r screen_w screen_h <<<"$big_screen"
[ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le "$screen_w" ] && [ $((y + h)) -le "$screen_h" ] \
    || fail "the window lies at ($x, $y) with $w x $h, off the big screen"
editor_origin_for 3222
sa_wait_for "Generate painted at the largest size again" generate_painted
sa_snapshot standalone-window-back-on-big-screen
sa_close
echo "ok: back on the big screen the window opens at $w x $h"
