/*
 * Builds the table of factory recipes as plain data, once, and gives every caller the same copy.
 * The builders work in layers: generated sets the identity and seed, beats or song adds the pads,
 * and withSound adds swing, punch and master EQ. Default goes through generated alone, so it has
 * no pads and keeps the sound defaults of Recipe.
 */
#include "PresetRecipes.h"

namespace presetgen
{
namespace
{
// Track numbers.
constexpr int kick = 0, rim = 1, snare = 2, clap = 3, hat = 4, openHat = 5;
constexpr int lowTom = 6, midTom = 7, highTom = 8, ride = 9, crash = 10, cabasa = 11;

// Sixteen pads from sparse to busy: five low, six mid and five high in density, the tension
// rising inside each group.
std::vector<PadStep> beatBank()
{
    std::vector<PadStep> pads;
    // The level constants are not in musical order: low is 0, high is 1 and mid is 2. Use the
    // names, since counting up the numbers would put high before mid.
    const int densities[16] = { low, low, low, low, low, mid, mid, mid, mid, mid, mid, high, high, high, high, high };
    const int tensions[16] = { low, low, mid, mid, high, low, low, mid, mid, high, high, low, mid, mid, high, high };
    for (int i = 0; i < 16; ++i)
        pads.push_back ({ "", densities[i], tensions[i], {}, 0, 7 });
    return pads;
}

// A song's sections on pads 1..9 (notes 36..44 by default), each a pad a player switches to.
// The fill is the last bar of a busy pattern of drums and toms, looped on its own.
std::vector<PadStep> songSections (int verseTension)
{
    // Fields follow PadStep: name, density, tension, tracks, first and last loop bar. Both bars
    // count, so 7, 7 keeps one bar and 0, 7 keeps eight.
    return {
        { "Intro", low, low, { kick, hat, openHat, cabasa, crash }, 0, 7 },
        { "Verse A", mid, verseTension, {}, 0, 7 },
        { "Verse B", mid, mid, {}, 0, 7 },
        { "Chorus A", high, low, {}, 0, 7 },
        { "Chorus B", high, mid, {}, 0, 7 },
        { "Chorus C", high, high, {}, 0, 7 },
        { "Break", low, low, { kick, rim, hat, openHat, ride, cabasa }, 0, 7 },
        { "Fill", high, high, { kick, snare, lowTom, midTom, highTom, crash }, 7, 7 },
        { "Outro", low, mid, { kick, snare, hat, ride, crash }, 0, 7 },
    };
}

Recipe generated (const char* name, Kind kind, const char* genre, const char* kit, std::uint32_t seed)
{
    Recipe r;
    r.name = name;
    r.kind = kind;
    r.genre = genre;
    r.kit = kit;
    r.seed = seed;
    return r;
}

Recipe beats (const char* name, const char* genre, const char* kit, std::uint32_t seed)
{
    auto r = generated (name, Kind::beats, genre, kit, seed);
    r.pads = beatBank();
    return r;
}

Recipe song (const char* name, const char* genre, const char* kit, std::uint32_t seed, int verseTension)
{
    auto r = generated (name, Kind::song, genre, kit, seed);
    r.pads = songSections (verseTension);
    return r;
}

// Takes the recipe by value and returns it changed, so it can wrap a beats or song call. The
// floats are told apart by position alone; swapped values still compile.
Recipe withSound (Recipe r, float swing, std::vector<int> swingTracks, float punch, float lowDb, float highDb)
{
    r.swing = swing;
    r.swingTracks = std::move (swingTracks);
    r.punch = punch;
    r.masterLow = lowDb;
    r.masterHigh = highDb;
    return r;
}

std::vector<Recipe> makeRecipes()
{
    // Rows with a swing of 0.0 pass no tracks instead of one of these lists.
    const std::vector<int> hats { hat, openHat, cabasa };
    const std::vector<int> groove { rim, snare, hat, openHat, cabasa };
    return {
        generated ("Default", Kind::fresh, "", "", 0),
        withSound (beats ("Hip-Hop Beats", "Hip-Hop", "LowMass", 1101), 0.35f, hats, 0.8f, 1.5f, 0.0f),
        withSound (beats ("Techno Beats", "Techno", "TightCircuit", 1201), 0.0f, {}, 0.85f, 1.0f, 1.0f),
        withSound (beats ("Drum'n'Bass Beats", "Drum'n'Bass", "Gremlin", 1301), 0.1f, hats, 0.8f, 0.5f, 1.5f),
        withSound (song ("Hip-Hop Song 1", "Hip-Hop", "LowMass", 2101, low), 0.4f, hats, 0.8f, 2.0f, -0.5f),
        withSound (song ("Hip-Hop Song 2", "Hip-Hop", "Gremlin", 2102, mid), 0.5f, groove, 0.7f, 1.0f, -1.0f),
        withSound (song ("Hip-Hop Song 3", "Hip-Hop", "TightCircuit", 2103, low), 0.3f, hats, 0.9f, 0.5f, 0.5f),
        withSound (song ("Techno Song 1", "Techno", "TightCircuit", 2201, low), 0.0f, {}, 0.85f, 1.5f, 1.0f),
        withSound (song ("Techno Song 2", "Techno", "LowMass", 2202, mid), 0.05f, hats, 0.9f, 2.0f, 0.0f),
        withSound (song ("Techno Song 3", "Techno", "Gremlin", 2203, mid), 0.0f, {}, 0.75f, 0.5f, 1.5f),
        withSound (song ("Drum'n'Bass Song 1", "Drum'n'Bass", "Gremlin", 2301, low), 0.1f, hats, 0.8f, 0.5f, 1.5f),
        withSound (song ("Drum'n'Bass Song 2", "Drum'n'Bass", "TightCircuit", 2302, mid), 0.15f, hats, 0.85f, 1.0f, 2.0f),
        withSound (song ("Drum'n'Bass Song 3", "Drum'n'Bass", "LowMass", 2303, low), 0.0f, {}, 0.9f, 2.5f, 0.5f),
    };
}
} // namespace

const std::vector<Recipe>& recipes()
{
    // Built on the first call and kept until the program ends, so references to it stay valid. The
    // language makes that first build thread safe.
    static const std::vector<Recipe> all = makeRecipes();
    return all;
}
} // namespace presetgen
