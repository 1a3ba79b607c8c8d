/*
 * Turns the FX rack and a pad's FX lanes from stored ValueTree properties into model values, with
 * the key builders giving each property its name. Reading starts from a complete default and lays
 * the stored properties over it, so a partial or invalid node still yields a usable rack. Each
 * preset text passes through its parameter's record, which keeps stored numbers within what the
 * effect accepts.
 */
#include "model/FxStorage.h"

#include "model/NumberText.h"
#include "model/ProjectTree.h"

#include <cmath>

namespace grovik
{
juce::Identifier fxLaneKey (int pad, int row) { return juce::Identifier ("FX" + juce::String (pad) + "_" + juce::String (row)); }
juce::Identifier fxPresetKey (int fxType, int preset)
{
    return juce::Identifier ("Preset" + juce::String (fxType) + "_" + juce::String (preset));
}
juce::Identifier fxRowEffectKey (int row) { return juce::Identifier ("RowFx" + juce::String (row)); }
juce::Identifier fxRowEnabledKey (int row) { return juce::Identifier ("RowOn" + juce::String (row)); }
juce::Identifier fxMutedKey() { return juce::Identifier ("Muted"); }
juce::Identifier sampleRegionKey (int track) { return juce::Identifier ("Region" + juce::String (track)); }

// Digits past the fourth decimal are lost, so 1/3 is written as 0.3333; on reading, the snap takes
// a parameter with choices back to its exact choice.
juce::String fxPresetToText (const FxPresetValues& values)
{
    juce::String text;
    for (size_t i = 0; i < values.size(); ++i)
    {
        if (i > 0)
            text << " ";
        // juce::String formats with the classic locale: always a '.' decimal point.
        text << doubleToFixedText ((double) values[i], 4);
    }
    return text;
}

FxPresetValues fxPresetFromText (int fxType, const juce::String& text, const FxPresetValues& defaults)
{
    auto values = defaults;

    juce::StringArray pieces;
    // Two spaces in a row give an empty piece, which reads as 0 and still takes up a parameter
    // position.
    for (int from = 0;;)
    {
        const int space = text.indexOfChar (from, ' ');
        pieces.add (text.substring (from, space < 0 ? text.length() : space));
        if (space < 0 || pieces.size() >= numFxParams)
            break;
        from = space + 1;
    }

    for (int p = 0; p < pieces.size() && p < numFxParams; ++p)
    {
        const auto& paramSpec = getFxParamSpec (fxType, p);
        // Malformed numbers read as 0 (getFloatValue), and non-finite ones too.
        float v = pieces[p].getFloatValue();
        // Done before the snap, since an infinite value would otherwise clamp to an end of the
        // range.
        if (! std::isfinite (v))
            v = 0.0f;

        // The Filter test looks at the raw number, because snapping first would already have moved
        // it to the nearest choice.
        if (paramSpec.name.isEmpty())
            v = 0.0f;
        else if (fxType == fxFilter && p == 0 && v > 1.5f)
            v = 0.0f;
        else
            v = snapFxParamValue (paramSpec, v);
        values[(size_t) p] = v;
    }

    // Replaces the default Level. With two pieces, parameters 0 and 1 come from the text, 2 and 3
    // keep their defaults and Level becomes 0.
    if (pieces.size() <= numFxParams - 1)
        values[(size_t) numFxParams - 1] = 0.0f;
    return values;
}

FxRackState readFxRack (const juce::ValueTree& fxRack)
{
    auto rack = makeDefaultFxRack();
    if (! fxRack.isValid())
        return rack;

    rack.muted = readBool (fxRack, fxMutedKey(), false);

    const auto defaultRows = rack.rowFx;
    for (int row = 0; row < numFxRows; ++row)
    {
        rack.rowOn[(size_t) row] = readBool (fxRack, fxRowEnabledKey (row), true);
        rack.rowFx[(size_t) row] = juce::jlimit (0, numFxTypes - 1, readInt (fxRack, fxRowEffectKey (row), defaultRows[(size_t) row]));
    }

    // Stored effects 2, 2, 0, 2 become 2, 0, 1, 3: row 1 takes the free 0, which pushes row 2 on
    // to 1. With nine types for four rows a free one is always found. The clamp above keeps each
    // effect a valid index here.
    bool taken[numFxTypes] {};
    for (auto& fx : rack.rowFx)
    {
        if (taken[fx])
            for (int candidate = 0; candidate < numFxTypes; ++candidate)
                if (! taken[candidate])
                {
                    fx = candidate;
                    break;
                }
        taken[fx] = true;
    }

    for (int type = 0; type < numFxTypes; ++type)
        for (int preset = 0; preset < numFxPresets; ++preset)
        {
            const auto text = readString (fxRack, fxPresetKey (type, preset));
            // An empty text must not reach the parser, which would see one empty piece and zero
            // the Level instead of keeping the default preset.
            if (text.isNotEmpty())
                rack.presets[(size_t) type][(size_t) preset] = fxPresetFromText (type, text, rack.presets[(size_t) type][(size_t) preset]);
        }
    return rack;
}

FxLanes readFxLanes (const juce::ValueTree& fxLanes, int pad)
{
    FxLanes lanes;
    if (! fxLanes.isValid())
        return lanes;
    for (int row = 0; row < numFxRows; ++row)
        if (const auto* value = fxLanes.getPropertyPointer (fxLaneKey (pad, row)))
            fxLaneRowFromText (lanes, row, value->toString());
    return lanes;
}
} // namespace grovik
