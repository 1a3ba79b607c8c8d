/*
 * Holds the help texts of the user interface in one table and looks them up by a dotted id. A
 * caller passes a whole id to tooltipText, or a prefix and a key to tooltipTextFor, which joins
 * them and goes through tooltipText as well. Both therefore share one search, one decoding of the
 * text and one treatment of key names. The table is constant and the functions keep no state
 * between calls, so no call has to come before another. An id without an entry yields an empty
 * string, not an error.
 */
#include "ui/theme/TooltipCatalogue.h"

// The texts are written once for a keyboard with a Cmd key; tooltipText shows it as Ctrl.
// The file is UTF-8: a few texts hold the typographic apostrophe and the en dash.

namespace grovik
{
const TooltipEntry tooltipCatalogue[] = {
    // Top bar
    { "top.presetAdd", "Save the current project as a new preset. The preset keeps beats, locks, FX lanes, kit and mix." },
    { "top.preset", "Show the current preset. Click to browse, load or delete presets." },
    { "top.presetPrev", "Load the previous preset in the list." },
    { "top.presetNext", "Load the next preset in the list." },
    { "top.sync", u8"Follow the host tempo and transport. Off: use Brindlex\u2019s own playback controls." },
    { "top.play", "Start or stop playback when SYNC is off. Key: Space." },
    { "top.play.sync", u8"Play is off while SYNC follows the host\u2019s transport. Turn SYNC off to start and stop playback here." },
    { "top.tempo", "Tempo of Brindlex's own playback, 40 to 300 BPM. Drag up or down, or turn the mouse wheel, to change it by 1 BPM; hold Shift for steps of 0.1. Double-click to type a value. Used only when SYNC is off." },
    { "top.undo", "Undo the last change. Key: Cmd+Z." },
    { "top.redo", "Redo the last undone change. Key: Shift+Cmd+Z." },
    { "top.instrument", "Show the instrument screen: sound, samples, sends and LFOs of each track. Click again to return to the pads." },
    { "top.midiMode", "MIDI mode: incoming notes select and trigger pads, and tracks routed to MIDI play out to the host." },
    { "top.meter", "Output level, left above right. Click to open the master volume." },
    { "top.volume", "Master volume of Brindlex's output. Double-click to reset." },
    { "top.settings", "Settings: tooltips, theme, manual, support and the exports folder." },

    // Generator bar
    { "gen.style", "Choose the genre that Generate draws its beats from." },
    { "gen.layer.notes", "Generate notes: new hits on the target tracks." },
    { "gen.layer.locks", "Generate locks: new parameter locks on the notes of the target tracks." },
    { "gen.layer.fx", "Generate FX: new FX-lane events for the pad." },
    { "gen.layer.held", "Everything in this layer is held, so Generate leaves it unchanged." },
    { "gen.generate", "Generate the enabled layers on the selected rows of the current pad, or on all rows if none are selected. Held tracks stay unchanged. Key: G." },
    { "gen.component", "Choose which layer the Density and Tension settings below apply to: notes, locks or FX." },
    { "gen.density.notes", "How many hits Generate writes: Low for sparse beats, High for busy ones." },
    { "gen.density.locks", "How many notes Generate gives parameter locks: Low for a few, High for most." },
    { "gen.density.fx", "How often Generate places FX events: Low for a few, High for many." },
    { "gen.tension.notes", "How much the beat builds up: Low stays steady, High adds fills, rolls and crashes." },
    { "gen.tension.locks", "How far locked values move: Low for subtle changes, High for bold sweeps and throws." },
    { "gen.tension.fx", "How intense the FX events are: Low for gentle presets, High for the strongest ones." },

    // Mutate card
    { "mutate.title", "Mutation changes the pad a little each time its loop repeats, so a beat keeps evolving." },
    { "mutate.cycles", "Set how many times the pad repeats before each mutation. OFF disables mutation." },
    { "mutate.notes", "How strongly mutation changes the notes: OFF, or S, M, L and XL from subtle to strong." },
    { "mutate.locks", "How strongly mutation changes the parameter locks: OFF, or S, M, L and XL from subtle to strong." },
    { "mutate.fx", "How strongly mutation changes the FX lanes: OFF, or S, M, L and XL from subtle to strong." },

    // Settings panel
    { "settings.tooltips", "Show or hide these tooltips." },
    { "settings.theme", "Choose a light or dark theme. The choice applies to every project on this computer." },
    { "settings.manual", "Open the user manual in your web browser." },
    { "settings.support", "Open the support page in your web browser." },
    { "settings.about", "About Brindlex." },
    { "settings.exports", "Open the folder containing exported files. Brindlex does not delete files from this folder." },
    { "settings.restart", "Restart the sound engine if playback stays silent or sounds stuck. The project, kit and mix stay as they are." },

    // Preset browser
    { "presets.category", "Show the factory presets or your own." },
    { "presets.row", "Click to load this preset. Unsaved changes to the current project are replaced." },
    { "presets.delete", "Delete this user preset. You are asked before the file is moved to the trash." },

    // Export overlay
    { "export.audio", "Drag the pad's loop into your host as a WAV mix. Click to render it first." },
    { "export.midi", "Drag the pad's loop into your host as a MIDI file, one note per track." },
    { "export.stem", "Drag the pad's loop into your host as one WAV file per track, without sends." },
    { "export.stemSends", "Drag the pad's loop into your host as one WAV file per track, each with its share of the send effects." },

    // Beat editor
    { "editor.select", "Selection mode: drag across steps and tracks to select them. Right-click the selection for actions. Click again to leave it." },
    { "editor.tab.step", "Edit notes. Click to add or remove a hit; drag right to fill steps or left to erase them. Hold Cmd to edit the same steps in every bar." },
    { "editor.tab.param", "Edit velocity, timing and ratchets of each hit. Click a lane name to select it." },
    { "editor.tab.lock", "Edit parameter locks: per-step values of a track's sound. Drag to draw values; right-drag to clear them." },
    { "editor.tab.fx", "Edit the pad's four FX rows. Click a step to place the selected preset; right-click to clear it." },
    { "editor.fxMute", "Mute all FX rows of this pad without losing them." },
    { "editor.motions", "Apply a saved motion to the selected steps, or save the shown locks as a new motion." },
    { "editor.track", "The track whose locks are shown. Click to choose another track." },
    { "editor.trackPrev", "Show the locks of the previous track." },
    { "editor.trackNext", "Show the locks of the next track." },
    { "editor.export", "Export the pad as audio or MIDI and drag it into your host." },
    { "editor.mutate", "Open the mutate card: how often and how strongly the pad changes by itself." },
    { "editor.follow", "Follow the playhead: the editor shows the bar that is playing." },
    { "editor.unmuteAll", "Unmute all tracks of this pad." },

    // Track rows
    { "row.preview", "Play this track's sound once." },
    { "row.name", "Click to select a track; Cmd-click to add one, or Shift-click to select a range. Right-click for Pitch... (the track's MIDI note) and for selection actions." },
    { "row.hold", "Hold this track: Generate and mutation leave it unchanged." },
    { "row.hold.on", "This track is held: Generate and mutation leave it unchanged. Click to release it." },
    { "row.mute", "Mute this track." },
    { "row.solo", "Solo this track: only soloed tracks play." },

    // Pitch card (from a track name's menu)
    { "pitch.reset", "Reset this track's MIDI note to its default. To close the card, click outside it." },

    // Bottom overview
    { "overview.bar", "Click to view this bar. Drag across bars to loop them. With SYNC off, double-click to play this bar next. In selection mode, drag across bars to select a range. Right-click the range for selection actions." },
    { "overview.range", "The looped bars of this pad. Drag its ends to change the loop." },

    // Parameter lanes
    { "param.velocity", "Set how hard each hit plays. Drag to draw values; right-drag to reset to 100. Click the name to select the lane." },
    { "param.timing", "Shift each hit early or late within its step. Drag to draw values; right-drag to reset to on-grid. Click the name to select the lane." },
    { "param.ratchet", "Repeat a hit 2, 3 or 4 times within its step. Drag to draw values; right-drag to remove ratchets. Click the name to select the lane." },

    // Lock lanes
    { "lock.name", "The parameter this lane locks. Click to select the lane; right-click for lane actions." },
    { "lock.pick", "Choose which parameter this lane locks." },
    { "lock.hold", "Hold this lane: Generate and mutation leave its locks unchanged." },
    { "lock.hold.on", "This lane is held: Generate and mutation leave its locks unchanged. Click to release it." },
    { "lock.zoom", "Expand this lane to show its value scale. Key: Esc to zoom out." },

    // FX rows
    { "fx.dot", "The colour of this row's selected preset, A to D." },
    { "fx.name", "The effect of this FX row. Click to select the row; right-click for row actions." },
    { "fx.hold", "Hold this FX row: Generate and mutation leave it unchanged." },
    { "fx.hold.on", "This FX row is held: Generate and mutation leave it unchanged. Click to release it." },
    { "fx.pick", "Choose the effect of this FX row." },

    // FX preset editor
    { "fxed.padPrev", "Edit the FX presets of the previous pad." },
    { "fxed.padNext", "Edit the FX presets of the next pad." },
    { "fxed.effect", "The effect of the selected FX row." },
    { "fxed.preset", "Choose which of the row's four presets, A to D, you edit." },
    { "fxed.reset", "Reset this preset to the effect's default values." },
    { "fxed.on", "Switch this FX row on or off." },
    { "fxed.choice", "Choose a setting of this effect." },
    { "fxed.feel", "Choose how the effect follows the beat." },
    { "fxed.knob", "Set this value of the preset. Double-click to reset." },
    { "fxed.level", "How much of the effect you hear. Double-click to reset." },

    // Pads
    { "pad.body", "Click to select; while playing, the pad switches at the next bar. Right-click for actions, or drag onto another pad to copy the whole pad." },
    { "pad.note", "The MIDI note that triggers this pad in MIDI mode. Click to change it." },
    { "pad.lock", "Lock this pad: Generate, Vary, Paste, Clear and a pad dropped onto it leave its beat unchanged, and the randomiser leaves it out. You can still edit its steps." },
    { "pad.lock.on", "This pad is locked: Generate, Vary, Paste, Clear and a pad dropped onto it leave its beat unchanged, and the randomiser leaves it out. Click to unlock it." },

    // Master strip
    { "master.swing", "Swing of every track that has swing on. Drag up or down to change it." },
    { "master.swingEdit", "Choose which tracks swing." },
    { "master.low", "Master EQ low band, in dB. Double-click to reset." },
    { "master.mid", "Master EQ mid band, in dB. Double-click to reset." },
    { "master.high", "Master EQ high band, in dB. Double-click to reset." },
    { "master.punch", "Punch: how hard the master compressor squeezes the mix. Double-click to reset." },

    // Swing panel
    { "swing.track", "Switch swing on or off for this track." },
    { "swing.all", "Switch swing on for every track." },
    { "swing.none", "Switch swing off for every track." },
    { "swing.done", "Close the swing panel. Key: Esc." },

    // Pad-note panel
    { "padnote.down", "Show the octave below." },
    { "padnote.up", "Show the octave above." },
    { "padnote.learn", "Learn: play a note on your MIDI controller to assign it to the selected pad." },
    { "padnote.key", "Click a key to assign its note to the selected pad. Dots mark notes that other pads use." },
    { "padnote.reset", "Reset every pad to its default note, 36 to 51." },
    { "padnote.done", "Close the pad-note panel. Key: Esc." },

    // Instrument screen
    { "inst.allAudio", "Route every track to Brindlex's audio output." },
    { "inst.allMidi", "Route every track to MIDI output, to play other instruments in your host." },
    { "inst.kits", "Open the drum kits: load, save or generate a kit." },
    { "inst.lfo", "Show the eight LFOs that move track parameters." },
    { "inst.sends", "Show the three send buses and their effects." },
    { "inst.cell", "Click to edit this track's sound." },
    { "inst.sample", "The sample this track plays. Click to choose another one." },
    { "inst.samplePrev", "Play the previous sample of this track's list." },
    { "inst.sampleNext", "Play the next sample of this track's list." },
    { "inst.import", "Import a sample file of your own for this track." },
    { "inst.toMidi", "Send this track to MIDI output instead of playing its sample." },
    { "inst.toAudio", "Play this track's sample again instead of sending MIDI." },

    // Sound page
    { "sound.pageA", "Show the sound controls: pitch, envelope, filter and drive." },
    { "sound.pageB", "Show the second knob page: crush, the three sends and the choke group." },
    { "sound.eqOpen", "Open the five-band EQ of this track." },
    { "sound.peq", "The track's EQ curve. Click to open the EQ editor." },
    { "sound.rev", "Play the sample backwards." },
    { "sound.loop", "Loop the play region while the note lasts." },
    { "sound.wave", "The play region of the sample. Drag its edges to set where the sound starts and ends." },
    { "sound.volume", "Track volume. Double-click to reset." },
    { "sound.pan", "Left: pan left. Right: pan right. Centre: middle." },
    { "sound.pitch", "Change playback speed and pitch. 50% is one octave down; 200% is one octave up." },
    { "sound.attack", "How slowly the sound fades in. Double-click to reset." },
    { "sound.decay", "How long the sound rings before it fades out. Double-click to reset." },
    { "sound.filter", "Left: low-pass. Right: high-pass. Centre: off." },
    { "sound.reso", "Resonance of the filter: a peak at its cut-off. Double-click to reset." },
    { "sound.drive", "How hard the track is driven into saturation. Double-click to reset." },
    { "sound.driveMode", "Choose the character of the drive." },
    { "sound.crush", "Reduce bits and sample rate for a rough, lo-fi sound. Double-click to reset." },
    { "sound.send1", "How much of this track goes to send bus 1." },
    { "sound.send2", "How much of this track goes to send bus 2." },
    { "sound.send3", "How much of this track goes to send bus 3." },
    { "sound.choke", "Choke group: a hit cuts off the other tracks of the same group, like an open hat closed by a hat." },
    { "sound.lfoBanner", "Click a knob to let the LFO move it, or click here to stop without assigning." },

    // EQ editor
    { "eq.trackPrev", "Edit the EQ of the previous track." },
    { "eq.trackNext", "Edit the EQ of the next track." },
    { "eq.track", "The track whose EQ you edit." },
    { "eq.mute", "Mute this track while you listen." },
    { "eq.solo", "Solo this track while you listen." },
    { "eq.bypass", "Bypass the EQ to compare with the untouched sound." },
    { "eq.bypass.on", "The EQ is bypassed. Click to hear it again." },
    { "eq.reset", "Reset all five bands to flat." },
    { "eq.done", "Close the EQ editor. Key: Esc." },
    { "eq.freq", "Frequency of the selected band. Drag a point in the graph to move it." },
    { "eq.gain", "Gain of the selected band, in dB. Double-click to reset." },
    { "eq.q", "Width of the selected band: higher values are narrower." },

    // MIDI settings
    { "midi.channel", "The MIDI channel this track sends on, 1 to 16." },
    { "midi.reset", "Reset this track's MIDI note to its default." },
    { "midi.down", "Show the octave below." },
    { "midi.up", "Show the octave above." },
    { "midi.learn", "Learn: play a note on your MIDI controller to use it for this track." },
    { "midi.key", "Click a key to choose the note this track sends. Dots mark notes other tracks use." },

    // Send buses
    { "send.slot1", "The first effect of this send bus. Click to choose another effect." },
    { "send.slot2", "The second effect of this send bus, after the first. Click to choose another effect or Off." },
    { "send.volume1", "Level of the first effect. Double-click to reset." },
    { "send.volume2", "Level of the second effect. Double-click to reset." },
    { "send.lowCut", "Remove low frequencies before the bus's effects. Double-click to reset." },
    { "send.highCut", "Remove high frequencies before the bus's effects. Double-click to reset." },

    // Send effects, two knobs each
    { "sendfx.room.a", "Size: how large the room sounds." },
    { "sendfx.room.b", "Damp: how quickly the room's highs die away." },
    { "sendfx.reverb.a", "Decay: how long the reverb tail lasts." },
    { "sendfx.reverb.b", "Tone: darker to the left, brighter to the right." },
    { "sendfx.plate.a", "Decay: how long the plate rings." },
    { "sendfx.plate.b", "Tone: darker to the left, brighter to the right." },
    { "sendfx.gated.a", "Size: how large the gated space sounds." },
    { "sendfx.gated.b", u8"Gate: time before the reverb cuts off, 50\u2013600 ms." },
    { "sendfx.ducked-reverb.a", "Decay: how long the reverb tail lasts once the drums pause." },
    { "sendfx.ducked-reverb.b", "Period: how quickly the reverb swells back after each hit." },
    { "sendfx.delay.a", "Feedback: how many echoes you hear." },
    { "sendfx.delay.b", "Time: the delay between echoes, in steps of the beat." },
    { "sendfx.tape-echo.a", "Feedback: how many worn echoes you hear." },
    { "sendfx.tape-echo.b", "Time: the delay between echoes, in steps of the beat." },
    { "sendfx.reverse.a", "Feedback: how many reversed echoes you hear." },
    { "sendfx.reverse.b", "Time: the length of each reversed slice." },
    { "sendfx.grit.a", "Drive: how hard the sound is distorted." },
    { "sendfx.grit.b", "Tone: darker to the left, brighter to the right." },
    { "sendfx.lo-fi.a", "Crush: fewer bits and a lower sample rate to the right." },
    { "sendfx.lo-fi.b", "Tone: darker to the left, brighter to the right." },
    { "sendfx.ring-mod.a", u8"Freq: modulation frequency, 20 Hz\u20135 kHz." },
    { "sendfx.ring-mod.b", "Shape: from a smooth sine to a hard square." },
    { "sendfx.chorus.a", "Rate: how fast the chorus moves." },
    { "sendfx.chorus.b", "Depth: how far the copies detune." },
    { "sendfx.flanger.a", "Rate: how fast the flanger sweeps." },
    { "sendfx.flanger.b", "Feedback: how sharp and metallic the sweep sounds." },
    { "sendfx.wider.a", "Width: how far the sound spreads left and right." },
    { "sendfx.wider.b", "Tone: darker to the left, brighter to the right." },
    { "sendfx.ensemble.a", "Depth: how thick the ensemble sounds." },
    { "sendfx.ensemble.b", "Tone: darker to the left, brighter to the right." },
    { "sendfx.resonator.a", u8"Pitch: resonant note, C2\u2013C5." },
    { "sendfx.resonator.b", "Feedback: how long the resonance rings." },

    // LFOs
    { "lfo.shape", "The LFO's wave: sine, triangle, saw, square or random." },
    { "lfo.rate", "How fast the LFO moves, in steps of the beat." },
    { "lfo.depth", "How far the LFO moves its parameter." },
    { "lfo.assign", "Choose the track and parameter this LFO moves." },
    { "lfo.clear", "Remove this LFO's assignment." },

    // Kit browser
    { "kits.row", "Click to select this kit, double-click to load it." },
    { "kits.edited", "The kit has changed since it was loaded or saved." },
    { "kits.save", "Save the changes into the current user kit." },
    { "kits.saveAs", "Save the current sounds as a new user kit." },
    { "kits.rename", "Give the selected user kit a new name." },
    { "kits.delete", "Delete the selected user kit." },
    { "kits.lock", "Lock this track's sample: Generate kit and Re-roll leave it unchanged." },
    { "kits.lock.on", "This track's sample is locked. Click to unlock it." },
    { "kits.reroll", "Pick another sample for this track from the enabled sources." },
    { "kits.choose", "Choose a folder of your own drum sounds to build kits from." },
    { "kits.generate", "Build a new kit from the enabled sources. Locked tracks keep their samples." },
    { "kits.factory", "Use the factory samples when generating kits." },
    { "kits.external", "Use the sounds of your chosen folder when generating kits." },
    { "kits.onePack", "Take every sound of a generated kit from one sample pack of your folder." },
    { "kits.done", "Close the drum-kit panel. Key: Esc." },
};

// Derived from the array itself, so adding or removing an entry needs no second edit and the table
// needs no end marker. The division gives the number of entries because both sizes are in bytes:
// the whole array over one element. It has to stand where the array's full definition is visible,
// since sizeof cannot measure an array of unknown bound, and on a pointer it would give the
// pointer's size instead. The result is a compile-time constant, so it is already valid while
// other static objects are being initialised.
const size_t tooltipCatalogueSize = sizeof (tooltipCatalogue) / sizeof (tooltipCatalogue[0]);

// Returns the text ready for display, as a new string that the caller owns. The id must match an
// entry in full, including case and any state suffix: "lock.hold" does not find "lock.hold.on",
// nor the other way round. As a worked case, "top.redo" finds "Redo the last undone change. Key:
// Shift+Cmd+Z." and returns it with "Shift+Ctrl+Z" at the end. The id is only read during the
// call, and as a string_view it need not end in a null character.
juce::String tooltipText (std::string_view id)
{
    // A plain scan from the top, with no index to keep in step with the table. The string_view
    // comparison looks at length and characters, not at addresses, so an id assembled at run time
    // matches as well as a literal. No juce::String is built until an entry matches. The text then
    // passes through CharPointer_UTF8 because juce::String takes a bare char pointer as ASCII,
    // which would spoil the apostrophes and dashes. The replacement is case-sensitive and covers
    // every occurrence, inside longer words too, so a new text must not contain those three
    // letters with another meaning.
    for (size_t i = 0; i < tooltipCatalogueSize; ++i)
        if (tooltipCatalogue[i].id == id)
            return juce::String (juce::CharPointer_UTF8 (tooltipCatalogue[i].text)).replace ("Cmd", "Ctrl");
    // An unknown id ends here with an empty string, which JUCE's tooltip window treats as nothing
    // to show. A misspelt id thus gives no message: the control merely has no tooltip. When one
    // fails to appear, compare the id letter by letter with the table. An empty result can also
    // serve a caller as a test for whether an entry exists, since each entry in the table has a
    // text.
    return {};
}

// For ids of which one part is known only at run time. The two parts are joined exactly as given,
// with no dot put between them, so one of them has to bring it: "sendfx." with "room.a" finds
// "sendfx.room.a", while "sendfx" with "room.a" makes "sendfxroom.a" and returns an empty string.
// The key is not adapted either; it must already have the table's spelling, with lower case and
// hyphens where the id has them. "ducked-reverb.a" is found after "sendfx.", but "Ducked Reverb.a"
// is not.
juce::String tooltipTextFor (std::string_view prefix, const juce::String& key)
{
    // The prefix is copied into a std::string first because a string_view cannot be joined with +
    // to a std::string before C++26. The joined string is a temporary, and tooltipText receives
    // only a view of it. That is sound because the temporary lives until the end of the full
    // expression, after the search has finished, and the returned juce::String holds its own
    // characters. Keeping the view in a variable and searching in a later statement would leave it
    // pointing at freed memory.
    return tooltipText (std::string (prefix) + key.toStdString());
}
} // namespace grovik
