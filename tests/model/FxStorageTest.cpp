/*
 * Checks how effect racks and lanes are read from the properties of a ValueTree and which names
 * and texts they are stored under. The key functions build the property names, fxPresetToText and
 * fxPresetFromText handle one preset as a line of numbers, and readFxRack and readFxLanes put
 * these together. Stored data may be incomplete or wrong, so the tests mostly fix what is used
 * instead: a default, a clamped value or an empty step.
 */
#include "model/FxStorage.h"

#include <gtest/gtest.h>

namespace
{
using namespace grovik;

TEST (FxStorage, KeysNameTheirIndices)
{
    // The pad comes first and the row second, the same order that readFxLanes relies on when it is
    // given a pad.
    EXPECT_EQ (fxLaneKey (2, 1).toString(), "FX2_1");
    EXPECT_EQ (fxPresetKey (5, 2).toString(), "Preset5_2");
    EXPECT_EQ (fxRowEffectKey (3).toString(), "RowFx3");
    EXPECT_EQ (fxRowEnabledKey (0).toString(), "RowOn0");
    EXPECT_EQ (sampleRegionKey (11).toString(), "Region11");
}

TEST (FxStorage, PresetTextHasFourDecimals)
{
    const auto rack = makeDefaultFxRack();
    EXPECT_EQ (fxPresetToText (rack.presets[fxBitrot][2]), "12.0000 4.0000 0.4000 1.0000 0.0000");
    // Values are rounded to four decimals, so 1/3 is written as 0.3333 and does not come back
    // exactly.
    EXPECT_EQ (fxPresetToText ({ -12.0f, 0.125f, 1.0f / 3.0f, 0.0f, -6.5f }), "-12.0000 0.1250 0.3333 0.0000 -6.5000");
}

// Rows are settled from the top. An index is first clamped to the known effects, so 12 becomes
// Ring mod and -4 becomes 0; if a row above already has it, the lowest unused index is taken. With
// 2 stored for rows 0 and 1, row 1 gets 0, and row 3, whose default 2 is also taken, gets 1.
TEST (FxStorage, RowEffectsAreClampedAndMadeDistinct)
{
    struct Case
    {
        std::vector<std::pair<int, juce::var>> rowFx;
        std::array<int, 4> expected;
    };
    const Case cases[] {
        { {}, { fxRepeat, fxPitch, fxBitrot, fxTapeStop } },
        { { { 0, 2 }, { 1, 2 } }, { 2, 0, 5, 1 } },
        { { { 3, 12 } }, { fxRepeat, fxPitch, fxBitrot, fxRingMod } },
        { { { 0, -4 }, { 1, 0 } }, { 0, 1, 5, 2 } },
        { { { 0, "7" } }, { fxFilter, fxPitch, fxBitrot, fxTapeStop } },
    };
    for (const auto& c : cases)
    {
        juce::ValueTree rack ("FXRack");
        for (const auto& [row, value] : c.rowFx)
            rack.setProperty (fxRowEffectKey (row), value, nullptr);
        EXPECT_EQ (readFxRack (rack).rowFx, c.expected);
    }
}

TEST (FxStorage, RackReadsFlagsAndFallsBackToTheDefaultRack)
{
    // An invalid tree and a valid one without properties must behave alike.
    EXPECT_EQ (readFxRack (juce::ValueTree()), makeDefaultFxRack());
    EXPECT_EQ (readFxRack (juce::ValueTree ("FXRack")), makeDefaultFxRack());

    juce::ValueTree node ("FXRack");
    // Flags are accepted as text or as a real bool; rows 0 and 3 have no property and keep the
    // default, on.
    node.setProperty (fxMutedKey(), "1", nullptr);
    node.setProperty (fxRowEnabledKey (2), "0", nullptr);
    node.setProperty (fxRowEnabledKey (1), false, nullptr);
    const auto rack = readFxRack (node);
    EXPECT_TRUE (rack.muted);
    EXPECT_EQ (rack.rowOn, (std::array<bool, 4> { true, false, false, true }));
}

TEST (FxStorage, PresetTextsTable)
{
    const auto defaults = makeDefaultFxRack();
    struct Case
    {
        const char* name;
        int type;
        const char* text;
        std::array<float, 5> expected;
    };
    // The values a short text falls back to. Level is the exception: when the fifth number is
    // absent it becomes 0, whatever the default preset holds.
    const auto& bitrot = defaults.presets[fxBitrot][0];
    const auto& filter = defaults.presets[fxFilter][0];
    const auto& repeat = defaults.presets[fxRepeat][0];
    // Numbers are parsed first and then snapped like any other value, so "0.9" becomes the
    // division 1 and "1000" the maximum. A malformed number counts as 0 before snapping, and the
    // numbers after it keep their places.
    const Case cases[] {
        { "four numbers: level 0", fxBitrot, "8 6 0.5 0.25", { 8, 6, 0.5f, 0.25f, 0 } },
        { "five numbers", fxBitrot, "8 6 0.5 0.25 -3", { 8, 6, 0.5f, 0.25f, -3 } },
        { "fewer keep defaults", fxBitrot, "4", { 4, bitrot[1], bitrot[2], bitrot[3], 0 } },
        { "filter type above 1.5 is LP", fxFilter, "2 0.5 0.5 0.5 0", { 0, 0.5f, 0.5f, 0.5f, 0 } },
        { "filter type 1 stays HP", fxFilter, "1", { 1, filter[1], filter[2], filter[3], 0 } },
        { "repeat length snaps to a division", fxRepeat, "0.9", { 1, repeat[1], repeat[2], repeat[3], 0 } },
        { "malformed number reads 0 then snaps", fxBitrot, "abc 6 0.5 0.25 0",
          { snapFxParamValue (getFxParamSpec (fxBitrot, 0), 0.0f), 6, 0.5f, 0.25f, 0 } },
        { "out of range is clamped", fxBitrot, "1000 6 0.5 0.25 0",
          { getFxParamSpec (fxBitrot, 0).maximum, 6, 0.5f, 0.25f, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto values = fxPresetFromText (c.type, c.text, defaults.presets[(size_t) c.type][0]);
        for (int p = 0; p < 5; ++p)
            EXPECT_FLOAT_EQ (values[(size_t) p], c.expected[(size_t) p]) << c.name << " param " << p;
    }
}

TEST (FxStorage, StoredPresetsReachTheRack)
{
    juce::ValueTree node ("FXRack");
    node.setProperty (fxPresetKey (fxPitch, 3), "5 -5 1 0 -2", nullptr);
    // An empty text counts as not stored; it must not be read as a preset of zeros.
    node.setProperty (fxPresetKey (fxPitch, 2), "", nullptr); // empty: the default
    const auto rack = readFxRack (node);
    const auto defaults = makeDefaultFxRack();
    EXPECT_FLOAT_EQ (rack.presets[fxPitch][3][0], 5.0f);
    EXPECT_FLOAT_EQ (rack.presets[fxPitch][3][4], -2.0f);
    EXPECT_EQ (rack.presets[fxPitch][2], defaults.presets[fxPitch][2]);
}

TEST (FxStorage, LanesReadPerPadAndRow)
{
    juce::ValueTree node ("FXLanes");
    // One character per step: the x at step 4 reads as 0 but keeps its place, so the 4 after it
    // lands on step 5.
    node.setProperty (fxLaneKey (2, 1), "0120x4", nullptr);
    node.setProperty (fxLaneKey (3, 1), "4", nullptr);
    const auto lanes = readFxLanes (node, 2);
    EXPECT_EQ (lanes.get (1, 1), 1);
    EXPECT_EQ (lanes.get (1, 2), 2);
    EXPECT_EQ (lanes.get (1, 4), 0);
    EXPECT_EQ (lanes.get (1, 5), 4);
    // Pad 2 has no text for row 0, so that row stays empty.
    EXPECT_EQ (lanes.get (0, 1), 0);
    EXPECT_EQ (readFxLanes (juce::ValueTree(), 2), FxLanes {});
}
} // namespace
