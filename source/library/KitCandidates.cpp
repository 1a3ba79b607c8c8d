/*
 * Draws random kits and single replacements from buckets of samples sorted by drum role. Lists are
 * first narrowed to pointers into the buckets, then one entry is drawn and its path copied into
 * the result, so the buckets must not change during a call. A kit can favour one pack, with other
 * packs filling its gaps. Toms without a known position are spread over the tom tracks left empty.
 * Kits and replacements use a generator seeded by the caller; a separate generator per thread
 * serves the plain random integers.
 */
#include "library/KitCandidates.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <random>

namespace grovik::kit
{
namespace
{
// Low to high: generateKit relies on this order to give darker samples to the lower toms.
constexpr int tomTracks[] { LowTom, MidTom, HighTom };

bool isPlacedTom (int role) { return role == LowTom || role == MidTom || role == HighTom; }

// The list must not be empty, or size() - 1 wraps round to a huge index.
template <typename List>
const SampleCandidate* drawFrom (const List& list, std::mt19937& random)
{
    std::uniform_int_distribution<std::size_t> index (0, list.size() - 1);
    return list[index (random)];
}

// Needs packCount of at least 1, since the maximum of an empty list cannot be read. Unplaced toms
// do not count as a covered role.
int pickOnePack (const CandidateBuckets& buckets, std::mt19937& random)
{
    std::vector<int> rolesCovered ((std::size_t) buckets.packCount, 0);
    for (int role = 0; role < 12; ++role)
    {
        std::vector<bool> seen ((std::size_t) buckets.packCount, false);
        for (const auto& candidate : buckets.roles[(std::size_t) role])
            if (candidate.packIndex >= 0 && candidate.packIndex < buckets.packCount)
                seen[(std::size_t) candidate.packIndex] = true;
        for (std::size_t pack = 0; pack < seen.size(); ++pack)
            rolesCovered[pack] += seen[pack] ? 1 : 0;
    }

    const int highest = *std::max_element (rolesCovered.begin(), rolesCovered.end());
    // A pack must cover at least 3 roles and half of what the best pack covers, rounded up: a best
    // of 9 asks for 5, a best of 4 asks for 3. If none reaches 3, the result is -1 and the kit
    // draws from all packs.
    const int threshold = std::max (3, (highest + 1) / 2);

    std::vector<int> eligible;
    for (std::size_t pack = 0; pack < rolesCovered.size(); ++pack)
        if (rolesCovered[pack] >= threshold)
            eligible.push_back ((int) pack);

    if (eligible.empty())
        return -1;
    std::uniform_int_distribution<std::size_t> index (0, eligible.size() - 1);
    return eligible[index (random)];
}

} // namespace

std::vector<const SampleCandidate*> filterCandidates (const std::vector<SampleCandidate>& bucket, int pack)
{
    std::vector<const SampleCandidate*> named, placedBySound;
    for (const auto& candidate : bucket)
        if (pack < 0 || candidate.packIndex == pack)
            (candidate.namedByFile ? named : placedBySound).push_back (&candidate);
    return named.empty() ? placedBySound : named;
}

std::vector<const SampleCandidate*> candidatesForPack (const std::vector<SampleCandidate>& bucket, int pack)
{
    auto list = filterCandidates (bucket, pack);
    if (list.empty() && pack >= 0)
        list = filterCandidates (bucket, -1);
    return list;
}

GeneratedKit generateKit (const CandidateBuckets& buckets, const bool (&locks)[12], unsigned seed, bool onePack)
{
    GeneratedKit slots;
    std::mt19937 random (seed);

    const int pack = (onePack && buckets.packCount >= 1) ? pickOnePack (buckets, random) : -1;

    for (int track : { 0, 1, 2, 3, 4, 5, 9, 10, 11 })
    {
        // A locked track makes no draw, so changing a lock can alter the picks for later tracks
        // even with the same seed.
        if (locks[track])
            continue;
        const auto list = candidatesForPack (buckets.roles[(std::size_t) track], pack);
        if (! list.empty())
            slots[(std::size_t) track] = drawFrom (list, random)->path;
    }

    auto pool = candidatesForPack (buckets.roles[UnplacedTom], pack);
    // Shuffling before the cut makes the choice of three random; sorting afterwards puts the
    // darkest first.
    std::shuffle (pool.begin(), pool.end(), random);
    pool.resize (std::min<std::size_t> (pool.size(), 3));
    std::stable_sort (pool.begin(), pool.end(), [] (const SampleCandidate* a, const SampleCandidate* b) {
        return a->brightness < b->brightness;
    });

    std::vector<int> unfilledToms;
    for (int track : tomTracks)
    {
        if (locks[track])
            continue;
        // A placed tom from another pack comes before the unplaced pool, even if the pool is from
        // the chosen pack.
        const auto list = candidatesForPack (buckets.roles[(std::size_t) track], pack);
        if (! list.empty())
            slots[(std::size_t) track] = drawFrom (list, random)->path;
        else
            unfilledToms.push_back (track);
    }

    const int k = (int) unfilledToms.size();
    const int m = (int) pool.size();
    if (m >= 1)
        for (int e = 0; e < k; ++e)
        {
            // Spreads the pool evenly over the empty toms, with rounding. Three samples for two
            // toms give entries 0 and 2; two samples for three toms give 0, 1 and 1. A single
            // empty tom takes entry 0.
            const int entry = std::min (m - 1, (e * (m - 1) + (k - 1) / 2) / std::max (1, k - 1));
            slots[(std::size_t) unfilledToms[(std::size_t) e]] = pool[(std::size_t) entry]->path;
        }

    return slots;
}

OptionalPath pickReplacement (const CandidateBuckets& buckets, int role, const std::string& currentPath, unsigned seed)
{
    if (role < 0 || role >= roleCount)
        return std::nullopt;

    auto list = filterCandidates (buckets.roles[(std::size_t) role], -1);
    if (isPlacedTom (role))
    {
        // Filtered apart from the placed toms, so a named sample in one bucket does not hide
        // sound-placed ones in the other.
        const auto unplaced = filterCandidates (buckets.roles[UnplacedTom], -1);
        list.insert (list.end(), unplaced.begin(), unplaced.end());
    }
    if (list.empty())
        return std::nullopt;

    std::vector<const SampleCandidate*> others;
    for (const auto* candidate : list)
        if (candidate->path != currentPath)
            others.push_back (candidate);

    std::mt19937 random (seed);
    // When the current sample is the only one, it is returned again rather than nothing.
    return drawFrom (others.empty() ? list : others, random)->path;
}

int candidateCount (const CandidateBuckets& buckets, int role)
{
    if (role < 0 || role >= roleCount)
        return 0;
    auto count = buckets.roles[(std::size_t) role].size();
    if (isPlacedTom (role))
        count += buckets.roles[UnplacedTom].size();
    return (int) count;
}

namespace
{
juce::Random& threadRandom()
{
    // Two draws of the random device fill the upper and lower halves of the 64-bit seed. Each
    // thread owns its generator, so no lock is needed.
    thread_local juce::Random random ([] {
        std::random_device device;
        return (juce::int64) (((std::uint64_t) device() << 32) ^ (std::uint64_t) device());
    }());
    return random;
}
} // namespace

int nextThreadRandomInt() { return threadRandom().nextInt(); }

int nextThreadRandomInt (int maxExclusive) { return maxExclusive > 0 ? threadRandom().nextInt (maxExclusive) : 0; }

// On a thread's first use the generator is still created with a random seed, then gets this one;
// other threads keep their sequences.
void seedThreadRandomForTesting (std::int64_t seed) { threadRandom().setSeed (seed); }
} // namespace grovik::kit
