/*
 * Formats step positions, ranges, lengths and name lists as short menu texts. The functions keep
 * no state; formatBarRange builds on formatStepPosition, and the others stand alone. Positions
 * count from 1 in the text but from 0 in the arguments.
 */
#include "ui/beats/MenuCaptions.h"

#include "model/StepLocks.h"
#include "model/TrackVocabulary.h"

namespace grovik
{
// Step 22 is bar 2, beat 2, sixteenth 3, so it reads "2.2.3".
juce::String formatStepPosition (int step, bool beatAligned)
{
    juce::String text;
    text << (step / stepsPerBar + 1) << "." << ((step / stepsPerQuarter) % 4 + 1);
    if (! beatAligned)
        text << "." << (step % stepsPerQuarter + 1);
    return text;
}

// The exclusive end is shown as the last beat or step inside the range: 4..10 is not beat-aligned
// and reads "Bars 1.2.1 - 1.3.2".
juce::String formatBarRange (int start, int end)
{
    const bool aligned = start % stepsPerQuarter == 0 && end % stepsPerQuarter == 0;
    return "Bars " + formatStepPosition (start, aligned) + " - "
           + formatStepPosition (aligned ? end - stepsPerQuarter : end - 1, aligned);
}

// Picks the largest unit that divides evenly: 32 is "2 bars", 8 is "2 beats", 6 is "6 steps". Zero
// divides too and reads "0 bars".
juce::String formatStepCount (int steps)
{
    juce::String text;
    int count = steps;
    if (steps % stepsPerBar == 0)
        text << (count = steps / stepsPerBar) << " bar";
    else if (steps % stepsPerQuarter == 0)
        text << (count = steps / stepsPerQuarter) << " beat";
    else
        text << steps << " step";
    return count == 1 ? text : text + "s";
}

juce::String formatTrackList (const std::vector<int>& tracks)
{
    const int count = (int) tracks.size();
    if (count >= numTracks)
        return "All tracks";
    if (count > 3)
        return juce::String (count) + " tracks";

    const auto names = makeTrackDisplayNames();
    juce::StringArray parts;
    // An invalid track adds an empty name, so its place between the commas remains.
    for (int t : tracks)
        parts.add (isValidTrack (t) ? juce::String (names[(size_t) t]) : juce::String());
    return parts.joinIntoString (", ");
}

juce::String formatLockParamList (const std::vector<int>& params)
{
    juce::StringArray parts;
    for (int p : params)
        parts.add (juce::String (getLockParamSpec (p).name).toLowerCase());
    return parts.joinIntoString (", ");
}
} // namespace grovik
