#pragma once

#include "library/DrumRoles.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The sound-folder samples that can play each drum role, and the random kits and single-track
// replacements drawn from them. Pure functions over values: the caller holds whatever lock
// guards the buckets.
namespace grovik::kit
{
// One usable file of the sound folder.
struct SampleCandidate
{
    std::string path;          // full path, UTF-8
    int packIndex = 0;         // the top-level folder it came from (files at the root share one)
    bool namedByFile = false;  // the role came from the file's name
    double brightness = 0.0;   // high-band share minus low-band share; 0 when never read
};

struct CandidateBuckets
{
    CandidateBuckets() = default;
    CandidateBuckets (CandidateBuckets&&) = default;
    CandidateBuckets& operator= (CandidateBuckets&&) = default;
    CandidateBuckets (const CandidateBuckets&) = delete;
    CandidateBuckets& operator= (const CandidateBuckets&) = delete;

    std::array<std::vector<SampleCandidate>, roleCount> roles;
    int packCount = 0;
};

using OptionalPath = std::optional<std::string>;

// One folder sample per track in track order; an empty slot leaves the track to the factory.
using GeneratedKit = std::array<OptionalPath, 12>;

// The candidates of one pack (all packs for a pack below 0), in bucket order; the ones named for
// the role when there are any, else the ones placed by their sound.
std::vector<const SampleCandidate*> filterCandidates (const std::vector<SampleCandidate>& bucket, int pack);

// As filterCandidates, falling back to every pack when the pack has none.
std::vector<const SampleCandidate*> candidatesForPack (const std::vector<SampleCandidate>& bucket, int pack);

GeneratedKit generateKit (const CandidateBuckets& buckets, const bool (&locks)[12], unsigned seed, bool onePack);

// Another sample for a track of this role, different from currentPath when there is any other.
OptionalPath pickReplacement (const CandidateBuckets& buckets, int role, const std::string& currentPath, unsigned seed);

// The number of candidates a track of this role can draw from (toms include the unplaced ones).
int candidateCount (const CandidateBuckets& buckets, int role);

// The next value of a random generator kept per thread, seeded randomly on first use there.
int nextThreadRandomInt();
// The next value in 0..maxExclusive-1 from that same per-thread generator (0 when maxExclusive
// is below 1).
int nextThreadRandomInt (int maxExclusive);

// Reseeds the calling thread's generator, so a test can repeat a sequence of draws.
void seedThreadRandomForTesting (std::int64_t seed);
} // namespace grovik::kit
