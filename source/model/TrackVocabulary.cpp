/*
 * Turns the constant track table and fixed genre texts into containers, and translates between
 * stored values and the forms selectors and generators take. The track lists keep the table's
 * order, so one index means the same track in each. Apart from the velocity list, filled once at
 * start-up, the functions share no state.
 */
#include "model/TrackVocabulary.h"

namespace grovik
{
// Filled during static initialisation from a constexpr table, so code that runs in another file's
// static initialisers must not count on it.
const std::vector<int> trackPeakVelocities = [] {
    std::vector<int> v;
    v.reserve (numTracks);
    for (const auto& t : trackTable)
        v.push_back (t.peakVelocity);
    return v;
}();

std::array<std::string, numTracks> makeTrackDisplayNames()
{
    std::array<std::string, numTracks> names;
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = trackTable[i].displayName;
    return names;
}

std::array<std::string, numTracks> makeTrackFileNames()
{
    std::array<std::string, numTracks> names;
    for (size_t i = 0; i < names.size(); ++i)
        names[i] = trackTable[i].fileName;
    return names;
}

std::array<juce::String, numGenres> makeGenreNames()
{
    // Position is the index: the order must match GenreIndex. A list that is too short still
    // compiles and leaves empty names at the end.
    return { "Hip-Hop", "House", "Techno", "Rap", "Dubstep", "Drum'n'Bass", "Random", "Mixed" };
}

juce::StringArray makeBrowserGenreNames()
{
    return { "Hip-Hop", "Techno", "Drum'n'Bass", "Mixed" };
}

juce::String readStoredGenre (const juce::String& stored)
{
    if (stored == "House" || stored == "Rap" || stored == "Dubstep")
        return "Mixed";
    return stored;
}

// The match is exact: "Rap" gives 3 although it is no longer offered, "rap" gives -1.
int genreIndexOf (const juce::String& name)
{
    const auto names = makeGenreNames();
    for (int i = 0; i < numGenres; ++i)
        if (names[(size_t) i] == name)
            return i;
    return -1;
}

int storedLevelFromSegment (int segment) noexcept
{
    // Segment 1 gives the stored 2; segment 7 clamps to 2 and gives the stored 1.
    static constexpr int map[] = { levelLow, levelMid, levelHigh };
    return map[juce::jlimit (0, 2, segment)];
}

int segmentFromStoredLevel (int level) noexcept
{
    switch (level)
    {
        case levelMid:  return 1;
        case levelHigh: return 2;
        default:        return 0;
    }
}

float levelAmount (int storedLevel) noexcept
{
    // Stored numbers do not rise with the level (High is 1, Mid is 2), so the amount cannot be
    // scaled from them.
    switch (storedLevel)
    {
        case levelMid:  return 0.5f;
        case levelHigh: return 1.0f;
        default:        return 0.0f;
    }
}

// juce::String (int) writes plain decimal digits whatever the C locale says.
static juce::String indexedKey (const char* prefix, int index) { return juce::String (prefix) + juce::String (index); }

juce::String trackKey (int index) { return indexedKey ("Track", index); }
juce::String beatKey (int index) { return indexedKey ("Beat", index); }
juce::String promptKey (int index) { return indexedKey ("Prompt", index); }
juce::String trackPitchKey (int index) { return indexedKey ("TrackPitch", index); }
juce::String trackMidiRoutingKey (int index) { return indexedKey ("TrackMidiRouting", index); }
juce::String trackMidiChannelKey (int index) { return indexedKey ("TrackMidiChannel", index); }
juce::String trackSwingKey (int index) { return indexedKey ("TrackSwing", index); }
juce::String padNameKey (int index) { return indexedKey ("Name", index); }
} // namespace grovik
