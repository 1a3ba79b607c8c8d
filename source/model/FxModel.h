#pragma once

#include "model/TrackVocabulary.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace grovik
{
// The momentary effects an FX row can play, by index.
enum FxType
{
    fxRepeat = 0,
    fxTapeStop = 1,
    fxPitch = 2,
    fxVolume = 3,
    fxChopper = 4,
    fxBitrot = 5,
    fxMouth = 6,
    fxFilter = 7,
    fxRingMod = 8,
};
constexpr int numFxTypes = 9;
constexpr int numFxParams = 5;   // parameter 4 is always "Level" in dB
constexpr int numFxPresets = 4;  // lane values 1..4 pick one
constexpr int numFxRows = 4;
constexpr int maxFxChoices = 18;
constexpr int maxFxLaneValue = 4;

// Display name of an FX type; empty outside 0..8.
juce::String fxTypeName (int fxType);

struct FxParamSpec
{
    juce::String name;   // empty for a parameter the type does not use
    float minimum = 0.0f; // both 0 for a parameter with choices
    float maximum = 1.0f;
    juce::String unit;
    int numChoices = 0;
    std::array<float, maxFxChoices> choiceValues {};
    std::array<juce::String, maxFxChoices> choiceLabels;
};

// The record of one parameter of one FX type; unknown combinations give an empty record
// (no name, 0..1, no choices). Built once, on first use, from any thread.
const FxParamSpec& getFxParamSpec (int fxType, int param);

// A parameter whose choices are the eighteen note divisions, as durations in steps.
FxParamSpec makeDivisionSpec (const juce::String& name);

// Clamped to the range, or the nearest choice (the earlier one on a tie).
float snapFxParamValue (const FxParamSpec& paramSpec, float value) noexcept;

// The project's FX rack: four presets per FX type, each row's effect and on switch, FX mute.
struct FxRackState
{
    std::array<std::array<std::array<float, numFxParams>, numFxPresets>, numFxTypes> presets {};
    std::array<int, numFxRows> rowFx { fxRepeat, fxPitch, fxBitrot, fxTapeStop };
    std::array<bool, numFxRows> rowOn { true, true, true, true };
    bool muted = false;

    bool operator== (const FxRackState& o) const noexcept
    {
        return presets == o.presets && rowFx == o.rowFx && rowOn == o.rowOn && muted == o.muted;
    }
    bool operator!= (const FxRackState& o) const noexcept { return ! operator== (o); }
};

FxRackState makeDefaultFxRack();
FxRackState clearFxRack() noexcept;      // every preset value 0, default rows, all on, not muted
void clearFxRack (FxRackState& rack) noexcept;

// What each FX row does on each step: 0 nothing, 1..4 the row effect's preset.
struct FxLanes
{
    std::uint8_t values[numFxRows][numSteps] {};

    std::uint8_t get (int row, int step) const noexcept
    {
        return row >= 0 && row < numFxRows && isValidStep (step) ? values[row][step] : 0;
    }

    // Values above 4 are stored as 0; indices outside the lanes are ignored.
    void set (int row, int step, int value) noexcept
    {
        if (row >= 0 && row < numFxRows && isValidStep (step))
            values[row][step] = (std::uint8_t) (value >= 0 && value <= maxFxLaneValue ? value : 0);
    }

    bool operator== (const FxLanes& o) const noexcept;
    bool operator!= (const FxLanes& o) const noexcept { return ! operator== (o); }
};

// One character '0'..'4' per step, trailing '0's dropped; a row outside 0..3 reads as empty.
juce::String fxLaneRowToText (const FxLanes& lanes, int row);
// Characters other than '0'..'4' and steps past the text read as 0; a bad row writes nothing.
void fxLaneRowFromText (FxLanes& lanes, int row, const juce::String& text);

// What the audio side plays for one pad: the lanes from the loop start on, the rack, the length.
struct FxLaneWindow
{
    FxLanes lanes;      // step 0 is the window's first step
    FxRackState rack;
    int length = 0;     // 0..128 steps

    FxLaneWindow() noexcept : rack (clearFxRack()) {}
    FxLaneWindow (const FxLanes& source, const FxRackState& rackToUse, int startStep, int lengthInSteps) noexcept;
};

// FX rows copied by the beat editor.
struct FxRowClipboard
{
    int startStep = 0;
    int length = 0;
    std::vector<int> rows;                        // sorted, each 0..3
    std::vector<std::vector<std::uint8_t>> values; // `length` values per row, in row order

    FxRowClipboard() = default;
    // endStep is exclusive.
    FxRowClipboard (const FxLanes& lanes, std::vector<int> requestedRows, int startStep, int endStep);
};

struct FxPastePair
{
    int sourceIndex;
    int targetRow;

    bool operator== (const FxPastePair& o) const noexcept { return sourceIndex == o.sourceIndex && targetRow == o.targetRow; }
};

// Which copied row goes to which target row.
std::vector<FxPastePair> pairFxPasteRows (int copiedRowCount, std::vector<int> targetRows);
} // namespace grovik
