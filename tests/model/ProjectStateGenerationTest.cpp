// The project service's generation entries with stand-in generators that record what they are
// given: what reaches the lock and FX generators (loop, steps, seed, held flags, genre class),
// what of their answer is kept (loop range only, held rows, held parameters and tracks, untargeted
// tracks), the refusals, and the lock mutation's loop block.

#include "ProjectStateTestDoubles.h"

#include "model/ProjectTree.h"

#include <gtest/gtest.h>

namespace
{
using namespace brindlex::test;
using namespace grovik;

struct GenerationService : ::testing::Test, ServiceFixture
{
    struct LockCall
    {
        int loopStart = -1, loopLength = -1;
        TrackStepLists steps;
        std::uint32_t seed = 0;
        int genreClass = -1;
        float density = -1.0f, tension = -1.0f;
    };
    std::vector<LockCall> lockCalls;
    std::vector<std::uint32_t> fxSeeds;
    std::vector<FxRun> fxRuns;
    std::uint8_t lockValue = 99;

    GenerationService()
    {
        // Every step it is given gets a lock in every parameter: what survives shows the filters.
        service->patternGenerators.generateLocks = [this] (const locks::Lane&, int start, int length, const LockBaseValues&,
                                                           const TrackStepLists& steps, std::uint32_t seed,
                                                           const std::array<bool, 15>&, float density, float tension, int genreClass,
                                                           const LockLaneMask&)
        {
            lockCalls.push_back ({ start, length, steps, seed, genreClass, density, tension });
            locks::Lane out {};
            for (int t = 0; t < 12; ++t)
                for (int p = 0; p < 15; ++p)
                    for (int s = 0; s < 128; ++s)
                        setStepLock (out, t, p, s, lockValue);
            return out;
        };
        service->patternGenerators.generateFxLanes = [this] (int, int, std::uint32_t seed, const std::array<int, 4>&,
                                                             const std::array<bool, 4>&, const FxLanes&, float, float, bool)
        {
            fxSeeds.push_back (seed);
            return fxRuns;
        };
    }

    void note (int track, int step) { service->setStepActive (track, step, true, true); }
    void loop (int start, int end)
    {
        service->setBeatStartBar (0, start);
        service->setBeatEndBar (0, end);
    }
    void generate (int layers, int seed = 7, bool newTransaction = true)
    {
        service->generateLocksAndFx (0, layers, seed, LockBaseValues {}, newTransaction, 0.5f, 1.0f, 0.0f, 0.5f);
    }
};

TEST_F (GenerationService, LocksGoOnlyToTargetTracksUnheldParametersAndTheirOwnLanes)
{
    note (0, 16);
    note (0, 40);
    note (2, 20);
    note (2, 70); // outside the loop
    note (4, 18);
    loop (1, 3);
    service->setHeld (keys::heldTracks, 4, 12, true);
    service->setHeld (keys::heldLockParams, lockPan, 15, true);
    service->setPromptGenre (service->getSelectedPromptId(), "Techno");

    generate (2, 7);
    ASSERT_EQ (lockCalls.size(), 1u);
    const auto& call = lockCalls[0];
    EXPECT_EQ (call.loopStart, 16);
    EXPECT_EQ (call.loopLength, 48);
    EXPECT_EQ (call.steps[0], (std::vector<int> { 16, 40 }));
    EXPECT_EQ (call.steps[2], (std::vector<int> { 20 }));
    EXPECT_TRUE (call.steps[4].empty()) << "a held track is not a target";
    EXPECT_EQ (call.seed, 1u + 7u * 2654435761u);
    EXPECT_EQ (call.genreClass, 2);
    EXPECT_FLOAT_EQ (call.density, 0.5f);
    EXPECT_FLOAT_EQ (call.tension, 1.0f);
    EXPECT_EQ (lastUndoName(), "Generate");

    const auto block = service->getStepLocks (0);
    const auto mask = lockSlotMask (service->getLockSlots());
    for (int t = 0; t < 12; ++t)
        for (int p = 0; p < 15; ++p)
        {
            const bool kept = t != 4 && p != lockPan && mask[(size_t) t][(size_t) p] != 0;
            EXPECT_EQ (getStepLock (block, t, p, 20), kept ? lockValue : 0) << "track " << t << " param " << p;
        }

    // A selection narrows the targets; the others keep what they had.
    lockValue = 50;
    service->setTrackSelected (2, true);
    generate (2, 8);
    const auto narrowed = service->getStepLocks (0);
    EXPECT_TRUE (lockCalls.back().steps[0].empty());
    auto firstShown = [&mask] (int t) {
        int p = 0;
        while (p < 14 && (mask[(size_t) t][(size_t) p] == 0 || p == lockPan))
            ++p;
        return p;
    };
    EXPECT_EQ (getStepLock (narrowed, 0, firstShown (0), 20), 99);
    EXPECT_EQ (getStepLock (narrowed, 2, firstShown (2), 20), 50);
}

TEST_F (GenerationService, FxRunsReplaceTheLoopRangeOfUnheldRowsOnly)
{
    loop (2, 2); // steps 32..47
    // Before: row 1 has a value inside and outside the loop; row 3 (held) inside.
    service->setFxLaneSteps (0, 1, { { 10, 3 }, { 40, 3 } }, "Edit FX steps");
    service->setFxLaneSteps (0, 3, { { 33, 4 } }, "Edit FX steps");
    service->setHeld (keys::heldFxRows, 3, 4, true);

    fxRuns = { { 0, 30, 4, 2 },    // starts before the loop: only 32, 33 land
               { 2, 44, 10, 9 },   // a value above 4 is written as 0
               { 3, 32, 16, 1 },   // a held row
               { 6, 32, 4, 1 },    // no such row
               { 0, 126, 5, 4 } }; // past the last step: nothing outside the loop changes
    generate (4, 11);
    ASSERT_EQ (fxSeeds, (std::vector<std::uint32_t> { 11u }));
    const auto lanes = service->getFxLanes (0);
    EXPECT_EQ (lanes.get (0, 31), 0);
    EXPECT_EQ (lanes.get (0, 32), 2);
    EXPECT_EQ (lanes.get (0, 33), 2);
    EXPECT_EQ (lanes.get (0, 34), 0);
    EXPECT_EQ (lanes.get (0, 126), 0);
    EXPECT_EQ (lanes.get (1, 10), 3) << "outside the loop nothing changes";
    EXPECT_EQ (lanes.get (1, 40), 0) << "inside, the loop range is replaced";
    EXPECT_EQ (lanes.get (2, 45), 0);
    EXPECT_EQ (lanes.get (3, 33), 4) << "a held row keeps its values";
    EXPECT_EQ (lanes.get (3, 40), 0);
    EXPECT_EQ (lastUndoName(), "Generate");
    EXPECT_TRUE (lockCalls.empty()) << "the locks layer was not asked for";
}

TEST_F (GenerationService, RefusedPadsAndLayersChangeNothing)
{
    note (0, 0);
    const auto undoBefore = undoNames();
    generate (1);                                          // notes only
    service->generateLocksAndFx (16, 6, 1, {}, true, 0, 0, 0, 0); // no such pad

    const auto rendered = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("rendered-pad.wav");
    ASSERT_TRUE (rendered.replaceWithText ("x"));
    service->renderedBeatFiles[0] = rendered.getFullPathName();
    generate (6);
    rendered.deleteFile();

    EXPECT_TRUE (lockCalls.empty());
    EXPECT_TRUE (fxSeeds.empty());
    EXPECT_EQ (undoNames(), undoBefore);

    // Joining the caller's transaction: no step of its own.
    service->renderedBeatFiles[0] = {};
    service->undoManager->beginNewTransaction ("Outer");
    generate (6, 3, false);
    EXPECT_EQ (lastUndoName(), "Outer");
}

TEST_F (GenerationService, MutatedLocksAreTheLoopsBlockMovedToTheStart)
{
    loop (1, 2);
    service->setLockLane (0, 0, lockVolume);
    service->applyLockEdits (0, { { 0, lockVolume, 20, 80 }, { 0, lockVolume, 60, 90 } }, "Set lock", true);
    BeatNotes notes {};
    notes[0] = { BeatEventV3 { 17, 0, 100, false, 2 }, BeatEventV3 { 5, 0, 100, false, 2 }, BeatEventV3 { 47, 0, 100, false, 2 } };

    // Without a lock mutator the loop's stored locks play.
    auto stored = service->buildMutatedLocks (0, notes, 2, 5, {});
    EXPECT_EQ (getStepLock (stored, 0, lockVolume, 4), 80);
    EXPECT_EQ (getStepLock (stored, 0, lockVolume, 44), 0) << "step 60 lies past the loop";

    int calls = 0;
    service->patternGenerators.mutateLocks = [&calls] (const locks::Lane& current, int start, int length, const LockBaseValues&,
                                                       const TrackStepLists& steps, std::uint32_t seed, int level,
                                                       const std::array<bool, 15>&, const std::array<bool, 12>&, const LockLaneMask&)
    {
        ++calls;
        EXPECT_EQ (start, 16);
        EXPECT_EQ (length, 32);
        EXPECT_EQ (steps[0], (std::vector<int> { 17, 47 }));
        EXPECT_EQ (seed, 5u);
        EXPECT_EQ (level, 2);
        auto out = current;
        setStepLock (out, 0, lockVolume, 17, 33);
        return out;
    };
    const auto mutated = service->buildMutatedLocks (0, notes, 2, 5, {});
    EXPECT_EQ (calls, 1);
    EXPECT_EQ (getStepLock (mutated, 0, lockVolume, 1), 33);
    EXPECT_EQ (getStepLock (mutated, 0, lockVolume, 4), 80);
    EXPECT_EQ (getStepLock (service->getStepLocks (0), 0, lockVolume, 17), 0) << "the project never changes";
}
} // namespace
