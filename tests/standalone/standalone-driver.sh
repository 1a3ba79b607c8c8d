#!/usr/bin/env bash
# A small driver for the built Standalone app under a virtual X display: start it with a private
# home, wait for its window, click and drag at design positions of the editor (1074 x 563), close
# it through its own close button (so it saves its state), and read the saved state back.
#
# Source it from a scenario script that runs on a virtual display (tests/with-xvfb.sh), with:
#   SA_APP   the Standalone executable
#   SA_DUMP  the state reader (brindlex_state_dump)
# and, from the test's environment (tests/CMakeLists.txt: brindlex_standalone_environment), what
# the optional helpers use: SA_PCM_MODULE (sa_audio_on), SA_SAMPLEGEN (sa_factory_samples),
# SA_PROBE and SA_SNAPSHOTS (sa_marked_pixels, sa_snapshot).
# Every wait for the app is a bounded poll on what is looked for (sa_wait_for: SA_TIMEOUT seconds,
# 300 by default, well below the test's own time-out); the only pauses are the gestures' own pace.
# Each gesture is made once, when the app can take it, and its effect is waited for however long
# it takes: on a busy machine a gesture made again because its effect came late would be a second
# one (a menu opened and shut, an item chosen twice).

set -euo pipefail

# Minutes: a scenario that gets a small share of a machine busy with other terminals' programs
# can wait long for the app to answer a gesture; only what never comes meets it.
SA_TIMEOUT="${SA_TIMEOUT:-300}"
SA_HOME="$(mktemp -d "${TMPDIR:-/tmp}/brindlex-standalone-XXXXXX")"
SA_PID=""
SA_WINDOW=""
SA_X0=0
SA_Y0=0

sa_fail() {
    echo "standalone driver: $*" >&2
    # (Without a window manager the app logs a harmless BadAtom error for every property it asks for.)
    local words
    words="$(grep -v -e '^[[:space:]]*$' -e 'BadAtom' "$SA_HOME/app.log" 2>/dev/null | tail -n 5)" || true
    [ -z "$words" ] || printf "the app's last words:\n%s\n" "$words" >&2
    # A scenario may say more about a failure (where its pictures are, say).
    if declare -F sa_on_fail >/dev/null; then
        sa_on_fail >&2 || true
    fi
    exit 1
}

# Runs COMMAND with its arguments until it succeeds, at most SA_TIMEOUT seconds; then the
# scenario fails, naming WHAT (what never came). Every wait for something the app does is one of
# these: a loaded machine makes the app late, never a fixed pause long enough.
sa_wait_for() {
    local what="$1"
    shift
    local deadline=$((SECONDS + SA_TIMEOUT))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || sa_fail "$what: not there within ${SA_TIMEOUT}s"
        sleep 0.1
    done
}

# Runs COMMAND with its arguments until it succeeds, at most SECONDS seconds, and says whether it
# did (without failing the scenario): for a scenario that says itself what never came.
sa_within() {
    local seconds="$1"
    shift
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ "$SECONDS" -lt "$deadline" ] || return 1
        sleep 0.1
    done
}

sa_cleanup() {
    if [ -n "$SA_PID" ] && kill -0 "$SA_PID" 2>/dev/null; then
        kill "$SA_PID" 2>/dev/null || true
        wait "$SA_PID" 2>/dev/null || true
    fi
    rm -rf "$SA_HOME"
}
trap sa_cleanup EXIT

# The file in which the Standalone keeps its settings and the plug-in's state.
sa_settings_file() {
    echo "$SA_HOME/.config/Brindlex.settings"
}

# The private home and data folders every program of the driver runs with, and a PATH whose
# `which` reports zenity and kdialog as absent (tests/hide-dialog-programs): JUCE asks it whether
# to open one of those in place of its own file chooser, and the scenarios drive JUCE's.
mkdir -p "$SA_HOME/.config" "$SA_HOME/data" "$SA_HOME/shared" "$SA_HOME/tmp"
SA_DIALOGLESS_PATH="$(cd "$(dirname "${BASH_SOURCE[0]}")/../hide-dialog-programs" && pwd):${PATH:-/bin:/usr/bin}"
SA_ENV=(HOME="$SA_HOME" XDG_CONFIG_HOME="$SA_HOME/.config" XDG_DATA_HOME="$SA_HOME/data"
        XDG_CACHE_HOME="$SA_HOME/cache" BRINDLEX_DATA_DIR="$SA_HOME/shared" TMPDIR="$SA_HOME/tmp"
        PATH="$SA_DIALOGLESS_PATH")

# Gives the app an audio output, so its sequencer runs: an ALSA device (SA_PCM_MODULE, built with
# the tests) that discards the audio at a sound card's pace, as the private home's default device.
# Call it before sa_start. Without it the app finds no audio device and nothing plays.
sa_audio_on() {
    [ -n "${SA_PCM_MODULE:-}" ] && [ -f "$SA_PCM_MODULE" ] || sa_fail "SA_PCM_MODULE does not name the built output module"
    printf 'pcm_type.clocked { lib "%s" }\npcm.!default { type clocked }\n' \
        "$SA_PCM_MODULE" >"$SA_HOME/.asoundrc"
}

# Installs the factory samples (SA_SAMPLEGEN, the built generator) into the private shared folder.
sa_factory_samples() {
    [ -n "${SA_SAMPLEGEN:-}" ] && [ -x "$SA_SAMPLEGEN" ] || sa_fail "SA_SAMPLEGEN does not name the built sample generator"
    "$SA_SAMPLEGEN" "$SA_HOME/shared/Samples" >"$SA_HOME/samplegen.log" 2>&1 || sa_fail "the sample generator failed"
}

# True once the app's window shows; it is then SA_WINDOW. A search walks the window tree, and a
# window the app closes meanwhile ends that search with an X error: the next poll searches again.
sa_find_window() {
    SA_WINDOW="$(xdotool search --onlyvisible --pid "$SA_PID" --name 'Brindlex' 2>/dev/null | head -n 1)" || true
    [ -n "$SA_WINDOW" ]
}

# Starts the app with the private home and waits until its window shows. The pointer waits in
# the screen's far corner, off the window, so that nothing of the app lights under it before a
# gesture moves it there (sa_pointer_onto_lit waits for that light).
sa_start() {
    local screen
    screen="$(xdotool getdisplaygeometry)" || sa_fail "no screen size from the display"
    # shellcheck disable=SC2086
    set -- $screen
    sa_pointer_to $(($1 - 1)) $(($2 - 1))
    env "${SA_ENV[@]}" "$SA_APP" >"$SA_HOME/app.log" 2>&1 &
    SA_PID=$!
    sa_wait_for "the app's window" sa_find_window
    # The app starts at the editor's default size (the private home holds no other): the editor
    # fills the bottom of the window at scale 1, inside equal side and bottom borders.
    local geometry width height border
    geometry="$(xdotool getwindowgeometry --shell "$SA_WINDOW")"
    width="$(echo "$geometry" | sed -n 's/^WIDTH=//p')"
    height="$(echo "$geometry" | sed -n 's/^HEIGHT=//p')"
    border=$(( (width - 1074) / 2 ))
    SA_X0=$(( $(echo "$geometry" | sed -n 's/^X=//p') + border ))
    SA_Y0=$(( $(echo "$geometry" | sed -n 's/^Y=//p') + height - border - 563 ))
    # The window is mapped before the editor is painted into it.
    sa_wait_for "the editor painted" sa_drawn 20000 0 0 1074 563
}

# Screen position of a design point of the editor.
sa_at() {
    echo "$((SA_X0 + $1)) $((SA_Y0 + $2))"
}

# Moves the pointer to a screen position and waits until it is there. xdotool's --sync waits for
# the pointer to move, so a move to where it already is (a second click on the same button, a
# drag from where the last click was) would wait for nothing until xdotool gives up, seconds later.
sa_pointer_to() {
    local at
    at="$(xdotool getmouselocation | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\) .*/\1 \2/p')"
    [ "$at" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
}

# The same for a design point of the editor.
sa_move_to() {
    # shellcheck disable=SC2046
    sa_pointer_to $(sa_at "$1" "$2")
}

# The design position of the centre of a step (track 0..11, column 0..15 of the
# shown bar) in the step editor's rows (the step editor sits at 20, 78 in the editor).
sa_step_at() {
    awk -v t="$1" -v c="$2" 'BEGIN {
        gw = (456 - 131 - 18) / 4; sw = (gw - 6) / 4
        x = 20 + 28 + int(131 + int(c / 4) * (gw + 6) + (c % 4) * (sw + 2)) + 8
        y = 78 + int(44 + (11 - t) * 226 / 12) + 8
        printf "%d %d", x, y }'
}

# One click of a mouse button as a person makes it: pressed, held a tenth of a second, released.
# A loaded app now and then loses a press and release sent microseconds apart (xdotool's own
# click): about one right click in six under a CPU load of twice the cores, against one in forty
# held like this. One xdotool run, so a loaded machine cannot stretch the hold.
sa_press() {
    xdotool mousedown "$1" sleep 0.1 mouseup "$1"
}

# A double click of the left button, its two clicks held as in sa_press and well inside the
# double-click time.
sa_double_press() {
    xdotool mousedown 1 sleep 0.1 mouseup 1 sleep 0.08 mousedown 1 sleep 0.1 mouseup 1
}

# A click at a design point. Then a pause longer than a double click, so that the next click is
# a click of its own and the app takes each gesture as a person's: the gestures' pace, not a wait
# for what they do (wait for that with sa_wait_for before looking at it).
sa_click() {
    sa_move_to "$1" "$2"
    sa_press 1
    sleep 0.45
}

# Presses Generate (the editor's bottom row) and waits until the generated beat shows in the step
# editor's rows (a new project's rows are empty).
sa_generate() {
    sa_dump_screen before-generate
    sa_click 537 496
    sa_wait_for "the generated beat in the step editor" sa_changed_from before-generate 300 179 122 330 226
}

# A drag in its three parts, for a scenario that does something while the button is held:
# sa_hold presses at a design point, sa_move_held moves the held pointer through design points in
# small steps at a hand's pace, and sa_let_go releases it, then pauses past a double click.
sa_hold() {
    sa_move_to "$1" "$2"
    xdotool mousedown 1
}

sa_move_held() {
    while [ "$#" -ge 2 ]; do
        sleep 0.08
        sa_move_to "$1" "$2"
        shift 2
    done
}

sa_let_go() {
    sleep 0.08
    xdotool mouseup 1
    sleep 0.45
}

# Presses at the first design point, moves through the others in small steps and releases on the last.
sa_drag() {
    sa_hold "$1" "$2"
    shift 2
    sa_move_held "$@"
    sa_let_go
}

# How much is drawn in a design rectangle (x y w h) of the editor on screen now: the number of
# pixels clearly off the rectangle's background colour (SA_PROBE, built with the tests). With a
# fifth argument NAME, the screen is also kept as NAME.png in SA_SNAPSHOTS when that is set.
# Assign its output (n="$(sa_marked_pixels ...)") so a failing probe stops the scenario.
sa_marked_pixels() {
    [ -n "${SA_PROBE:-}" ] && [ -x "$SA_PROBE" ] || sa_fail "SA_PROBE does not name the built screen probe"
    local dump="$SA_HOME/screen.xwd" png=()
    xwd -root -silent >"$dump" || sa_fail "xwd could not dump the screen"
    if [ -n "${5:-}" ] && [ -n "${SA_SNAPSHOTS:-}" ]; then
        mkdir -p "$SA_SNAPSHOTS"
        png=("$SA_SNAPSHOTS/$5.png")
    fi
    local marked
    # shellcheck disable=SC2046
    marked="$("$SA_PROBE" "$dump" $(sa_at "$1" "$2") "$3" "$4" "${png[@]}" 2>>"$SA_HOME/probe.log" | sed -n 's/^marked //p')" \
        || sa_fail "the screen probe failed: $(tail -n 3 "$SA_HOME/probe.log")"
    [ -n "$marked" ] || sa_fail "the screen probe gave no count"
    echo "$marked"
}

# True when at least MIN pixels are drawn in a design rectangle (x y w h) now (see sa_marked_pixels).
sa_drawn() {
    local min="$1" marked
    shift
    marked="$(sa_marked_pixels "$@")" && [ "$marked" -ge "$min" ]
}

# Dumps the screen now as NAME for sa_changed_pixels, without a picture for people.
sa_dump_screen() {
    xwd -root -silent >"$SA_HOME/kept-$1.xwd" || sa_fail "xwd could not dump the screen"
}

# True when the screen now differs from the one dumped as NAME (sa_dump_screen, sa_keep_screen)
# by at least MIN pixels in a design rectangle (x y w h).
sa_changed_from() {
    local name="$1" min="$2" changed
    shift 2
    sa_dump_screen "$name-now"
    changed="$(sa_changed_pixels "$name" "$name-now" "$@")" && [ "$changed" -ge "$min" ]
}

# True when the screen looks as it did at the last call (in a design rectangle x y w h, when
# given): the app has finished drawing. The first call only dumps the screen.
sa_still() {
    local changed
    [ -f "$SA_HOME/kept-still.xwd" ] && mv "$SA_HOME/kept-still.xwd" "$SA_HOME/kept-still-before.xwd"
    sa_dump_screen still
    [ -f "$SA_HOME/kept-still-before.xwd" ] || return 1
    cmp -s "$SA_HOME/kept-still-before.xwd" "$SA_HOME/kept-still.xwd" && return 0
    [ "$#" -eq 4 ] && changed="$(sa_changed_pixels still-before still "$@")" && [ "$changed" -eq 0 ]
}

# Waits until the screen (or a design rectangle x y w h of the editor) stops changing: the app
# has drawn what a gesture asked for, a hover light has faded.
sa_wait_still() {
    rm -f "$SA_HOME/kept-still.xwd" "$SA_HOME/kept-still-before.xwd"
    sa_wait_for "a still screen${1:+ in ($*)}" sa_still "$@"
}

# True while the app shows a pop-up menu: a window of its own that JUCE names "menu" (a
# tooltip's window is another, named "tooltip").
sa_menu_open() {
    xdotool search --all --onlyvisible --pid "$SA_PID" --name '^menu$' >/dev/null 2>&1
}

sa_menu_closed() {
    ! sa_menu_open
}

# An open menu follows the pointer by polling it 20 times a second, not by its events: once the
# pointer has left it, a few of those polls pass before the keys come, so that none of them
# finds an item highlighted. The menu's own pace, not a wait for something to show.
sa_menu_pointer_pace() {
    sleep 0.3
}

# Keeps the screen as NAME.png in SA_SNAPSHOTS (when set), for a person to look at.
sa_snapshot() {
    sa_marked_pixels 0 0 1 1 "$1" >/dev/null
}

# Keeps the screen now under NAME, for sa_changed_pixels, and as NAME.png in SA_SNAPSHOTS (when
# set), for a person to look at.
sa_keep_screen() {
    sa_snapshot "$1"
    cp "$SA_HOME/screen.xwd" "$SA_HOME/kept-$1.xwd"
}

# How many pixels of a design rectangle (x y w h) of the editor differ clearly between two
# screens kept with sa_keep_screen (names A and B). Assign its output, as with sa_marked_pixels.
# With SA_PROBE_COMPARE=--lit, faint differences count too (a hover light).
sa_changed_pixels() {
    [ -n "${SA_PROBE:-}" ] && [ -x "$SA_PROBE" ] || sa_fail "SA_PROBE does not name the built screen probe"
    local changed
    # shellcheck disable=SC2046
    changed="$("$SA_PROBE" "${SA_PROBE_COMPARE:---changed}" "$SA_HOME/kept-$1.xwd" "$SA_HOME/kept-$2.xwd" $(sa_at "$3" "$4") "$5" "$6" \
        2>>"$SA_HOME/probe.log" | sed -n 's/^changed //p')" || sa_fail "the screen probe failed: $(tail -n 3 "$SA_HOME/probe.log")"
    [ -n "$changed" ] || sa_fail "the screen probe gave no count"
    echo "$changed"
}

# True when the screen now differs from the one dumped as NAME by at least MIN pixels in a design
# rectangle (x y w h), counting faint differences: something there lit up.
sa_lit_from() {
    SA_PROBE_COMPARE=--lit sa_changed_from "$@"
}

# A right click at a design point: it opens a context menu at the pointer (wait for it with
# sa_menu_open, or use sa_open_menu).
sa_right_click() {
    sa_move_to "$1" "$2"
    sa_press 3
}

# Moves the pointer onto a screen position and waits until the app has seen it arrive: what is
# under it lights up (a menu's item, a window's button), against the screen kept as NAME before
# the move, by at least MIN pixels in a design rectangle (x y w h) around it. Pressed once after
# that, the press meets what the app shows under the pointer, and nothing needs pressing again.
sa_pointer_onto_lit() {
    local x="$1" y="$2" name="$3"
    shift 3
    sa_pointer_to "$x" "$y"
    sa_wait_for "the app lighting what is under the pointer at ($x, $y)" sa_lit_from "$name" "$@"
}

# Clicks once at a design point and waits until the app shows its pop-up menu: with the right
# button, or with the button given third (1 for a button that opens a menu). A menu already open
# would take the click (and close): it must be gone first.
sa_open_menu() {
    sa_wait_for "no menu open before the click at ($1, $2)" sa_menu_closed
    sa_move_to "$1" "$2"
    sa_press "${3:-3}"
    sa_wait_for "a menu at ($1, $2)" sa_menu_open
    sa_menu_pointer_pace
}

# Clicks an item of the open menu at a design point once the menu has lit it under the pointer
# (the pointer comes from outside the item), then waits until the menu closes: the item has acted.
# A menu acts on the item it lit, so a click before that would choose nothing.
sa_choose_item() {
    sa_dump_screen before-item
    # shellcheck disable=SC2046
    sa_pointer_onto_lit $(sa_at "$1" "$2") before-item 40 $(($1 - 20)) $(($2 - 3)) 40 6
    sa_press 1
    sa_wait_for "the menu closed after its item at ($1, $2)" sa_menu_closed
}

# Key presses (xdotool key names) into the focused window, one at a time, as a person types
# them: an open menu takes them, as it takes the keyboard while it shows. Wait for what they do
# (a menu closed, a file written) before looking at it.
sa_keys() {
    local key
    for key in "$@"; do
        xdotool key "$key"
        sleep 0.12
    done
}

sa_app_gone() {
    ! kill -0 "$SA_PID" 2>/dev/null
}

# Closes the app with its window's close button and waits for it to save and exit: pressed once
# the button lights under the pointer (the app has seen the pointer arrive).
sa_close() {
    local geometry width x y
    sa_wait_for "no menu open before the close button" sa_menu_closed
    geometry="$(xdotool getwindowgeometry --shell "$SA_WINDOW")"
    width="$(echo "$geometry" | sed -n 's/^WIDTH=//p')"
    x=$(( $(echo "$geometry" | sed -n 's/^X=//p') + width - 16 ))
    y=$(( $(echo "$geometry" | sed -n 's/^Y=//p') + 14 ))
    sa_dump_screen before-close
    sa_pointer_onto_lit "$x" "$y" before-close 20 $((x - SA_X0 - 6)) $((y - SA_Y0 - 6)) 12 12
    sa_press 1
    sa_wait_for "the app's exit after its close button" sa_app_gone
    wait "$SA_PID" || true
    SA_PID=""
    [ -s "$(sa_settings_file)" ] || sa_fail "no settings file was saved"
}

# The notes of the pad that plays in the saved state: "pad P", then "track step velocity" lines.
sa_dump_state() {
    env "${SA_ENV[@]}" "$SA_DUMP" "${1:-$(sa_settings_file)}" 2>>"$SA_HOME/dump.log" || sa_fail "the saved state could not be read"
}

# Another view of the saved state (brindlex_state_dump's options: --pads, --params, --samples,
# --render T FILE), read with the private home; its first line is "pad P".
sa_dump() {
    env "${SA_ENV[@]}" "$SA_DUMP" "$(sa_settings_file)" "$@" 2>>"$SA_HOME/dump.log" || sa_fail "the saved state could not be read ($*)"
}

# The loop range of the pad that plays in the saved state: "loop S E" (first and last bar).
sa_dump_loop() {
    env "${SA_ENV[@]}" "$SA_DUMP" "${1:-$(sa_settings_file)}" --loop 2>>"$SA_HOME/dump.log" | grep '^loop ' \
        || sa_fail "the saved state could not be read"
}
