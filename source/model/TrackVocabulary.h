#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <string>
#include <vector>

namespace grovik
{
// Geometry of a beat: sixteen pads, twelve drum tracks, eight bars of sixteen sixteenth-note steps.
constexpr int numPads = 16;
constexpr int numTracks = 12;
constexpr int numBars = 8;
constexpr int stepsPerBar = 16;
constexpr int numSteps = numBars * stepsPerBar; // 128
constexpr int stepsPerQuarter = 4;
constexpr int defaultBeatCount = 32; // beats (quarter notes) per pad
constexpr int nudgeUnitsPerStep = 24;
constexpr int maxNudge = 20;

constexpr bool isValidPad (int pad) noexcept { return pad >= 0 && pad < numPads; }
constexpr bool isValidTrack (int track) noexcept { return track >= 0 && track < numTracks; }
constexpr bool isValidStep (int step) noexcept { return step >= 0 && step < numSteps; }
constexpr bool isValidBar (int bar) noexcept { return bar >= 0 && bar < numBars; }

// Track groups: the generator picks library material per group.
enum TrackGroup
{
    trackGroupKit = 0,     // kick, rim, snare, clap
    trackGroupHats = 1,    // hat, open hat
    trackGroupToms = 2,    // low, mid, high tom
    trackGroupCymbals = 3, // ride, crash, cabasa
};
constexpr int numTrackGroups = 4;

struct TrackInfo
{
    const char* displayName;
    const char* fileName; // blank replaced by "_": names the per-track sample folders
    int group;
    int peakVelocity;
};

constexpr std::array<TrackInfo, numTracks> trackTable { {
    { "KICK", "KICK", trackGroupKit, 120 },
    { "RIM", "RIM", trackGroupKit, 105 },
    { "SNARE", "SNARE", trackGroupKit, 115 },
    { "CLAP", "CLAP", trackGroupKit, 110 },
    { "HAT", "HAT", trackGroupHats, 90 },
    { "O HAT", "O_HAT", trackGroupHats, 90 },
    { "L TOM", "L_TOM", trackGroupToms, 70 },
    { "M TOM", "M_TOM", trackGroupToms, 70 },
    { "H TOM", "H_TOM", trackGroupToms, 70 },
    { "RIDE", "RIDE", trackGroupCymbals, 48 },
    { "CRASH", "CRASH", trackGroupCymbals, 56 },
    { "CABASA", "CABASA", trackGroupCymbals, 64 },
} };

// The tracks' indices by name, in the table's order.
namespace trackNumbers
{
constexpr int kick = 0, rim = 1, snare = 2, clap = 3, hat = 4, openHat = 5, lowTom = 6, midTom = 7, highTom = 8,
              ride = 9, crash = 10, cabasa = 11;
} // namespace trackNumbers

// The group of a track index; -1 outside 0..11.
constexpr int trackGroup (int track) noexcept { return isValidTrack (track) ? trackTable[(size_t) track].group : -1; }

// The twelve peak velocities in track order; generated notes take their velocity from here.
extern const std::vector<int> trackPeakVelocities;

std::array<std::string, numTracks> makeTrackDisplayNames();
std::array<std::string, numTracks> makeTrackFileNames();

// Genres, by the index the generator and the views use.
enum GenreIndex
{
    genreHipHop = 0,
    genreHouse = 1,
    genreTechno = 2,
    genreRap = 3,
    genreDubstep = 4,
    genreDrumNBass = 5,
    genreRandom = 6,
    genreMixed = 7,
};
constexpr int numGenres = 8;

std::array<juce::String, numGenres> makeGenreNames();

// The genres offered for choosing: "Hip-Hop", "Techno", "Drum'n'Bass", "Mixed".
juce::StringArray makeBrowserGenreNames();

// How a stored prompt genre reads: "House", "Rap" and "Dubstep" are no longer offered and read
// as "Mixed"; every other text is kept as it is.
juce::String readStoredGenre (const juce::String& stored);

// Index 0..7 of a genre name; -1 when the name is not a genre.
int genreIndexOf (const juce::String& name);

// Density and tension levels as the project stores them. Selectors show Low, Mid, High, so a
// segment index 0, 1, 2 maps to the stored 0, 2, 1.
enum StoredLevel
{
    levelLow = 0,
    levelHigh = 1,
    levelMid = 2,
};
int storedLevelFromSegment (int segment) noexcept; // segment outside 0..2 clamps to it
int segmentFromStoredLevel (int level) noexcept;   // unknown stored values show as Low
// The amount the lock and FX generators take: Low 0, Mid 0.5, High 1 (unknown values: 0).
float levelAmount (int storedLevel) noexcept;

// Layers that Generate produces.
enum GenerationLayer
{
    layerNotes = 1,
    layerLocks = 2,
    layerFx = 4,
    layerAll = 7,
};

// Indexed tree keys: a prefix followed by the index in decimal ("Track3", "Track11").
juce::String trackKey (int index);
juce::String beatKey (int index);
juce::String promptKey (int index);
juce::String trackPitchKey (int index);
juce::String trackMidiRoutingKey (int index);
juce::String trackMidiChannelKey (int index);
juce::String trackSwingKey (int index);
juce::String padNameKey (int index);
} // namespace grovik
