#include "model/ProjectStateService.h"

#include "model/TrackVocabulary.h"

#include <algorithm>

namespace grovik
{
namespace
{
// The steps of each track's notes that lie inside steps loopStart .. loopStart + length - 1.
TrackStepLists noteStepsInLoop (const BeatNotes& notes, int loopStart, int length)
{
    TrackStepLists steps;
    for (int t = 0; t < numTracks; ++t)
    {
        for (const auto& e : notes[(size_t) t])
            if (e.step >= loopStart && e.step < loopStart + length)
                steps[(size_t) t].push_back (e.step);
        std::sort (steps[(size_t) t].begin(), steps[(size_t) t].end());
        steps[(size_t) t].erase (std::unique (steps[(size_t) t].begin(), steps[(size_t) t].end()), steps[(size_t) t].end());
    }
    return steps;
}
} // namespace

void ProjectStateService::generateLocksAndFx (int slot, int layers, int seed, const LockBaseValues& base, bool newTransaction,
                                              float lockDensity, float lockTension, float fxDensity, float fxTension)
{
    if (! isValidPad (slot) || hasRenderedBeatFile (slot))
        return;
    if ((layers & 6) == 0)
        return;
    if (newTransaction)
        beginTransaction ("Generate");

    if ((layers & 4) != 0)
        _generateFx (slot, (std::uint32_t) seed, fxDensity, fxTension);

    if ((layers & 2) != 0)
    {
        const auto [start, end] = getLoopBars (slot);
        TrackStepLists steps;
        if (const auto* beat = getBeatSlot (slot))
        {
            const auto all = noteStepsInLoop (beat->events, start * stepsPerBar, (end - start + 1) * stepsPerBar);
            for (const int t : getGenerationTargetTracks())
                steps[(size_t) t] = all[(size_t) t];
        }
        // Unsigned arithmetic: the product wraps modulo 2^32 as intended.
        const std::uint32_t lockSeed = 1u + (std::uint32_t) seed * 2654435761u;
        _generateLocks (slot, lockSeed, base, std::move (steps), lockDensity, lockTension);
    }
}

void ProjectStateService::_generateLocks (int pad, std::uint32_t seed, const LockBaseValues& base, TrackStepLists stepLists,
                                          float density, float tension)
{
    if (! patternGenerators.generateLocks || ! isValidPad (pad) || hasRenderedBeatFile (pad))
        return;

    const auto [start, end] = getLoopBars (pad);
    const auto current = std::make_unique<locks::Lane> (getStepLocks (pad));
    const auto targets = getGenerationTargetTracks();
    std::array<bool, (size_t) numTracks> isTarget {};
    for (const int t : targets)
        if (isValidTrack (t))
            isTarget[(size_t) t] = true;
    for (int t = 0; t < numTracks; ++t)
        if (! isTarget[(size_t) t])
            stepLists[(size_t) t].clear();

    const int genre = std::clamp (getSelectedGenreIndex(), 0, numGenres - 1);
    const int genreClass = genre == genreHipHop ? 1 : (genre == genreTechno ? 2 : 0);

    auto generated = std::make_unique<locks::Lane> (patternGenerators.generateLocks (
        *current, start * stepsPerBar, (end - start + 1) * stepsPerBar, base, stepLists, seed, getHeldLockParams(), density,
        tension, genreClass, lockSlotMask (getLockSlots())));

    *generated = _keepHeldLocks (*current, *generated);
    for (int t = 0; t < numTracks; ++t)
        if (! isTarget[(size_t) t])
        {
            const auto first = locks::byteIndex (t, 0, 0);
            const auto count = (std::ptrdiff_t) (numLockParams * numSteps);
            std::copy (current->begin() + (std::ptrdiff_t) first, current->begin() + (std::ptrdiff_t) first + count,
                       generated->begin() + (std::ptrdiff_t) first);
        }

    applyLockEdits (pad, diffLockGrids (*current, *generated), "Generate", false);
}

void ProjectStateService::_generateFx (int pad, std::uint32_t seed, float density, float tension)
{
    if (! patternGenerators.generateFxLanes || ! isValidPad (pad) || hasRenderedBeatFile (pad))
        return;

    const auto [start, end] = getLoopBars (pad);
    const int loopStart = start * stepsPerBar;
    const int loopLength = (end - start + 1) * stepsPerBar;
    const auto current = getFxLanes (pad);
    const auto held = getHeldFxRows();
    const auto rack = getFxRack();
    const bool dnb = getSelectedGenreIndex() == genreDrumNBass;

    const auto runs = patternGenerators.generateFxLanes (loopStart, loopLength, seed, rack.rowFx, held, current, density, tension, dnb);

    FxLanes grid;
    for (const auto& run : runs)
    {
        if (run.row < 0 || run.row >= numFxRows)
            continue;
        for (int s = run.firstStep; s < run.firstStep + run.length; ++s)
            if (s >= 0 && s < numSteps)
                grid.set (run.row, s, run.value);
    }

    auto next = current;
    for (int row = 0; row < numFxRows; ++row)
    {
        if (held[(size_t) row])
            continue;
        for (int s = std::max (0, loopStart); s < std::min (numSteps, loopStart + loopLength); ++s)
            next.values[row][s] = grid.values[row][s];
    }
    _writeFxLanes (pad, current, next, "Generate", false);
}

locks::Lane ProjectStateService::buildMutatedLocks (int pad, const BeatNotes& notes, int level, int seed,
                                                    const LockBaseValues& base) const
{
    const auto [start, end] = getLoopBars (pad);
    const int loopStart = start * stepsPerBar;
    const int loopLength = (end - start + 1) * stepsPerBar;
    const auto current = std::make_unique<locks::Lane> (getStepLocks (pad));
    if (! patternGenerators.mutateLocks)
        return copyLockRange (*current, loopStart, loopLength);

    const auto mutated = std::make_unique<locks::Lane> (patternGenerators.mutateLocks (
        *current, loopStart, loopLength, base, noteStepsInLoop (notes, loopStart, loopLength), (std::uint32_t) seed, level,
        getHeldLockParams(), getHeldTracks(), lockSlotMask (getLockSlots())));
    return copyLockRange (*mutated, loopStart, loopLength);
}
} // namespace grovik
