#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace grovik
{
// The beat library: the generator's only source of drum material. Entries are patterns of one
// track group over one, two or four bars, classified by genre, density and tension; templates
// are short rim, tom and cabasa figures; the index sorts entries into buckets and collects the
// bar variations that the multi-bar entries teach.

constexpr int libraryGenreCount = 6;   // Hip-Hop, House, Techno, Rap, Dubstep, Drum'n'Bass
constexpr int libraryGroupCount = 4;   // kit, hats, toms, cymbals
constexpr int libraryBucketCount = libraryGenreCount * 16;
constexpr int libraryVariationListCount = libraryGenreCount * libraryGroupCount;
constexpr int libraryTrackCount = 12;
constexpr int libraryMaxCount = 4;

struct LibraryHit
{
    int track = 0;
    int step = 0;     // within its bar (a pattern template holds 0..31 before it is expanded)
    int offset = 0;   // timing offset read from the text; rendering ignores it
    int velocity = 1;
    int count = 1;    // strokes on the step; above 1 the hit renders as a ratchet
};

using LibraryBar = std::vector<LibraryHit>;

struct LibraryEntry
{
    int genre = 0;
    int dense = 0;
    int tense = 0;
    int group = 0;
    std::vector<LibraryBar> bars;
    std::set<int> tracksUsed;
    std::array<int, libraryTrackCount> medianVelocity {};
};

struct LibraryTemplate
{
    int category = 0;          // 0 rim, 1 toms, 2 cabasa
    unsigned genreMask = 0;    // bit g: serves genre g
    unsigned densityMask = 0;  // bit d: serves density ordinal d (0 low, 1 mid, 2 high)
    int length = 0;            // pattern: 1 or 2 bars; fill: the step 0..15 where it starts
    std::vector<LibraryHit> hits;
};

struct BarVariation
{
    std::vector<LibraryHit> added;
    std::vector<std::pair<int, int>> removed; // (track, step)
    bool secondHalfOnly = true;
    int dense = 0;
    int tense = 0;
    int count = 1;
};

struct BeatLibrary
{
    std::vector<LibraryEntry> entries;
    std::vector<LibraryTemplate> patterns;
    std::vector<LibraryTemplate> fills;
    std::array<std::vector<int>, libraryBucketCount> buckets;
    std::array<std::vector<BarVariation>, libraryVariationListCount> variations;
};

// What the parser dropped, for authoring tools; the generator passes no report.
struct LibraryLoadReport
{
    struct Drop
    {
        int line = 0;       // 1-based line number in the text
        std::string what;   // the token or a short reason
    };

    int entryLines = 0;
    int patternLines = 0;
    int fillLines = 0;
    int commentLines = 0;
    std::vector<Drop> droppedLines;
    std::vector<Drop> droppedTokens;
};

// The tracks each template category writes: rim {1}, toms {6, 7, 8}, cabasa {11}.
const std::vector<int>& templateCategoryTracks (int category);

inline int bucketKey (int genre, int dense, int tense, int group) noexcept
{
    return genre * 16 + dense * 8 + tense * 4 + group;
}

inline int variationKey (int genre, int group) noexcept { return genre * libraryGroupCount + group; }

// Empties the entries and both template lists, parses the text, then builds the index.
// Malformed lines and tokens are skipped; nothing is reported unless a report is given.
void loadBeatLibrary (BeatLibrary& library, const juce::String& text, LibraryLoadReport* report = nullptr);

// Empties and refills the buckets and the variation lists from the entries.
void buildLibraryIndex (BeatLibrary& library);

// The changes that turn the first bar into the later one; the crash is ignored on both sides.
BarVariation diffBars (const LibraryBar& first, const LibraryBar& later);

// A text that is equal for two variations exactly when they add and remove the same hits.
std::string variationSignature (const BarVariation& variation);

// True when both bars hold the same set of (track, step) pairs.
bool sameHitSet (const std::vector<LibraryHit>& a, const std::vector<LibraryHit>& b);
} // namespace grovik
