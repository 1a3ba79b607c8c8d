#pragma once

// The note operations the STEP tab's selection menu and the PARAM tab's menu both offer, with
// their labels and constants.

#include "model/PatternOperations.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace grovik
{
// How far Humanize moves a lock: a fraction of the parameter's range.
constexpr float humanizeLockAmount = 0.08f;

// A labelled note operation; one without an operation stands for a separator.
struct MenuOperation
{
    juce::String text;
    StepEditOp operation;
};

// "Fade in" .. "Randomize": fades, louder and softer, three accents, humanize and randomize
// (drawing from seed). separateAccents puts a separator between "Softer" and the accents.
std::vector<MenuOperation> velocityMenuOperations (std::uint32_t seed, bool separateAccents);
// quantizeLabel names the entry that puts notes on the grid; "Humanize timing" draws from seed.
std::vector<MenuOperation> timingMenuOperations (std::uint32_t seed, const juce::String& quantizeLabel);
// "Ratchet x2" .. "Ratchet x4", "Remove ratchets".
std::vector<MenuOperation> ratchetMenuOperations();
} // namespace grovik
