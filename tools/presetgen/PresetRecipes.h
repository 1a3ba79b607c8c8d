#pragma once

// What each factory preset is made of: the genre its beats are generated in, the factory kit,
// the master and swing settings, and its pads (one Generate per pad, with the prompt levels and
// the tracks that take part). The authoring tool plays these steps through the real processor.

#include <cstdint>
#include <vector>

namespace presetgen
{
enum class Kind
{
    fresh,  // a new instance's project, untouched
    beats,  // sixteen pads rising in density
    song    // pads as the sections of a song, with locks and FX lanes
};

// Prompt levels as the project stores them.
constexpr int low = 0;
constexpr int high = 1;
constexpr int mid = 2;

struct PadStep
{
    const char* name = "";    // the pad's shown name; empty leaves it unnamed
    int density = low;
    int tension = low;
    std::vector<int> tracks;  // the tracks generated; empty: all twelve
    int loopStartBar = 0;     // the loop kept after generating
    int loopEndBar = 7;
};

struct Recipe
{
    const char* name = "";
    Kind kind = Kind::fresh;
    const char* genre = "";
    const char* kit = "";
    std::uint32_t seed = 0;
    float swing = 0.0f;              // the Swing parameter, 0..1
    std::vector<int> swingTracks;    // tracks that swing
    float punch = 0.75f;             // master punch, 0..1
    float masterLow = 0.0f;          // master EQ in dB
    float masterHigh = 0.0f;
    std::vector<PadStep> pads;       // pad 0 first
};

// The thirteen presets in the factory table's order.
const std::vector<Recipe>& recipes();
} // namespace presetgen
