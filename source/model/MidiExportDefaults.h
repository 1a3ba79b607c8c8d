#pragma once

#include "model/BeatRecords.h"

#include <array>

namespace juce
{
class MidiFile;
}

namespace grovik
{
struct SwingSettings;

// Timing constants shared by MIDI files and the playback sequencer's note events, and the
// builder of a pad loop's MIDI file.
struct MidiExportDefaults
{
    static constexpr int midiTicksPerQuarterNote = 960;
    static constexpr int engineTicksPerQuarterNote = 96000;
    static constexpr int stepsPerBeat = 4;
    static constexpr int nudgeUnitsPerStep = 24;

    static constexpr int midiTicksPerStep = midiTicksPerQuarterNote / stepsPerBeat;    // 240
    static constexpr int midiTicksPerNudge = midiTicksPerStep / nudgeUnitsPerStep;     // 10
    static constexpr int engineTicksPerStep = engineTicksPerQuarterNote / stepsPerBeat; // 24000
    static constexpr int engineTicksPerNudge = engineTicksPerStep / nudgeUnitsPerStep;  // 1000
    static constexpr int engineTicksPerBar = engineTicksPerStep * 16;                   // 384000

    // Replaces the file's content with one track holding the loop's notes (steps relative to
    // the loop's first step), timed exactly as playback times them: nudges, swing and ratchets
    // come from the shared hit expansion. A tempo above 0 adds a tempo and a 4/4 event at tick 0.
    // Loops shorter than one bar are taken as one bar.
    juce::MidiFile& buildMidiFile (juce::MidiFile& file,
                                   const std::array<int, numTracks>& trackNotes,
                                   const std::array<int, numTracks>& trackChannels,
                                   const BeatNotes& loopNotes,
                                   const SwingSettings& swing,
                                   int loopLengthInSteps,
                                   double tempo) const;
};
} // namespace grovik
