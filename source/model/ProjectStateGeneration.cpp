// Rolling a pad's locks and FX lanes, and the playback-only mutation of its locks. The
// generators themselves belong to the generation code (declared in GeneratorEntryPoints.h).

#include "model/ProjectStateService.h"

#include <algorithm>

namespace grovik
{
namespace
{
// The comparison is exact and case-sensitive, so "hip-hop" or an empty genre falls through to
// lockStyleDefault.
int lockStyleForGenre (const juce::String& genre)
{
    if (genre == "Hip-Hop")
        return lockStyleHipHop;
    if (genre == "Techno")
        return lockStyleTechno;
    return lockStyleDefault;
}

// 1 + seed x 0x9E3779B1 modulo 2^32: spreads neighbouring seeds apart.
std::uint32_t lockSeedFor (std::uint32_t seed) noexcept { return 1u + seed * 0x9E3779B1u; }
} // namespace

// Builds, for each listed track, the ascending list of distinct steps that hold a note inside the
// pad's loop. A non-null notes replaces the stored events, but the loop range still comes from the
// pad, so a pad without a beat slot gives empty lists either way. Tracks not listed stay empty.
TrackNoteSteps ProjectStateService::getLoopNoteSteps (int pad, const std::vector<int>& tracks, const BeatNotes* notes) const
{
    TrackNoteSteps steps;
    const auto* slot = getBeatSlot (pad);
    if (slot == nullptr)
        return steps;
    const auto& events = notes != nullptr ? *notes : slot->events;
    const auto [startBar, endBar] = getLoopBars (pad);
    const int first = startBar * stepsPerBar;
    // endBar is inclusive, hence the + 1: bars 1 to 2 cover the steps from stepsPerBar up to, but
    // not including, 3 * stepsPerBar.
    const int end = (endBar + 1) * stepsPerBar;
    for (const int t : tracks)
    {
        if (! isValidTrack (t))
            continue;
        auto& list = steps[(size_t) t];
        for (const auto& e : events[(size_t) t])
            if (e.step >= first && e.step < end)
                list.push_back (e.step);
        std::sort (list.begin(), list.end());
        // Two notes on one step count once: 4, 0, 4 becomes 0, 4. std::unique only drops
        // neighbours, so the sort has to come first.
        list.erase (std::unique (list.begin(), list.end()), list.end());
    }
    return steps;
}

// layers is a bit mask: 2 rolls the locks, 4 the FX lanes, 6 both, and other bits do nothing here.
// The locks take their seed through lockSeedFor, so seed 0 arrives as 1, while the FX lanes take
// the seed as it is. With newTransaction false, the lock edits join whatever transaction the
// caller has begun.
void ProjectStateService::generateLocksAndFx (int pad, int layers, std::uint32_t seed, const TrackLockBases& base,
                                              bool newTransaction, float locksDensity, float locksTension, float fxDensity,
                                              float fxTension)
{
    if ((layers & 2) != 0)
        _generateLocks (pad, lockSeedFor (seed), base, getLoopNoteSteps (pad, getGenerationTargetTracks()), locksDensity,
                        locksTension, newTransaction);
    if ((layers & 4) != 0)
        _generateFx (pad, seed, fxDensity, fxTension, newTransaction);
}

void ProjectStateService::_generateLocks (int pad, std::uint32_t seed, const TrackLockBases& base,
                                          const TrackNoteSteps& noteSteps, float density, float tension, bool newTransaction)
{
    if (! isValidPad (pad) || hasRenderedBeatFile (pad))
        return;

    const auto [startBar, endBar] = getLoopBars (pad);
    const auto current = getStepLocks (pad);
    const auto targets = getGenerationTargetTracks();

    TrackNoteSteps targetSteps;
    for (const int t : targets)
        targetSteps[(size_t) t] = noteSteps[(size_t) t];

    auto generated = generateLocks (current, startBar * stepsPerBar, (endBar - startBar + 1) * stepsPerBar, base, targetSteps,
                                    seed, getHeldLockParams(), density, tension,
                                    lockStyleForGenre (getPromptGenre (getSelectedPromptId())), lockSlotMask (getLockSlots()));
    generated = _keepHeldLocks (current, generated);
    // Tracks outside the targets get their current bytes back, whatever the generator put there,
    // so the diff below holds no edits for them.
    for (int t = 0; t < numTracks; ++t)
    {
        if (std::find (targets.begin(), targets.end(), t) != targets.end())
            continue;
        // One copy moves a whole track. That relies on byteIndex laying out a track's parameters
        // back to back, numSteps bytes each.
        const auto first = (std::ptrdiff_t) locks::byteIndex (t, 0, 0);
        const auto count = (std::ptrdiff_t) (numLockParams * numSteps);
        std::copy (current.begin() + first, current.begin() + first + count, generated.begin() + first);
    }
    applyLockEdits (pad, diffLockGrids (current, generated), "Roll motion", newTransaction);
}

void ProjectStateService::_generateFx (int pad, std::uint32_t seed, float density, float tension, bool newTransaction)
{
    if (! isValidPad (pad) || hasRenderedBeatFile (pad))
        return;

    const auto [startBar, endBar] = getLoopBars (pad);
    const int start = startBar * stepsPerBar;
    const int length = (endBar - startBar + 1) * stepsPerBar;
    const auto current = getFxLanes (pad);
    const auto held = getHeldFxRows();

    const auto grid = fxGridFromPlacements (generateFxLanes (start, length, seed, getFxRack().rowFx, held, current, density,
                                                             tension, getPromptGenre (getSelectedPromptId()) == "Drum'n'Bass"));
    // Starting from the current lanes keeps held rows and steps outside the loop as they are. Rows
    // that are not held take the grid's value at each loop step.
    auto lanes = current;
    for (int row = 0; row < numFxRows; ++row)
        if (! held[(size_t) row])
            for (int s = start; s < start + length && s < numSteps; ++s)
                lanes.set (row, s, grid.get (row, s));
    _writeFxLanes (pad, current, lanes, "Roll FX", newTransaction);
}

// Computes a varied copy of the loop's locks and writes nothing to the project. cycleNotes, when
// given, stands in for the pad's stored notes; an invalid pad gives an empty grid.
locks::Lane ProjectStateService::buildMutatedLocks (int pad, std::uint32_t seed, int level, const TrackLockBases& base,
                                                    const BeatNotes* cycleNotes) const
{
    if (! isValidPad (pad))
        return {};
    const auto [startBar, endBar] = getLoopBars (pad);
    const int start = startBar * stepsPerBar;
    const int length = (endBar - startBar + 1) * stepsPerBar;
    const auto mutated = mutateLocks (getStepLocks (pad), start, length, base, getLoopNoteSteps (pad, allTracks, cycleNotes), seed, level,
                                      getHeldLockParams(), getHeldTracks(), lockSlotMask (getLockSlots()));
    return copyLockRange (mutated, start, length);
}
} // namespace grovik
