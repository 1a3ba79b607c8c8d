/*
 * Builds the labelled lists of note operations that menus turn into entries. Each entry pairs its
 * text with an operation made here from fixed amounts, and an entry built from empty braces
 * carries no operation. The lists keep no state between calls: what varies comes in as the seed,
 * the quantize label and the accent flag.
 */
#include "ui/beats/MenuOperationLists.h"

namespace grovik
{
namespace
{
constexpr int velocityStep = 10;
constexpr int accentAmount = 10;
constexpr int accentBeatMask = 1, accentEighthsMask = 3, accentSixteenthsMask = 5;
constexpr int humanizeVelocityAmount = 12;
constexpr int randomVelocityLow = 40, randomVelocityHigh = 120;
constexpr int humanizeNudgeAmount = 6;
} // namespace

// With separateAccents the list has 12 entries, three of them separators; without it 11, with two.
// Code that numbers the entries has to test the operation first.
std::vector<MenuOperation> velocityMenuOperations (std::uint32_t seed, bool separateAccents)
{
    // Seeds above 2147483647 turn negative here, but different seeds stay different. Humanize and
    // Randomize share this one value.
    const int s = (int) seed;
    std::vector<MenuOperation> list { { "Fade in", makeFadeOp (true) },
                                      { "Fade out", makeFadeOp (false) },
                                      {},
                                      { "Louder", makeVelocityOffsetOp (velocityStep) },
                                      { "Softer", makeVelocityOffsetOp (-velocityStep) } };
    if (separateAccents)
        list.push_back ({});
    list.insert (list.end(), { { "Accent beat", makeAccentOp (accentAmount, accentBeatMask) },
                               { "Accent 1/8", makeAccentOp (accentAmount, accentEighthsMask) },
                               { "Accent 1/16", makeAccentOp (accentAmount, accentSixteenthsMask) },
                               {},
                               { "Humanize", makeHumanizeVelocityOp (humanizeVelocityAmount, s) },
                               { "Randomize", makeRandomizeVelocityOp (randomVelocityLow, randomVelocityHigh, s) } });
    return list;
}

std::vector<MenuOperation> timingMenuOperations (std::uint32_t seed, const juce::String& quantizeLabel)
{
    return { { quantizeLabel, makeQuantizeOp() }, { "Humanize timing", makeHumanizeNudgeOp (humanizeNudgeAmount, (int) seed) } };
}

std::vector<MenuOperation> ratchetMenuOperations()
{
    return { { "Ratchet x2", makeRatchetOp (2) },
             { "Ratchet x3", makeRatchetOp (3) },
             { "Ratchet x4", makeRatchetOp (4) },
             { "Remove ratchets", makeRemoveRatchetsOp() } };
}
} // namespace grovik
