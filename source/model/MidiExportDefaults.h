#pragma once

namespace grovik
{
// Timing constants shared by MIDI files and the playback sequencer's note events.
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
};
} // namespace grovik
