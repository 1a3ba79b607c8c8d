#include "model/MidiExportDefaults.h"

#include "model/ProjectStateService.h"
#include "model/TrackHits.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace grovik
{
namespace
{
// Microseconds per quarter note, rounded half to even; a tempo meta event holds three bytes.
int microsecondsPerQuarter (double tempo)
{
    const double exact = 60000000.0 / tempo;
    double whole = std::floor (exact);
    const double fraction = exact - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod (whole, 2.0) != 0.0))
        whole += 1.0;
    return (int) juce::jlimit (1.0, (double) 0xffffff, whole);
}

// Hit times are in 1/24 of a step; a MIDI tick is 1/240 of a step. Halves round away from zero.
int hitTicks (double hitTime)
{
    return (int) std::round (hitTime * MidiExportDefaults::midiTicksPerNudge);
}
} // namespace

juce::MidiFile& MidiExportDefaults::buildMidiFile (juce::MidiFile& file,
                                                   const std::array<int, numTracks>& trackNotes,
                                                   const std::array<int, numTracks>& trackChannels,
                                                   const BeatNotes& loopNotes,
                                                   const SwingSettings& swing,
                                                   int loopLengthInSteps,
                                                   double tempo) const
{
    file.clear();
    file.setTicksPerQuarterNote (midiTicksPerQuarterNote);

    const int loopSteps = juce::jlimit (stepsPerBar, numSteps, loopLengthInSteps);
    juce::MidiMessageSequence sequence;

    if (tempo > 0.0)
    {
        sequence.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter (tempo)), 0.0);
        sequence.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    }

    const double swingAmount = juce::jlimit (0.0, 1.0, swing.amount) * 0.5;
    int lastTick = 0;

    for (int t = 0; t < numTracks; ++t)
    {
        const auto note = (juce::uint8) (trackNotes[(size_t) t] & 127);
        const int channel = juce::jlimit (0, 15, trackChannels[(size_t) t] - 1);

        SwingSetting trackSwing;
        if (swing.amount > 0.0 && swing.trackSwingOn[t])
            trackSwing = { swingAmount, true };

        for (const auto& hit : expandTrackHits (loopNotes[(size_t) t], 0, loopSteps - 1, trackSwing))
        {
            const auto velocity = (juce::uint8) juce::jlimit (0, 127, hit.velocity);
            const int on = hitTicks (hit.time);
            const int off = hitTicks (hit.time + std::max (hit.duration, 1.0));
            sequence.addEvent (juce::MidiMessage ((int) (0x90 + channel), (int) note, (int) velocity), on);
            sequence.addEvent (juce::MidiMessage ((int) (0x80 + channel), (int) note, 0), off);
            lastTick = std::max (lastTick, off);
        }
    }

    // The end marker must be the track's last event; only notes with out-of-range nudges can
    // reach past the loop, and they move it rather than trail after it.
    const int endTick = std::max (midiTicksPerStep * loopSteps, lastTick);
    sequence.addEvent (juce::MidiMessage::endOfTrack(), endTick);

    file.addTrack (sequence);
    return file;
}
} // namespace grovik
