/*
 * Checks the saved text of step locks and the rules for which parameters a track's four lanes
 * show. A block holds one byte for each track, parameter and step. The storage tests take it to
 * hex text, into a juce::ValueTree and back, and then compare two blocks as a list of edits. The
 * lane tests use no stored text as input: they start from a track's slots and check what placing
 * or choosing a parameter does to them.
 */
#include "model/LockStorage.h"

#include <gtest/gtest.h>

#include <random>

namespace
{
using namespace grovik;

TEST (LockStorage, KeysNameThePadTrackAndParameter)
{
    EXPECT_EQ (stepLockKey (3, 2, 5).toString(), "Lock3_2_5");
    EXPECT_EQ (stepLockKey (15, 11, 14).toString(), "Lock15_11_14");
    EXPECT_EQ (lockSlotsKey (11).toString(), "Slots11");
}

TEST (LockStorage, LaneTextGolden)
{
    locks::Lane block {};
    // A lane without locks gives empty text, not 256 zeros, which lets the round trip below leave
    // its property out.
    EXPECT_EQ (encodeLockLaneText (block, 2, 0), "");

    // Each step takes two lower-case hex digits, high digit first: 160 is 0xa0 and step 4 starts
    // at character 8, so only that character changes.
    setStepLock (block, 2, 0, 4, 160);
    std::string expected (256, '0');
    expected[8] = 'a';
    EXPECT_EQ (encodeLockLaneText (block, 2, 0).toStdString(), expected);

    // Step 127 fills characters 254 and 255. 0x0f gives "0f", so only the last one differs from
    // '0'.
    setStepLock (block, 2, 0, 127, 0x0f);
    setStepLock (block, 2, 0, 0, 255);
    expected[0] = expected[1] = 'f';
    expected[255] = 'f';
    EXPECT_EQ (encodeLockLaneText (block, 2, 0).toStdString(), expected);
    EXPECT_EQ (encodeLockLaneText (block, 2, 1), ""); // other lanes untouched
}

TEST (LockStorage, LaneTextReadsStrayCharactersAndMissingStepsAsZero)
{
    // Positions count UTF-8 bytes, not characters: in the last case the two bytes of one accented
    // letter fill step 0, and "12" is still step 1.
    struct Case { const char* text; std::vector<std::pair<int, int>> bytes; /* step, byte */ };
    const Case cases[] {
        { "a0", { { 0, 0xa0 }, { 1, 0 } } },
        { "A0ff", { { 0, 0x00 }, { 1, 0xff } } }, // upper case reads as 0
        { "0g1z", { { 0, 0x00 }, { 1, 0x10 } } },
        { "ff0", { { 0, 0xff }, { 1, 0 } } },     // an odd last character is not a step
        { "", { { 0, 0 } } },
        { "\xc3\xa9" "12", { { 0, 0 }, { 1, 0x12 } } },
    };
    for (const auto& c : cases)
    {
        locks::Lane block {};
        // Starting from 7 shows that decoding writes zeros to the steps the text does not reach,
        // and leaves the neighbouring lane as it was.
        block.fill (7);
        decodeLockLaneText (block, 3, 4, juce::String::fromUTF8 (c.text));
        for (auto [step, byte] : c.bytes)
            EXPECT_EQ (getStepLock (block, 3, 4, step), byte) << c.text << " step " << step;
        EXPECT_EQ (getStepLock (block, 3, 4, 100), 0) << c.text;
        EXPECT_EQ (getStepLock (block, 3, 3, 0), 7) << "other lanes are left alone";
    }
}

TEST (LockStorage, BlocksRoundTripThroughTheTreeAndDiffInOrder)
{
    std::mt19937 rng (5);
    locks::Lane block {};
    for (int i = 0; i < 400; ++i)
        setStepLock (block, (int) (rng() % 12), (int) (rng() % 15), (int) (rng() % 128), (std::uint8_t) (rng() % 256));

    juce::ValueTree node ("StepLocks");
    for (int t = 0; t < numTracks; ++t)
        for (int p = 0; p < numLockParams; ++p)
            if (auto text = encodeLockLaneText (block, t, p); text.isNotEmpty())
                node.setProperty (stepLockKey (6, t, p), text, nullptr);

    EXPECT_EQ (readStepLockBlock (node, 6), block);
    EXPECT_EQ (readStepLockBlock (node, 5), locks::Lane {});
    EXPECT_EQ (readStepLockBlock (juce::ValueTree(), 6), locks::Lane {});

    locks::Lane before {}, after {};
    // The locks are set out of order on purpose: the edits must come sorted by track, parameter
    // and step, and a lock that is gone appears with value 0.
    setStepLock (after, 1, 3, 9, 5);
    setStepLock (after, 0, 14, 2, 6);
    setStepLock (after, 0, 2, 100, 7);
    setStepLock (before, 0, 2, 50, 1);
    const std::vector<LockEdit> expected { { 0, 2, 50, 0 }, { 0, 2, 100, 7 }, { 0, 14, 2, 6 }, { 1, 3, 9, 5 } };
    EXPECT_EQ (diffLockBlocks (before, after), expected);
}

TEST (LockStorage, LockedParametersMoveIntoLanesFromTheLast)
{
    // Track 0 shows Pitch, Decay, Volume, Filter by default.
    struct Case
    {
        const char* name;
        std::vector<int> locked;
        LockSlots expected;
    };
    // Lanes are filled from the last to the first, passing over those whose own parameter holds
    // locks. With pan and attack locked, pan replaces filter in lane 3 and attack replaces volume
    // in lane 2.
    const Case cases[] {
        { "nothing locked", {}, { lockPitch, lockDecay, lockVolume, lockFilter } },
        { "attack takes lane 3", { lockAttack }, { lockPitch, lockDecay, lockVolume, lockAttack } },
        { "attack takes lane 2 when filter holds locks", { lockAttack, lockFilter }, { lockPitch, lockDecay, lockAttack, lockFilter } },
        { "attack stays hidden", { lockAttack, lockPitch, lockDecay, lockVolume, lockFilter },
          { lockPitch, lockDecay, lockVolume, lockFilter } },
        { "pan comes before attack", { lockAttack, lockPan }, { lockPitch, lockDecay, lockAttack, lockPan } },
        { "drive and the EQ bands are never placed", { lockDrive, lockLow, lockMid, lockHigh },
          { lockPitch, lockDecay, lockVolume, lockFilter } },
    };
    for (const auto& c : cases)
    {
        LockLaneMask withLocks {};
        for (int p : c.locked)
            withLocks[0][(size_t) p] = 1;
        withLocks[1][lockReso] = 1; // another track's locks change nothing here
        EXPECT_EQ (placeLockedParams (0, withLocks), c.expected) << c.name;
    }
}

TEST (LockStorage, ChoosingALaneSwapsOrDropsTheOldParameter)
{
    const LockSlots kick { lockPitch, lockDecay, lockVolume, lockFilter };

    auto pan = chooseLockLane (kick, 3, lockPan);
    EXPECT_TRUE (pan.changed);
    EXPECT_EQ (pan.slots, (LockSlots { lockPitch, lockDecay, lockVolume, lockPan }));
    EXPECT_EQ (pan.removedParam, lockFilter);
    EXPECT_EQ (lockSlotsToText (pan.slots), "0,2,5,4");

    // Pitch already stands in lane 0, so the two lanes trade places and no parameter is dropped.
    auto swap = chooseLockLane (kick, 3, lockPitch);
    EXPECT_TRUE (swap.changed);
    EXPECT_EQ (swap.slots, (LockSlots { lockFilter, lockDecay, lockVolume, lockPitch }));
    EXPECT_EQ (swap.removedParam, -1);

    // No change follows from choosing the parameter already there, a lane outside 0..3 or a
    // parameter outside 0..14.
    for (auto [lane, param] : std::vector<std::pair<int, int>> { { 0, lockPitch }, { 4, lockPan }, { -1, lockPan }, { 0, 15 }, { 0, -1 } })
    {
        auto none = chooseLockLane (kick, lane, param);
        EXPECT_FALSE (none.changed) << lane << " " << param;
        EXPECT_EQ (none.slots, kick);
    }
}
} // namespace
