#pragma once

#include "model/TrackVocabulary.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <utility>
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

// One FX event that sounds at a step: the row, its effect, how many steps from here on carry the
// same preset, whether the previous step already played it, the preset and that preset's values.
struct FxStepEvent
{
    int row = 0;
    int fxType = 0;
    int runLength = 0;
    bool tie = false;
    int value = 0;
    std::array<float, numFxParams> params {};
};

// Calls sink (const FxStepEvent&) once per row that is on and holds a preset at `step`, in row
// order; nothing for a step outside 0..length-1 or with FX muted. Allocates nothing, so the audio
// side may call it too.
template <typename Sink>
int forEachFxStepEvent (const FxLanes& lanes, const FxRackState& rack, int length, int step, Sink&& sink)
{
    if (step < 0 || step >= length || step >= numSteps || rack.muted)
        return 0;

    int sent = 0;
    for (int row = 0; row < numFxRows; ++row)
    {
        const int value = lanes.get (row, step);
        if (! rack.rowOn[(size_t) row] || value < 1 || value > maxFxLaneValue)
            continue;

        FxStepEvent event;
        event.row = row;
        event.fxType = rack.rowFx[(size_t) row];
        event.value = value;
        event.tie = step >= 1 && lanes.get (row, step - 1) == value;
        for (int k = step; k < length && k < numSteps && lanes.get (row, k) == value; ++k)
            ++event.runLength;
        const int presetType = juce::jlimit (0, numFxTypes - 1, event.fxType);
        event.params = rack.presets[(size_t) presetType][(size_t) (value - 1)];
        sink (static_cast<const FxStepEvent&> (event));
        ++sent;
    }
    return sent;
}

// What the audio side plays for one pad: the lanes from the loop start on, the rack, the length.
struct FxLaneWindow
{
    FxLanes lanes;      // step 0 is the window's first step
    FxRackState rack;
    int length = 0;     // 0..128 steps

    FxLaneWindow() noexcept : rack (clearFxRack()) {}
    FxLaneWindow (const FxLanes& source, const FxRackState& rackToUse, int startStep, int lengthInSteps) noexcept;

    // The FX events that sound at `step` of the window (0 = its first step), handed to
    // sink (const FxStepEvent&) in row order; the offline score builder turns each into a line.
    template <typename Sink>
    void appendEventsAtStep (int step, Sink&& sink) const
    {
        forEachFxStepEvent (lanes, rack, length, step, std::forward<Sink> (sink));
    }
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
