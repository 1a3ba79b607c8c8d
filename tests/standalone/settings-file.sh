#!/usr/bin/env bash
# The Standalone app's own settings file (~/.config/Brindlex.settings: the audio device, the
# window's place and the saved state) is read by the program's checked reader. A file that JUCE's
# parser spins on for ever (31 bytes) or overflows its stack on (30,000 nested elements), or whose
# audio setup would go to that parser later, is moved aside as it was: the app opens from its
# defaults and saves a good file when it closes.
#
#   settings-file.sh <Standalone app> <brindlex_state_dump>

SA_APP="$1"
SA_DUMP="$2"
# shellcheck source=standalone-driver.sh
source "$(dirname "${BASH_SOURCE[0]}")/standalone-driver.sh"

aside="$(sa_settings_file).unreadable"

opens_and_sets_aside() {
    local name="$1"
    cp "$SA_HOME/hostile" "$(sa_settings_file)"
    sa_start
    [ -f "$aside" ] || sa_fail "$name: the file was not moved aside"
    cmp -s "$aside" "$SA_HOME/hostile" || sa_fail "$name: the file moved aside is not the file as it was"
    sa_close
    sa_dump_state >/dev/null
    echo "ok: $name"
    rm -f "$(sa_settings_file)" "$aside"
}

printf '<PROPERTIES><?x?>a</PROPERTIES>' >"$SA_HOME/hostile"
opens_and_sets_aside "an instruction then text (31 bytes)"

awk 'BEGIN { printf "<PROPERTIES>"; for (i = 0; i < 30000; i++) printf "<a>" }' >"$SA_HOME/hostile"
opens_and_sets_aside "30,000 nested elements"

printf '<PROPERTIES><VALUE name="audioSetup" val="&lt;A&gt;&lt;?x?&gt;b&lt;/A&gt;"/></PROPERTIES>' >"$SA_HOME/hostile"
opens_and_sets_aside "an audio setup the wrapper would parse"

# A good file is kept as the app's own: it starts again from what it saved.
sa_start
sa_close
cp "$(sa_settings_file)" "$SA_HOME/saved"
sa_start
[ ! -e "$aside" ] || sa_fail "a file the app saved itself was set aside"
sa_close
echo "ok: the app's own file reads back"
