/*
 * Holds the rules and factory data of the effect rack, and the operations on the step lanes that
 * trigger it. A table built once describes each effect parameter as a continuous range or a list
 * of choices, and snapping brings any value back to what its description allows. The default
 * presets are written in the same parameter order and with the same choice values as that table,
 * so the two must change together. The lane functions turn rows into digit text and back, cut out
 * a window of steps, and copy rows and pair them with their paste targets.
 */
#include "model/FxModel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace grovik
{
namespace
{
FxParamSpec rangeSpec (const juce::String& name, float minimum, float maximum, const juce::String& unit = {})
{
    FxParamSpec s;
    s.name = name;
    s.minimum = minimum;
    s.maximum = maximum;
    s.unit = unit;
    return s;
}

// A choice's value is its position in the list: for the vowels, A is 0 and U is 4. Minimum and
// maximum play no part, since snapping looks at the choices alone.
FxParamSpec choiceSpec (const juce::String& name, std::initializer_list<const char*> labels)
{
    FxParamSpec s;
    s.name = name;
    s.minimum = 0.0f;
    s.maximum = 0.0f;
    for (auto* label : labels)
    {
        s.choiceValues[(size_t) s.numChoices] = (float) s.numChoices;
        s.choiceLabels[(size_t) s.numChoices] = label;
        ++s.numChoices;
    }
    return s;
}

// A type's unused parameter: no name, 0..1.
FxParamSpec unusedSpec() { return rangeSpec ({}, 0.0f, 1.0f); }

// Four parameters for each effect type, plus the level that all types share as their last one. The
// order within a row is also the order of the values in the default presets.
struct FxParamTable
{
    std::array<std::array<FxParamSpec, 4>, numFxTypes> params;
    FxParamSpec level = rangeSpec ("Level", -40.0f, 6.0f, "db");
    // Handed out for a type or parameter that is out of range.
    FxParamSpec empty;

    FxParamTable()
    {
        const auto vowels = { "A", "E", "I", "O", "U" };
        params[fxRepeat] = { makeDivisionSpec ("Length"), choiceSpec ("Direction", { "Fwd", "Rev" }),
                             rangeSpec ("Pitch", -12.0f, 12.0f, "st"), rangeSpec ("End gain", 0.0f, 1.0f) };
        params[fxTapeStop] = { rangeSpec ("Length", 1.0f, 16.0f, "steps"), rangeSpec ("Curve", 0.0f, 1.0f),
                               choiceSpec ("Mode", { "Stop", "Start" }), unusedSpec() };
        params[fxPitch] = { rangeSpec ("Start", -12.0f, 12.0f, "st"), rangeSpec ("End", -12.0f, 12.0f, "st"),
                            rangeSpec ("Mix", 0.0f, 1.0f), unusedSpec() };
        params[fxVolume] = { choiceSpec ("Mode", { "Fade", "Cut" }), rangeSpec ("From", 0.0f, 1.0f),
                             rangeSpec ("To", 0.0f, 1.0f), rangeSpec ("Point", 0.0f, 1.0f) };
        params[fxChopper] = { makeDivisionSpec ("Chop"), rangeSpec ("Gate", 0.1f, 0.9f),
                              rangeSpec ("Depth", 0.0f, 1.0f), rangeSpec ("Pan", 0.0f, 1.0f) };
        params[fxBitrot] = { rangeSpec ("Bits", 2.0f, 16.0f, "bits"), rangeSpec ("End bits", 2.0f, 16.0f, "bits"),
                             rangeSpec ("Rate", 0.0f, 1.0f), rangeSpec ("Mix", 0.0f, 1.0f) };
        params[fxMouth] = { choiceSpec ("From", vowels), choiceSpec ("To", vowels),
                            rangeSpec ("Sharp", 0.0f, 1.0f), rangeSpec ("Mix", 0.0f, 1.0f) };
        // From and To are stored as 0..1 although their unit reads hz, so a preset holds no
        // frequency in hertz here.
        params[fxFilter] = { choiceSpec ("Type", { "LP", "HP" }), rangeSpec ("From", 0.0f, 1.0f, "hz"),
                             rangeSpec ("To", 0.0f, 1.0f, "hz"), rangeSpec ("Reso", 0.0f, 1.0f) };
        params[fxRingMod] = { choiceSpec ("Shape", { "Sine", "Square" }), rangeSpec ("From", 0.0f, 1.0f, "hz"),
                              rangeSpec ("To", 0.0f, 1.0f, "hz"), rangeSpec ("Mix", 0.0f, 1.0f) };
    }
};

// Step durations of the division choices, in the order the selectors list them.
constexpr const char* divisionLabels[maxFxChoices] = { "1/128", "1/128T", "1/128D", "1/64", "1/64T", "1/64D",
                                                       "1/32", "1/32T", "1/32D", "1/16", "1/16T", "1/16D",
                                                       "1/8", "1/8T", "1/8D", "1/4", "1/4T", "1/4D" };

// The labels come in threes, straight, triplet and dotted, so index / 3 picks the note and index %
// 3 the variant. The result is in steps of a sixteenth: "1/16" (index 9) is 16 / 16 = 1, "1/8T"
// (index 13) is 2 * 2 / 3 = 1.33, and "1/4D" (index 17) is 4 * 1.5 = 6. The index must lie in
// 0..17.
float divisionValue (int index)
{
    static constexpr int denominators[] = { 128, 64, 32, 16, 8, 4 };
    const float straight = 16.0f / (float) denominators[index / 3];
    switch (index % 3)
    {
        case 1:  return straight * 2.0f / 3.0f;
        case 2:  return straight * 1.5f;
        default: return straight;
    }
}

// Value of a division choice by label, so the default presets hold exactly the choice values.
float division (const char* label)
{
    for (int i = 0; i < maxFxChoices; ++i)
        if (std::strcmp (divisionLabels[i], label) == 0)
            return divisionValue (i);
    // Reached only when a label is not spelled as in divisionLabels.
    jassertfalse;
    return 0.0f;
}
} // namespace

juce::String fxTypeName (int fxType)
{
    static const char* const names[numFxTypes] = { "Repeat", "Tape stop", "Pitch", "Volume", "Chopper",
                                                   "Bitrot", "Mouth", "Filter", "Ring mod" };
    return fxType >= 0 && fxType < numFxTypes ? juce::String (names[fxType]) : juce::String();
}

FxParamSpec makeDivisionSpec (const juce::String& name)
{
    FxParamSpec s;
    s.name = name;
    s.minimum = 0.0f;
    s.maximum = 0.0f;
    s.unit = "div";
    s.numChoices = maxFxChoices;
    for (int i = 0; i < maxFxChoices; ++i)
    {
        s.choiceValues[(size_t) i] = divisionValue (i);
        s.choiceLabels[(size_t) i] = divisionLabels[i];
    }
    return s;
}

// The reference points into a table that is never rebuilt, so a caller may keep it.
const FxParamSpec& getFxParamSpec (int fxType, int param)
{
    static const FxParamTable table; // thread-safe one-time construction

    // Checked before the level, so an unknown type gets the empty spec even for its last
    // parameter.
    if (fxType < 0 || fxType >= numFxTypes || param < 0 || param >= numFxParams)
        return table.empty;
    if (param == numFxParams - 1)
        return table.level;
    return table.params[(size_t) fxType][(size_t) param];
}

// A range clamps the value; a list of choices gives the nearest one, and the earlier one on a tie,
// so 0.5 between choices 0 and 1 becomes 0.
float snapFxParamValue (const FxParamSpec& paramSpec, float value) noexcept
{
    if (paramSpec.numChoices <= 0)
        return juce::jlimit (paramSpec.minimum, paramSpec.maximum, value);

    const int count = std::min (paramSpec.numChoices, maxFxChoices);
    int best = 0;
    float bestDistance = std::abs (paramSpec.choiceValues[0] - value);
    // The whole list is searched because division values do not rise in order: "1/128T" is shorter
    // than the "1/128" before it. A value of 1.3 ends at "1/8T" (1.33), not at "1/16D" (1.5).
    for (int i = 1; i < count; ++i)
    {
        const float d = std::abs (paramSpec.choiceValues[(size_t) i] - value);
        if (d < bestDistance)
        {
            best = i;
            bestDistance = d;
        }
    }
    return paramSpec.choiceValues[(size_t) best];
}

FxRackState clearFxRack() noexcept
{
    return FxRackState {};
}

void clearFxRack (FxRackState& rack) noexcept
{
    rack = FxRackState {};
}

// Fills in the presets only; everything else in the rack keeps its default. Each row lists the
// type's four parameters in table order and then the level in decibels, with 0 in the unused
// places.
FxRackState makeDefaultFxRack()
{
    FxRackState rack;
    using Presets = std::array<std::array<float, numFxParams>, numFxPresets>;
    // These are positions in the choice lists of FxParamTable. Reordering labels there without
    // changing these would silently give the presets another meaning.
    constexpr float fwd = 0, rev = 1, stop = 0, start = 1, fade = 0, cut = 1, lp = 0, hp = 1, sine = 0, square = 1;
    constexpr float A = 0, E = 1, I = 2, O = 3, U = 4;

    // The last preset repeats a slice of 0.25 * 2 / 3 = 0.17 steps, an octave up, with an end gain
    // of 0.6.
    rack.presets[fxRepeat] = Presets { { { division ("1/16"), fwd, 0, 1, 0 },
                                         { division ("1/8T"), fwd, 0, 1, 0 },
                                         { division ("1/16"), rev, 0, 1, 0 },
                                         { division ("1/64T"), fwd, 12, 0.6f, 0 } } };
    rack.presets[fxTapeStop] = Presets { { { 2, 0.3f, stop, 0, 0 },
                                           { 4, 0.6f, stop, 0, 0 },
                                           { 2, 0.5f, start, 0, 0 },
                                           { 1, 0, stop, 0, 0 } } };
    // Equal start and end hold a fixed shift, as in the first two; the others move from one pitch
    // to the other.
    rack.presets[fxPitch] = Presets { { { 12, 12, 1, 0, 0 },
                                        { -12, -12, 1, 0, 0 },
                                        { 0, -12, 1, 0, 0 },
                                        { -12, 12, 1, 0, 0 } } };
    rack.presets[fxVolume] = Presets { { { fade, 1, 0.4f, 1, 0 },
                                         { fade, 0.4f, 1, 1, 0 },
                                         { cut, 1, 0, 0.75f, 0 },
                                         { cut, 0, 1, 0.5f, 0 } } };
    rack.presets[fxChopper] = Presets { { { division ("1/16"), 0.5f, 0.6f, 0, 0 },
                                          { division ("1/32"), 0.5f, 1, 0, 0 },
                                          { division ("1/16T"), 0.25f, 1, 0, 0 },
                                          { division ("1/64"), 0.5f, 1, 1, 0 } } };
    rack.presets[fxBitrot] = Presets { { { 12, 12, 0.2f, 0.5f, 0 },
                                         { 8, 8, 0.3f, 0.5f, 0 },
                                         { 12, 4, 0.4f, 1, 0 },
                                         { 3, 3, 0.9f, 1, 0 } } };
    // The only presets with a level other than 0 dB.
    rack.presets[fxMouth] = Presets { { { U, A, 0.3f, 0.5f, 0 },
                                        { A, I, 0.4f, 0.6f, -2 },
                                        { I, U, 0.6f, 1, -6 },
                                        { O, E, 0.9f, 1, -3 } } };
    rack.presets[fxFilter] = Presets { { { lp, 0, 1, 0, 0 },
                                         { lp, 1, 0, 0, 0 },
                                         { hp, 0, 1, 0, 0 },
                                         { hp, 1, 0, 0, 0 } } };
    rack.presets[fxRingMod] = Presets { { { sine, 0.2917f, 0.2917f, 0.25f, 0 },
                                          { sine, 0.3471f, 0.3471f, 0.23f, 0 },
                                          { sine, 0.5663f, 0.5663f, 0.5f, 0 },
                                          { square, 0.3471f, 0.7254f, 1, 0 } } };
    return rack;
}

// Compares raw bytes, so a value above maxFxLaneValue makes two lanes differ even though the text
// form writes it as 0.
bool FxLanes::operator== (const FxLanes& o) const noexcept
{
    return std::memcmp (values, o.values, sizeof (values)) == 0;
}

// One digit per step, with the zeros after the last set step dropped: 0, 2, 0, 1 and then only
// zeros gives "0201", and a row with nothing set gives an empty string.
juce::String fxLaneRowToText (const FxLanes& lanes, int row)
{
    if (row < 0 || row >= numFxRows)
        return {};

    char text[numSteps + 1];
    int used = 0;
    for (int s = 0; s < numSteps; ++s)
    {
        const int v = lanes.values[row][s];
        text[s] = (char) ('0' + (v <= maxFxLaneValue ? v : 0)); // a value no writer keeps reads as none
        if (text[s] != '0')
            used = s + 1;
    }
    // The buffer has no terminator, so the length must be passed.
    return juce::String (text, (size_t) used);
}

// Overwrites the whole row. Text that is too short leaves the remaining steps at 0, which restores
// the zeros fxLaneRowToText dropped; characters beyond the last step are ignored, and anything but
// 0 to 4 reads as 0.
void fxLaneRowFromText (FxLanes& lanes, int row, const juce::String& text)
{
    if (row < 0 || row >= numFxRows)
        return;

    auto p = text.getCharPointer();
    for (int s = 0; s < numSteps; ++s)
    {
        // Once the text has ended the pointer must not advance past its terminator.
        const juce::juce_wchar c = p.isEmpty() ? 0 : p.getAndAdvance();
        lanes.values[row][s] = (std::uint8_t) (c >= '0' && c <= '4' ? c - '0' : 0);
    }
}

// Copies the steps from startStep on so that they begin at step 0 of the window: with a start of
// 8, window step 3 is source step 11.
FxLaneWindow::FxLaneWindow (const FxLanes& source, const FxRackState& rackToUse, int startStep, int lengthInSteps) noexcept
    : rack (rackToUse), length (juce::jlimit (0, numSteps, lengthInSteps))
{
    for (int r = 0; r < numFxRows; ++r)
        for (int i = 0; i < length; ++i)
        {
            const int v = source.get (r, startStep + i);
            lanes.values[r][i] = (std::uint8_t) (v <= maxFxLaneValue ? v : 0);
        }
}

// The end step is exclusive, and an end before the start gives a length of 0: from 4 to 12 copies
// 8 steps, from 4 to 2 none. The rows are kept in ascending order whatever order they were asked
// for in.
FxRowClipboard::FxRowClipboard (const FxLanes& lanes, std::vector<int> requestedRows, int start, int endStep)
{
    std::sort (requestedRows.begin(), requestedRows.end());
    startStep = juce::jlimit (0, numSteps, start);
    length = std::min (std::max (endStep, startStep), numSteps) - startStep;

    for (int r : requestedRows)
    {
        if (r < 0 || r >= numFxRows)
            continue;
        rows.push_back (r);
        // Pushed together with the row number, so values[i] always belongs to rows[i].
        values.emplace_back (&lanes.values[r][startStep], &lanes.values[r][startStep] + length);
    }
}

// The first number of a pair is a position among the copied rows, not a lane row; the second is
// the target row. Without copied rows or targets there are no pairs.
std::vector<FxPastePair> pairFxPasteRows (int copiedRowCount, std::vector<int> targetRows)
{
    std::sort (targetRows.begin(), targetRows.end());
    std::vector<FxPastePair> pairs;

    if (copiedRowCount == 1)
    {
        // A single copied row goes to every target: targets 5 and 2 give (0, 2) and (0, 5).
        for (int t : targetRows)
            pairs.push_back ({ 0, t });
    }
    else if (copiedRowCount > 1 && targetRows.size() == 1)
    {
        // Several rows on one target run downwards from it and stop at the last lane row; whatever
        // does not fit is left out.
        const int t = targetRows.front();
        for (int j = 0; j < copiedRowCount && t + j <= numFxRows - 1; ++j)
            pairs.push_back ({ j, t + j });
    }
    else
    {
        // Otherwise rows pair up in order until the shorter side ends: three copied rows on
        // targets 1 and 4 give (0, 1) and (1, 4), and the third is not pasted.
        const int n = std::min (std::max (copiedRowCount, 0), (int) targetRows.size());
        for (int i = 0; i < n; ++i)
            pairs.push_back ({ i, targetRows[(size_t) i] });
    }
    return pairs;
}
} // namespace grovik
