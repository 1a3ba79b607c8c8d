#pragma once

#include "model/FxModel.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <cstdint>

namespace grovik
{
// One step edit of the FX sequencer: values above 4 are stored as 0.
struct FxStepEdit
{
    int step = 0;
    std::uint8_t value = 0;
};

// Property names: "FX<pad>_<row>" under "FXLanes"; "Preset<type>_<preset>", "RowFx<row>",
// "RowOn<row>" and "Muted" under "FXRack"; "Region<track>" under "SampleRegions".
juce::Identifier fxLaneKey (int pad, int row);
juce::Identifier fxPresetKey (int fxType, int preset);
juce::Identifier fxRowEffectKey (int row);
juce::Identifier fxRowEnabledKey (int row);
juce::Identifier fxMutedKey();
juce::Identifier sampleRegionKey (int track);

using FxPresetValues = std::array<float, numFxParams>;

// Five values with four decimals each, single spaces, independent of the C locale.
juce::String fxPresetToText (const FxPresetValues& values);
// A stored preset text over the preset's default values: pieces split at single spaces, at most
// five read, each snapped into its parameter; unnamed parameters read 0; a Filter type above
// 1.5 reads as "LP"; with four pieces or fewer the Level is 0.
FxPresetValues fxPresetFromText (int fxType, const juce::String& text, const FxPresetValues& defaults);

// The rack from an "FXRack" node (invalid: the default rack). Row effects are clamped to the
// FX types and made distinct: a row whose effect an earlier row took gets the lowest free type.
FxRackState readFxRack (const juce::ValueTree& fxRack);

// A pad's four rows from an "FXLanes" node (invalid or missing rows: zeros).
FxLanes readFxLanes (const juce::ValueTree& fxLanes, int pad);
} // namespace grovik
